/*
 * Connects the stress records to the metric query and the catalogue. The fetch returns the unified
 * records of a range and, when a request names one of the extra Garmin values, reads the Garmin
 * rows as well and adds those values to the matching records by id. Requests that name none of
 * them cost no second Garmin read of their own.
 */
#include "stress/register_stress_queries.h"

#include "core/domain_fetches.h"
#include "core/metric_query_context.h"
#include "core/querable_data_fields.h"
#include "stress/garmin/garmin_stress_entity.h"
#include "stress/polar/querable_polar_stress_data.h"
#include "stress/stress_queries.h"
#include "utils/then_in.h"

#include <QHash>

namespace zavoriz {

namespace {

// The values of a Garmin stress-details row that the unified record does not carry, by the
// metric catalogue's names: its start and its two sample texts (offsets to values, as stored).
struct GarminStressExtra {
    const char *metric;
    Value (*read)(const GarminStressEntity &row);
};

const std::vector<GarminStressExtra> &garminStressExtras()
{
    static const std::vector<GarminStressExtra> extras{
        {"start_time", [](const GarminStressEntity &row) { return Value(row.startTime); }},
        {"stress_level_samples",
         [](const GarminStressEntity &row) { return Value(row.timeOffsetStressLevelValues); }},
        {"body_battery_samples",
         [](const GarminStressEntity &row) { return Value(row.timeOffsetBodyBatteryValues); }},
    };
    return extras;
}

QFuture<ValueList> fetchStress(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    QFuture<ValueList> rows = domainRowsOf(getStressForRange(*context.database, r.start, r.end));
    // The pointers lead into the function's static list, so they stay valid in the callback that
    // runs later.
    std::vector<const GarminStressExtra *> asked;
    for (const GarminStressExtra &extra : garminStressExtras())
        if (r.fetchVariables.contains(QStringLiteral("garmin.stress.") + QLatin1String(extra.metric)))
            asked.push_back(&extra);
    if (asked.empty())
        return rows;
    // Started before the unified rows are awaited, so the two reads may overlap.
    QFuture<std::vector<GarminStressEntity>> garmin =
        getGarminStressForRange(*context.database, r.start, r.end);
    // Waits for the second read on a worker, never on the UI thread.
    return andThenAsync(rows, [garmin, asked](ValueList rows) mutable {
        QHash<QString, const GarminStressEntity *> byId;
        // The hash holds pointers into this vector, which therefore has to stay alive and
        // unchanged until the loop over the rows ends.
        const std::vector<GarminStressEntity> entities = garmin.result();
        for (const GarminStressEntity &entity : entities)
            byId.insert(entity.id, &entity);
        const QString idKey = QStringLiteral("garmin.stress.id");
        for (Value &row : rows) {
            // Only Garmin records carry this key. A row without it, or with an id that the second
            // read did not return, passes through unchanged.
            const Value *id = row.asMap().find(idKey);
            const GarminStressEntity *entity = id ? byId.value(id->toQString()) : nullptr;
            if (!entity)
                continue;
            // Adds just the values that were asked for, under the same names the request used,
            // such as "garmin.stress.start_time".
            for (const GarminStressExtra *extra : asked)
                row.asMap().insert(QStringLiteral("garmin.stress.") + QLatin1String(extra->metric),
                                   extra->read(*entity));
        }
        return rows;
    });
}

} // namespace

void registerStressQueries()
{
    registerDomainFetch(QStringLiteral("stress"), fetchStress);
    registerCatalogueTable("polarQuerableStressColumns", &polarQuerableStressColumns);
}

} // namespace zavoriz
