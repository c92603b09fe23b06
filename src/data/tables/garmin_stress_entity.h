#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Garmin stress-details summary (stress and body-battery series of a day).
// Row of the table "garmin_stress_entities"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct GarminStressEntity {
    QString id;
    QDateTime date;
    QDateTime startTime;
    qint64 startTimeOffsetInSeconds = 0;
    QString timeOffsetStressLevelValues;
    QString timeOffsetBodyBatteryValues;

    bool operator==(const GarminStressEntity &other) const;
};

template <> const Table<GarminStressEntity> &tableOf<GarminStressEntity>();

inline const Table<GarminStressEntity> &garminStressEntitiesTable()
{
    return tableOf<GarminStressEntity>();
}
using GarminStressEntitiesCompanion = Companion<GarminStressEntity>;

inline size_t qHash(const GarminStressEntity &row, size_t seed = 0)
{
    return tableOf<GarminStressEntity>().hash(row, seed);
}

} // namespace zavoriz
