/*
 * Shows and edits one metric of a graph as a row of controls with popovers, or in a compact form
 * on a mobile-size window. The widgets are made once by build() and registered in m_controls;
 * render() then brings them in line with m_inputs and must not run before it. An edit does not
 * touch m_inputs: it becomes a changed copy of the variable, goes out through handUpChanges() and
 * handUp(), and shows once the host returns it with setInputs(). The colour is partly an
 * exception, as the row keeps the picked and the saved one itself. Parts whose content varies sit
 * in lasting holder widgets, so they can be replaced without losing their place in the row.
 */
#include "common_components/graph/views/graph_data_selector.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/views/graph_editor_parts.h"
#include "common_components/graph/views/graph_limit_editor.h"
#include "common_components/material_icons.h"
#include "common_components/popover_controller.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_color_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "filter/views/filter_input.h"
#include "common_components/views/zavoriz_text_field.h"
#include "core/queryable_metrics_provider.h"
#include "core/custom_metrics_notifier.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/call_handler.h"
#include "utils/when_done.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

Logger selectorLog()
{
    return getLogger(QStringLiteral("GraphDataSelector"));
}

// Without a registered notifier there are no custom names, and the list is empty.
QStringList customMetricNames()
{
    QStringList names;
    if (auto *notifier = ServiceRegistry::instance().find<CustomMetricsNotifier>()) {
        for (const CustomMetric &metric : notifier->customMetrics())
            names << metric.name;
    }
    return names;
}

// The catalogue's entries for a row; starts the catalogue's loading without waiting for it.
std::vector<ZavorizQuerableMetric> catalogueEntries()
{
    // Each render comes through here, so loading is started only when it has neither finished nor
    // begun; otherwise every render during a load would start another. The catalogue may be
    // absent, and the null pointer is then passed on to metricsOnOffer().
    QueryableMetricsProvider *catalogue = ServiceRegistry::instance().find<QueryableMetricsProvider>();
    if (catalogue && !catalogue->isInitialized() && !catalogue->isLoading())
        catalogue->initialize();
    return metricsOnOffer(catalogue);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(
        QStringLiteral("color: %1;").arg(cssColor(withOpacity(currentTheme().onSurface, 0.15))));
    return line;
}

} // namespace

ZavorizWidgetTimeRange lastThirtyDaysRange()
{
    const QDateTime now = QDateTime::currentDateTime();
    // 2,592,000 seconds are 30 times 86,400. Both ends come from the same reading of the clock, so
    // the span is exact; across a daylight-saving change the start falls on a different clock hour
    // than the end.
    return {now.addSecs(-2592000), now, ZavorizWidgetTimeRangeQuickSelection::Custom};
}

// Either end may be missing: an open start shows as an ellipsis and an open end as "now", so a
// range with neither reads "… – now". The time of day is left out.
QString timeRangeSummary(const ZavorizWidgetTimeRange &range)
{
    const QString start =
        range.start ? range.start->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("…");
    const QString end = range.end ? range.end->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("now");
    return QStringLiteral("%1 – %2").arg(start, end);
}

// The top byte of the colour is its alpha. Only a fully transparent colour is changed, and it
// becomes opaque: 0x00336699 turns into 0xFF336699, while 0x80336699 stays half transparent. A
// plain 0 therefore becomes opaque black.
quint32 GraphDataSelector::ensureColorNotTransparent(quint32 argb)
{
    return (argb >> 24) == 0 ? (argb | 0xFF000000u) : argb;
}

