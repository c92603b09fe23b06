/*
 * Connects body sensing to the query layer by registering a range fetch under "sensing" and the
 * catalogue table of Polar metrics.
 */
#include "sensing/register_sensing_queries.h"

#include "core/domain_fetches.h"
#include "core/metric_query_context.h"
#include "core/querable_data_fields.h"
#include "sensing/bio_sensing_queries.h"
#include "sensing/polar/querable_polar_sensing_data.h"

namespace zavoriz {

namespace {

// Uses only the request's start and end. The context must hold a database, because its pointer is
// dereferenced unchecked.
QFuture<ValueList> fetchSensing(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    return domainRowsOf(getSensingForRange(*context.database, r.start, r.end));
}

} // namespace

void registerSensingQueries()
{
    registerDomainFetch(QStringLiteral("sensing"), fetchSensing);
    registerCatalogueTable("polarQuerableSensingColumns", &polarQuerableSensingColumns);
}

} // namespace zavoriz
