/*
 * Builds the card around one graph: its controls, filter chips, the graph or a notice in its
 * place, and the list of metrics. The host owns the inputs: user actions hand a changed copy of
 * the configuration or variables up through callbacks, and the card shows it once setInputs brings
 * it back and render runs. Whether the list is open, the working filters and the correlation state
 * live in the controller, whose signals redraw the parts concerned. One set of widgets serves the
 * wide and the phone-size layout; arrange must settle which applies before the other steps of
 * render read m_mobile.
 */
#include "common_components/graph/views/data_graph_with_control_buttons.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/graph_with_control_buttons_controller.h"
#include "common_components/graph/views/graph_data_selector.h"
#include "common_components/graph/views/graph_editor_parts.h"
#include "common_components/graph/views/graph_variable_list.h"
#include "common_components/graph/views/graph_view.h"
#include "common_components/material_icons.h"
#include "common_components/popover_controller.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "filter/views/filter_input.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "core/short_id.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "common_components/graph/random_color.h"
#include "utils/call_handler.h"
#include "utils/when_done.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

constexpr const char *kNoMetricsText =
    "No metrics to display. Select a timerange and metrics to display graph.";

// Whether a metric's rows hold a value of it (or, for a range, of one of its range metrics).
bool hasValues(const ZavorizVariableWithData &record)
{
    // For a range metric the keys are its own variable and those of its range metrics, and one
    // non-null value under one of them in one row is enough. Empty names are skipped, so a metric
    // not chosen yet counts as having no values.
    QStringList keys{record.variable.variable};
    for (const ZavorizVariable &r : record.variable.rangeVariables)
        keys << r.variable;
    return std::any_of(record.rawData.begin(), record.rawData.end(), [&keys](const Value &row) {
        return std::any_of(keys.begin(), keys.end(),
                           [&row](const QString &key) { return !key.isEmpty() && !row[key].isNull(); });
    });
}

// The card's frame: a rounded surface.
class CardFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1 wide border on whole pixels and keeps it inside the
        // widget, which would otherwise clip its outer half.
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, t.card,
                        withOpacity(t.onSurface, 0.1), 1);
    }
};

} // namespace

