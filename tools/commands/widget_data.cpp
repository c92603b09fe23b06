// zavoriz-tool widget-data: the data step of one dashboard widget, headless.
#include "commands/tool_commands.h"
#include "commands/widget_data_steps.h"

#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "common_components/progress/progress_bar_rules.h"
#include "common_components/query/text_query_widget_controller.h"
#include "core/record_reading.h"
#include "core/zavoriz_metric_query.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "data/database.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "custom_metrics/temporal_custom_metric_evaluator.h"
#include "settings/settings_repository.h"
#include "utils/util.h"

#include <QFile>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace zavoriz::tool {

namespace {

// Maps a widget type to the function that computes its data. Both progress bars share one step,
// and so do the training and sleep lists, so a change to a shared step affects both of its types.
// A type without an entry is refused by widgetData.
const std::vector<std::pair<ZavorizWidgetType, WidgetDataStep>> &widgetDataKinds()
{
    static const std::vector<std::pair<ZavorizWidgetType, WidgetDataStep>> kinds{
        {ZavorizWidgetType::QueryValue, queryValueWidgetData},
        {ZavorizWidgetType::ProgressBar, progressBarWidgetData},
        {ZavorizWidgetType::CircularProgressBar, progressBarWidgetData},
        {ZavorizWidgetType::ClockGraph, clockGraphWidgetData},
        {ZavorizWidgetType::ProgressCalendar, progressCalendarWidgetData},
        {ZavorizWidgetType::BasicCalendar, basicCalendarWidgetData},
        {ZavorizWidgetType::TrainingList, dataTableWidgetData},
        {ZavorizWidgetType::SleepList, dataTableWidgetData},
    };
    return kinds;
}

// A JSON file, read whole.
std::optional<Value> readJsonFile(const QString &path, const char *what, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the %1 file %2").arg(QLatin1String(what), path);
        return std::nullopt;
    }
    // The caller's error text is written just when nothing is returned, so it must be read after a
    // failed call and not used as a sign of failure itself.
    QString parseError;
    std::optional<Value> json = Value::parseJson(file.readAll(), &parseError);
    if (!json)
        *error = QStringLiteral("The %1 file is not JSON: %2").arg(QLatin1String(what), parseError);
    return json;
}

// What the real query reads: the application directory's database and custom metrics.
struct QueryServices {
    // Wires the services together in a needed order. The evaluator is built from a context that
    // already points to the database and both repositories, and after that the context is pointed
    // to the evaluator.
    explicit QueryServices(const QString &directory)
        : database(directory), metrics(directory), scripts(metrics, directory)
    {
        context.database = &database;
        context.customMetrics = &metrics;
        context.scripts = &scripts;
        temporal = std::make_unique<TemporalCustomMetricEvaluator>(&metrics, &scripts, context);
        context.temporalEvaluator = temporal.get();
    }
    // Members are built in the order declared and destroyed in reverse: scripts needs metrics when
    // it is built, and temporal goes away before the repositories it was given. The context holds
    // the addresses of its sibling members, so the struct must stay where it was built.
    ZavorizDatabase database;
    FileCustomMetricRepository metrics;
    FileCustomScriptRepository scripts;
    MetricQueryContext context;
    std::unique_ptr<TemporalCustomMetricEvaluator> temporal;
};

} // namespace

// Lets a step ask for rows without knowing where they come from. Rows from a file are returned as
// they stand: variables, range and options, filters included, have no effect on them.
ValueList WidgetDataRequest::rowsFor(const QStringList &variables, const DateTimeRange &range,
                                     const MetricQueryOptions &options) const
{
    // An empty list from the rows file still counts as given, so it yields no rows and does not
    // fall through to the query.
    if (rows)
        return *rows;
    // Blocks until the query is done and rethrows its failure, which passes through the step to
    // the catch in widgetData.
    return query(variables, range, options).result();
}

