/*
 * Holds the process-wide registry of metric tables and Apple Health generators, and flattens the
 * tables into lists of entries or of variable names. Features put function pointers into a fixed
 * set of named slots at start-up; later reads walk the slots in order, skip those still null and
 * call the others for their entries. The readers that take no argument pass the shared slots to
 * the overloads that take a slot list, so a caller can also supply its own.
 */
#include "core/querable_data_fields.h"

#include "utils/logging/zavoriz_logger.h"

namespace zavoriz {

namespace {

// The slots are made on the first call, so a registration is never too early for them. Their order
// here is the order of the catalogue, and a feature must register under exactly these spellings.
std::vector<CatalogueSlot> &catalogueSlots()
{
    static std::vector<CatalogueSlot> tables{
        {"querableOuraSleepMetrics", nullptr},     {"quearableOuraStressMetrics", nullptr},
        {"querableOuraSensingMetrics", nullptr},   {"querableOuraActivityMetrics", nullptr},
        {"querablePolarSleepColumns", nullptr},    {"polarQuerableStressColumns", nullptr},
        {"polarQuerableTrainingColumns", nullptr}, {"polarQuerableSensingColumns", nullptr},
        {"polarQuerableActivityColumns", nullptr}, {"querableGarminMetrics", nullptr},
    };
    return tables;
}

AppleHealthMetricGenerators &generators()
{
    static AppleHealthMetricGenerators registered;
    return registered;
}

}  // namespace

const std::vector<CatalogueSlot> &catalogueTables()
{
    return catalogueSlots();
}

void registerCatalogueTable(const char *name, CatalogueTable table)
{
    for (CatalogueSlot &slot : catalogueSlots()) {
        // Compares the characters, not the pointers. Registering a name a second time replaces its
        // table.
        if (qstrcmp(slot.name, name) == 0) {
            slot.table = table;
            return;
        }
    }
    getLogger(QStringLiteral("query"))
        .error(QStringLiteral("The catalogue has no table named ") + QLatin1String(name));
}

const AppleHealthMetricGenerators &appleHealthMetricGenerators()
{
    return generators();
}

void registerAppleHealthMetricGenerators(const AppleHealthMetricGenerators &made)
{
    // Replaces the whole set: a generator left null in `made` clears the one registered before.
    generators() = made;
}

std::vector<ZavorizQuerableMetric> querableDataFieldClasses()
{
    return querableDataFieldClasses(catalogueTables());
}

std::vector<ZavorizQuerableMetric> querableDataFieldClasses(const std::vector<CatalogueSlot> &tables)
{
    std::vector<ZavorizQuerableMetric> all;
    for (const CatalogueSlot &slot : tables) {
        // The pointer of an unfilled slot is null and must not be called.
        if (!slot.table)
            continue;
        // Held by reference, so the entries are copied once, into the result.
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
    // Same order and same skipping as querableDataFieldClasses, so for the same slots position i
    // in both lists means the same entry.
    QStringList variables;
    for (const CatalogueSlot &slot : tables)
        if (slot.table)
            for (const ZavorizQuerableMetric &m : slot.table())
                variables.append(m.variable);
    return variables;
}

// A fixed list, independent of which tables are registered, so a variable can appear here while
// its slot is empty. "tag" stands alone, without an integration or type part.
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
