#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Apple Health source's activity totals of one day.
// Row of the table "apple_health_activities"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct AppleHealthActivity {
    QString id;
    QString day;
    QDateTime date;
    std::optional<qint64> steps;
    std::optional<double> activeEnergyBurned;
    std::optional<double> basalEnergyBurned;
    std::optional<double> distanceWalkingRunning;
    std::optional<qint64> flightsClimbed;
    std::optional<qint64> exerciseTime;
    QString sourceDevices;
    std::optional<QString> sourceName;

    bool operator==(const AppleHealthActivity &other) const;
};

template <> const Table<AppleHealthActivity> &tableOf<AppleHealthActivity>();

inline const Table<AppleHealthActivity> &appleHealthActivitiesTable()
{
    return tableOf<AppleHealthActivity>();
}
using AppleHealthActivitiesCompanion = Companion<AppleHealthActivity>;

inline size_t qHash(const AppleHealthActivity &row, size_t seed = 0)
{
    return tableOf<AppleHealthActivity>().hash(row, seed);
}

} // namespace zavoriz
