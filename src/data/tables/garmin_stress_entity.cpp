/*
 * Binds the Garmin stress row to its column names and answers equality through the same
 * descriptor.
 */
#include "data/tables/garmin_stress_entity.h"

namespace zavoriz {

template <> const Table<GarminStressEntity> &tableOf<GarminStressEntity>()
{
    // Built on the first call and shared by later ones. Each series takes one text column, so its
    // samples do not become rows of their own; the key is the summary id, not the date.
    static const Table<GarminStressEntity> table(
        TableNames{"garmin_stress_entities", "GarminStressEntity", "GarminStressEntitiesCompanion", true},
        {
            column("id", &GarminStressEntity::id),
            column("date", &GarminStressEntity::date),
            column("start_time", &GarminStressEntity::startTime),
            column("start_time_offset_in_seconds", &GarminStressEntity::startTimeOffsetInSeconds),
            column("time_offset_stress_level_values", &GarminStressEntity::timeOffsetStressLevelValues),
            column("time_offset_body_battery_values", &GarminStressEntity::timeOffsetBodyBatteryValues),
        },
        {"id"});
    return table;
}

bool GarminStressEntity::operator==(const GarminStressEntity &other) const
{
    return tableOf<GarminStressEntity>().equal(*this, other);
}

} // namespace zavoriz
