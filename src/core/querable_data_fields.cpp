#include "core/querable_data_fields.h"

#include "activity/polar/querable_polar_activity_variables.h"
#include "integrations/apple_health/apple_health_querable_metrics.h"
#include "integrations/garmin/garmin_querable_metrics.h"
#include "integrations/oura/oura_querable_metrics.h"
#include "sensing/polar/querable_polar_sensing_data.h"
#include "sleep/polar/querable_polar_sleep_variables.h"
#include "stress/polar/querable_polar_stress_data.h"
#include "training/polar/polar_querable_training_columns.h"

namespace zavoriz {

namespace {

// A table kept as a QList, as a slot reads it.
template <const QList<ZavorizQuerableMetric> &(*Table)()>
const std::vector<ZavorizQuerableMetric> &slotOf()
{
    static const std::vector<ZavorizQuerableMetric> entries(Table().begin(), Table().end());
    return entries;
}

// A generator of one Apple Health source's entries, as the catalogue calls it.
template <QList<ZavorizQuerableMetric> (*Generate)(const QString &)>
std::vector<ZavorizQuerableMetric> generatedFor(const QString &source)
{
    const QList<ZavorizQuerableMetric> entries = Generate(source);
    return {entries.begin(), entries.end()};
}

std::vector<ZavorizQuerableMetric> vitalsFor(const QString &source, const QStringList &dataTypes)
{
    const QList<ZavorizQuerableMetric> entries = generateAppleHealthVitalsMetrics(source, dataTypes);
    return {entries.begin(), entries.end()};
}

}  // namespace

const std::vector<CatalogueSlot> &catalogueTables()
{
    static const std::vector<CatalogueSlot> tables{
        {"querableOuraSleepMetrics", &slotOf<&querableOuraSleepMetrics>},
        {"quearableOuraStressMetrics", &slotOf<&quearableOuraStressMetrics>},
        {"querableOuraSensingMetrics", &slotOf<&querableOuraSensingMetrics>},
        {"querableOuraActivityMetrics", &slotOf<&querableOuraActivityMetrics>},
        {"querablePolarSleepColumns", &querablePolarSleepColumns},
        {"polarQuerableStressColumns", &polarQuerableStressColumns},
        {"polarQuerableTrainingColumns", &polarQuerableTrainingColumns},
        {"polarQuerableSensingColumns", &polarQuerableSensingColumns},
        {"polarQuerableActivityColumns", &polarQuerableActivityColumns},
        {"querableGarminMetrics", &slotOf<&querableGarminMetrics>},
    };
    return tables;
}

const AppleHealthMetricGenerators &appleHealthMetricGenerators()
{
    static const AppleHealthMetricGenerators generators{&generatedFor<&generateAppleHealthSleepMetrics>,
                                                        &generatedFor<&generateAppleHealthWorkoutMetrics>,
                                                        &generatedFor<&generateAppleHealthActivityMetrics>,
                                                        &vitalsFor};
    return generators;
}

std::vector<ZavorizQuerableMetric> querableDataFieldClasses()
{
    return querableDataFieldClasses(catalogueTables());
}

std::vector<ZavorizQuerableMetric> querableDataFieldClasses(const std::vector<CatalogueSlot> &tables)
{
    std::vector<ZavorizQuerableMetric> all;
    for (const CatalogueSlot &slot : tables) {
        if (!slot.table)
            continue;
        const std::vector<ZavorizQuerableMetric> &table = slot.table();
        all.insert(all.end(), table.begin(), table.end());
    }
    return all;
}

QStringList querableDataFieldsWithDomainPrefix()
{
    return querableDataFieldsWithDomainPrefix(catalogueTables());
}

QStringList querableDataFieldsWithDomainPrefix(const std::vector<CatalogueSlot> &tables)
{
    QStringList variables;
    for (const CatalogueSlot &slot : tables)
        if (slot.table)
            for (const ZavorizQuerableMetric &m : slot.table())
                variables.append(m.variable);
    return variables;
}

QStringList categoryColumns()
{
    return {"oura.sleep.type",
            "oura.stress.resilience_level",
            "oura.stress.day_summary",
            "oura.sleep.weekday_number",
            "polar.sleep.weekday_number",
            "polar.stress.cardio_load_status",
            "polar.training.type",
            "garmin.training.type",
            "garmin.sleep.overall_sleep_score_qualifier",
            "garmin.sleep.sleep_score_duration",
            "garmin.sleep.sleep_score_stress",
            "garmin.sleep.sleep_score_awake_count",
            "garmin.sleep.sleep_score_rem_percentage",
            "garmin.sleep.sleep_score_restlessness",
            "garmin.sleep.sleep_score_light_percentage",
            "garmin.sleep.sleep_score_deep_percentage",
            "garmin.sleep.validation",
            "garmin.activity.activity_type",
            "garmin.activity.stress_qualifier",
            "tag"};
}

} // namespace zavoriz
