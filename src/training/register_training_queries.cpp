#include "training/register_training_queries.h"

#include "core/domain_fetches.h"
#include "core/metric_query_context.h"
#include "core/querable_data_fields.h"
#include "training/data/queries/get_training_sessions_for_range_map.h"
#include "training/polar/polar_querable_training_columns.h"
#include "training/util/training_zones.h"
#include "utils/then_in.h"

namespace zavoriz {

namespace {

// The sessions of the range with the athlete's zones: the context's, else those of the athlete
// settings.
QFuture<ValueList> fetchTraining(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    ZavorizDatabase *database = context.database;
    if (context.trainingZones)
        return getTrainingSessionsForRangeMap(*database, r.start, r.end, *context.trainingZones, {},
                                              r.fetchVariables, r.combinePerDay);
    // Chained with unwrap: a promise fed by a second continuation started inside the first one
    // crashed (Qt 6.4) as the read's promise went away.
    return unwrapped(andThen(loadTrainingZones(), [database, r](const TrainingZones &zones) {
        return getTrainingSessionsForRangeMap(*database, r.start, r.end, zones, {}, r.fetchVariables,
                                              r.combinePerDay);
    }));
}

} // namespace

void registerTrainingQueries()
{
    registerDomainFetch(QStringLiteral("training"), fetchTraining, /*combinesPerDay=*/true);
    registerCatalogueTable("polarQuerableTrainingColumns", &polarQuerableTrainingColumns);
}

} // namespace zavoriz
