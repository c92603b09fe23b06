/*
 * Maps one day of Polar cardio load to its table and routes row equality through the same
 * descriptor.
 */
#include "data/tables/polar_cardio_load_entity.h"

namespace zavoriz {

template <> const Table<PolarCardioLoadEntity> &tableOf<PolarCardioLoadEntity>()
{
    // The five level columns run from very low to very high and all are doubles, as are the load
    // figures before them. A pointer put beside the wrong name would compile and shift values
    // silently, so check each pair when editing.
    static const Table<PolarCardioLoadEntity> table(
        TableNames{"polar_cardio_load_entities", "PolarCardioLoadEntity", "PolarCardioLoadEntitiesCompanion",
                   true},
        {
            column("id", &PolarCardioLoadEntity::id),
            column("date", &PolarCardioLoadEntity::date),
            column("cardio_load_status", &PolarCardioLoadEntity::cardioLoadStatus),
            column("cardio_load", &PolarCardioLoadEntity::cardioLoad),
            column("strain", &PolarCardioLoadEntity::strain),
            column("tolerance", &PolarCardioLoadEntity::tolerance),
            column("cardio_load_ratio", &PolarCardioLoadEntity::cardioLoadRatio),
            column("very_low_level", &PolarCardioLoadEntity::veryLowLevel),
            column("low_level", &PolarCardioLoadEntity::lowLevel),
            column("medium_level", &PolarCardioLoadEntity::mediumLevel),
            column("high_level", &PolarCardioLoadEntity::highLevel),
            column("very_high_level", &PolarCardioLoadEntity::veryHighLevel),
        },
        {"id"});
    return table;
}

bool PolarCardioLoadEntity::operator==(const PolarCardioLoadEntity &other) const
{
    // A column added above needs no change here, since the descriptor does the comparing.
    return tableOf<PolarCardioLoadEntity>().equal(*this, other);
}

} // namespace zavoriz
