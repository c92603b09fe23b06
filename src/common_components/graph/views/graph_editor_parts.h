#pragma once

#include "common_components/views/zavoriz_dropdown_button.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QLabel;
class QWidget;

namespace zavoriz {

class PopoverController;

// Pieces the graph editors are built from: the card of a graph and the editor of one of its
// variables. UI thread.

// A dropdown over the values of an enum, each shown as the text at its index in texts.
template <typename E>
ZavorizDropdownButton *enumDropdown(const QList<E> &values, E current, const QStringList &texts,
                                    const QString &label, const QString &placeholder, int width,
                                    std::function<void(E)> onChanged, QWidget *parent)
{
    QList<QVariant> items;
    for (E v : values)
        items << QVariant(int(v));
    ItemLabel text = [values, texts](const QVariant &v) {
        const int i = int(values.indexOf(E(v.toInt())));
        return i >= 0 && i < texts.size() ? texts[i] : QString();
    };
    return new ZavorizDropdownButton({items, QVariant(int(current)),
                                      [onChanged](const QVariant &v) { onChanged(E(v.toInt())); }, text,
                                      placeholder, label, width, true},
                                     parent);
}

// The bold title of a popover panel.
QLabel *popoverPanelTitle(const QString &text, QWidget *parent);

// What "Apply" of a filter popover or sheet does first: the valid entry typed into a filter
// editor below root and not yet saved becomes a filter of its list.
void applyPendingFilterEntries(QWidget *root);

// The panel of a filter popover, anchored at anchor: the title with a close button, an empty box
// for the caller's filter editor, and the "use global filters" and "Apply" buttons, which run
// the given actions (the close button only hides the popover); "Apply" takes a typed filter in
// first. Returns the editor's box.
QWidget *addFilterPopoverPanel(PopoverController &popover, QWidget *anchor, const QString &title,
                               const QString &useGlobalText, std::function<void()> onUseGlobal,
                               std::function<void()> onApply);

} // namespace zavoriz