// The three popover controllers are children of the row and are deleted with it. They are made in
// the initialiser list because build() already hands them to buttons and panels.
GraphDataSelector::GraphDataSelector(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_visualizationsPopover(new PopoverController(this)),
      m_extraPopover(new PopoverController(this)), m_filterPopover(new PopoverController(this))
{
    m_savedColor = ensureColorNotTransparent(m_inputs.initialColor);
    m_pickedColor = m_savedColor;
    build();
    // Custom metric names go into the metric list, so a change of them needs a new render. The
    // connection ends with the row, which is its receiver.
    if (auto *notifier = ServiceRegistry::instance().find<CustomMetricsNotifier>())
        connect(notifier, &CustomMetricsNotifier::customMetricsChanged, this, &GraphDataSelector::render);
    // render() uses the widgets of build() without checking them, so it can only come after it.
    render();
}

GraphDataSelector::~GraphDataSelector() = default;

std::vector<VariableControl> GraphDataSelector::shownControls() const
{
    return shownVariableControls(
        VariableRowContext::of(m_inputs.graphVariable, m_inputs.configuration, m_inputs.isSubRangeVariable));
}

// Gives null only for a control that was never registered. One that is merely hidden is still
// returned, so ask shownControls() whether it shows.
QWidget *GraphDataSelector::control(VariableControl which) const
{
    const auto found = m_controls.find(which);
    return found == m_controls.end() ? nullptr : found->second;
}

// The list as of the last render, not a fresh look at the catalogue.
std::vector<ZavorizQuerableMetric> GraphDataSelector::metricList() const
{
    return m_metricList;
}

// Can be reached from inside one of the row's own edits, when the host answers onChanged at once.
// That is why render() keeps widgets whose content is unchanged and puts off the deletion of those
// that may have caused the call.
void GraphDataSelector::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    render();
}

// While the dialog is open, each choice goes to changeColor() and is only remembered. saveColor()
// hands it up once the dialog ends with a save; after a cancel nothing leaves the row.
void GraphDataSelector::showColorDialog()
{
    const quint32 start = ensureColorNotTransparent(m_inputs.initialColor);
    // Reset on each opening: a colour left over from a cancelled dialog would otherwise be saved
    // when the user confirms without picking anything.
    m_pickedColor = start;
    // The dialog's callback may come after the row is gone; the guarded pointer is null then and
    // the colour is dropped.
    QPointer<GraphDataSelector> self(this);
    whenDone(showZavorizColorDialog(this, QColor::fromRgba(start),
                                    [self](const QColor &color) {
                                        if (self)
                                            self->changeColor(color);
                                    }),
             this, [this](bool saved) {
                 if (saved)
                     saveColor();
             });
}

void GraphDataSelector::changeColor(const QColor &color)
{
    m_pickedColor = ensureColorNotTransparent(color.rgba());
}

void GraphDataSelector::saveColor()
{
    // The button takes the new colour at once, without waiting for the host's answer. The member
    // is set as well, since render() paints from it and would otherwise bring the old colour back.
    m_savedColor = m_pickedColor;
    paintColorButton(m_color, m_savedColor);
    ZavorizVariable::Changes changes;
    changes.color = m_pickedColor;
    handUpChanges(changes);
}

void GraphDataSelector::setSpecificTimeRange()
{
    ZavorizVariable::Changes changes;
    // The metric's own range starts as a copy of the page's range, or as the last thirty days when
    // the page has none. The picker then appears with the next render.
    changes.timeRange = m_inputs.globalTimeRange ? *m_inputs.globalTimeRange : lastThirtyDaysRange();
    handUpChanges(changes);
}

// The form is judged by the window, which may not have been known yet when the constructor
// rendered. It is checked again here, and only a different answer costs a second render.
void GraphDataSelector::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    if (isMobileSize(this) != m_mobile)
        render();
    QWidget::showEvent(event);
}

// A full render is needed only when the window crosses between the two forms; otherwise a repaint
// is enough.
void GraphDataSelector::refreshKitStyle()
{
    if (isMobileSize(this) != m_mobile)
        render();
    update();
}

