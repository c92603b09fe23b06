// The toolbar of DataGraphWithControlButtons: the graph-level options and actions that
// toolbarControlRules() shows, in a row on a wide window and as grouped settings rows on a
// mobile-size one.

#include "common_components/graph/views/data_graph_with_control_buttons.h"

#include "common_components/graph/graph_with_control_buttons_controller.h"
#include "common_components/material_icons.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "core/querable_data_fields.h"
#include "utils/call_handler.h"
#include "utils/enum_names.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The dropdowns carry enum values as integers, and the integer is used here as an index into the
// names. A value outside the list gives an empty text instead of an out-of-range read: with three
// names, 2 gives the last one and 3 gives nothing.
QString enumItemText(const QVariant &v, const QStringList &names)
{
    const int i = v.toInt();
    return i >= 0 && i < names.size() ? names[i] : QString();
}

// Keeps the order of the EnumNames table. enumItemText() looks a name up by the enum's number, so
// position i of that table must hold the name of value i.
template <typename E> QStringList namesOf()
{
    QStringList out;
    for (const char *n : EnumNames<E>::names)
        out << QString::fromLatin1(n);
    return out;
}

// The text of an action of the toolbar: its tooltip on a wide window, its row on a mobile one.
QString actionText(ToolbarControl control, bool correlationsOn)
{
    // Covers the controls that makeControl() builds as icon buttons. Checkboxes and dropdowns
    // carry their own text and end in the default, which returns an empty string.
    switch (control) {
    case ToolbarControl::AddToDashboard:
        return QStringLiteral("Add to dashboard");
    case ToolbarControl::Correlations:
        return correlationsOn ? QStringLiteral("Hide correlations") : QStringLiteral("Show correlations");
    case ToolbarControl::CopyGraph:
        return QStringLiteral("Copy graph");
    case ToolbarControl::FullScreen:
        return QStringLiteral("Open full screen");
    case ToolbarControl::RemoveGraph:
        return QStringLiteral("Remove graph");
    case ToolbarControl::UseTimeRange:
        return QStringLiteral("Use graph-specific time range");
    case ToolbarControl::ClearTimeRange:
        return QStringLiteral("Clear graph-specific time range");
    default:
        return QString();
    }
}

} // namespace

// Both forms of the card call this before they build, so that m_toolbarControls holds the widgets
// of one build at a time.
void DataGraphWithControlButtons::dropToolbarControls()
{
    // The old controls go later: the choice that led here may come from one of them. Those of
    // the mobile rows go with their rows.
    for (auto &[which, widget] : m_toolbarControls) {
        // m_filterButton is one lasting member that each build shows or hides, so it must survive
        // this loop. The parent test separates the toolbar's own children from controls that sit
        // inside a settings row.
        if (widget == m_filterButton || widget->parentWidget() != m_toolbar)
            continue;
        // deleteLater() leaves the widget in place until the event loop runs, so it is hidden
        // first; otherwise the old control would stay visible beside its replacement.
        widget->hide();
        widget->deleteLater();
    }
    m_toolbarControls.clear();
}

// Rebuilds the wide form from scratch: the old controls are dropped, the layout is emptied, then
// each shown control is made and placed in the order of shownToolbarControls().
void DataGraphWithControlButtons::renderToolbar()
{
    dropToolbarControls();
    // Deleting a layout item does not delete the widget it stands for, so the lasting filter
    // button comes through this and can be added again below.
    while (QLayoutItem *item = m_toolbarFlow->takeAt(0))
        delete item;

    for (ToolbarControl which : shownToolbarControls()) {
        QWidget *w = makeControl(which, m_toolbar);
        m_toolbarControls[which] = w;
        m_toolbarFlow->addWidget(w);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        w->show();
    }
    // makeControl() shows the filter button when Filters is among the controls. When it is not,
    // the button is still visible from the build before, because dropToolbarControls() passes over
    // it.
    if (!m_toolbarControls.count(ToolbarControl::Filters))
        m_filterButton->hide();
    refreshKitControls(m_toolbar);
}

