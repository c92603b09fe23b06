#include "core/domain_fetches.h"

#include "core/metric_query_context.h"
#include "metrics/custom_metrics/custom_metric_manual_input_repository.h"
#include "utils/logging/zavoriz_logger.h"

#include <QPromise>

#include <list>
#include <mutex>

namespace zavoriz {

namespace {

Logger &fetchLogger()
{
    static Logger logger(QStringLiteral("query"));
    return logger;
}

// The registered fetches. A list, so that a looked-up fetch stays where it is while others are
// registered.
struct Registry {
    std::mutex mutex;
    std::list<DomainFetchEntry> entries;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerDomainFetch(QueryPipeline pipeline, const QString &domain, DomainFetch fetch)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (DomainFetchEntry &entry : r.entries) {
        if (entry.pipeline == pipeline && entry.domain == domain) {
            entry.fetch = std::move(fetch);
            return;
        }
    }
    r.entries.push_back({pipeline, domain, std::move(fetch)});
}

std::vector<DomainFetchEntry> domainFetches()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return {r.entries.begin(), r.entries.end()};
}

const DomainFetch *findDomainFetch(const MetricQueryContext &context, const QString &domain)
{
    return findDomainFetch(context, QueryPipeline::MetricQuery, domain);
}

const DomainFetch *findDomainFetch(const MetricQueryContext &context, QueryPipeline pipeline,
                                   const QString &domain)
{
    if (auto it = context.fetchOverrides.find(domain); it != context.fetchOverrides.end())
        return &it->second;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (const DomainFetchEntry &entry : r.entries)
        if (entry.pipeline == pipeline && entry.domain == domain)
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