// Makes each widget once and enters it in m_controls under its control. Texts, values and
// visibility that depend on the inputs are left to render(). The handlers read m_inputs when they
// run, so they keep working after setInputs() without being connected again.
void GraphDataSelector::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QWidget(this);
    m_row = row;
    m_flow = new FlowLayout(row, 8, 8, true);
    column->addWidget(row);

    buildCompactRow(column);

    m_position = new QLabel(row);
    m_position->setFont(textFont(TextStyle::MediumBody, 0, 600));
    m_position->setMinimumHeight(30);
    m_controls[VariableControl::Position] = m_position;

    // Both arrows sit in one widget because they count as a single control and are shown or hidden
    // together.
    auto *move = new QWidget(row);
    auto *moveRow = new QHBoxLayout(move);
    moveRow->setContentsMargins(0, 0, 0, 0);
    moveRow->setSpacing(0);
    auto *up = new ZavorizIconButton(
        materialIcon(u"arrow_upward"), [this] { callHandler(m_inputs.onMoveUp); }, 18, move);
    up->setBorderless(true);
    up->setTooltipText(QStringLiteral("Move up"));
    auto *down = new ZavorizIconButton(
        materialIcon(u"arrow_downward"), [this] { callHandler(m_inputs.onMoveDown); }, 18, move);
    down->setBorderless(true);
    down->setTooltipText(QStringLiteral("Move down"));
    moveRow->addWidget(up);
    moveRow->addWidget(down);
    m_controls[VariableControl::MoveButtons] = move;

    // Copy and remove pass the variable as it is at the click, not the one the row was built with.
    auto *copy = new ZavorizIconButton(
        materialIcon(u"content_copy"), [this] { callHandler(m_inputs.onCopy, m_inputs.graphVariable); }, 18,
        row);
    copy->setBorderless(true);
    copy->setTooltipText(QStringLiteral("Copy metric"));
    m_controls[VariableControl::CopyButton] = copy;
    auto *remove = new ZavorizIconButton(
        materialIcon(u"delete_outline"), [this] { callHandler(m_inputs.onRemove, m_inputs.graphVariable); },
        18, row);
    remove->setBorderless(true);
    remove->setTooltipText(QStringLiteral("Remove metric"));
    m_controls[VariableControl::RemoveButton] = remove;

    // The name field may be replaced by render(). The holder is what m_controls and the row's
    // layout know, so it keeps the place; the calculation, category and time range holders below
    // work the same way.
    m_nameHolder = new QWidget(row);
    new QHBoxLayout(m_nameHolder);
    m_nameHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_controls[VariableControl::DisplayName] = m_nameHolder;

    QuerableMetricsDropdown2::Options picker;
    picker.label = QStringLiteral("Metric");
    picker.showLabel = true;
    picker.width = 240;
    // Starts empty, as render() fills in the items and the selected metric right after build().
    picker.items = std::vector<ZavorizQuerableMetric>{};
    picker.onSelected = [this](const ZavorizQuerableMetric &metric) {
        ZavorizVariable::Changes changes;
        changes.variable = metric.variable;
        handUpChanges(changes);
    };
    m_metric = new QuerableMetricsDropdown2(std::move(picker), row);
    m_controls[VariableControl::MetricPicker] = m_metric;

    m_calculationHolder = new QWidget(row);
    new QHBoxLayout(m_calculationHolder);
    m_calculationHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_controls[VariableControl::CalculationType] = m_calculationHolder;

    m_categoryHolder = new QWidget(row);
    new QHBoxLayout(m_categoryHolder);
    m_categoryHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_controls[VariableControl::Category] = m_categoryHolder;

    // Values and texts are matched by position, so both lists must be changed together. The same
    // holds for the two axis dropdowns below.
    m_seriesType = enumDropdown<GraphType>(
        {GraphType::Line, GraphType::SmoothLine, GraphType::Bar, GraphType::Point, GraphType::Range},
        m_inputs.graphVariable.type, {"Line", "Smooth Line", "Bar", "Point", "Range"},
        QStringLiteral("Visualization"), QStringLiteral("Graph type"), 120,
        [this](GraphType type) {
            ZavorizVariable::Changes changes;
            changes.type = type;
            handUpChanges(changes);
        },
        row);
    m_controls[VariableControl::SeriesType] = m_seriesType;
    m_yAxis = enumDropdown<YAxisSide>(
        {YAxisSide::Left, YAxisSide::Right}, m_inputs.graphVariable.yAxisSide, {"Left", "Right"},
        QStringLiteral("Y-Axis"), QStringLiteral("Y-Axis Side"), 100,
        [this](YAxisSide side) {
            ZavorizVariable::Changes changes;
            changes.yAxisSide = side;
            handUpChanges(changes);
        },
        row);
    m_controls[VariableControl::YAxis] = m_yAxis;
    m_xAxis = enumDropdown<XAxisSide>(
        {XAxisSide::Bottom, XAxisSide::Top}, m_inputs.graphVariable.xAxisSide, {"Bottom", "Top"},
        QStringLiteral("X-Axis"), QStringLiteral("X-Axis Side"), 100,
        [this](XAxisSide side) {
            ZavorizVariable::Changes changes;
            changes.xAxisSide = side;
            handUpChanges(changes);
        },
        row);
    m_controls[VariableControl::XAxis] = m_xAxis;

    m_color = new ZavorizButton(
        QStringLiteral("Color"), [this] { showColorDialog(); }, row);
    m_color->setGlyph(materialIcon(u"palette"));
    m_controls[VariableControl::Color] = m_color;

    m_visualizationsButton = new ZavorizOutlinedIconButton(
        materialIcon(u"insights"), QStringLiteral("Visualizations"),
        [this] { m_visualizationsPopover->toggle(); }, row);
    m_controls[VariableControl::Visualizations] = m_visualizationsButton;
    // Only the empty panel is made here; renderVisualizations() fills it anew on each render
    // through the layout set below.
    m_visualizationsPanel = new QWidget;
    m_visualizationsPanel->setFixedWidth(288);
    new QVBoxLayout(m_visualizationsPanel);
    new AnchoredPopover(*m_visualizationsPopover, m_visualizationsButton, m_visualizationsPanel,
                        {288, 400, true});

    m_extraButton = new ZavorizOutlinedIconButton(
        materialIcon(u"tune"), QStringLiteral("Extra Visualizations"), [this] { m_extraPopover->toggle(); },
        row);
    m_controls[VariableControl::ExtraVisualizations] = m_extraButton;
    auto *extraPanel = new QWidget;
    auto *extraLayout = new QVBoxLayout(extraPanel);
    extraLayout->setContentsMargins(12, 12, 12, 12);
    extraLayout->addWidget(popoverPanelTitle(QStringLiteral("Extra Visualizations"), extraPanel));
    extraLayout->addWidget(divider(extraPanel));
    m_limitEditor = new GraphLimitEditor(
        m_inputs.limitLines,
        [this](const std::vector<GraphLimit> &limits) {
            ZavorizVariable::Changes changes;
            changes.limits = limits;
            handUpChanges(changes);
        },
        extraPanel);
    extraLayout->addWidget(m_limitEditor);
    new AnchoredPopover(*m_extraPopover, m_extraButton, extraPanel, {400, 420, true});

    m_timeRangeButton = new ZavorizOutlinedIconButton(
        materialIcon(u"date_range"), QString(),
        [this] {
            // One button does both jobs, and the variable's current state decides at the click.
            // Clearing goes through a handler of its own, while setting is an ordinary change of
            // the variable.
            if (m_inputs.graphVariable.timeRange) {
                callHandler(m_inputs.onClearTimeRange);
            } else {
                setSpecificTimeRange();
            }
        },
        row);
    m_timeRangeButton->setRequestedIconSize(20);
    m_controls[VariableControl::TimeRangeButton] = m_timeRangeButton;
    m_timeRangeBox = new QWidget(row);
    new QHBoxLayout(m_timeRangeBox);
    m_timeRangeBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_timeRangeBox->setMaximumWidth(360);
    m_controls[VariableControl::TimeRangePicker] = m_timeRangeBox;

    m_filterButton = new ZavorizOutlinedIconButton(
        materialIcon(u"filter_list"), QString(), [this] { m_filterPopover->toggle(); }, row);
    m_filterButton->setRequestedIconSize(20);
    m_controls[VariableControl::FilterButton] = m_filterButton;
    // The returned box is kept because renderFilterEditor() puts the filter input into it later.
    m_filterEditorBox = addFilterPopoverPanel(
        *m_filterPopover, m_filterButton, QStringLiteral("Metric specific Filters"),
        QStringLiteral("Use global filters"),
        [this] {
            ZavorizVariable::Changes changes;
            // Going back to the global filters means handing up an empty set. It is assigned
            // explicitly, which differs from leaving the field of the Changes unset.
            changes.filters = ZavorizFilters{};
            handUpChanges(changes);
            m_filterPopover->hide();
        },
        [this] { m_filterPopover->hide(); });

    m_filterChips = new QWidget(row);
    new FlowLayout(m_filterChips, 4, 4);
    m_controls[VariableControl::FilterChips] = m_filterChips;

    // The order in the row is that of the rules table, not the order of creation above. Each
    // control in the table must be registered by now: operator[] would insert a null pointer for a
    // missing one, and the visibility loop of render() would then dereference it.
    for (const VariableControlRule &rule : variableControlRules())
        m_flow->addWidget(m_controls[rule.control]);

    buildRangeSection(column);
}