// Creates the widgets once, for both layouts; what they show and the order they stand in come from
// render at the end. The controller is held by reference and used by the button handlers, so it
// has to outlive the card.
DataGraphWithControlButtons::DataGraphWithControlButtons(Inputs inputs,
                                                         GraphWithControlButtonsController &controller,
                                                         QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_controller(controller),
      m_filterPopover(new PopoverController(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new CardFrame(this);
    outer->addWidget(card);
    m_column = new QVBoxLayout(card);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(10);

    m_toolbar = new QWidget(card);
    m_toolbarFlow = new FlowLayout(m_toolbar, 8, 8, true);
    m_column->addWidget(m_toolbar);

    m_filterButton = new ZavorizIconButton(
        materialIcon(u"filter_list"), [this] { m_filterPopover->toggle(); }, 18, m_toolbar);
    // The returned box stays empty here; renderFilterEditor puts the editor into its layout.
    m_filterEditorBox = addFilterPopoverPanel(
        *m_filterPopover, m_filterButton, QStringLiteral("Graph-specific Filters"),
        QStringLiteral("Use Global Filters"), [this] { useGlobalFilters(); }, [this] { applyFilters(); });

    m_timeRangeBox = new QWidget(card);
    // Given a parent widget, a layout installs itself on it, which is why the pointer isn't kept
    // and later code goes through layout().
    new QHBoxLayout(m_timeRangeBox);
    m_timeRangeBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_timeRangeBox);
    m_chips = new QWidget(card);
    new FlowLayout(m_chips, 4, 4);
    m_column->addWidget(m_chips);
    m_graphHolder = new QWidget(card);
    auto *graphLayout = new QVBoxLayout(m_graphHolder);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_graphHolder);

    // On a phone-size window the metrics are the last of the grouped sections under the graph.
    QLabel *metricsSection = iosSectionHeader(QStringLiteral("Metrics"), card);
    metricsSection->setContentsMargins(32, 16, 16, 0); // in line with the headers of the sections above
    m_metricsSectionTitle = metricsSection;
    m_column->addWidget(m_metricsSectionTitle);
    m_metricsHeader = new QWidget(card);
    auto *header = new QHBoxLayout(m_metricsHeader);
    header->setContentsMargins(0, 0, 0, 0);
    m_metricsTitle = new QLabel(QStringLiteral("Metrics"), m_metricsHeader);
    m_metricsTitle->setFont(textFont(TextStyle::MediumTitle, 0, 600));
    header->addWidget(m_metricsTitle);
    auto *add = new ZavorizIconButton(
        materialIcon(u"add"), [this] { addMetric(); }, 18, m_metricsHeader);
    add->setTooltipText(QStringLiteral("Add metric"));
    add->setObjectName(QStringLiteral("addMetricButton"));
    header->addWidget(add);
    m_toggleList = new ZavorizIconButton(
        materialIcon(u"expand_less"), [this] { m_controller.toggleVariableList(); }, 18, m_metricsHeader);
    header->addWidget(m_toggleList);
    header->addStretch(1);
    m_column->addWidget(m_metricsHeader);

    // Empty inputs for now; render fills in the variables, data and callbacks.
    GraphVariableList::Inputs listInputs;
    m_list = new GraphVariableList(listInputs, card);
    m_column->addWidget(m_list);
    // Takes the place of the closed list; render shows one or the other.
    m_listGap = new QWidget(card);
    m_listGap->setFixedHeight(8);
    m_column->addWidget(m_listGap);
    m_mobileSections = new QWidget(card);
    new QVBoxLayout(m_mobileSections);
    m_mobileSections->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_mobileSections);

    connect(&controller, &GraphWithControlButtonsController::isVariableListExpandedChanged, this,
            &DataGraphWithControlButtons::render);
    // The correlation controls sit in the toolbar or in the phone-size sections, so just the one
    // in use is rebuilt, not the graph.
    connect(&controller, &GraphWithControlButtonsController::correlationChanged, this, [this] {
        if (m_mobile)
            renderMobileSections();
        else
            renderToolbar();
    });
    connect(&controller, &GraphWithControlButtonsController::filtersChanged, this,
            &DataGraphWithControlButtons::renderFilterEditor);
    // Has to come last, since it uses the widgets created above.
    render();
}

DataGraphWithControlButtons::~DataGraphWithControlButtons() = default;

std::vector<ToolbarControl> DataGraphWithControlButtons::shownToolbarControls() const
{
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function. The second argument tells whether the host has set a handler for adding to a
    // dashboard.
    return zavoriz::shownToolbarControls(
        ToolbarContext::of(m_inputs.configuration, bool(m_inputs.onAddToDashboard)));
}

QWidget *DataGraphWithControlButtons::toolbarControl(ToolbarControl which) const
{
    // Uses find so that asking for a control that isn't shown gives null and adds no entry to the
    // map.
    const auto found = m_toolbarControls.find(which);
    return found == m_toolbarControls.end() ? nullptr : found->second;
}

bool DataGraphWithControlButtons::isShowingGraph() const
{
    // graphArea returns either a GraphView or a plain widget with a notice, so the type of the
    // content tells the two apart.
    return m_graphContent && qobject_cast<GraphView *>(m_graphContent);
}

QString DataGraphWithControlButtons::metricsTitle() const
{
    return m_metricsTitle->text();
}

QString DataGraphWithControlButtons::placeholderText() const
{
    return QString::fromUtf8(isFilteredToNothing() ? kNoDataText : kNoMetricsText);
}

// True when there are records, a filter is set on the graph or on a metric, and no record holds a
// value. Without any records it is false, so the notice then asks for a time range and metrics
// instead.
bool DataGraphWithControlButtons::isFilteredToNothing() const
{
    bool filtered = !m_inputs.configuration.filters.empty();
    for (const ZavorizVariable &v : m_inputs.variables)
        filtered = filtered || !v.filters.empty();
    return filtered && !m_inputs.data.empty() &&
           std::none_of(m_inputs.data.begin(), m_inputs.data.end(), hasValues);
}

// Does not compare old and new: each call rebuilds the graph and refreshes the rest of the card.
void DataGraphWithControlButtons::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    render();
}

