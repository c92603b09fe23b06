/*
 * Decides what the graph editors show and offer, and creates or reorders the variables they edit,
 * without touching a widget. Two constant tables pair each control with a test; the `of` functions
 * reduce a variable or a graph configuration to the few facts those tests read, and the
 * shown-controls functions run a table from top to bottom. The remaining functions take their
 * input by value or const reference and return new objects, so an edit takes effect only once the
 * caller stores the result.
 */
#include "common_components/graph/graph_editor_rules.h"

#include "common_components/graph/random_color.h"

#include <QSet>

#include <algorithm>

namespace zavoriz {

namespace {

bool isBox(const VariableRowContext &c)
{
    return c.coordinatesType == GraphCoordinatesType::Box;
}
bool isPolar(const VariableRowContext &c)
{
    return c.coordinatesType == GraphCoordinatesType::Polar;
}

// The table order is the order in which controls are returned, so moving an entry moves the
// control. The tests are stored as plain function pointers, so they cannot capture anything. In
// range mode the work is split: the metric picker and calculation type belong to the sub-range
// rows, the colour and filter button to the parent row. A sub-range row in a box graph, with no
// time range or filters, shows seven controls: the first five, MetricPicker and CalculationType.
constexpr VariableControlRule rowRules[] = {
    {VariableControl::Position, [](const VariableRowContext &) { return true; }},
    {VariableControl::MoveButtons, [](const VariableRowContext &) { return true; }},
    {VariableControl::CopyButton, [](const VariableRowContext &) { return true; }},
    {VariableControl::RemoveButton, [](const VariableRowContext &) { return true; }},
    {VariableControl::DisplayName, [](const VariableRowContext &) { return true; }},
    {VariableControl::MetricPicker, [](const VariableRowContext &c) { return !c.rangeMode || c.subRange; }},
    {VariableControl::CalculationType, [](const VariableRowContext &c) { return !c.rangeMode || c.subRange; }},
    {VariableControl::Category, [](const VariableRowContext &c) { return c.hasVariableString && !isBox(c); }},
    {VariableControl::SeriesType,
     [](const VariableRowContext &c) { return isBox(c) && c.baseGraphType == BaseGraphType::Basic && !c.subRange; }},
    {VariableControl::YAxis, [](const VariableRowContext &c) { return !isPolar(c) && !c.subRange && !c.rangeMode; }},
    {VariableControl::XAxis, [](const VariableRowContext &c) { return !isPolar(c) && !c.subRange && !c.rangeMode; }},
    {VariableControl::Color, [](const VariableRowContext &c) { return !(c.rangeMode && c.subRange); }},
    {VariableControl::Visualizations, [](const VariableRowContext &c) { return !c.subRange && !c.rangeMode; }},
    {VariableControl::ExtraVisualizations,
     [](const VariableRowContext &c) { return c.baseGraphType != BaseGraphType::StackedArea100 && !c.rangeMode; }},
    {VariableControl::TimeRangeButton, [](const VariableRowContext &c) { return !c.subRange && !c.rangeMode; }},
    {VariableControl::TimeRangePicker, [](const VariableRowContext &c) { return c.hasTimeRange; }},
    {VariableControl::FilterButton, [](const VariableRowContext &c) { return !(c.rangeMode && c.subRange); }},
    {VariableControl::FilterChips, [](const VariableRowContext &c) { return c.hasFilters; }},
};

// Month and Week count as dates here, while Category belongs neither to this group nor to
// isIntraDayAxis.
bool isDateLikeAxis(GraphXAxisType t)
{
    return t == GraphXAxisType::Date || t == GraphXAxisType::Week || t == GraphXAxisType::Month;
}
// The types are listed by name, so a new stacked type must be added here before its toolbar shows
// StackedColumn.
bool isStacked(BaseGraphType t)
{
    return t == BaseGraphType::StackedBar || t == BaseGraphType::StackedBar100 || t == BaseGraphType::StackedArea
           || t == BaseGraphType::StackedArea100;
}

// Order matters here as in rowRules. UseTimeRange and ClearTimeRange test opposite conditions, so
// exactly one of them is shown. A default context (basic graph, date axis, no time range, not
// addable to a dashboard) shows 12 of the 16 controls; Category, StackedColumn, AddToDashboard and
// ClearTimeRange drop out.
constexpr ToolbarControlRule toolbarRules[] = {
    {ToolbarControl::GraphType, [](const ToolbarContext &) { return true; }},
    {ToolbarControl::XAxisType,
     [](const ToolbarContext &c) { return c.baseGraphType != BaseGraphType::Scatter; }},
    {ToolbarControl::Category,
     [](const ToolbarContext &c) {
         // The graph type is tested too because a scatter configuration can still hold a category
         // axis, although its axis picker is hidden.
         return c.xAxisType == GraphXAxisType::Category && c.baseGraphType != BaseGraphType::Scatter;
     }},
    // Only the basic graph moves its y axis off zero; the stacked bar's columns always rise from
    // zero, so the option would change nothing there.
    {ToolbarControl::YAxisFromZero,
     [](const ToolbarContext &c) { return c.baseGraphType == BaseGraphType::Basic; }},
    {ToolbarControl::PeriodOverPeriod,
     [](const ToolbarContext &c) {
         return c.baseGraphType == BaseGraphType::Basic && isDateLikeAxis(c.xAxisType);
     }},
    {ToolbarControl::StackedColumn, [](const ToolbarContext &c) { return isStacked(c.baseGraphType); }},
    {ToolbarControl::ShowLegend, [](const ToolbarContext &) { return true; }},
    {ToolbarControl::ShowMissingPoints,
     [](const ToolbarContext &c) {
         // The same condition as PeriodOverPeriod: a basic graph on a date, week or month axis.
         return c.baseGraphType == BaseGraphType::Basic && isDateLikeAxis(c.xAxisType);
     }},
    {ToolbarControl::AddToDashboard, [](const ToolbarContext &c) { return c.canAddToDashboard; }},
    {ToolbarControl::Correlations, [](const ToolbarContext &) { return true; }},
    {ToolbarControl::CopyGraph, [](const ToolbarContext &) { return true; }},
    {ToolbarControl::FullScreen, [](const ToolbarContext &) { return true; }},
    {ToolbarControl::RemoveGraph, [](const ToolbarContext &) { return true; }},
    {ToolbarControl::Filters, [](const ToolbarContext &) { return true; }},
    {ToolbarControl::UseTimeRange, [](const ToolbarContext &c) { return !c.hasTimeRange; }},
    {ToolbarControl::ClearTimeRange, [](const ToolbarContext &c) { return c.hasTimeRange; }},
};

}  // namespace

VariableRowContext VariableRowContext::of(const ZavorizVariable &variable, const GraphConfiguration &configuration, bool subRange)
{
    VariableRowContext c;
    // Either source is enough: a range-typed variable inside a basic graph follows the range rules
    // as well.
    c.rangeMode = configuration.baseGraphType == BaseGraphType::Range || variable.type == GraphType::Range;
    c.subRange = subRange;
    c.coordinatesType = configuration.coordinatesType;
    c.baseGraphType = configuration.baseGraphType;
    c.hasVariableString = !variable.variable.isEmpty();
    // The time range and filters are those of the variable itself; ToolbarContext::of reads the
    // time range of the whole graph.
    c.hasTimeRange = variable.timeRange.has_value();
    c.hasFilters = !variable.filters.empty();
    return c;
}

std::span<const VariableControlRule> variableControlRules()
{
    // The span points at a table with static storage, so it stays valid for the whole run and may
    // be kept.
    return rowRules;
}

std::vector<VariableControl> shownVariableControls(const VariableRowContext &context)
{
    std::vector<VariableControl> out;
    for (const VariableControlRule &rule : rowRules) {
        if (rule.shown(context))
            out.push_back(rule.control);
    }
    return out;
}

// Both the offer of Cumulative and the filtering of the metric list depend on this grouping, so a
// change here affects both.
bool isIntraDayAxis(GraphXAxisType type)
{
    return type == GraphXAxisType::IntraDay || type == GraphXAxisType::Minute || type == GraphXAxisType::Hour;
}

std::vector<CalculationType> availableCalculationTypes(GraphXAxisType xAxisType)
{
    std::vector<CalculationType> out{CalculationType::Average, CalculationType::Min, CalculationType::Max, CalculationType::Sum};
    if (!isIntraDayAxis(xAxisType))
        out.push_back(CalculationType::Cumulative);
    return out;
}

// Each entry carries the variable's current flag, so the caller can draw the switch without
// reading the variable again. The moving average is the one switch offered in every case.
std::vector<OfferedVisualization> offeredVisualizations(const ZavorizVariable &variable, const GraphConfiguration &configuration)
{
    const bool boxBasic =
        configuration.coordinatesType != GraphCoordinatesType::Polar && configuration.baseGraphType == BaseGraphType::Basic;
    std::vector<OfferedVisualization> out;
    if (boxBasic)
        out.push_back({VisualizationSwitch::ShowAverage, QStringLiteral("Show average"), variable.showAverage});
    out.push_back({VisualizationSwitch::ShowMovingAverage, QStringLiteral("Show moving average"), variable.showMovingAverage});
    // A scatter graph gets the trendline in any coordinates, while a basic graph loses it in polar
    // ones.
    if (boxBasic || configuration.baseGraphType == BaseGraphType::Scatter)
        out.push_back({VisualizationSwitch::ShowLinearTrend, QStringLiteral("Show linear trendline"), variable.showLinearTrend});
    if (variable.type != GraphType::Range)
        out.push_back({VisualizationSwitch::ShowLabel, QStringLiteral("Show label"), variable.showLabel});
    return out;
}

// Counts only switches that are both offered and on. A variable with showAverage and showLabel set
// counts 2 on a basic box graph, but 1 on a stacked bar, where the average is not offered.
int visualizationCount(const ZavorizVariable &variable, const GraphConfiguration &configuration)
{
    const auto offered = offeredVisualizations(variable, configuration);
    return int(std::count_if(offered.begin(), offered.end(), [](const OfferedVisualization &v) { return v.value; }));
}

ZavorizVariable withVisualization(const ZavorizVariable &variable, VisualizationSwitch which, bool value)
{
    ZavorizVariable::Changes changes;
    // Handed over with its present value, so flipping a switch asks for no other stacked column.
    changes.stackedColumn = variable.stackedColumn;
    // Without a default case, compilers that warn about unhandled enumerators point here when a
    // switch is added.
    switch (which) {
    case VisualizationSwitch::ShowAverage:
        changes.showAverage = value;
        break;
    case VisualizationSwitch::ShowMovingAverage:
        changes.showMovingAverage = value;
        break;
    case VisualizationSwitch::ShowLinearTrend:
        changes.showLinearTrend = value;
        break;
    case VisualizationSwitch::ShowLabel:
        changes.showLabel = value;
        break;
    }
    return variable.copyWith(changes);
}

QString countedTitle(const QString &title, int count)
{
    // A count of zero or less leaves the title bare.
    return count >= 1 ? QStringLiteral("%1 (%2)").arg(title).arg(count) : title;
}

std::vector<ZavorizQuerableMetric> variableMetricList(const std::vector<ZavorizQuerableMetric> &catalogue,
                                                      GraphXAxisType xAxisType, const QStringList &customMetricNames)
{
    std::vector<ZavorizQuerableMetric> all;
    const bool intraDay = isIntraDayAxis(xAxisType);
    for (const ZavorizQuerableMetric &m : catalogue) {
        if (!intraDay || m.isIntraDay)
            all.push_back(m);
    }
    // Custom names are added after the intra-day filter, so they are listed on every axis although
    // their flags are false.
    for (const QString &name : customMetricNames)
        all.push_back({name, QStringLiteral("custom"), false, false});
    std::vector<ZavorizQuerableMetric> out;
    for (const ZavorizQuerableMetric &m : all) {
        // Entries are compared as a whole with their own ==, and as the catalogue comes first, its
        // entry wins over an equal custom one. The search is linear for each entry, so the time
        // grows with the square of the list.
        if (std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    }
    return out;
}

std::optional<ZavorizQuerableMetric> selectedMetricEntry(const std::vector<ZavorizQuerableMetric> &list, const QString &variable)
{
    // Returns early so that an unset variable cannot match an entry whose own string is empty.
    if (variable.isEmpty())
        return std::nullopt;
    for (const ZavorizQuerableMetric &m : list) {
        if (m.variable == variable)
            return m;
    }
    return std::nullopt;
}

QStringList categoryItemsFor(const QString &variable)
{
    // The part before the first dot, or the whole string without one: "sleep.duration" and "sleep"
    // both give "sleep", while "sleepy.duration" matches nothing.
    const QString domain = variable.section(QLatin1Char('.'), 0, 0);
    if (domain == QLatin1String("sleep") || domain == QLatin1String("training"))
        return {QStringLiteral("type"), QStringLiteral("integration")};
    return {};
}

// Only the calculation type comes from the parent. The key and metric string are not set here, and
// the colour is drawn anew, so two calls with the same arguments can differ.
ZavorizVariable newRangeVariable(const ZavorizVariable &parent, qint64 position)
{
    ZavorizVariable v;
    v.stackedColumn = QString();
    v.color = createRandomColorWithOpacity();
    v.type = GraphType::Range;
    v.calculationType = parent.calculationType;
    v.position = position;
    v.showAverage = true;
    v.showMin = true;
    v.showMax = true;
    return v;
}

// The variable itself stays a Line even in a range graph; only its range variables get the Range
// type. `rangeKeys` is read only when `rangeGraph` is set, and gives one range variable per key.
ZavorizVariable newGraphVariable(const QString &key, qint64 position, bool rangeGraph, const QStringList &rangeKeys)
{
    ZavorizVariable v;
    v.key = key;
    v.stackedColumn = QString();
    v.color = createRandomColorWithOpacity();
    v.type = GraphType::Line;
    v.calculationType = CalculationType::Average;
    v.position = position;
    v.showAverage = true;
    v.showMin = true;
    v.showMax = true;
    if (rangeGraph) {
        for (const QString &rangeKey : rangeKeys) {
            ZavorizVariable r = v;
            r.key = rangeKey;
            r.color = createRandomColorWithOpacity();
            r.type = GraphType::Range;
            // Range variables start at 0 whatever position the parent gets; movedRangeVariable
            // later writes indices to the two entries it exchanges.
            r.position = 0;
            v.rangeVariables.push_back(r);
        }
    }
    return v;
}

ToolbarContext ToolbarContext::of(const GraphConfiguration &configuration, bool canAddToDashboard)
{
    // Filled by position in the order of the struct's fields. The last two are both bool, so
    // exchanging them would still compile.
    return {configuration.baseGraphType, configuration.xAxisType, configuration.datetimerange.has_value(), canAddToDashboard};
}

std::span<const ToolbarControlRule> toolbarControlRules()
{
    return toolbarRules;
}

std::vector<ToolbarControl> shownToolbarControls(const ToolbarContext &context)
{
    std::vector<ToolbarControl> out;
    for (const ToolbarControlRule &rule : toolbarRules) {
        if (rule.shown(context))
            out.push_back(rule.control);
    }
    return out;
}

std::vector<BaseGraphType> offeredGraphTypes()
{
    return {BaseGraphType::Basic,      BaseGraphType::StackedBar,     BaseGraphType::StackedBar100,
            BaseGraphType::StackedArea, BaseGraphType::StackedArea100, BaseGraphType::Scatter};
}

std::vector<GraphXAxisType> offeredXAxisTypes(GraphCoordinatesType coordinatesType)
{
    if (coordinatesType == GraphCoordinatesType::Polar)
        return {GraphXAxisType::Category};
    return {GraphXAxisType::IntraDay, GraphXAxisType::Minute, GraphXAxisType::Hour,    GraphXAxisType::Date,
            GraphXAxisType::Month,    GraphXAxisType::Week,   GraphXAxisType::Category};
}

QStringList stackedColumnChoices()
{
    // The first choice is the literal word "none", not an empty string.
    return {QStringLiteral("none"), QStringLiteral("training.type"), QStringLiteral("sleep.type")};
}

// Places are taken from the order of the vector, not from the position fields, so the caller
// passes the variables in display order. With repeated keys the first match moves.
std::optional<std::vector<ZavorizVariable>> movedVariable(const std::vector<ZavorizVariable> &variables, const QString &key, bool up)
{
    const auto found = std::find_if(variables.begin(), variables.end(), [&](const ZavorizVariable &v) { return v.key == key; });
    if (found == variables.end())
        return std::nullopt;
    const int i = int(found - variables.begin());
    const int j = up ? i - 1 : i + 1;
    if (j < 0 || j >= int(variables.size()))
        return std::nullopt;
    std::vector<ZavorizVariable> out = variables;
    std::swap(out[size_t(i)], out[size_t(j)]);
    // The first swap carried the positions along with the variables; this one puts them back in
    // their slots. Moving B up in A(3), B(7) gives B(7), A(3) and then B(3), A(7), so uneven
    // position numbers survive.
    std::swap(out[size_t(i)].position, out[size_t(j)].position);
    return out;
}

std::optional<std::vector<ZavorizVariable>> movedRangeVariable(const std::vector<ZavorizVariable> &rangeVariables, int index, bool up)
{
    const int j = up ? index - 1 : index + 1;
    // Both ends are checked before the copy is made, so an index outside the list gives nullopt,
    // as does a move past either end.
    if (index < 0 || index >= int(rangeVariables.size()) || j < 0 || j >= int(rangeVariables.size()))
        return std::nullopt;
    std::vector<ZavorizVariable> out = rangeVariables;
    std::swap(out[size_t(index)], out[size_t(j)]);
    // Unlike movedVariable, this writes the indices themselves, which also separates entries that
    // shared a position. Entries outside the exchanged pair keep what they had.
    out[size_t(index)].position = index;
    out[size_t(j)].position = j;
    return out;
}

QStringList variableKeys(const std::vector<ZavorizVariable> &variables)
{
    QStringList keys;
    for (const ZavorizVariable &v : variables)
        keys << v.key;
    return keys;
}

QStringList fieldValueTexts(const ValueList &rows, const QString &field)
{
    QStringList texts;
    // The set only answers whether a text was seen; QSet has no fixed order, so the list keeps the
    // order of appearance.
    QSet<QString> seen;
    for (const Value &row : rows) {
        const Value &value = row[field];
        if (value.isNull())
            continue;
        // Repeats are judged by this text, so a number and a string that read the same share one
        // suggestion. An empty string is not null and is kept.
        const QString text = value.isString() ? value.toQString() : value.toString();
        if (!seen.contains(text)) {
            seen.insert(text);
            texts << text;
        }
    }
    return texts;
}

QStringList fieldValueTexts(const std::vector<ZavorizVariableWithData> &data, const QString &field)
{
    ValueList rows;
    for (const ZavorizVariableWithData &entry : data) {
        // Matches the metric string, not the key, so several variables of one metric all
        // contribute. Rows they have in common do no harm, since the other overload keeps each
        // text once.
        if (entry.variable.variable == field)
            rows.insert(rows.end(), entry.rawData.begin(), entry.rawData.end());
    }
    return fieldValueTexts(rows, field);
}

}  // namespace zavoriz
