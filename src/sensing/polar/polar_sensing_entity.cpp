/*
 * Converts Polar sensing records in both directions: from a merged JSON record to a table row, and
 * from a row to the sensing model shared by the integrations. On the way in, a record first gets a
 * date from the best field it has, then an id built on that date, and then its optional columns;
 * the finished row is upserted. On the way out, rows are selected by date and copied field by
 * field into the model. Reading is strict about kinds but lenient about absence, so one wrongly
 * typed value rejects the record while a missing one leaves its column unset.
 */
#include "sensing/polar/polar_sensing_entity.h"

#include "activity/provider_json.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "sensing/bio_sensing_model.h"
#include "utils/future_chain.h"
#include "utils/iso_date_time.h"

namespace zavoriz {

// A start later than the end matches no rows, because BETWEEN needs its lower bound first.
QFuture<std::vector<PolarSensingEntity>> getPolarSensingEntityForRange(ZavorizDatabase &database,
                                                                       const QDateTime &start, const QDateTime &end)
{
    return selectRows(database, polarSensingEntitiesTable(),
                      QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY date DESC"), {start, end});
}

// The id, source device, measurement type, sensor location, end time, modified time and altitude
// are not carried over, so code that needs them has to read the row itself.
SensingModel sensingFromPolar(const PolarSensingEntity &row)
{
    SensingModel sensing;
    sensing.integration = QStringLiteral("polar");
    sensing.date = row.date;
    sensing.timestamp = row.startTime.value_or(row.date);
    if (row.bloodOxygenPercent)
        sensing.spo2Percentage = double(*row.bloodOxygenPercent);
    sensing.temperatureCelsius = row.temperatureCelsius;
    sensing.recordingTimeDeltaMilliseconds = row.recordingTimeDeltaMilliseconds;
    sensing.sleepTimeSkinTemperatureCelsius = row.sleepTimeSkinTemperatureCelsius;
    sensing.deviationFromBaselineCelsius = row.deviationFromBaselineCelsius;
    sensing.testStatus = row.testStatus;
    sensing.bloodOxygenPercent = row.bloodOxygenPercent;
    sensing.spo2Class = row.spo2Class;
    sensing.spo2ValueDeviationFromBaseline = row.spo2ValueDeviationFromBaseline;
    sensing.spo2QualityAveragePercent = row.spo2QualityAveragePercent;
    sensing.averageHeartRateBpm = row.averageHeartRateBpm;
    sensing.heartRateVariabilityMs = row.heartRateVariabilityMs;
    sensing.spo2HrvDeviationFromBaseline = row.spo2HrvDeviationFromBaseline;
    return sensing;
}

namespace {

// This and the three readers below follow one pattern: absent or null returns nullopt before the
// strict provider_json reader is asked. An error from that reader, for a value of another kind,
// ends the parse of the whole record.
std::optional<QString> optionalText(const Value &record, const char *key)
{
    const Value &value = provider_json::at(record, key);
    if (value.isNull())
        return std::nullopt;
    return provider_json::text(record, key);
}

std::optional<qint64> optionalInteger(const Value &record, const char *key)
{
    const Value &value = provider_json::at(record, key);
    if (value.isNull())
        return std::nullopt;
    return provider_json::integer(record, key);
}

std::optional<double> optionalReal(const Value &record, const char *key)
{
    const Value &value = provider_json::at(record, key);
    if (value.isNull())
        return std::nullopt;
    return provider_json::real(record, key);
}

std::optional<QDateTime> optionalDateTime(const Value &record, const char *key)
{
    const Value &value = provider_json::at(record, key);
    if (value.isNull())
        return std::nullopt;
    return provider_json::dateTime(record, key);
}

// Day fields come before instants, so a record holding both is dated by its day. An SpO2 record
// carries the "date" and the "timestamp" that the merge added, and the "date" decides. The
// instants serve records without a day, such as a body-temperature period that has only a
// "start_time".
QDateTime sensingRecordDate(const Value &record)
{
    for (const char *key : {"date", "sleep_date"})
        if (!provider_json::at(record, key).isNull())
            return provider_json::dateTime(record, key);
    // The seconds are turned into local time, so the calendar day can differ from the UTC one:
    // 1709596800 is midnight of 2024-03-05 in UTC but still 4 March in New York.
    if (!record["timestamp"].isNull())
        return QDateTime::fromSecsSinceEpoch(provider_json::integer(record, "timestamp"));
    for (const char *key : {"start_time", "end_time"})
        if (!record[key].isNull())
            return provider_json::dateTime(record, key);
    throw ProviderDocumentError("the Polar sensing record has no date");
}

// Writes a missing part as the word "null", so the id keeps its three parts.
QString nullableText(const Value &value)
{
    return value.isNull() ? QStringLiteral("null") : value.toString();
}

}  // namespace

PolarSensingEntity polarSensingFromJson(const Value &record)
{
    PolarSensingEntity row;
    row.date = sensingRecordDate(record);
    // The id depends on the record's content alone, so fetching the same record again gives the
    // same id. A record dated 2024-03-05 with no device and the type "spo2" ends in "_null_spo2".
    // Since "type" comes from the kind that created the merged record, changing the order of kinds
    // in the sync could change ids.
    row.id = formatIsoDateTime(row.date) + QLatin1Char('_') + nullableText(record["source_device_id"]) +
             QLatin1Char('_') + nullableText(record["type"]);
    row.sourceDeviceId = optionalText(record, "source_device_id");
    row.measurementType = optionalText(record, "measurement_type");
    row.sensorLocation = optionalText(record, "sensor_location");
    row.startTime = optionalDateTime(record, "start_time");
    row.endTime = optionalDateTime(record, "end_time");
    row.modifiedTime = optionalDateTime(record, "modified_time");
    row.temperatureCelsius = optionalReal(record, "temperature_celsius");
    row.recordingTimeDeltaMilliseconds = optionalInteger(record, "recording_time_delta_milliseconds");
    row.sleepTimeSkinTemperatureCelsius = optionalReal(record, "sleep_time_skin_temperature_celsius");
    row.deviationFromBaselineCelsius = optionalReal(record, "deviation_from_baseline_celsius");
    row.testStatus = optionalText(record, "test_status");
    row.bloodOxygenPercent = optionalInteger(record, "blood_oxygen_percent");
    row.spo2Class = optionalText(record, "spo2_class");
    row.spo2ValueDeviationFromBaseline = optionalText(record, "spo2_value_deviation_from_baseline");
    row.spo2QualityAveragePercent = optionalInteger(record, "spo2_quality_average_percent");
    row.averageHeartRateBpm = optionalInteger(record, "average_heart_rate_bpm");
    row.heartRateVariabilityMs = optionalInteger(record, "heart_rate_variability_ms");
    row.spo2HrvDeviationFromBaseline = optionalText(record, "spo2_hrv_deviation_from_baseline");
    row.altitudeMeters = optionalInteger(record, "altitude_meters");
    return row;
}

// The record is parsed before the write is requested, so a bad one never reaches the database, and
// its exception comes back as a failed future. The lambda owns a copy of the row, since the write
// may run after the caller's record is gone.
QFuture<void> savePolarSensingJson(ZavorizDatabase &database, const Value &record)
{
    try {
        const PolarSensingEntity row = polarSensingFromJson(record);
        return database.write<void>([row](Connection &connection) {
            upsert(connection, polarSensingEntitiesTable(), PolarSensingEntitiesCompanion::insert(row));
        });
    } catch (...) {
        return failedFuture(std::current_exception());
    }
}

}  // namespace zavoriz