// Appends a metric with a fresh key, and with two range metrics of its own when the graph is a
// range graph, then makes sure the list is open so the new entry can be seen.
void DataGraphWithControlButtons::addMetric()
{
    QStringList taken = takenKeys();
    const QString key = newShortIdNotIn(taken);
    // Each key joins the taken ones before the next is drawn, so the metric and its two range
    // metrics can't end up with the same key.
    taken << key;
    QStringList rangeKeys;
    const bool rangeGraph = m_inputs.configuration.baseGraphType == BaseGraphType::Range;
    if (rangeGraph) {
        for (int i = 0; i < 2; ++i) {
            rangeKeys << newShortIdNotIn(taken);
            taken << rangeKeys.back();
        }
    }
    std::vector<ZavorizVariable> next = m_inputs.variables;
    // The size is read before the metric is added, so positions count from 0: with four metrics
    // the new one gets position 4.
    next.push_back(newGraphVariable(key, qint64(next.size()), rangeGraph, rangeKeys));
    const bool wasClosed = !m_controller.isVariableListExpanded();
    handUpVariables(next);
    // Asked again after the hand-up, because the host's reaction may already have opened the list;
    // a toggle would then close it.
    if (wasClosed && !m_controller.isVariableListExpanded())
        m_controller.toggleVariableList();
}

// The copy goes to the end of the list whatever the place of its source, with its own key, so the
// two can be told apart, and its own colour.
void DataGraphWithControlButtons::copyMetric(const ZavorizVariable &variable)
{
    std::vector<ZavorizVariable> next = m_inputs.variables;
    ZavorizVariable copy = variable;
    copy.key = newShortIdNotIn(takenKeys());
    copy.position = qint64(next.size());
    copy.color = createRandomColorWithOpacity();
    next.push_back(copy);
    handUpVariables(next);
}

// When movedVariable gives no result, nothing is handed up and the host sees no change.
void DataGraphWithControlButtons::moveMetric(const ZavorizVariable &variable, bool up)
{
    if (auto moved = movedVariable(m_inputs.variables, variable.key, up))
        handUpVariables(*moved);
}

void DataGraphWithControlButtons::copyGraph()
{
    QStringList taken = m_inputs.pageGraphIds;
    // The graph's own id is added in case the page's list lacks it; the copy must differ from that
    // one too.
    taken << m_inputs.configuration.id;
    GraphConfiguration::Changes changes;
    changes.id = newShortIdNotIn(taken);
    // Directly after the source: a graph at position 3 gives a copy at 4. The positions of the
    // other graphs are not touched here.
    changes.position = m_inputs.configuration.position + 1;
    // The copy takes the same callback as an edit of this graph; the new id is what marks it as
    // another graph.
    handUpConfiguration(changes);
}

void DataGraphWithControlButtons::toggleCorrelations()
{
    QStringList variables;
    for (const ZavorizVariable &v : m_inputs.variables)
        variables << v.variable;
    // Checked before the controller is touched, so a refused toggle leaves both it and the
    // configuration as they were.
    if (!GraphWithControlButtonsController::canShowCorrelations(variables))
        return;
    m_controller.toggleCorrelations();
    // Read after the toggle, and all three fields are handed up together, because render later
    // sets the controller from the configuration: a field left out would fall back to its old
    // value.
    const auto state = m_controller.getCorrelationState();
    GraphConfiguration::Changes changes;
    changes.showCorrelations = state.showCorrelations;
    changes.correlationMode = state.correlationMode;
    changes.selectedCorrelationMetrics = state.selectedCorrelationMetrics;
    handUpConfiguration(changes);
}

// Gives the graph a range of its own, starting from the page's range so the picture does not jump,
// or from the last thirty days when the page has none.
void DataGraphWithControlButtons::useGraphSpecificTimeRange()
{
    callHandler(m_inputs.onGraphSpecificTimeRangeChanged,
                m_inputs.globalTimeRange ? *m_inputs.globalTimeRange : lastThirtyDaysRange());
}

void DataGraphWithControlButtons::chooseGraphType(BaseGraphType type)
{
    GraphConfiguration::Changes changes;
    changes.baseGraphType = type;
    // A scatter graph needs the category axis, so it is set along with the type. The other types
    // leave the axis as it is, also when switching away from scatter.
    if (type == BaseGraphType::Scatter)
        changes.xAxisType = GraphXAxisType::Category;
    handUpConfiguration(changes);
}