// Builds one control from the current configuration. Its handler only hands a change up; the
// control is not adjusted here and gets its new state from the next build. Apart from Filters, the
// result is a new widget owned by parent, and with a null parent the caller has to place it.
QWidget *DataGraphWithControlButtons::makeControl(ToolbarControl which, QWidget *parent)
{
    // This reference serves the building only. No handler below captures it: they go through this
    // when they run, because setInputs() may have replaced the configuration by then.
    const GraphConfiguration &g = m_inputs.configuration;
    auto checkbox = [parent](const QString &text, bool value, const QString &tooltip,
                             std::function<void(bool)> write) {
        auto *box = new ZavorizCheckbox(
            value, [write](bool v) { write(v); }, text, parent);
        box->setToolTip(tooltip);
        return box;
    };
    auto button = [parent](QChar glyph, const QString &tooltip, std::function<void()> action) {
        auto *b = new ZavorizIconButton(glyph, std::move(action), 18, parent);
        b->setTooltipText(tooltip);
        return b;
    };
    // The settings rows of the phone-size card give each dropdown the row's whole width.
    const auto dropdownWidth = [this](int toolbarWidth) {
        return m_mobile ? ZavorizDropdownButton::fillWidth : toolbarWidth;
    };
    // The text functions outlive this call, so they capture their own copies of these name lists.
    const QStringList graphTypeNames = namesOf<BaseGraphType>();
    const QStringList axisNames = namesOf<GraphXAxisType>();
    QWidget *w = nullptr;

    switch (which) {
    case ToolbarControl::GraphType: {
        QList<QVariant> items;
        // The enum travels through the dropdown as an int and is cast back in the choice handler,
        // so items, current value and handler must all use the same conversion.
        for (BaseGraphType t : offeredGraphTypes())
            items << int(t);
        w = new ZavorizDropdownButton(
            {items, QVariant(int(g.baseGraphType)),
             [this](const QVariant &v) { chooseGraphType(BaseGraphType(v.toInt())); },
             [graphTypeNames](const QVariant &v) { return enumItemText(v, graphTypeNames); },
             QStringLiteral("Graph type"), QStringLiteral("Graph type"), dropdownWidth(180), true},
            parent);
        break;
    }
    case ToolbarControl::XAxisType: {
        QList<QVariant> items;
        // The offer depends on the coordinates type, so the items can differ from one build to the
        // next.
        for (GraphXAxisType t : offeredXAxisTypes(g.coordinatesType))
            items << int(t);
        w = new ZavorizDropdownButton({items, QVariant(int(g.xAxisType)),
                                       [this](const QVariant &v) {
                                           // Only the field that was chosen is set in the Changes.
                                           // The other handlers below do the same, so each control
                                           // hands up its own option alone.
                                           GraphConfiguration::Changes c;
                                           c.xAxisType = GraphXAxisType(v.toInt());
                                           handUpConfiguration(c);
                                       },
                                       [axisNames](const QVariant &v) { return enumItemText(v, axisNames); },
                                       QStringLiteral("x-axis-type"), QStringLiteral("X-axis-type"),
                                       dropdownWidth(140), true},
                                      parent);
        break;
    }
    case ToolbarControl::Category: {
        QList<QVariant> items;
        for (const QString &column : categoryColumns())
            items << column;
        // The columns are strings already and need no conversion. With no x-axis column
        // configured, the current value is the empty string.
        w = new ZavorizDropdownButton({items,
                                       QVariant(g.xAxis.value_or(QString())),
                                       [this](const QVariant &v) {
                                           GraphConfiguration::Changes c;
                                           c.xAxis = v.toString();
                                           handUpConfiguration(c);
                                       },
                                       {},
                                       QStringLiteral("Category"),
                                       QStringLiteral("Category"),
                                       dropdownWidth(280),
                                       true},
                                      parent);
        break;
    }
    case ToolbarControl::YAxisFromZero:
        w = checkbox(QStringLiteral("Y-axis from zero"), g.startYAxisFromZero, {}, [this](bool v) {
            GraphConfiguration::Changes c;
            c.startYAxisFromZero = v;
            handUpConfiguration(c);
        });
        break;
    case ToolbarControl::PeriodOverPeriod:
        w = checkbox(QStringLiteral("Period over period comparison"), g.periodOverPeriodComparison,
                     QStringLiteral("Display data from different years on the same timeline for comparison"),
                     [this](bool v) {
                         GraphConfiguration::Changes c;
                         c.periodOverPeriodComparison = v;
                         handUpConfiguration(c);
                     });
        break;
    case ToolbarControl::StackedColumn: {
        QList<QVariant> items;
        for (const QString &choice : stackedColumnChoices())
            items << choice;
        // An unset and an empty stacked column both show as "none". The reverse step is not made
        // here: picking "none" passes that very word on to chooseStackedColumn().
        const QString current =
            g.stackedColumn && !g.stackedColumn->isEmpty() ? *g.stackedColumn : QStringLiteral("none");
        w = new ZavorizDropdownButton({items,
                                       QVariant(current),
                                       [this](const QVariant &v) { chooseStackedColumn(v.toString()); },
                                       {},
                                       QStringLiteral("Stacked column"),
                                       QStringLiteral("Stacked column"),
                                       dropdownWidth(160),
                                       true},
                                      parent);
        break;
    }
    case ToolbarControl::ShowLegend:
        w = checkbox(QStringLiteral("Show legend"), g.showLegend, {}, [this](bool v) {
            GraphConfiguration::Changes c;
            c.showLegend = v;
            handUpConfiguration(c);
        });
        break;
    case ToolbarControl::ShowMissingPoints:
        w = checkbox(QStringLiteral("Show missing points"), g.showMissingPoints,
                     QStringLiteral("Fill missing dates/weeks/months with gaps to show complete timeline"),
                     [this](bool v) {
                         GraphConfiguration::Changes c;
                         c.showMissingPoints = v;
                         handUpConfiguration(c);
                     });
        break;
    // The handler is looked up in m_inputs at the click, not copied at the build, so a handler
    // replaced by setInputs() takes effect for this button too.
    case ToolbarControl::AddToDashboard:
        w = button(materialIcon(u"dashboard"), QStringLiteral("Add to dashboard"),
                   [this] { callHandler(m_inputs.onAddToDashboard); });
        break;
    case ToolbarControl::Correlations: {
        // Read once per build. The glyph shows the present state while the tooltip names what a
        // click will do, and both stay as they are until the toolbar is built again.
        const bool on = m_controller.showCorrelations();
        w = button(materialIcon(on ? u"hub" : u"scatter_plot"),
                   on ? QStringLiteral("Hide correlations") : QStringLiteral("Show correlations"),
                   [this] { toggleCorrelations(); });
        break;
    }
    case ToolbarControl::CopyGraph:
        w = button(materialIcon(u"content_copy"), QStringLiteral("Copy graph"), [this] { copyGraph(); });
        break;
    case ToolbarControl::FullScreen:
        w = button(materialIcon(u"fullscreen"), QStringLiteral("Open full screen"),
                   [this] { openFullScreen(); });
        break;
    case ToolbarControl::RemoveGraph: {
        auto *b = button(materialIcon(u"delete_outline"), QStringLiteral("Remove graph"),
                         [this] { callHandler(m_inputs.onRemoveGraph); });
        b->setCustomIconColor(currentTheme().error);
        w = b;
        break;
    }
    // Restyles the lasting button instead of making one, and ignores parent. A caller must
    // therefore never delete what this case returns.
    case ToolbarControl::Filters: {
        const bool own = !g.filters.empty();
        m_filterButton->setTooltipText(own ? QStringLiteral("Graph-specific filters active")
                                           : QStringLiteral("Add graph-specific filters"));
        m_filterButton->setGlyph(materialIcon(own ? u"filter_alt" : u"filter_list"));
        m_filterButton->show();
        w = m_filterButton;
        break;
    }
    case ToolbarControl::UseTimeRange:
        w = button(materialIcon(u"date_range"), QStringLiteral("Use graph-specific time range"),
                   [this] { useGraphSpecificTimeRange(); });
        break;
    case ToolbarControl::ClearTimeRange: {
        auto *b = button(materialIcon(u"event"), QStringLiteral("Clear graph-specific time range"),
                         [this] { callHandler(m_inputs.onClearGraphSpecificTimeRange); });
        b->setCustomIconColor(currentTheme().error);
        w = b;
        break;
    }
    }
    // Each control that shownToolbarControls() can return needs a case above. Without one w is
    // still null here, and renderToolbar() uses the result unchecked.
    return w;
}

