/*
 * Converts Polar cardio-load documents into table rows, upserts them and reads them back by date
 * range. Saving parses the document first and opens the write only with a finished row, so a
 * malformed document never reaches the database. Parsing and saving report errors differently: the
 * parser throws, while the save turns that throw into a failed future.
 */
#include "stress/polar/polar_stress_entity.h"

#include "activity/provider_json.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "utils/future_chain.h"
#include "utils/iso_date_time.h"

namespace zavoriz {

QFuture<std::vector<PolarCardioLoadEntity>> getPolarCardioLoadEntityForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end)
{
    return selectRows(database, polarCardioLoadEntitiesTable(), QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY date DESC"),
                      {start, end});
}

namespace {

double numberOrZero(const Value &document, const char *key)
{
    return provider_json::at(document, key).isNull() ? 0.0 : provider_json::real(document, key);
}

}  // namespace

PolarCardioLoadEntity polarCardioLoadFromJson(const Value &document)
{
    using namespace provider_json;
    PolarCardioLoadEntity row;
    row.date = dateTime(document, "date");
    // Built from the date alone, so a later document for the same date overwrites the row instead
    // of adding a second one.
    row.id = formatIsoDateTime(row.date) + QStringLiteral("_polar");
    row.cardioLoadStatus = at(document, "cardio_load_status").isNull() ? QString() : text(document, "cardio_load_status");
    row.cardioLoad = numberOrZero(document, "cardio_load");
    row.strain = numberOrZero(document, "strain");
    row.tolerance = numberOrZero(document, "tolerance");
    row.cardioLoadRatio = numberOrZero(document, "cardio_load_ratio");
    const Value &levels = at(document, "cardio_load_level");
    if (!levels.isNull()) {
        // Called only for its check, its result being dropped: a value that is present but not an
        // object throws here, before the levels are read.
        object(document, "cardio_load_level");
        row.veryLowLevel = numberOrZero(levels, "very_low");
        row.lowLevel = numberOrZero(levels, "low");
        row.mediumLevel = numberOrZero(levels, "medium");
        row.highLevel = numberOrZero(levels, "high");
        row.veryHighLevel = numberOrZero(levels, "very-high");
    }
    return row;
}

QFuture<void> savePolarCardioLoadEntityJson(ZavorizDatabase &database, const Value &document)
{
    try {
        const PolarCardioLoadEntity row = polarCardioLoadFromJson(document);
        return database.write<void>([row](Connection &connection) {
            upsert(connection, polarCardioLoadEntitiesTable(), PolarCardioLoadEntitiesCompanion::fromRow(row));
        });
    } catch (...) {
        // Callers chain on the future, so a parse error has to arrive through it too and not as an
        // exception out of the call.
        return failedFuture(std::current_exception());
    }
}

}  // namespace zavoriz