// The column is held by the configuration and by each metric, so both are handed up.
void DataGraphWithControlButtons::chooseStackedColumn(const QString &column)
{
    GraphConfiguration::Changes changes;
    changes.stackedColumn = column;
    handUpConfiguration(changes);
    // Built after the configuration has gone up: if the host answers at once through setInputs,
    // the loop works on the variables it has just set.
    std::vector<ZavorizVariable> next;
    for (const ZavorizVariable &v : m_inputs.variables) {
        ZavorizVariable::Changes c;
        c.stackedColumn = column;
        next.push_back(v.copyWith(c));
    }
    handUpVariables(next);
}

// Until this point edits live in the controller's working list alone; here they reach the host.
void DataGraphWithControlButtons::applyFilters()
{
    callHandler(m_inputs.onGraphSpecificFiltersChanged, m_controller.filters());
    m_filterPopover->hide();
}

void DataGraphWithControlButtons::useGlobalFilters()
{
    callHandler(m_inputs.onClearGraphSpecificFilters);
    m_filterPopover->hide();
}

void DataGraphWithControlButtons::openFullScreen()
{
    // A second graph area is built for the large view, so the one in the card keeps its place. It
    // has no parent yet; the page or dialog below takes it in.
    QWidget *content = graphArea(nullptr);
    // A phone-size window has no room for a dialog round the graph: it gets a page of its own.
    if (isMobileSize(this)) {
        auto *page = new QWidget;
        auto *margins = new QVBoxLayout(page);
        margins->setContentsMargins(16, 8, 16, 16);
        margins->addWidget(content);
        MobileNavigationHelper::to(page, QStringLiteral("Graph"));
        return;
    }
    ZavorizDialog::showFullScreen(content, this, QStringLiteral("fullScreenGraph"));
}

// The counterpart of the filter popover for a sheet: a new editor on the same working list, with
// the same two actions.
void DataGraphWithControlButtons::openFilterSheet()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 8, 16, 16);
    // The working list lives in the controller; the editor reports every edit to it.
    layout->addWidget(makeFilterInput(body));
    layout->addStretch(1);
    // A sheet has no action row of its own: the foot is part of the body.
    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(new ZavorizTextButton(
        QStringLiteral("Use Global Filters"),
        [this, body] {
            // Looked up on the click, because the sheet is created by the show call at the end,
            // after this button.
            if (ZavorizDialog *sheet = ZavorizDialog::containing(body))
                sheet->dismiss();
            callHandler(m_inputs.onClearGraphSpecificFilters);
        },
        body));
    foot->addWidget(new ZavorizButton(
        QStringLiteral("Apply"),
        [this, body] {
            // Has to run before filters() is read below, so that entries still pending in the
            // editor are handed up too.
            applyPendingFilterEntries(body);
            if (ZavorizDialog *sheet = ZavorizDialog::containing(body))
                sheet->dismiss();
            callHandler(m_inputs.onGraphSpecificFiltersChanged, m_controller.filters());
        },
        body));
    layout->addLayout(foot);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Graph-specific Filters");
    options.useBottomSheet = true;
    options.draggableSheet = ZavorizSheetHeights{};
    options.closeButton = true;
    ZavorizDialog::show(body, this, options);
}

void DataGraphWithControlButtons::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    // The constructor's render may have run before the card was in its final window, so the size
    // is checked again once it is shown.
    if (isMobileSize(this) != m_mobile)
        render();
    QWidget::showEvent(event);
}

void DataGraphWithControlButtons::refreshKitStyle()
{
    // A full render is costly, as it rebuilds the graph, so it runs just when the window has
    // crossed the phone-size limit; otherwise a repaint does.
    if (isMobileSize(this) != m_mobile)
        render();
    update();
}

