/*
 * Maps a Polar sensing row, which carries both temperature and blood oxygen measurements, to a
 * single table. The descriptor is built on first use, and equality goes through it as well.
 */
#include "data/tables/polar_sensing_entity.h"

namespace zavoriz {

// The reference stays the same for the whole run, so callers can hold on to it instead of asking
// again.
template <> const Table<PolarSensingEntity> &tableOf<PolarSensingEntity>()
{
    // The key is id alone. Two measurements of the same date, device or type are thus separate
    // rows as long as their ids differ. Several names sit close together:
    // spo2_value_deviation_from_baseline and spo2_hrv_deviation_from_baseline are different
    // columns, and deviation_from_baseline_celsius belongs to the temperature.
    static const Table<PolarSensingEntity> table(
        TableNames{"polar_sensing_entities", "PolarSensingEntity", "PolarSensingEntitiesCompanion", true},
        {
            column("id", &PolarSensingEntity::id),
            column("date", &PolarSensingEntity::date),
            column("source_device_id", &PolarSensingEntity::sourceDeviceId),
            column("measurement_type", &PolarSensingEntity::measurementType),
            column("sensor_location", &PolarSensingEntity::sensorLocation),
            column("start_time", &PolarSensingEntity::startTime),
            column("end_time", &PolarSensingEntity::endTime),
            column("modified_time", &PolarSensingEntity::modifiedTime),
            column("temperature_celsius", &PolarSensingEntity::temperatureCelsius),
            column("recording_time_delta_milliseconds", &PolarSensingEntity::recordingTimeDeltaMilliseconds),
            column("sleep_time_skin_temperature_celsius",
                   &PolarSensingEntity::sleepTimeSkinTemperatureCelsius),
            column("deviation_from_baseline_celsius", &PolarSensingEntity::deviationFromBaselineCelsius),
            column("test_status", &PolarSensingEntity::testStatus),
            column("blood_oxygen_percent", &PolarSensingEntity::bloodOxygenPercent),
            column("spo2_class", &PolarSensingEntity::spo2Class),
            column("spo2_value_deviation_from_baseline", &PolarSensingEntity::spo2ValueDeviationFromBaseline),
            column("spo2_quality_average_percent", &PolarSensingEntity::spo2QualityAveragePercent),
            column("average_heart_rate_bpm", &PolarSensingEntity::averageHeartRateBpm),
            column("heart_rate_variability_ms", &PolarSensingEntity::heartRateVariabilityMs),
            column("spo2_hrv_deviation_from_baseline", &PolarSensingEntity::spo2HrvDeviationFromBaseline),
            column("altitude_meters", &PolarSensingEntity::altitudeMeters),
        },
        {"id"});
    return table;
}

bool PolarSensingEntity::operator==(const PolarSensingEntity &other) const
{
    // Uses the descriptor rather than a member-by-member test, so the long column list is written
    // once.
    return tableOf<PolarSensingEntity>().equal(*this, other);
}

} // namespace zavoriz
