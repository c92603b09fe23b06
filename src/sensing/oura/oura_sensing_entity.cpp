/*
 * Reads the stored Oura rows of a date range and converts a single row into the common sensing
 * record.
 */
#include "sensing/oura/oura_sensing_entity.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "sensing/bio_sensing_model.h"

namespace zavoriz {

QFuture<std::vector<OuraSensingEntity>> getOuraSensingEntityForRange(ZavorizDatabase &database, const QDateTime &start,
                                                                     const QDateTime &end)
{
    // BETWEEN includes both ends, and the values fill the markers in order, so a start after the
    // end selects nothing.
    return selectRows(database, ouraSensingEntitiesTable(), QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY date DESC"),
                      {start, end});
}

SensingModel sensingFromOura(const OuraSensingEntity &row)
{
    // Fields not set below, such as temperature, stay absent and become null in the record's map.
    SensingModel sensing;
    sensing.integration = QStringLiteral("oura");
    sensing.date = row.date;
    // A row without its own time takes its date, so the timestamp is filled from the row either
    // way.
    sensing.timestamp = row.timestamp.value_or(row.date);
    sensing.cardiovascularAge = row.cardiovascularAge;
    sensing.vo2Max = row.vo2Max;
    sensing.spo2Percentage = row.spo2Percentage;
    sensing.breathingDisturbanceIndex = row.breathingDisturbanceIndex;
    return sensing;
}

}  // namespace zavoriz