// Puts the widgets into the column in the order of the layout in use and records that layout in
// m_mobile. It moves widgets and never recreates them, so their state survives a change of window
// size.
void DataGraphWithControlButtons::arrange(bool mobile)
{
    // m_arranged lets the first call through even when the requested layout equals the initial
    // value of m_mobile.
    if (m_arranged && mobile == m_mobile)
        return;
    m_arranged = true;
    m_mobile = mobile;
    // Each order leaves out what the other layout alone uses: the toolbar and time range box on a
    // phone, the sections and their title on a wide window.
    const QList<QWidget *> order =
        mobile ? QList<QWidget *>{m_graphHolder,   m_chips, m_mobileSections, m_metricsSectionTitle,
                                  m_metricsHeader, m_list,  m_listGap}
               : QList<QWidget *>{m_toolbar,       m_timeRangeBox, m_chips,  m_graphHolder,
                                  m_metricsHeader, m_list,         m_listGap};
    // All nine are taken out first, whichever layout was in use, since adding appends at the end.
    // Removal from the layout leaves them children of the card.
    for (QWidget *w : QList<QWidget *>{m_toolbar, m_timeRangeBox, m_chips, m_graphHolder, m_mobileSections,
                                       m_metricsSectionTitle, m_metricsHeader, m_list, m_listGap})
        m_column->removeWidget(w);
    for (QWidget *w : order)
        m_column->addWidget(w);
    // A widget outside the layout would still be painted at its old place, so it is hidden. The
    // time range box is left to renderTimeRangePicker, which hides it on a phone.
    m_toolbar->setVisible(!mobile);
    m_mobileSections->setVisible(mobile);
    m_metricsSectionTitle->setVisible(mobile);
}

// Brings the whole card in line with the inputs and the controller. It runs on new inputs, on a
// change of layout and when the metric list opens or closes.
void DataGraphWithControlButtons::render()
{
    const GraphConfiguration &g = m_inputs.configuration;
    const bool mobile = isMobileSize(this);
    arrange(mobile);
    if (mobile)
        renderMobileSections();
    else
        renderToolbar();
    m_metricsTitle->setText(mobile ? QStringLiteral("Metrics (%1)").arg(m_inputs.variables.size())
                                   : QStringLiteral("Metrics"));
    renderTimeRangePicker();
    renderFilterChips(m_chips);
    // Hidden when empty, so the column spends no spacing on it.
    m_chips->setVisible(!g.filters.empty());
    renderFilterEditor();

    if (m_graphContent) {
        // The old graph may be in the middle of the event that led here, so it is deleted later;
        // hiding it keeps it from showing beside the new one until then.
        m_graphContent->hide();
        m_graphContent->deleteLater();
    }
    m_graphContent = graphArea(m_graphHolder);
    m_graphHolder->layout()->addWidget(m_graphContent);
    // graphArea gives a graph the same value as its minimum height, so together they fix it; a
    // notice may be lower.
    m_graphHolder->setMaximumHeight(m_inputs.graphHeight);

    const bool expanded = m_controller.isVariableListExpanded();
    m_toggleList->setGlyph(materialIcon(expanded ? u"expand_less" : u"expand_more"));
    m_toggleList->setTooltipText(expanded ? QStringLiteral("Hide metrics") : QStringLiteral("Show metrics"));
    GraphVariableList::Inputs list;
    list.variables = m_inputs.variables;
    list.configuration = g;
    list.data = m_inputs.data;
    list.globalTimeRange = m_inputs.globalTimeRange;
    // Edits made in the list go up through the same methods as those made on the card.
    list.onVariablesChanged = [this](const std::vector<ZavorizVariable> &next) { handUpVariables(next); };
    list.onClearVariableTimeRange = [this](const QString &key) {
        callHandler(m_inputs.onClearVariableTimeRange, key);
    };
    list.onMoveUp = [this](const ZavorizVariable &v) { moveMetric(v, true); };
    list.onMoveDown = [this](const ZavorizVariable &v) { moveMetric(v, false); };
    list.onCopy = [this](const ZavorizVariable &v) { copyMetric(v); };
    m_list->setInputs(std::move(list));
    m_list->setVisible(expanded);
    m_listGap->setVisible(!expanded);
    // Fades just on a real change: the first render has no earlier state, and renders for other
    // reasons find the same one.
    if (m_shownExpanded && *m_shownExpanded != expanded)
        fadeIn(expanded ? static_cast<QWidget *>(m_list) : m_listGap);
    m_shownExpanded = expanded;
    // The controller follows the configuration the host holds.
    m_controller.initializeCorrelationState(g);
}

