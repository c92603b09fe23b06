/*
 * Builds shared pieces of the graph editors' filter popovers: a title label and a panel with a
 * head row, an empty editor box and two action buttons. The caller puts its filter editor into the
 * returned box. Pressing "Apply" first searches that box for filter inputs and applies their
 * pending entries, and then runs the caller's action, which therefore comes after the typed entry.
 */
#include "common_components/graph/views/graph_editor_parts.h"

#include "common_components/material_icons.h"
#include "common_components/popover_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/zavoriz_button.h"
#include "filter/views/filter_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

QLabel *popoverPanelTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setFont(textFont(TextStyle::MediumTitle, 0, 600));
    return title;
}

// The search is recursive, so inputs at any depth below root are reached. root must not be null.
void applyPendingFilterEntries(QWidget *root)
{
    for (FilterInput *input : root->findChildren<FilterInput *>())
        input->applyPendingEntry();
}

QWidget *addFilterPopoverPanel(PopoverController &popover, QWidget *anchor, const QString &title,
                               const QString &useGlobalText, std::function<void()> onUseGlobal,
                               std::function<void()> onApply)
{
    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    auto *head = new QHBoxLayout;
    head->addWidget(popoverPanelTitle(title, panel), 1);
    // The button's callback keeps this pointer, so the controller has to outlive the panel.
    PopoverController *shown = &popover;
    auto *close = new ZavorizIconButton(
        materialIcon(u"close"), [shown] { shown->hide(); }, 18, panel);
    close->setBorderless(true);
    head->addWidget(close);
    panelLayout->addLayout(head);
    auto *editorBox = new QWidget(panel);
    // The layout installs itself on the box, so the caller can add its editor through
    // editorBox->layout().
    new QVBoxLayout(editorBox);
    editorBox->layout()->setContentsMargins(0, 8, 0, 8);
    panelLayout->addWidget(editorBox);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(new ZavorizTextButton(useGlobalText, std::move(onUseGlobal), panel));
    // A typed filter that was not yet saved is applied with the list, not dropped.
    actions->addWidget(new ZavorizButton(
        QStringLiteral("Apply"),
        [editorBox, onApply = std::move(onApply)] {
            applyPendingFilterEntries(editorBox);
            if (onApply)
                onApply();
        },
        panel));
    panelLayout->addLayout(actions);
    // As tall as the editor with all its chips, short only of the window.
    new AnchoredPopover(popover, anchor, panel, {540, QWIDGETSIZE_MAX, false});
    return editorBox;
}

} // namespace zavoriz
