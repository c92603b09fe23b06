#pragma once

#include "core/calculation_type.h"
#include "core/graph_configuration.h"
#include "core/metric_statistics.h"
#include "core/value.h"
#include "core/zavoriz_querable_metric.h"
#include "core/zavoriz_variable.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace zavoriz {

// The rules of the graph editors that need no window: which controls a variable row and the
// graph card's toolbar show, what the dropdowns offer, and the variables the editors create.
// Any thread.

// The controls of a variable row, in the row's order.
enum class VariableControl {
    Position,
    MoveButtons,
    CopyButton,
    RemoveButton,
    DisplayName,
    MetricPicker,
    CalculationType,
    Category,
    SeriesType,
    YAxis,
    XAxis,
    Color,
    Visualizations,
    ExtraVisualizations,
    TimeRangeButton,
    TimeRangePicker,
    FilterButton,
    FilterChips,
};

// What a variable row's show rules look at.
struct VariableRowContext {
    bool rangeMode = false;      // a range graph or a range-typed variable
    bool subRange = false;       // the row edits one range variable of a parent
    GraphCoordinatesType coordinatesType = GraphCoordinatesType::Box;
    BaseGraphType baseGraphType = BaseGraphType::Basic;
    bool hasVariableString = false;
    bool hasTimeRange = false;
    bool hasFilters = false;

    static VariableRowContext of(const ZavorizVariable &variable, const GraphConfiguration &configuration, bool subRange);
};

struct VariableControlRule {
    VariableControl control;
    bool (*shown)(const VariableRowContext &);
};

// The one table of the row's 18 controls and when each is shown.
std::span<const VariableControlRule> variableControlRules();
std::vector<VariableControl> shownVariableControls(const VariableRowContext &context);

// The x-axis types that keep readings throughout the day.
bool isIntraDayAxis(GraphXAxisType type);
// average, min, max, sum, cumulative; no cumulative on an intra-day axis.
std::vector<CalculationType> availableCalculationTypes(GraphXAxisType xAxisType);

// The visualisation switches of a variable and which of them a graph offers.
enum class VisualizationSwitch { ShowAverage, ShowMovingAverage, ShowLinearTrend, ShowLabel };
struct OfferedVisualization {
    VisualizationSwitch which;
    QString text;
    bool value;
};
std::vector<OfferedVisualization> offeredVisualizations(const ZavorizVariable &variable, const GraphConfiguration &configuration);
int visualizationCount(const ZavorizVariable &variable, const GraphConfiguration &configuration);
ZavorizVariable withVisualization(const ZavorizVariable &variable, VisualizationSwitch which, bool value);
// "Visualizations" or "Visualizations (n)"; the same for "Extra Visualizations".
QString countedTitle(const QString &title, int count);

// The metric list of a row: the catalogue entries (intra-day ones only on an intra-day axis),
// then one entry per custom metric name ("custom" as description), repeats removed keeping
// the first.
std::vector<ZavorizQuerableMetric> variableMetricList(const std::vector<ZavorizQuerableMetric> &catalogue,
                                                      GraphXAxisType xAxisType, const QStringList &customMetricNames);
// The first entry with the variable string, none for an empty string or no match.
std::optional<ZavorizQuerableMetric> selectedMetricEntry(const std::vector<ZavorizQuerableMetric> &list, const QString &variable);

// The category dropdown's items: "type" and "integration" for sleep and training variables.
QStringList categoryItemsFor(const QString &variable);

// A new range variable of `parent` at `position`; a new metric of a graph with `key` at
// `position` (with two range metrics of their own keys in a range graph).
ZavorizVariable newRangeVariable(const ZavorizVariable &parent, qint64 position);
ZavorizVariable newGraphVariable(const QString &key, qint64 position, bool rangeGraph, const QStringList &rangeKeys);

// The toolbar controls of a graph card, in order.
enum class ToolbarControl {
    GraphType,
    XAxisType,
    Category,
    YAxisFromZero,
    PeriodOverPeriod,
    StackedColumn,
    ShowLegend,
    ShowMissingPoints,
    AddToDashboard,
    Correlations,
    CopyGraph,
    FullScreen,
    RemoveGraph,
    Filters,
    UseTimeRange,
    ClearTimeRange,
};
struct ToolbarContext {
    BaseGraphType baseGraphType = BaseGraphType::Basic;
    GraphXAxisType xAxisType = GraphXAxisType::Date;
    bool hasTimeRange = false;
    bool canAddToDashboard = false;

    static ToolbarContext of(const GraphConfiguration &configuration, bool canAddToDashboard);
};
struct ToolbarControlRule {
    ToolbarControl control;
    bool (*shown)(const ToolbarContext &);
};
std::span<const ToolbarControlRule> toolbarControlRules();
std::vector<ToolbarControl> shownToolbarControls(const ToolbarContext &context);

// The graph types offered (range never) and the x-axis types (category alone in polar
// coordinates).
std::vector<BaseGraphType> offeredGraphTypes();
std::vector<GraphXAxisType> offeredXAxisTypes(GraphCoordinatesType coordinatesType);
QStringList stackedColumnChoices();

// The variables after moving the one with `key` up or down by one place, their positions
// exchanged; nullopt when it is already first (last) or not there.
std::optional<std::vector<ZavorizVariable>> movedVariable(const std::vector<ZavorizVariable> &variables, const QString &key,
                                                          bool up);
// The range variables after moving entry i by one place, each taking its new index.
std::optional<std::vector<ZavorizVariable>> movedRangeVariable(const std::vector<ZavorizVariable> &rangeVariables, int index,
                                                               bool up);
QStringList variableKeys(const std::vector<ZavorizVariable> &variables);

// The value suggestions of the editors' filter inputs: the texts of a field's non-null values
// in the rows, each once, in order of first appearance; over a graph's series, the rows of the
// entries whose metric is that field.
QStringList fieldValueTexts(const ValueList &rows, const QString &field);
QStringList fieldValueTexts(const std::vector<ZavorizVariableWithData> &data, const QString &field);

}  // namespace zavoriz