ZavorizWidgetTimeRangePicker *
DataGraphWithControlButtons::makeTimeRangePicker(const ZavorizWidgetTimeRange &range, QWidget *parent)
{
    ZavorizWidgetTimeRangePicker::Options options;
    options.timeRange = range;
    // The picker doesn't store the choice in the inputs; it goes to the host and comes back
    // through setInputs.
    options.onChanged = [this](const ZavorizWidgetTimeRange &chosen) {
        callHandler(m_inputs.onGraphSpecificTimeRangeChanged, chosen);
    };
    auto *picker = new ZavorizWidgetTimeRangePicker(options, parent);
    picker->setObjectName(QStringLiteral("graphTimeRangePicker"));
    // Beside the toolbar 300 wide at most; in a settings row of the phone-size card the row's
    // width, which keeps the range and its buttons on one line in the larger text.
    if (!m_mobile)
        picker->setMaximumWidth(300);
    return picker;
}

// Shows the picker when the graph has a range of its own and the layout is the wide one. It
// depends on m_mobile, so arrange must have run.
void DataGraphWithControlButtons::renderTimeRangePicker()
{
    const std::optional<ZavorizWidgetTimeRange> &range = m_inputs.configuration.datetimerange;
    if (!range || m_mobile) {
        if (m_timeRangePicker) {
            m_timeRangePicker->hide();
            m_timeRangePicker->deleteLater(); // its own choice may have led here
            m_timeRangePicker = nullptr;
        }
        m_timeRangeBox->setVisible(false);
        return;
    }
    // An existing picker is updated and not replaced, so it survives a render caused by its own
    // choice.
    if (m_timeRangePicker) {
        m_timeRangePicker->setTimeRange(*range);
    } else {
        m_timeRangePicker = makeTimeRangePicker(*range, m_timeRangeBox);
        static_cast<QHBoxLayout *>(m_timeRangeBox->layout())->addWidget(m_timeRangePicker);
        // The stretch keeps the picker at the left. It is added once per picker, together with it.
        static_cast<QHBoxLayout *>(m_timeRangeBox->layout())->addStretch(1);
        refreshKitControls(m_timeRangeBox);
    }
    m_timeRangeBox->setVisible(true);
}

// Used for the popover and for the sheet. Both editors start from the controller's working list
// and report to it, so edits made in one are found in the other.
FilterInput *DataGraphWithControlButtons::makeFilterInput(QWidget *parent)
{
    FilterInput::Options options;
    options.initialFilters = m_controller.filters();
    options.onChanged = [this](const ZavorizFilters &filters) { m_controller.onFiltersChanged(filters); };
    // Suggestions come from the rows already loaded, read when asked for, so they follow later
    // inputs; the future is ready at once and no query is made.
    options.valueSuggestions = [this](const QString &field) {
        return QtFuture::makeReadyFuture(fieldValueTexts(m_inputs.data, field));
    };
    auto *input = new FilterInput(options, parent);
    input->setObjectName(QStringLiteral("graphFilterInput"));
    return input;
}

void DataGraphWithControlButtons::renderFilterEditor()
{
    // The editor's own edits come back here as the working list it already shows.
    if (m_filterInput && m_filterInput->filters() == m_controller.filters())
        return;
    // Reached when the filters changed elsewhere, or on the first render: the editor is replaced
    // by one that starts from the new list, as its initial filters are an option given on
    // creation.
    if (m_filterInput) {
        m_filterInput->hide();
        m_filterInput->deleteLater();
    }
    m_filterInput = makeFilterInput(m_filterEditorBox);
    m_filterEditorBox->layout()->addWidget(m_filterInput);
    refreshKitControls(m_filterEditorBox);
}