// Runs after construction, on new inputs, on changed custom metrics and when the window changes
// form. It may run often, so widgets are updated in place where possible and rebuilt only when
// their items or content differ.
void GraphDataSelector::render()
{
    const ZavorizVariable &v = m_inputs.graphVariable;
    const GraphConfiguration &g = m_inputs.configuration;
    const VariableRowContext context = VariableRowContext::of(v, g, m_inputs.isSubRangeVariable);
    const std::vector<VariableControl> shown = shownVariableControls(context);
    // Remembered so that showEvent() and refreshKitStyle() can tell whether the window has changed
    // form since this render.
    m_mobile = isMobileSize(this);
    m_row->setVisible(!m_mobile);
    m_compact->setVisible(m_mobile);
    // Positions are stored from zero and shown from one: the first metric has position 0 and reads
    // 1.
    m_compactPosition->setText(QString::number(v.position + 1));
    // Cut to the room the row gives it, again whenever that room changes.
    m_compactName->setFullText(compactName());
    // Runs in both forms. On a mobile-size window m_row is hidden, and a child marked visible
    // still does not appear while its parent is hidden.
    for (const auto &[which, widget] : m_controls)
        widget->setVisible(std::find(shown.begin(), shown.end(), which) != shown.end());

    m_position->setText(QString::number(v.position + 1));

    // The field stays as long as it already holds the variable's name, so renders caused by other
    // edits leave it alone. On the first render m_name is null, and deleting null does nothing.
    if (!m_name || m_name->value() != v.name) {
        delete m_name;
        m_name = new ZavorizSaveableTextField(
            v.name,
            [this](const QString &text) {
                ZavorizVariable::Changes changes;
                changes.name = text;
                handUpChanges(changes);
            },
            QStringLiteral("Display Name"), QStringLiteral("Use custom name"), 150, m_nameHolder);
        m_nameHolder->layout()->addWidget(m_name);
    }

    // The order matters: the selected entry is looked up in the list just built, and that list has
    // to be in the picker before the entry is selected.
    m_metricList = variableMetricList(catalogueEntries(), g.xAxisType, customMetricNames());
    m_metric->setItems(m_metricList);
    m_metric->setSelectedMetric(selectedMetricEntry(m_metricList, v.variable));

    const std::vector<CalculationType> calculations = availableCalculationTypes(g.xAxisType);
    const QList<CalculationType> items(calculations.begin(), calculations.end());
    // The items depend only on the x-axis type. Choosing a calculation type therefore brings back
    // the same items, and the dropdown is not deleted while its own handler is still running.
    if (!m_calculation || items != m_calculationItems) {
        delete m_calculation;
        m_calculationItems = items;
        QStringList texts;
        for (CalculationType t : items)
            texts << enumName(t);
        m_calculation = enumDropdown<CalculationType>(
            items, v.calculationType, texts, QStringLiteral("Calc type"), QStringLiteral("Calc type"), 120,
            [this](CalculationType type) {
                ZavorizVariable::Changes changes;
                changes.calculationType = type;
                handUpChanges(changes);
            },
            m_calculationHolder);
        m_calculationHolder->layout()->addWidget(m_calculation);
    }
    // A type that the current axis does not offer shows as no selection. The variable keeps its
    // type all the same, until the user picks another one.
    m_calculation->setValue(
        items.contains(v.calculationType) ? std::optional<QVariant>(int(v.calculationType)) : std::nullopt);

    const QStringList categoryTexts = categoryItemsFor(v.variable);
    if (!m_category || categoryTexts != m_categoryTexts) {
        // The items follow the variable string: a new dropdown for new items.
        delete m_category;
        m_categoryTexts = categoryTexts;
        QList<QVariant> categories;
        for (const QString &c : categoryTexts)
            categories << c;
        m_category = new ZavorizDropdownButton({categories,
                                                std::nullopt,
                                                [this](const QVariant &) { handUp(m_inputs.graphVariable); },
                                                {},
                                                QStringLiteral("Category"),
                                                QStringLiteral("Category"),
                                                110,
                                                true},
                                               m_categoryHolder);
        m_categoryHolder->layout()->addWidget(m_category);
    }
    m_seriesType->setValue(QVariant(int(v.type)));
    m_yAxis->setValue(QVariant(int(v.yAxisSide)));
    m_xAxis->setValue(QVariant(int(v.xAxisSide)));
    paintColorButton(m_color, m_savedColor);

    m_visualizationsButton->setText(countedTitle(QStringLiteral("Visualizations"), visualizationCount(v, g)));
    renderVisualizations();
    m_extraButton->setText(
        countedTitle(QStringLiteral("Extra Visualizations"), int(m_inputs.limitLines.size())));
    m_limitEditor->setLimits(m_inputs.limitLines);

    // Glyph and tooltip must follow the same test as the button's click handler in build(), which
    // clears when there is a range and sets one when there is none.
    if (v.timeRange) {
        m_timeRangeButton->setTooltipText(QStringLiteral("Clear metric-specific time range"));
        m_timeRangeButton->setGlyph(materialIcon(u"event"));
        m_timeRangeButton->setDestructive(true);
    } else {
        m_timeRangeButton->setTooltipText(QStringLiteral("Set metric-specific time range"));
        m_timeRangeButton->setGlyph(materialIcon(u"date_range"));
        m_timeRangeButton->setDestructive(false);
    }
    const bool filtered = !v.filters.empty();
    m_filterButton->setTooltipText(filtered ? QStringLiteral("Metric specific filters active")
                                            : QStringLiteral("Add metric specific filters"));
    m_filterButton->setGlyph(materialIcon(filtered ? u"filter_alt" : u"filter_list"));
    renderTimeRangePicker();
    renderFilterEditor();
    renderFilterChips();
    renderRangeSection();
    // Visibility and texts have changed above, so the sizes the layout has cached are out of date.
    // updateGeometry() then lets the surrounding layout ask for the row's new height.
    m_flow->invalidate();
    updateGeometry();
}

