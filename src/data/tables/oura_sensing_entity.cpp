/*
 * Ties the merged Oura sensing row to its columns and compares rows through that one descriptor.
 */
#include "data/tables/oura_sensing_entity.h"

namespace zavoriz {

template <> const Table<OuraSensingEntity> &tableOf<OuraSensingEntity>()
{
    // The key is timestamp, not date, so two rows with the same date but different timestamps have
    // different keys. The key member is optional, so code that looks rows up by key must allow for
    // an empty one.
    static const Table<OuraSensingEntity> table(
        TableNames{"oura_sensing_entities", "OuraSensingEntity", "OuraSensingEntitiesCompanion", true},
        {
            column("date", &OuraSensingEntity::date),
            column("timestamp", &OuraSensingEntity::timestamp),
            column("cardiovascular_age", &OuraSensingEntity::cardiovascularAge),
            column("vo2_max", &OuraSensingEntity::vo2Max),
            column("spo2_percentage", &OuraSensingEntity::spo2Percentage),
            column("breathing_disturbance_index", &OuraSensingEntity::breathingDisturbanceIndex),
        },
        {"timestamp"});
    return table;
}

bool OuraSensingEntity::operator==(const OuraSensingEntity &other) const
{
    return tableOf<OuraSensingEntity>().equal(*this, other);
}

} // namespace zavoriz