void DataGraphWithControlButtons::renderFilterChips(QWidget *box)
{
    QLayout *layout = box->layout();
    // Closing a chip can lead back here through the host, while that chip is still handling the
    // click, so the chips are not destroyed on the spot.
    clearLayoutLater(layout);
    const ZavorizFilters filters = m_inputs.configuration.filters;
    for (const ZavorizFilter &filter : filters) {
        layout->addWidget(new ZavorizFilterChip(
            filter,
            [this, filter] {
                // Reads the filters at the time of the click, not those the chip was built with,
                // so other changes made since are kept.
                const ZavorizFilters current = m_inputs.configuration.filters;
                ZavorizFilters next;
                bool removed = false;
                for (const ZavorizFilter &f : current) {
                    // Drops the first equal filter alone: with filters A, B, A, closing either A
                    // leaves B, A.
                    if (!removed && f == filter) {
                        removed = true;
                        continue;
                    }
                    next.push_back(f);
                }
                callHandler(m_inputs.onGraphSpecificFiltersChanged, next);
            },
            {}, box));
    }
}

// Leaves m_inputs unchanged; the card shows the change when the host sends it back through
// setInputs.
void DataGraphWithControlButtons::handUpConfiguration(const GraphConfiguration::Changes &changes)
{
    callHandler(m_inputs.onGraphConfigurationChanged, m_inputs.configuration.copyWith(changes));
}

void DataGraphWithControlButtons::handUpVariables(const std::vector<ZavorizVariable> &variables)
{
    callHandler(m_inputs.onVariablesChanged, variables);
}

void DataGraphWithControlButtons::fadeIn(QWidget *widget)
{
    // The list and the gap that stands in for it cross-fade when the list opens or closes.
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    // A child of the effect, so it goes when the effect does, which happens as soon as the widget
    // gets another effect or none.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(listFadeMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QPointer<QWidget> target(widget);
    // An effect left in place would keep sending the widget through an offscreen image on each
    // repaint, so it is removed after the fade, provided it is still the one set here.
    connect(fade, &QPropertyAnimation::finished, widget, [target, effect] {
        if (target && target->graphicsEffect() == effect)
            target->setGraphicsEffect(nullptr);
    });
    fade->start();
}

// Builds the content for the card and for the full-screen view: a graph when there is something to
// draw, otherwise a notice with the reason. It stores nothing; the caller places the widget.
QWidget *DataGraphWithControlButtons::graphArea(QWidget *parent) const
{
    if (!m_inputs.data.empty() && !isFilteredToNothing()) {
        auto *graph = new GraphView(parent);
        GraphInputs inputs;
        inputs.configuration = m_inputs.configuration;
        inputs.variablesWithData = m_inputs.data;
        // No query bounds reach the graph; without data its date axis still spans the graph's
        // own range, else the page's.
        const std::optional<ZavorizWidgetTimeRange> &chosen = m_inputs.configuration.datetimerange
                                                                  ? m_inputs.configuration.datetimerange
                                                                  : m_inputs.globalTimeRange;
        // With neither range set, the graph gets no chosen range.
        if (chosen)
            inputs.chosenRange = toDateTimeRange(*chosen);
        // The metrics explorer's graphs grow in; a dashboard's do not.
        inputs.animate = true;
        graph->setInputs(std::move(inputs));
        graph->setMinimumHeight(m_inputs.graphHeight);
        return graph;
    }
    auto *notice = new QWidget(parent);
    auto *layout = new QVBoxLayout(notice);
    layout->setAlignment(Qt::AlignCenter);
    auto *bike = new ZavorizIconSvg(ZavorizSvgVariant::Bike, std::nullopt, notice);
    bike->setFixedSize(120, 80);
    layout->addWidget(bike, 0, Qt::AlignHCenter);
    auto *text = new QLabel(placeholderText(), notice);
    text->setObjectName(QStringLiteral("graphPlaceholder"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(textFont(TextStyle::SmallTitle));
    layout->addWidget(text);
    // A notice needs less room than a graph: at a graph height of 400 it asks for 180, at 150 for
    // 150.
    notice->setMinimumHeight(qMin(m_inputs.graphHeight, 180));
    return notice;
}

// Includes the keys of range metrics, since new metrics and their range metrics draw from the same
// pool of keys.
QStringList DataGraphWithControlButtons::takenKeys() const
{
    QStringList keys;
    for (const ZavorizVariable &v : m_inputs.variables) {
        keys << v.key;
        for (const ZavorizVariable &r : v.rangeVariables)
            keys << r.key;
    }
    return keys;
}

} // namespace zavoriz

#include "moc_data_graph_with_control_buttons.cpp"