void GraphDataSelector::renderVisualizations()
{
    auto *layout = static_cast<QVBoxLayout *>(m_visualizationsPanel->layout());
    // The old checkboxes are removed later, not at once, because the click on one of them may have
    // led to this render.
    clearLayoutLater(layout);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(4);
    layout->addWidget(popoverPanelTitle(QStringLiteral("Visualizations"), m_visualizationsPanel));
    layout->addWidget(divider(m_visualizationsPanel));
    for (const OfferedVisualization &offered :
         offeredVisualizations(m_inputs.graphVariable, m_inputs.configuration)) {
        const VisualizationSwitch which = offered.which;
        const bool value = offered.value;
        layout->addWidget(new ZavorizCheckbox(
            value,
            [this, which, value](bool) { handUp(withVisualization(m_inputs.graphVariable, which, !value)); },
            offered.text, m_visualizationsPanel));
    }
}

// The picker is made without a parent, so the caller must put it into a layout, which then gives
// it its owner. Each choice is logged before it is passed on.
ZavorizWidgetTimeRangePicker *
GraphDataSelector::makeTimeRangePicker(const ZavorizWidgetTimeRange &range,
                                       std::function<void(const ZavorizWidgetTimeRange &)> onChanged)
{
    ZavorizWidgetTimeRangePicker::Options options;
    options.timeRange = range;
    options.onChanged = [onChanged = std::move(onChanged)](const ZavorizWidgetTimeRange &chosen) {
        selectorLog().debug(QStringLiteral("onChanged time range: ") + chosen.toString());
        onChanged(chosen);
    };
    auto *picker = new ZavorizWidgetTimeRangePicker(options);
    picker->setObjectName(QStringLiteral("metricTimeRangePicker"));
    picker->setMaximumWidth(360);
    return picker;
}

