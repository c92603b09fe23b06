#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One day of Polar cardio load.
// Row of the table "polar_cardio_load_entities"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct PolarCardioLoadEntity {
    QString id;
    QDateTime date;
    QString cardioLoadStatus;
    double cardioLoad = 0;
    double strain = 0;
    double tolerance = 0;
    double cardioLoadRatio = 0;
    double veryLowLevel = 0;
    double lowLevel = 0;
    double mediumLevel = 0;
    double highLevel = 0;
    double veryHighLevel = 0;

    bool operator==(const PolarCardioLoadEntity &other) const;
};

template <> const Table<PolarCardioLoadEntity> &tableOf<PolarCardioLoadEntity>();

inline const Table<PolarCardioLoadEntity> &polarCardioLoadEntitiesTable()
{
    return tableOf<PolarCardioLoadEntity>();
}
using PolarCardioLoadEntitiesCompanion = Companion<PolarCardioLoadEntity>;

inline size_t qHash(const PolarCardioLoadEntity &row, size_t seed = 0)
{
    return tableOf<PolarCardioLoadEntity>().hash(row, seed);
}

} // namespace zavoriz
