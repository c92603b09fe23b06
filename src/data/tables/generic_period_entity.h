#pragma once

#include "core/shared_enums.h"
#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One time-stamped sample of one type and integration (heart rate, MET, steps).
// Row of the table "generic_period_entities"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct GenericPeriodEntity {
    QDateTime timestamp;
    double value = 0;
    GenericPeriodType type = GenericPeriodType::HeartRate;
    qint64 integration = 0;

    bool operator==(const GenericPeriodEntity &other) const;
};

template <> const Table<GenericPeriodEntity> &tableOf<GenericPeriodEntity>();

inline const Table<GenericPeriodEntity> &genericPeriodEntitiesTable()
{
    return tableOf<GenericPeriodEntity>();
}
using GenericPeriodEntitiesCompanion = Companion<GenericPeriodEntity>;

inline size_t qHash(const GenericPeriodEntity &row, size_t seed = 0)
{
    return tableOf<GenericPeriodEntity>().hash(row, seed);
}

} // namespace zavoriz
