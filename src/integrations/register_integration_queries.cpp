/*
 * Hands the query core its integration callbacks: one fetch, five catalogue tables and four Apple
 * Health generators. The local helpers only adapt signatures, by picking fields out of a request
 * or copying a QList into a std::vector.
 */
#include "integrations/register_integration_queries.h"

#include "core/domain_fetches.h"
#include "core/metric_query_context.h"
#include "core/querable_data_fields.h"
#include "integrations/apple_health/apple_health_queries.h"
#include "integrations/apple_health/apple_health_querable_metrics.h"
#include "integrations/garmin/garmin_querable_metrics.h"
#include "integrations/oura/oura_querable_metrics.h"

namespace zavoriz {

namespace {

// The "health_" variables, answered from the four Apple Health tables.
QFuture<ValueList> fetchAppleHealth(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    // The database pointer is dereferenced here, so the context must carry one.
    return queryAppleHealthData(*context.database, r.start, r.end, r.fetchVariables);
}

// A generator of one Apple Health source's entries, as the catalogue calls it.
template <QList<ZavorizQuerableMetric> (*Generate)(const QString &)>
std::vector<ZavorizQuerableMetric> generatedFor(const QString &source)
{
    // The list is stored first so that begin and end belong to the same object. Two separate
    // Generate calls would yield iterators of different lists.
    const QList<ZavorizQuerableMetric> entries = Generate(source);
    return {entries.begin(), entries.end()};
}

// Kept apart from generatedFor because the vitals generator also takes the data types.
std::vector<ZavorizQuerableMetric> vitalsFor(const QString &source, const QStringList &dataTypes)
{
    const QList<ZavorizQuerableMetric> entries = generateAppleHealthVitalsMetrics(source, dataTypes);
    return {entries.begin(), entries.end()};
}

} // namespace

void registerIntegrationQueries()
{
    registerDomainFetch(QueryPipeline::MetricQuery, QStringLiteral("apple_health"), fetchAppleHealth);
    // Each table key repeats the name of its function letter for letter.
    registerCatalogueTable("querableOuraSleepMetrics", &catalogueTableOf<&querableOuraSleepMetrics>);
    registerCatalogueTable("quearableOuraStressMetrics", &catalogueTableOf<&quearableOuraStressMetrics>);
    registerCatalogueTable("querableOuraSensingMetrics", &catalogueTableOf<&querableOuraSensingMetrics>);
    registerCatalogueTable("querableOuraActivityMetrics", &catalogueTableOf<&querableOuraActivityMetrics>);
    registerCatalogueTable("querableGarminMetrics", &catalogueTableOf<&querableGarminMetrics>);
    // The order is sleep, workout, activity, vitals. The first three have the same type, so the
    // compiler would not notice a swap.
    registerAppleHealthMetricGenerators({&generatedFor<&generateAppleHealthSleepMetrics>,
                                         &generatedFor<&generateAppleHealthWorkoutMetrics>,
                                         &generatedFor<&generateAppleHealthActivityMetrics>, &vitalsFor});
}

} // namespace zavoriz
