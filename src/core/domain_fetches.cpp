/*
 * Keeps one process-wide table of fetch functions, keyed by pipeline and domain, plus a single
 * slot for the manual-input fetch, behind one mutex. Start-up code fills the table; a query then
 * looks its fetch up, and an override in the query's context is tried before the table. The lock
 * covers table access alone: a fetch runs after it is released.
 */
#include "core/domain_fetches.h"

#include "core/metric_query_context.h"

#include <list>
#include <mutex>

namespace zavoriz {

namespace {

// The registered fetches. A list, so that a looked-up fetch stays where it is while others are
// registered.
struct Registry {
    std::mutex mutex;
    std::list<DomainFetchEntry> entries;
    ManualInputFetch manualInputs;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerDomainFetch(QueryPipeline pipeline, const QString &domain, DomainFetch fetch,
                         bool combinesPerDay)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // A repeated key is overwritten in place, so registering "sleep" twice for one pipeline leaves
    // one entry, still at its first position in the order.
    for (DomainFetchEntry &entry : r.entries) {
        if (entry.pipeline == pipeline && entry.domain == domain) {
            entry.fetch = std::move(fetch);
            entry.combinesPerDay = combinesPerDay;
            return;
        }
    }
    r.entries.push_back({pipeline, domain, std::move(fetch), combinesPerDay});
}

void registerDomainFetch(const QString &domain, const DomainFetch &fetch, bool combinesPerDay)
{
    registerDomainFetch(QueryPipeline::MetricQuery, domain, fetch, combinesPerDay);
    registerDomainFetch(QueryPipeline::VariableStringQuery, domain, fetch, combinesPerDay);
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
    // This pointer leads into the context's own map, so it is good only as long as the context and
    // that override are.
    if (auto it = context.fetchOverrides.find(domain); it != context.fetchOverrides.end())
        return &it->second;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (const DomainFetchEntry &entry : r.entries)
        if (entry.pipeline == pipeline && entry.domain == domain)
            return &entry.fetch;
    return nullptr;
}

bool domainFetchCombinesPerDay(const MetricQueryContext &context, QueryPipeline pipeline,
                               const QString &domain)
{
    // Follows the lookup order of findDomainFetch: under an override the registered flag would
    // describe a fetch that is not going to run.
    if (context.fetchOverrides.contains(domain))
        return false;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (const DomainFetchEntry &entry : r.entries)
        if (entry.pipeline == pipeline && entry.domain == domain)
            return entry.combinesPerDay;
    return false;
}

void registerManualInputFetch(ManualInputFetch fetch)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.manualInputs = std::move(fetch);
}

QFuture<ValueList> fetchManualInputRows(const MetricQueryContext &context, const QDateTime &start,
                                        const QDateTime &end, const QStringList &metricNames)
{
    // Copied under the lock and called outside it, because a fetch that itself used the registry
    // would block on this non-recursive mutex.
    ManualInputFetch fetch;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        fetch = r.manualInputs;
    }
    if (!fetch)
        return QtFuture::makeReadyFuture(ValueList());
    return fetch(context, start, end, metricNames);
}

} // namespace zavoriz
