#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One recording device (watch, bike computer); the database assigns its id.
// Row of the table "devices"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct DeviceEntity {
    qint64 id = 0;
    QString serialNumber;
    QString manufacturer;
    QString product;
    QString deviceType;

    bool operator==(const DeviceEntity &other) const;
};

template <> const Table<DeviceEntity> &tableOf<DeviceEntity>();

inline const Table<DeviceEntity> &devicesTable()
{
    return tableOf<DeviceEntity>();
}
using DevicesCompanion = Companion<DeviceEntity>;

inline size_t qHash(const DeviceEntity &row, size_t seed = 0)
{
    return tableOf<DeviceEntity>().hash(row, seed);
}

} // namespace zavoriz
