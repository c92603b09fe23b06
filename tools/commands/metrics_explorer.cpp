// zavoriz-tool explore and saved-views: the metrics explorer's fetch of each graph of a graph
// configuration or a saved view, and the stored saved views, headless.
#include "commands/tool_commands.h"

#include "core/record_reading.h"
#include "core/zavoriz_metric_query.h"
#include "data/database.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "custom_metrics/temporal_custom_metric_evaluator.h"
#include "metrics/file_saved_views_repository.h"
#include "metrics/metrics_page_controller.h"
#include "settings/settings_repository.h"
#include "utils/when_done.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace zavoriz::tool {

namespace {

// Lets the controller's continuations run until the future is done, then what they queued last.
void waitFor(const QFuture<void> &future)
{
    awaitFuture(future);
    QCoreApplication::processEvents();
}

}  // namespace

// explore FILE: FILE holds a graph configuration or a saved view (an object with "graphs").
int explore(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return printJsonError(QStringLiteral("explore takes one FILE"));
    QFile file(arguments[0]);
    if (!file.open(QIODevice::ReadOnly))
        return printJsonError(QStringLiteral("Cannot read ") + arguments[0]);
    QString error;
    const std::optional<Value> json = Value::parseJson(file.readAll(), &error);
    if (!json || !json->isMap())
        return printJsonError(QStringLiteral("FILE is not a JSON object") + (error.isEmpty() ? QString() : ": " + error));
    SavedView view;
    try {
        if (json->contains(QStringLiteral("graphs")))
            view = SavedView::fromMap(*json);
        else
            view.graphs = {GraphConfiguration::fromMap(*json)};
    } catch (const std::exception &failure) {
        return printJsonError(QString::fromUtf8(failure.what()));
    }

    const QString directory = getZavorizAppDirectory().result();
    if (directory.isEmpty())
        return printJsonError(QStringLiteral("No application directory"));
    ZavorizDatabase database(directory);
    FileCustomMetricRepository metrics(directory);
    FileCustomScriptRepository scripts(metrics, directory);
    MetricQueryContext context;
    context.database = &database;
    context.customMetrics = &metrics;
    context.scripts = &scripts;
    TemporalCustomMetricEvaluator temporal(&metrics, &scripts, context);
    context.temporalEvaluator = &temporal;

    int queries = 0;
    MetricsPageServices services;
    services.query = [&](const QStringList &variables, const DateTimeRange &range, const std::optional<ZavorizFilters> &filters) {
        ++queries;
        MetricQueryOptions options;
        options.filters = filters;
        options.performDateCombining = false;
        return zavorizMetricQuery(context, variables, range, options);
    };
    // One controller per graph, seeded as the home page seeds one for a graph widget, so the
    // file's ids and each graph's query count show as they are.
    for (const GraphConfiguration &graph : view.graphs) {
        queries = 0;
        MetricsPageController controller(services, {.graphConfiguration = graph,
                                                    .filters = view.filters,
                                                    .dashboardWidgetTimeRange = view.timeRange});
        waitFor(controller.fetchDataForGraph(graph.id));
        for (const ZavorizVariableWithData &entry : controller.graphData(graph.id))
            printJsonLine(Value::map({{"graph", graph.id},
                                         {"key", entry.variable.key},
                                         {"points", qint64(entry.seriesData.size())}}));
        printJsonLine(Value::map({{"graph", graph.id}, {"queries", qint64(queries)}}));
    }
    return 0;
}

// saved-views: the stored views of the settings directory; never writes.
int savedViews(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return printJsonError(QStringLiteral("saved-views takes no arguments"));
    const SavedViewsResult result = FileSavedViewsRepository::readSavedViewsIn(getZavorizSettingsDirectory().result());
    if (!result.ok())
        return printJsonError(result.error);
    for (const SavedView &view : result.views)
        printJsonLine(Value::map({{"name", view.name},
                                     {"graphs", qint64(view.graphs.size())},
                                     {"createdAt", qint64(view.createdAt.toMSecsSinceEpoch())},
                                     {"updatedAt", qint64(view.updatedAt.toMSecsSinceEpoch())}}));
    return 0;
}

}  // namespace zavoriz::tool
