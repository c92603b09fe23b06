/*
 * Connects the daily activity to the query pipelines by registering two fetch functions under one
 * name, one for each pipeline, and a catalogue table. Both fetches take the range, the sample
 * choice and the integrations from the request and read from the context's database.
 */
#include "activity/register_activity_queries.h"

#include "activity/get_activity_summaries_for_range.h"
#include "activity/get_activity_summaries_for_range_map.h"
#include "activity/polar/querable_polar_activity_variables.h"
#include "core/domain_fetches.h"
#include "core/metric_query_context.h"
#include "core/querable_data_fields.h"

namespace zavoriz {

namespace {

// An empty list becomes nullopt, so the range queries receive no list at all instead of a list
// without entries.
std::optional<QStringList> namedIntegrations(const DomainFetchRequest &r)
{
    return r.integrations.isEmpty() ? std::nullopt : std::optional<QStringList>(r.integrations);
}

QFuture<ValueList> fetchActivityRows(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    // The context must carry a database, as its pointer is dereferenced here and in
    // fetchActivityRecords.
    return getActivitySummariesForRangeMap(*context.database, r.start, r.end, r.activitySamples,
                                           namedIntegrations(r), r.fetchVariables);
}

QFuture<ValueList> fetchActivityRecords(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    return domainRowsOf(getDailyActivitySummariesForRange(*context.database, r.start, r.end,
                                                          r.activitySamples, namedIntegrations(r)));
}

} // namespace

void registerActivityQueries()
{
    registerDomainFetch(QueryPipeline::MetricQuery, QStringLiteral("activity"), fetchActivityRows);
    registerDomainFetch(QueryPipeline::VariableStringQuery, QStringLiteral("activity"), fetchActivityRecords);
    registerCatalogueTable("polarQuerableActivityColumns", &polarQuerableActivityColumns);
}

} // namespace zavoriz
