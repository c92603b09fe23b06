#include "sleep/register_sleep_queries.h"

#include "core/domain_fetches.h"
#include "core/metric_query_context.h"
#include "core/querable_data_fields.h"
#include "sleep/data/get_sleep_for_range_map.h"
#include "sleep/polar/querable_polar_sleep_variables.h"

namespace zavoriz {

namespace {

// The stored nights; the sample columns come with the variables that name them.
QFuture<ValueList> fetchSleep(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    return getSleepForRangeMap(*context.database, r.start, r.end, r.fetchVariables);
}

} // namespace

void registerSleepQueries()
{
    registerDomainFetch(QStringLiteral("sleep"), fetchSleep);
    registerCatalogueTable("querablePolarSleepColumns", &querablePolarSleepColumns);
}

} // namespace zavoriz
