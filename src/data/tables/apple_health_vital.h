#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Apple Health vital-sign sample.
// Row of the table "apple_health_vitals"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct AppleHealthVital {
    QString id;
    QDateTime timestamp;
    QString dataType;
    double value = 0;
    QString unit;
    QString sourceDeviceId;
    QString sourceName;
    QString recordingMethod;

    bool operator==(const AppleHealthVital &other) const;
};

template <> const Table<AppleHealthVital> &tableOf<AppleHealthVital>();

inline const Table<AppleHealthVital> &appleHealthVitalsTable()
{
    return tableOf<AppleHealthVital>();
}
using AppleHealthVitalsCompanion = Companion<AppleHealthVital>;

inline size_t qHash(const AppleHealthVital &row, size_t seed = 0)
{
    return tableOf<AppleHealthVital>().hash(row, seed);
}

} // namespace zavoriz