FilterInput *GraphDataSelector::makeFilterInput(const ZavorizFilters &filters,
                                                std::function<void(const ZavorizFilters &)> onChanged)
{
    FilterInput::Options options;
    options.initialFilters = filters;
    options.onChanged = std::move(onChanged);
    // Suggestions come from the rows in m_inputs at the moment they are asked for, so the future
    // is ready at once and nothing is waited for. The function holds this, so the input must not
    // outlive the row.
    options.valueSuggestions = [this](const QString &field) {
        return QtFuture::makeReadyFuture(fieldValueTexts(m_inputs.variableRows, field));
    };
    auto *input = new FilterInput(options);
    input->setObjectName(QStringLiteral("metricFilterInput"));
    return input;
}

// Has three outcomes: without a range of the metric's own the picker is removed, an existing
// picker is only given the new range, and otherwise one is made. Keeping the picker means that a
// choice made in it does not replace it when it comes back.
void GraphDataSelector::renderTimeRangePicker()
{
    const std::optional<ZavorizWidgetTimeRange> &range = m_inputs.graphVariable.timeRange;
    if (!range) {
        if (m_timeRangePicker) {
            m_timeRangePicker->hide();
            m_timeRangePicker->deleteLater(); // its own choice may have led here
            // Cleared at once although the widget lives a little longer, so that a new range set
            // before the deletion gets a new picker and not the dying one.
            m_timeRangePicker = nullptr;
        }
        return;
    }
    if (m_timeRangePicker) {
        m_timeRangePicker->setTimeRange(*range);
        return;
    }
    m_timeRangePicker = makeTimeRangePicker(*range, [this](const ZavorizWidgetTimeRange &chosen) {
        ZavorizVariable::Changes changes;
        changes.timeRange = chosen;
        handUpChanges(changes);
    });
    m_timeRangeBox->layout()->addWidget(m_timeRangePicker);
    refreshKitControls(m_timeRangeBox);
}

