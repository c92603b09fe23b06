#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Apple Health sleep session per source and day; durations in whole minutes.
// Row of the table "apple_health_sleeps"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct AppleHealthSleep {
    QString id;
    QDateTime bedtimeStart;
    QDateTime bedtimeEnd;
    QString day;
    qint64 totalSleepDuration = 0;
    std::optional<qint64> remSleepDuration;
    std::optional<qint64> deepSleepDuration;
    std::optional<qint64> lightSleepDuration;
    std::optional<qint64> awakeDuration;
    qint64 timeInBed = 0;
    std::optional<double> sleepEfficiency;
    QString sourceDeviceId;
    QString sourceName;
    QString recordingMethod;
    std::optional<QString> hypnogramJson;
    std::optional<QString> healthDataJson;

    bool operator==(const AppleHealthSleep &other) const;
};

template <> const Table<AppleHealthSleep> &tableOf<AppleHealthSleep>();

inline const Table<AppleHealthSleep> &appleHealthSleepsTable()
{
    return tableOf<AppleHealthSleep>();
}
using AppleHealthSleepsCompanion = Companion<AppleHealthSleep>;

inline size_t qHash(const AppleHealthSleep &row, size_t seed = 0)
{
    return tableOf<AppleHealthSleep>().hash(row, seed);
}

} // namespace zavoriz
