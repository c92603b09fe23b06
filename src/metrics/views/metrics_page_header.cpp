// The controls of MetricsPage above its graphs: the header bar of the editor of a dashboard
// graph widget (back, "Save", the title field and "show title") and the row of page actions
// (chat, new graph, saved views, layout and the time range).

#include "metrics/views/metrics_page.h"

#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "metrics/metrics_page_controller.h"
#include "navigation/views/zavoriz_app_bar.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "utils/when_done.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVariantAnimation>

namespace zavoriz {

namespace {

// The open title field's width. The header row's fixed width, the field's own limit and the end of
// the animation in setShowTitle all rely on this one value.
constexpr int titleFieldWidth = 300;

// Returns the button it was given, so a button can be named inside the very call that adds it to a
// layout or a bar.
KitButton *named(KitButton *button, const char *name)
{
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Buttons of an older render, still waiting for their deletion.
void markStale(QWidget *root)
{
    // Replaced buttons keep their object names until they are deleted, so for a while two can
    // share one; the property tells the old from the new. Call this before adding new buttons, or
    // they are marked as well.
    for (KitButton *button : root->findChildren<KitButton *>())
        button->setProperty("stale", true);
}

// Ranges that compare equal still count as different here when their quick selections differ, so
// the picker is rebuilt for that change too.
bool sameRange(const ZavorizWidgetTimeRange &a, const ZavorizWidgetTimeRange &b)
{
    return a == b && a.quickSelection == b.quickSelection;
}
} // namespace

// Rebuilds the header bar for the editor and hides it in any other role. On mobile the bar holds
// just back and "Save", and renderActions creates the title field and the checkbox. As this method
// clears both pointers, renderActions has to run after it there for them to be set again.
void MetricsPage::renderHeader()
{
    // The cast is unchecked: m_header must have been created as a ZavorizAppBar.
    auto *bar = static_cast<ZavorizAppBar *>(m_header);
    markStale(bar);
    m_titleField = nullptr;
    m_showTitle = nullptr;
    bar->setVisible(isEditorRole());
    if (!isEditorRole())
        return;
    auto *back = new ZavorizIconButton(
        materialIcon("arrow_back"),
        [this] {
            // Leaving without "Save" hands nothing back.
            ZavorizPageStack *stack = ZavorizPageStack::current();
            // Pops only while this page sits inside the top page of the stack; otherwise the call
            // would close some other page.
            if (stack && stack->topPage() && stack->topPage()->isAncestorOf(this))
                stack->pop();
        },
        16);
    back->setBorderless(true);
    back->setTooltipText(QStringLiteral("Back"));
    bar->setLeading(back);
    if (m_mobile) {
        bar->setFixedHeight(ZavorizAppBar::kHeight);
        // Removes the title row that an earlier desktop render may have left in the bar.
        bar->setTitleView(nullptr);
        bar->setTitle(QString());
        bar->setActions({named(new ZavorizIconButton(
                                   materialIcon("save"), [this] { save(); }, 18),
                               "saveWidgetButton")});
    } else {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // This gap appears twice between the three controls, which is the 2 * 12 in the row's
        // fixed width below. Change them together.
        line->setSpacing(12);
        auto *saveButton = new ZavorizButton(QStringLiteral("Save"), [this] { save(); });
        saveButton->setGlyph(materialIcon("save"));
        line->addWidget(named(saveButton, "saveWidgetButton"));
        line->addWidget(makeTitleField());
        m_showTitle = new ZavorizCheckbox(
            !m_hideHeader, [this](bool checked) { setShowTitle(checked); }, QStringLiteral("show title"));
        m_showTitle->setObjectName(QStringLiteral("showTitleCheckbox"));
        line->addWidget(m_showTitle);
        // Takes up the room the title field gives up as it shrinks, so the controls stay at the
        // left of the fixed-width row.
        line->addStretch(1);
        // The row keeps the width of the open title field, so the bar's layout stays put while
        // the field grows or shrinks.
        row->setFixedWidth(saveButton->sizeHint().width() + titleFieldWidth +
                           m_showTitle->sizeHint().width() + 2 * 12);
        row->setFixedHeight(qMax(m_titleField->sizeHint().height(), saveButton->sizeHint().height()));
        bar->setActions({});
        bar->setTitleView(row);
        // The bar grows only when the row needs it: a row 50 high asks for 62, which counts only
        // if kHeight is less.
        bar->setFixedHeight(qMax(int(ZavorizAppBar::kHeight), row->height() + 12));
    }
    refreshKitControls(m_header);
}

// Creates the field without a parent, so the caller must put it into a layout. It starts in the
// state where setShowTitle's animation ends: 300 wide and visible, or 0 wide and hidden.
QWidget *MetricsPage::makeTitleField()
{
    // Each title handed back is kept in m_currentTitle, from which the next render fills its new
    // field, so a rebuild does not lose it.
    m_titleField = new ZavorizSaveableTextField(
        m_currentTitle, [this](const QString &title) { m_currentTitle = title; },
        QStringLiteral("Widget Title"), {}, titleFieldWidth);
    m_titleField->setObjectName(QStringLiteral("widgetTitleField"));
    m_titleField->setMaximumWidth(showTitleField() ? titleFieldWidth : 0);
    m_titleField->setVisible(showTitleField());
    return m_titleField;
}

// Rebuilds the whole row from the controller's state and the role. The old controls are removed
// with a delay because a render can start inside one of their own callbacks, as when the mobile
// "show title" checkbox calls setShowTitle.
void MetricsPage::renderActions()
{
    markStale(m_actions);
    clearLayoutLater(m_actionsFlow);
    m_viewSelector = nullptr;
    m_picker = nullptr;
    MetricsPageController *c = controller();

    // On mobile the field belongs to this row and has just been cleared away with it. On desktop
    // it lives in the header, which this render does not touch, so the pointer must stay.
    if (m_mobile)
        m_titleField = nullptr;
    if (isEditorRole() && m_mobile) {
        if (showTitleField()) {
            QWidget *field = makeTitleField();
            // Nearly fills the viewport but never drops below 200: a viewport of 360 gives 328,
            // and one of 220 gives 200 rather than 188.
            field->setMinimumWidth(qMax(200, m_scroll->viewport()->width() - 32));
            // Lifts the limit of 300 that makeTitleField has just set.
            field->setMaximumWidth(QWIDGETSIZE_MAX);
            m_actionsFlow->addWidget(field);
        }
        m_showTitle = new ZavorizCheckbox(
            !m_hideHeader, [this](bool checked) { setShowTitle(checked); }, QStringLiteral("show title"));
        m_showTitle->setObjectName(QStringLiteral("showTitleCheckbox"));
        m_actionsFlow->addWidget(m_showTitle);
    }
    if (!isEditorRole() && c) {
        m_actionsFlow->addWidget(
            named(new ZavorizOutlinedIconButton(materialIcon("chat"), QStringLiteral("Chat"),
                                                [this] {
                                                    if (MetricsPageController *c = controller())
                                                        c->toggleChatVisible();
                                                }),
                  "chatButton"));
        auto *add = new ZavorizButton(QStringLiteral("Add graph"), [this] {
            if (MetricsPageController *c = controller())
                c->addGraph();
        });
        add->setGlyph(materialIcon("add"));
        m_actionsFlow->addWidget(named(add, "addGraphButton"));
        // A reference into the controller, used only during this render; the callbacks below do
        // not capture it and ask for the selection again when they run.
        const std::optional<SavedView> &selected = c->selectedSavedView();
        if (!c->savedViews().isEmpty()) {
            // The leading empty string is the entry shown as "Current View"; chooseSavedView takes
            // it as the wish to clear the selection.
            QList<QVariant> items{QString()};
            for (const SavedView &view : c->savedViews())
                items << view.name;
            ZavorizDropdownButton::Options options;
            options.items = items;
            if (selected)
                options.value = selected->name;
            options.onChanged = [this](const QVariant &value) { chooseSavedView(value.toString()); };
            options.itemLabel = [](const QVariant &v) {
                return v.toString().isEmpty() ? QStringLiteral("Current View") : v.toString();
            };
            options.placeholder = QStringLiteral("Select View");
            options.width = 200;
            m_viewSelector = new ZavorizDropdownButton(options);
            m_viewSelector->setObjectName(QStringLiteral("savedViewSelector"));
            m_actionsFlow->addWidget(m_viewSelector);
            if (selected) {
                auto *remove = new ZavorizIconButton(
                    materialIcon("delete"), [this] { openDeleteViewDialog(); }, 18);
                remove->setTooltipText(QStringLiteral("Delete selected view"));
                m_actionsFlow->addWidget(named(remove, "deleteViewButton"));
            }
        }
        auto *saveView = new ZavorizButton(QStringLiteral("Save View"), [this] { openSaveViewDialog(); });
        saveView->setGlyph(materialIcon("save"));
        m_actionsFlow->addWidget(named(saveView, "saveViewButton"));
        // Updating needs a view to overwrite, so the button comes and goes with the selection;
        // updateSelectedView checks again on the click.
        if (selected) {
            m_actionsFlow->addWidget(
                named(new ZavorizOutlinedIconButton(materialIcon("sync"), QStringLiteral("Update View"),
                                                    [this] { updateSelectedView(); }),
                      "updateViewButton"));
        }
    }
    if (!m_mobile && c) {
        // Icon and tooltip show the layout a click leads to, not the present one: in grid mode the
        // button offers the list.
        auto *toggle = new ZavorizIconButton(
            materialIcon(m_grid ? "view_list" : "grid_view"),
            [this] {
                if (MetricsPageController *c = controller())
                    c->toggleLayoutMode();
            },
            18);
        toggle->setTooltipText(m_grid ? QStringLiteral("Switch to list layout")
                                      : QStringLiteral("Switch to grid layout"));
        m_actionsFlow->addWidget(named(toggle, "layoutToggle"));
    }
    if (c) {
        ZavorizWidgetTimeRangePicker::Options options;
        // Without a range set in the controller the picker shows the default one; renderPicker
        // falls back the same way, so the two compare equal.
        options.timeRange =
            c->dashboardWidgetTimeRange().value_or(ZavorizWidgetTimeRange::defaultTimeRange());
        options.onChanged = [this](const ZavorizWidgetTimeRange &range) {
            if (MetricsPageController *c = controller())
                logFailures(c->setDashboardWidgetTimeRange(range),
                            QStringLiteral("Changing the explorer's time range"));
        };
        m_picker = new ZavorizWidgetTimeRangePicker(options);
        m_picker->setObjectName(QStringLiteral("metricsTimeRangePicker"));
        if (!m_mobile)
            m_picker->setMaximumWidth(300);
        m_actionsFlow->addWidget(m_picker);
    }
    refreshKitControls(m_actions);
}

// Brings the picker in line with the controller's range. The picker is created in renderActions,
// so a new range rebuilds the whole row.
void MetricsPage::renderPicker()
{
    MetricsPageController *c = controller();
    if (!c || !m_picker)
        return;
    const ZavorizWidgetTimeRange range =
        c->dashboardWidgetTimeRange().value_or(ZavorizWidgetTimeRange::defaultTimeRange());
    // A fresh picker only for a new range: the second notice after the refetch changes nothing.
    if (!sameRange(range, m_picker->timeRange()))
        renderActions();
}

// Stores the choice inverted in m_hideHeader, then adjusts the title field: on mobile by a new
// render, on desktop by animating its maximum width.
void MetricsPage::setShowTitle(bool show)
{
    m_hideHeader = !show;
    if (m_showTitle)
        m_showTitle->setState(show);
    if (m_mobile) {
        renderActions();
        return;
    }
    if (!m_titleField)
        return;
    // The field grows to its width or shrinks away.
    m_titleField->setVisible(true);
    // The animation is a child of the field, so a render that deletes the field ends the animation
    // with it.
    auto *grow = new QVariantAnimation(m_titleField);
    grow->setDuration(animationMs);
    grow->setEasingCurve(QEasingCurve::InOutQuad);
    grow->setStartValue(m_titleField->maximumWidth());
    grow->setEndValue(show ? titleFieldWidth : 0);
    QPointer<ZavorizSaveableTextField> field(m_titleField);
    connect(grow, &QVariantAnimation::valueChanged, m_titleField, [field](const QVariant &w) {
        if (field)
            field->setMaximumWidth(w.toInt());
    });
    // The visibility is set only at the end, so a field being hidden is seen shrinking to 0 first.
    connect(grow, &QVariantAnimation::finished, m_titleField, [field, show] {
        if (field)
            field->setVisible(show);
    });
    // Each toggle creates its own animation, which deletes itself when it stops.
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace zavoriz
