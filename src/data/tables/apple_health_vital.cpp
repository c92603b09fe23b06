/*
 * Ties one vital-sign sample to its table; readings of different kinds share the table and are
 * told apart by data_type, with the number in value and its unit beside it.
 */
#include "data/tables/apple_health_vital.h"

namespace zavoriz {

template <> const Table<AppleHealthVital> &tableOf<AppleHealthVital>()
{
    // No member here is optional, so an unfilled value stays 0 and looks the same as a reading of
    // 0.
    static const Table<AppleHealthVital> table(
        TableNames{"apple_health_vitals", "AppleHealthVital", "AppleHealthVitalsCompanion", true},
        {
            column("id", &AppleHealthVital::id),
            column("timestamp", &AppleHealthVital::timestamp),
            column("data_type", &AppleHealthVital::dataType),
            column("value", &AppleHealthVital::value),
            column("unit", &AppleHealthVital::unit),
            column("source_device_id", &AppleHealthVital::sourceDeviceId),
            column("source_name", &AppleHealthVital::sourceName),
            column("recording_method", &AppleHealthVital::recordingMethod),
        },
        {"id"});
    return table;
}

bool AppleHealthVital::operator==(const AppleHealthVital &other) const
{
    return tableOf<AppleHealthVital>().equal(*this, other);
}

} // namespace zavoriz