// widget-data WIDGET [--rows ROWS] [--now ISO]: WIDGET is a file with one widget map; prints
// the kind's data as one JSON object, or {"error": ...} with exit status 1.
int widgetData(const QStringList &arguments)
{
    QString widgetPath, rowsPath, nowText;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // An option in last place has no value to take and ends as an unexpected argument, as does
        // a second file path.
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--rows") && hasValue)
            rowsPath = arguments[++i];
        else if (a == QLatin1String("--now") && hasValue)
            nowText = arguments[++i];
        else if (!a.startsWith(QLatin1String("--")) && widgetPath.isEmpty())
            widgetPath = a;
        else
            return printJsonError(QStringLiteral("Unexpected argument ") + a);
    }
    if (widgetPath.isEmpty())
        return printJsonError(QStringLiteral("widget-data takes a widget file"));

    WidgetDataRequest request;
    request.now = QDateTime::currentDateTime();
    if (!nowText.isEmpty()) {
        const std::optional<QDateTime> now = readDateTimeValue(Value(nowText));
        if (!now)
            return printJsonError(QStringLiteral("--now is not an ISO date-time"));
        // Calendar days and periods depend on the local date. At UTC+2, for example,
        // 2024-03-10T23:30:00Z becomes 01:30 on 11 March, so the period is that of the next day.
        request.now = now->toLocalTime();
    }
    QString error;
    const std::optional<Value> widgetMap = readJsonFile(widgetPath, "widget", &error);
    if (!widgetMap)
        return printJsonError(error);
    if (!widgetMap->isMap())
        return printJsonError(QStringLiteral("The widget file holds no widget map"));
    request.widget = ZavorizWidget::fromMap(*widgetMap);
    // A map that cannot be read comes back as a fallback widget carrying the reason, so the test
    // has to come before the type is used.
    if (request.widget.isFallback())
        return printJsonError(QStringLiteral("The widget cannot be read: ") + request.widget.readError());
    if (!rowsPath.isEmpty()) {
        const std::optional<Value> rows = readJsonFile(rowsPath, "rows", &error);
        if (!rows)
            return printJsonError(error);
        if (!rows->isList())
            return printJsonError(QStringLiteral("The rows file holds no list of rows"));
        request.rows = rows->asList();
    }

    WidgetDataStep step = nullptr;
    for (const auto &[type, kindStep] : widgetDataKinds())
        if (type == request.widget.type)
            step = kindStep;
    // An unsupported type is turned away here, before the query services and their database are
    // built.
    if (!step)
        return printJsonError(QStringLiteral("No data step for widgets of type ") + enumName(request.widget.type));

    // Declared outside the block because the query lambda refers to it and runs later, inside the
    // step. With a rows file it stays null, and neither the application directory nor its database
    // is needed.
    std::unique_ptr<QueryServices> services;
    if (!request.rows) {
        services = std::make_unique<QueryServices>(getZavorizAppDirectory().result());
        request.query = [&services](const QStringList &variables, const DateTimeRange &range, const MetricQueryOptions &options) {
            return zavorizMetricQuery(services->context, variables, range, options);
        };
    }
    // A step reports a missing metric or an unusable result by throwing, and the text of a
    // standard exception becomes the JSON error line.
    try {
        printJsonLine(step(request));
        return 0;
    } catch (const std::exception &e) {
        return printJsonError(QString::fromUtf8(e.what()));
    }
}

// The value widget: {"value": <combined value>, "count": <data points>}.
Value queryValueWidgetData(const WidgetDataRequest &request)
{
    const ZavorizWidget &w = request.widget;
    if (!w.queryVariable || w.queryVariable->variable.isEmpty())
        throw WidgetDataError("The value widget has no metric");
    MetricQueryOptions options;
    options.filters = w.filters;
    // The widget's time range is resolved against request.now and not the clock, so a given --now
    // makes the range repeatable.
    const ValueList rows = request.rowsFor({w.queryVariable->variable}, toDateTimeRange(w.timeRange, false, request.now), options);
    QString error;
    // An empty result means the rows could not be combined for this variable; the reason is in
    // error and is passed on as the exception text.
    const std::optional<TextQueryVariableResult> result = computeTextQueryResult(rows, *w.queryVariable, &error);
    if (!result)
        throw WidgetDataError(error.toStdString());
    return Value::map({{"value", result->value}, {"count", result->count}});
}

// The progress bar: {"value": <aggregate>, "progress": <value / target>} over the current
// period of its granularity at --now.
Value progressBarWidgetData(const WidgetDataRequest &request)
{
    const ZavorizWidget &w = request.widget;
    if (!w.progressTarget || w.progressTarget->variable.isEmpty())
        throw WidgetDataError("The progress bar has no metric");
    const ProgressTarget &t = *w.progressTarget;
    MetricQueryOptions options;
    options.filters = w.filters;
    // The range follows from the granularity of the progress target; the widget's own time range
    // plays no part here.
    const ValueList rows = request.rowsFor({t.variable}, getDateRangeForGranularity(t.granularity, request.now), options);
    const ProgressResult result = computeProgress(rows, t.variable, t.type, t.target);
    return Value::map({{"value", result.value}, {"progress", result.progress}});
}

// The clock graph: {"points": <count>, "legend": [{"label", "mean"}...]}; rows of every record
// (no day combining) over the widget's time range at --now.
Value clockGraphWidgetData(const WidgetDataRequest &request)
{
    const ZavorizWidget &w = request.widget;
    // A widget without a clock configuration gets the default one for its id.
    const ClockGraphConfiguration settings = w.clockGraphConfiguration.value_or(defaultClockGraphConfiguration(w.id));
    std::vector<TimePoint> points;
    // With no variables there is nothing to ask for, so the query is skipped and the output
    // reports 0 points.
    if (!settings.variables.isEmpty()) {
        MetricQueryOptions options;
        // Empty filters leave the option at its default instead of setting an empty list.
        if (!w.filters.empty())
            options.filters = w.filters;
        options.performDateCombining = false;
        points = buildClockTimePoints(request.rowsFor(settings.variables, toDateTimeRange(w.timeRange, false, request.now), options),
                                      settings.variables);
    }
    ValueList legend;
    // The legend is derived from the same points that are counted below, so both describe the same
    // rows.
    for (const LegendItem &item : generateClockLegendItems(points))
        legend.push_back(Value::map({{"label", item.label}, {"mean", item.meanTime}}));
    return Value::map({{"points", qint64(points.size())}, {"legend", Value(std::move(legend))}});
}

} // namespace zavoriz::tool
