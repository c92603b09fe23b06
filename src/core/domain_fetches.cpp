#include "core/domain_fetches.h"

#include "core/metric_query_context.h"
#include "integrations/apple_health/apple_health_queries.h"
#include "metrics/custom_metrics/custom_metric_manual_input_repository.h"
#include "sleep/data/get_sleep_for_range_map.h"
#include "training/data/queries/get_training_sessions_for_range_map.h"
#include "training/util/training_zones.h"
#include "utils/logging/zavoriz_logger.h"

#include <QPromise>

#include <memory>

namespace zavoriz {

namespace {

Logger &fetchLogger()
{
    static Logger logger(QStringLiteral("query"));
    return logger;
}

QFuture<ValueList> fetchTraining(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    ZavorizDatabase *database = context.database;
    if (context.trainingZones)
        return getTrainingSessionsForRangeMap(*database, r.start, r.end, *context.trainingZones, {}, r.fetchVariables);
    // Chained with unwrap: a promise fed by a second continuation started inside the first one
    // crashed (Qt 6.4) as the read's promise went away.
    return loadTrainingZones()
        .then([database, r](const TrainingZones &zones) {
            return getTrainingSessionsForRangeMap(*database, r.start, r.end, zones, {}, r.fetchVariables);
        })
        .unwrap();
}

// The stored Oura and Polar nights; the sample columns come with the variables that name them.
QFuture<ValueList> fetchSleep(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    return getSleepForRangeMap(*context.database, r.start, r.end, r.fetchVariables);
}

// The "health_" variables, answered from the four Apple Health tables.
QFuture<ValueList> fetchAppleHealth(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    return queryAppleHealthData(*context.database, r.start, r.end, r.fetchVariables);
}

} // namespace

const std::vector<DomainFetchEntry> &domainFetches()
{
    // One row per domain. Domains whose reads are not part of the app yet have no row and
    // contribute no rows: "activity", "stress", "sensing", "tag".
    static const std::vector<DomainFetchEntry> table{
        {"training", fetchTraining},
        {"sleep", fetchSleep},
        {"apple_health", fetchAppleHealth},
    };
    return table;
}

const DomainFetch *findDomainFetch(const MetricQueryContext &context, const QString &domain)
{
    if (auto it = context.fetchOverrides.find(domain); it != context.fetchOverrides.end())
        return &it->second;
    for (const DomainFetchEntry &entry : domainFetches())
        if (domain == QLatin1String(entry.domain))
            return &entry.fetch;
    return nullptr;
}

QFuture<ValueList> fetchManualInputRows(const MetricQueryContext &context, const QDateTime &start,
                                        const QDateTime &end, const QStringList &metricNames)
{
    return getCustomMetricManualInputValuesForRange(*context.database)(start, end, metricNames)
        .then([start, end](const ManualInputValues &values) {
            ValueList rows;
            for (const CustomMetricManualInputValueModel &value : values) {
                // The store selects by name only; the range is applied here.
                if (value.datetime < start || value.datetime > end)
                    continue;
                QString error;
                std::optional<Value> row = value.toMapDomainPrefixed(&error);
                if (!row) {
                    fetchLogger().debug(QStringLiteral("Skipping manual value %1: %2").arg(value.id, error));
                    continue;
                }
                rows.push_back(std::move(*row));
            }
            return rows;
        });
}

} // namespace zavoriz
