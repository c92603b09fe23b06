/*
 * Builds three dashboards as plain values in memory from a training and a recovery integration
 * name; nothing is stored here. The builders stack up: graph() turns variable rows into a graph
 * configuration, widget() fills the fields shared by all widgets, listWidget() and withGraph() add
 * to its result, and running(), cycling() and sleep() arrange these into ordered lists. An
 * integration name serves as a text prefix, so "garmin" leads to "garmin.training.distance", and a
 * few comparisons with it pick variants. No mutable state is shared between calls.
 */
#include "home/dashboard/premade_dashboards.h"

#include <QUuid>

namespace zavoriz {

namespace {

using Quick = ZavorizWidgetTimeRangeQuickSelection;

// Yields the 36-character form in groups of 8-4-4-4-12, without the braces that QUuid adds by
// default.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Leaves both leading optional fields empty, so the range is described by the selection alone.
ZavorizWidgetTimeRange quick(Quick selection)
{
    return ZavorizWidgetTimeRange{std::nullopt, std::nullopt, selection};
}

// "the session type equals one of the texts".
ZavorizFilters typeFilter(std::initializer_list<const char *> values)
{
    ValueList list;
    for (const char *v : values)
        list.push_back(Value(QString::fromLatin1(v)));
    // All the texts go into the value list of a single Equal filter, not into one filter each. The
    // filter takes a fresh id, so a caller that wants distinct ids has to call this once per
    // widget.
    return {
        ZavorizFilter(QStringLiteral("type"), QuerableItemFilterComparison::Equal, std::move(list), uuid())};
}

// One row of input for graph(). Callers fill it by position, so the order of the fields matters:
// {name, color, Bar, false, true} hides the label, shows the average and leaves the left axis, no
// time range and an empty name. A field inserted in the middle would shift the meaning of the
// existing rows.
struct VariableSpec {
    QString variable;
    quint32 color = 0;
    GraphType type = GraphType::Line;
    bool showLabel = false;
    bool showAverage = false;
    YAxisSide yAxisSide = YAxisSide::Left;
    // When empty, graph() leaves the variable's own time range untouched.
    std::optional<Quick> timeRange;
    QString name;
};

// Fixes the settings that the graphs here have in common and takes the rest as parameters. The x
// axis name, the stacked column and the graph-wide date range are not set, so a caller that needs
// them assigns them on the returned value, as cycling() and sleep() do.
GraphConfiguration graph(BaseGraphType base, GraphXAxisType xAxisType, bool showLegend,
                         const std::vector<VariableSpec> &specs)
{
    GraphConfiguration g;
    g.id = uuid();
    g.baseGraphType = base;
    g.coordinatesType = GraphCoordinatesType::Box;
    g.xAxisType = xAxisType;
    g.startYAxisFromZero = true;
    g.position = 0;
    g.showLegend = showLegend;
    g.showYLabels = true;
    g.showXLabels = true;
    g.periodOverPeriodComparison = false;
    g.showCorrelations = false;
    g.correlationMode = CorrelationMode::None;
    g.showTags = false;
    g.showMissingPoints = false;
    g.tagDisplayConfig = TagDisplayConfiguration{};
    // Positions count up from 0 in the order of the rows: with distance and exercise_load as rows,
    // distance gets 0 and exercise_load 1. Reordering the rows therefore renumbers the variables.
    qint64 position = 0;
    for (const VariableSpec &s : specs) {
        ZavorizVariable v;
        v.key = uuid();
        v.variable = s.variable;
        v.name = s.name;
        v.color = s.color;
        v.type = s.type;
        v.calculationType = CalculationType::Sum;
        v.stackedColumn = QString();
        v.position = position++;
        v.showAverage = s.showAverage;
        v.showLabel = s.showLabel;
        v.showMin = true;
        v.showMax = true;
        v.yAxisSide = s.yAxisSide;
        v.xAxisSide = XAxisSide::Bottom;
        if (s.timeRange)
            v.timeRange = quick(*s.timeRange);
        g.variables.push_back(std::move(v));
    }
    return g;
}

// Makes a weekly stacked bar graph with one variable per zone. With "polar" and "pace_zone" the
// variables run from "polar.training.pace_zone_1" to "polar.training.pace_zone_5".
GraphConfiguration zoneGraph(const QString &training, const QString &zone)
{
    // Both tables need at least as many entries as the loop below has turns, since its counter
    // indexes them directly.
    static const quint32 heartRate[] = {0xFFACD994, 0xFF7CBD65, 0xFFFFD23F, 0xFFF3A738, 0xFFFF6B35};
    static const quint32 other[] = {0xFF98C1D9, 0xFF3D5A80, 0xFF293241, 0xFFEE6C4D, 0xFFE0FBFC};
    std::vector<VariableSpec> specs;
    for (int i = 0; i < 5; ++i) {
        // Only the exact text "hr_zone" selects the first table; "pace_zone" and "power_zone"
        // share the second.
        const quint32 color = zone == QLatin1String("hr_zone") ? heartRate[i] : other[i];
        // The counter starts at 0 but the variable suffixes start at 1, hence the + 1. The last
        // two values hide the label and show the average.
        specs.push_back({training + ".training." + zone + "_" + QString::number(i + 1), color, GraphType::Bar,
                         false, true});
    }
    return graph(BaseGraphType::StackedBar, GraphXAxisType::Week, true, specs);
}

// Sets what every widget needs; fields that belong to one widget type are left for the caller to
// assign. Without a filter argument the widget gets an empty filter list.
ZavorizWidget widget(const char *name, ZavorizWidgetType type, qint64 x, qint64 y, qint64 width,
                     qint64 height, Quick range, ZavorizFilters filters = {})
{
    ZavorizWidget w;
    w.id = uuid();
    w.name = QString::fromUtf8(name);
    w.type = type;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    w.timeRange = quick(range);
    w.filters = std::move(filters);
    w.hideHeader = false;
    return w;
}

// Extends widget() with the list fields. The order is always descending, so "startTime" with 5
// items asks for the latest starts first, at most five of them.
ZavorizWidget listWidget(const char *name, qint64 x, qint64 y, qint64 width, qint64 height, Quick range,
                         ZavorizWidgetType type, ZavorizFilters filters, qint64 maxItems, const char *orderBy,
                         QStringList columns)
{
    ZavorizWidget w = widget(name, type, x, y, width, height, range, std::move(filters));
    w.maxItems = maxItems;
    w.orderBy = QString::fromLatin1(orderBy);
    w.orderType = OrderType::Descending;
    w.columns = std::move(columns);
    return w;
}

// Sum and LessThan are the same for every target built here; only the variable, the value and the
// granularity differ.
ProgressTarget target(const QString &variable, double value, ProgressTargetGranularity granularity)
{
    ProgressTarget t;
    t.variable = variable;
    t.target = value;
    t.type = CalculationType::Sum;
    t.granularity = granularity;
    t.limitType = LimitType::LessThan;
    return t;
}

// Takes both arguments by value, so a temporary is moved through while a named graph, such as the
// one in sleep(), is copied and stays usable by its owner.
ZavorizWidget withGraph(ZavorizWidget w, GraphConfiguration g)
{
    w.graphConfiguration = std::move(g);
    return w;
}

// Takes the training prefix first and the recovery prefix second. The recovery graph is the one
// widget that reads sleep variables, and it carries no session type filter.
NamedDashboard running(const QString &t, const QString &s)
{
    // A lambda rather than one shared value, so that each widget's filter gets its own id.
    const auto run = [] { return typeFilter({"run", "running"}); };
    const QString tr = t + ".training.";
    const QString sl = s + ".sleep.";
    ZavorizWidget map =
        widget("Recent Runs Map", ZavorizWidgetType::SessionMap, 0, 0, 4, 4, Quick::PastRolling28Days, run());
    map.sessionMapOptions = SessionMapOptions{};
    const QString load = t == QLatin1String("polar") ? tr + "cardio_load" : tr + "exercise_load";
    ZavorizWidget goal = widget("Weekly Running Goal", ZavorizWidgetType::ProgressBar, 4, 3, 4, 2,
                                Quick::CurrentCalendarWeek, run());
    goal.progressTarget = target(tr + "distance", 10000.0, ProgressTargetGranularity::Weekly);
    // The braced list copies the map and goal widgets, so their options and target must be set
    // before this point. The list order is the widget order, independent of the x and y values.
    return {QStringLiteral("Running Dashboard"),
            {map,
             listWidget("Recent Runs", 0, 4, 4, 3, Quick::CurrentCalendarYear,
                        ZavorizWidgetType::TrainingList, run(), 5, "startTime",
                        {tr + "distance", tr + "duration", tr + "pace", tr + "hr_average", tr + "hr_max"}),
             withGraph(widget("Weekly Running Distance and load", ZavorizWidgetType::Graph, 4, 0, 4, 3,
                              Quick::CurrentCalendarYear, run()),
                       graph(BaseGraphType::Basic, GraphXAxisType::Date, false,
                             {{tr + "distance", 0xFF98C1D9, GraphType::Bar, true, true, YAxisSide::Left,
                               Quick::CurrentCalendarYear},
                              {load, 0xFF3D5A80, GraphType::Line, false, true, YAxisSide::Right,
                               Quick::CurrentCalendarYear}})),
             withGraph(
                 widget("Weekly Recovery", ZavorizWidgetType::Graph, 4, 3, 4, 3, Quick::CurrentCalendarYear),
                 graph(BaseGraphType::Basic, GraphXAxisType::Date, false,
                       {{sl + "hr_average", 0xFFEF5350, GraphType::Line, true, true, YAxisSide::Left,
                         Quick::CurrentCalendarYear},
                        {sl + "hr_min", 0xFFE53935, GraphType::Line, false, false, YAxisSide::Left,
                         Quick::CurrentCalendarYear},
                        {sl + "hrv_avg", 0xFFF44336, GraphType::Line, true, true, YAxisSide::Left,
                         Quick::CurrentCalendarYear},
                        {sl + "hrv_min", 0xFFE53935, GraphType::Line, false, false, YAxisSide::Left,
                         Quick::CurrentCalendarYear}})),
             goal,
             withGraph(widget("Running HR Zones (Year)", ZavorizWidgetType::Graph, 0, 7, 4, 4,
                              Quick::CurrentCalendarYear, run()),
                       zoneGraph(t, QStringLiteral("hr_zone"))),
             withGraph(widget("Running Pace Distribution", ZavorizWidgetType::Graph, 4, 7, 4, 4,
                              Quick::CurrentCalendarYear, run()),
                       zoneGraph(t, QStringLiteral("pace_zone")))}};
}

// Needs only the training prefix, because no widget here reads sleep data.
NamedDashboard cycling(const QString &t)
{
    // Both lambdas list the same two texts, in opposite order. The map uses the first and the
    // remaining widgets the second.
    const auto bike = [] { return typeFilter({"bike", "cycling"}); };
    const auto ride = [] { return typeFilter({"cycling", "bike"}); };
    const QString tr = t + ".training.";
    ZavorizWidget map = widget("Recent Rides Map", ZavorizWidgetType::SessionMap, 0, 0, 4, 4,
                               Quick::PastRolling28Days, bike());
    map.sessionMapOptions = SessionMapOptions{};

    // The empty time range is spelled out because the name comes after it in the positional row.
    std::vector<VariableSpec> distance{{tr + "distance", 0xFF98C1D9, GraphType::Bar, false, true,
                                        YAxisSide::Left, std::nullopt, QStringLiteral("Distance")}};
    // The extra row has to be added before graph() runs, since graph() builds its variables from
    // the rows at the time of the call.
    if (t == QLatin1String("garmin"))
        distance.push_back({tr + "exercise_load", 0xFFFFAB40, GraphType::SmoothLine, false, true,
                            YAxisSide::Right, std::nullopt, QStringLiteral("Load")});
    // The rows above have no time range of their own, so the calendar year is set on the graph as
    // a whole. The distance graph in running() does the reverse and sets it on each variable.
    GraphConfiguration c1 = graph(BaseGraphType::Basic, GraphXAxisType::Week, false, distance);
    c1.xAxis = QStringLiteral("startTime");
    c1.stackedColumn = QStringLiteral("none");
    c1.datetimerange = quick(Quick::CurrentCalendarYear);

    const auto monthlyGoal = [&](ProgressTargetGranularity granularity) {
        ZavorizWidget w = widget("Weekly Cycling Goal", ZavorizWidgetType::ProgressBar, 4, 3, 4, 2,
                                 Quick::CurrentCalendarMonth, ride());
        w.progressTarget = target(tr + "distance", 100000.0, granularity);
        return w;
    };
    // Each tile is 2 wide at y 5, so x 4 and x 6 place the two totals side by side over columns 4
    // to 7.
    const auto total = [&](const char *name, qint64 x, Quick range, CalculationTimeType timeType) {
        ZavorizWidget w = widget(name, ZavorizWidgetType::QueryValue, x, 5, 2, 2, range, ride());
        w.queryVariable = TextQueryVariable{tr + "distance", CalculationType::Sum, timeType};
        w.progressTarget = target(tr + "distance", 100000.0, ProgressTargetGranularity::Monthly);
        return w;
    };
    return {
        QStringLiteral("Cycling Dashboard"),
        {map,
         listWidget("Recent Rides", 0, 4, 4, 3, Quick::PastRolling28Days, ZavorizWidgetType::TrainingList,
                    ride(), 5, "startTime",
                    {tr + "distance", tr + "duration", tr + "speed_avg", tr + "hr_average", tr + "hr_max"}),
         withGraph(widget("Weekly Cycling Distance with exercise load", ZavorizWidgetType::Graph, 4, 0, 4, 3,
                          Quick::PastRolling28Days, ride()),
                   c1),
         monthlyGoal(ProgressTargetGranularity::Monthly),
         total("Total Cycling distance this month", 4, Quick::CurrentCalendarMonth,
               CalculationTimeType::Monthly),
         total("Total Cycling distance this year", 6, Quick::CurrentCalendarYear, CalculationTimeType::Daily),
         monthlyGoal(ProgressTargetGranularity::Weekly),
         withGraph(widget("Cycling HR Zones (Year)", ZavorizWidgetType::Graph, 0, 7, 4, 4,
                          Quick::CurrentCalendarYear, ride()),
                   zoneGraph(t, QStringLiteral("hr_zone"))),
         withGraph(widget("Cycling Power Distribution", ZavorizWidgetType::Graph, 4, 7, 4, 4,
                          Quick::CurrentCalendarYear, ride()),
                   zoneGraph(t, QStringLiteral("power_zone")))}};
}

NamedDashboard sleep(const QString &s)
{
    const QString sl = s + ".sleep.";
    // The axis and column names below must be assigned before withGraph() copies the configuration
    // into its widget.
    GraphConfiguration s1 = graph(BaseGraphType::Basic, GraphXAxisType::Date, true,
                                  {{sl + "duration", 0xFF98C1D9, GraphType::Bar, false, true}});
    s1.xAxis = QStringLiteral("date");
    s1.stackedColumn = QStringLiteral("duration");

    ZavorizWidget calendar = widget("Sleep Quality Calendar", ZavorizWidgetType::ProgressCalendar, 4, 0, 4, 4,
                                    Quick::PastRolling28Days);
    calendar.calendarConfiguration = CalendarConfiguration{}; // the defaults are the ones asked for
    // The score is averaged, unlike the graph variables, which graph() sets to Sum.
    ZavorizWidget score =
        widget("Average Sleep Score", ZavorizWidgetType::QueryValue, 4, 4, 4, 3, Quick::PastRolling28Days);
    score.queryVariable =
        TextQueryVariable{sl + "score", CalculationType::Average, CalculationTimeType::Daily};
    // Both halves end at the same height: on the left the graph covers y 0 to 3 and the list 3 to
    // 7, on the right the calendar covers 0 to 4 and the score 4 to 7. The list passes no filters
    // and no columns.
    return {
        QStringLiteral("Sleep Dashboard"),
        {withGraph(widget("Sleep Duration", ZavorizWidgetType::Graph, 0, 0, 4, 3, Quick::PastRolling28Days),
                   s1),
         listWidget("Recent Sleep", 0, 3, 4, 4, Quick::PastRolling28Days, ZavorizWidgetType::SleepList, {}, 7,
                    "date", {}),
         calendar, score}};
}

} // namespace

// The two names are independent and may be equal. The result order is fixed as running, cycling,
// sleep, so a caller can rely on the index.
DashboardList getPremadeDashboards(const QString &trainingIntegration, const QString &recoveryIntegration)
{
    return {running(trainingIntegration, recoveryIntegration), cycling(trainingIntegration),
            sleep(recoveryIntegration)};
}

// The list is built once, on the first call, and lives until the process ends, so the returned
// reference stays valid. Its order counts, because the first two entries are the initial choices.
const QStringList &premadeDashboardIntegrations()
{
    static const QStringList names{QStringLiteral("polar"), QStringLiteral("oura"), QStringLiteral("garmin"),
                                   QStringLiteral("zavoriz")};
    return names;
}

} // namespace zavoriz