void GraphDataSelector::renderFilterEditor()
{
    // The editor's own edits come back here as the list it already shows.
    if (m_filterInput && m_filterInput->filters() == m_inputs.graphVariable.filters)
        return;
    // Reached when the filters changed outside the editor, for instance by removing a chip or
    // going back to the global filters. The old editor is hidden until its deletion, so that two
    // never show together.
    if (m_filterInput) {
        m_filterInput->hide();
        m_filterInput->deleteLater();
    }
    m_filterInput = makeFilterInput(m_inputs.graphVariable.filters, [this](const ZavorizFilters &filters) {
        ZavorizVariable::Changes changes;
        changes.filters = filters;
        handUpChanges(changes);
    });
    m_filterEditorBox->layout()->addWidget(m_filterInput);
    refreshKitControls(m_filterEditorBox);
}

void GraphDataSelector::renderFilterChips()
{
    for (QWidget *box : {m_filterChips}) {
        QLayout *layout = box->layout();
        clearLayoutLater(layout);
        for (const ZavorizFilter &filter : m_inputs.graphVariable.filters) {
            // The chip's handler captures its filter by value, since the loop's reference ends
            // with this call.
            layout->addWidget(new ZavorizFilterChip(
                filter,
                [this, filter] {
                    // Removal builds a new list without the filters equal to this one. Equal
                    // duplicates therefore go together: from A, B, A, removing A leaves only B.
                    // Removing the last one hands up an empty list.
                    ZavorizFilters next;
                    for (const ZavorizFilter &f : m_inputs.graphVariable.filters) {
                        if (!(f == filter))
                            next.push_back(f);
                    }
                    ZavorizVariable::Changes changes;
                    changes.filters = next;
                    handUpChanges(changes);
                },
                {}, box));
        }
    }
}

// The common way out for every edit of the variable. m_inputs stays as it was; the row shows the
// result when the host sets new inputs.
void GraphDataSelector::handUp(const ZavorizVariable &variable)
{
    callHandler(m_inputs.onChanged, variable);
}

// Takes the changes by value because it completes them. Each edit starts from the variable last
// given by setInputs(), so the host has to bring one edit back before the next can build on it.
void GraphDataSelector::handUpChanges(ZavorizVariable::Changes changes)
{
    // copyWith always takes the given stacked column: keep the variable's own.
    if (!changes.stackedColumn)
        changes.stackedColumn = m_inputs.graphVariable.stackedColumn;
    handUp(m_inputs.graphVariable.copyWith(changes));
}

} // namespace zavoriz

#include "moc_graph_data_selector.cpp"