// Builds the phone-size form as four groups of rows. The groups fix the order, and
// shownToolbarControls() only decides which of their members appear; a new control must be added
// to one of the lists below to show up here. Filters and the time range are not in those lists and
// get rows of their own in the last group.
void DataGraphWithControlButtons::renderMobileSections()
{
    // Goes before the rows are cleared, because it asks each old control for its parent and those
    // controls still live inside the old rows.
    dropToolbarControls();
    auto *layout = static_cast<QVBoxLayout *>(m_mobileSections->layout());
    clearLayoutLater(layout);
    const GraphConfiguration &g = m_inputs.configuration;
    const std::vector<ToolbarControl> shown = shownToolbarControls();
    auto has = [&](ToolbarControl c) { return std::find(shown.begin(), shown.end(), c) != shown.end(); };
    // The icon is a character of the icon font, and a label draws its text in the palette's
    // WindowText colour, so that role sets the icon's colour.
    auto iconLabel = [](QChar glyph, const QColor &color) {
        auto *icon = new QLabel;
        icon->setFont(iconFont(20));
        icon->setText(QString(glyph));
        QPalette palette = icon->palette();
        palette.setColor(QPalette::WindowText, color);
        icon->setPalette(palette);
        return icon;
    };
    // Turns a toolbar control into a settings row in one of three ways: a checkbox moves to the
    // end of a row that carries its text, an icon button gives only its glyph to a row that is
    // itself clickable, and a dropdown fills the row. The control is made without a parent because
    // the row takes it in.
    auto row = [&](ToolbarControl c) -> QWidget * {
        QWidget *control = makeControl(c, nullptr);
        if (auto *box = qobject_cast<ZavorizCheckbox *>(control)) {
            QString text = box->text();
            // The row reads shorter than the checkbox of the wide toolbar, which says "Period over
            // period comparison".
            if (c == ToolbarControl::PeriodOverPeriod)
                text = QStringLiteral("Period over period");
            // The row already shows the text, so the box gives up its own; otherwise it would
            // appear twice. The text has to be read before this.
            box->setText(QString());
            box->setToolTip(QString());
            m_toolbarControls[c] = box;
            return new IosFormRow(text, new QWidget, box);
        }
        if (auto *button = qobject_cast<KitButton *>(control)) {
            const QString text = actionText(c, m_controller.showCorrelations());
            QColor color = currentTheme().onSurface;
            // On a light theme the error colour is darkened: darker(130) divides the colour's
            // brightness by 1.3, so a brightness of 208 becomes 160.
            if (c == ToolbarControl::RemoveGraph)
                color = currentTheme().dark ? currentTheme().error : currentTheme().error.darker(130);
            auto *icon = iconLabel(button->glyph(), color);
            // The glyph has been read by now and the button was never shown, so it can go at once.
            // row() must not be called with Filters: makeControl() would return the shared
            // m_filterButton, and this would destroy it. Action rows get no entry in
            // m_toolbarControls.
            delete button;
            return new IosFormRow(text, new QWidget, icon, nullptr, [this, c] {
                // The button's own handler went with the button, so the row runs the action
                // itself. A new action needs a case here as well as in makeControl() and
                // actionText(); without one, the tap does nothing.
                switch (c) {
                case ToolbarControl::Correlations:
                    toggleCorrelations();
                    break;
                case ToolbarControl::AddToDashboard:
                    callHandler(m_inputs.onAddToDashboard);
                    break;
                case ToolbarControl::CopyGraph:
                    copyGraph();
                    break;
                case ToolbarControl::FullScreen:
                    openFullScreen();
                    break;
                case ToolbarControl::RemoveGraph:
                    callHandler(m_inputs.onRemoveGraph);
                    break;
                default:
                    break;
                }
            });
        }
        m_toolbarControls[c] = control;
        auto *formRow = new IosFormRow(QString(), control);
        // Leaves 16 pixels beyond the dropdown's preferred height: a hint of 40 gives a row of at
        // least 56.
        formRow->setMinimumHeight(control->sizeHint().height() + 16);
        return formRow;
    };
    QList<QWidget *> graphType;
    for (ToolbarControl c : {ToolbarControl::GraphType, ToolbarControl::XAxisType, ToolbarControl::Category})
        if (has(c))
            graphType << row(c);
    QList<QWidget *> display;
    for (ToolbarControl c :
         {ToolbarControl::YAxisFromZero, ToolbarControl::PeriodOverPeriod, ToolbarControl::ShowLegend,
          ToolbarControl::ShowMissingPoints, ToolbarControl::StackedColumn})
        if (has(c))
            display << row(c);
    QList<QWidget *> advanced;
    for (ToolbarControl c :
         {ToolbarControl::Correlations, ToolbarControl::AddToDashboard, ToolbarControl::CopyGraph,
          ToolbarControl::FullScreen, ToolbarControl::RemoveGraph})
        if (has(c))
            advanced << row(c);
    // These rows follow the configuration itself and not shownToolbarControls(): the filter row is
    // there in every build, and the time range takes one of two forms depending on whether the
    // graph has its own.
    QList<QWidget *> specific;
    const bool own = !g.filters.empty();
    // Filters open in a sheet here, in place of the toolbar's popover. The count appears only when
    // there are some: three filters read "Graph-specific filters (3)".
    specific << new IosFormRow(
        own ? QStringLiteral("Graph-specific filters (%1)").arg(g.filters.size())
            : QStringLiteral("Add graph-specific filters"),
        new QWidget, iconLabel(materialIcon(own ? u"filter_alt" : u"filter_list"), currentTheme().onSurface),
        nullptr, [this] { openFilterSheet(); });
    // With an own range, the picker stands open in the group with its clear button above it.
    // Without one, a single row offers to set it.
    if (g.datetimerange) {
        auto *block = new QWidget;
        auto *lines = new QVBoxLayout(block);
        auto *head = new QHBoxLayout;
        head->addWidget(new QLabel(QStringLiteral("Graph-specific time range")), 1);
        auto *clear = new ZavorizTextButton(QStringLiteral("Clear graph-specific time range"),
                                            [this] { callHandler(m_inputs.onClearGraphSpecificTimeRange); });
        clear->setCustomLabelColor(currentTheme().error);
        head->addWidget(clear);
        lines->addLayout(head);
        lines->addWidget(makeTimeRangePicker(*g.datetimerange, block));
        specific << block;
    } else {
        specific << new IosFormRow(QStringLiteral("Use graph-specific time"), new QWidget,
                                   iconLabel(materialIcon(u"date_range"), currentTheme().onSurface), nullptr,
                                   [this] { useGraphSpecificTimeRange(); });
    }
    // Adding a section to the layout makes it a child of m_mobileSections, which gives the
    // parentless rows made above their owner. All four sections are added on each build, even when
    // a list is empty.
    layout->addWidget(new IosSettingsSection(QStringLiteral("Graph Type"), graphType));
    layout->addWidget(new IosSettingsSection(QStringLiteral("Display Options"), display));
    layout->addWidget(new IosSettingsSection(QStringLiteral("Advanced"), advanced));
    layout->addWidget(new IosSettingsSection(QStringLiteral("Graph-specific Settings"), specific));
    refreshKitControls(m_mobileSections);
}

} // namespace zavoriz
