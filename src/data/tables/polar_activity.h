#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Polar daily activity summary; its integer id is the row id.
// Row of the table "polar_activity_summary"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct PolarActivity {
    qint64 id = 0;
    QDateTime date;
    QDateTime created;
    qint64 calories = 0;
    qint64 activeCalories = 0;
    QString duration;
    qint64 activeSteps = 0;
    std::optional<qint64> inactivityAlertCount;
    std::optional<qint64> sedentaryTimeSeconds;
    std::optional<qint64> nonWearTimeSeconds;
    std::optional<qint64> lightActivityTimeSeconds;
    std::optional<qint64> moderateActivityTimeSeconds;
    std::optional<qint64> highActivityTimeSeconds;
    std::optional<qint64> averageMetMinutes;
    std::optional<qint64> equivalentWalkingDistanceMeters;
    std::optional<qint64> averageHeartRate;
    std::optional<qint64> maxHeartRate;
    std::optional<qint64> minHeartRate;
    QString stepSamples;
    QString zoneSamples;

    bool operator==(const PolarActivity &other) const;
};

template <> const Table<PolarActivity> &tableOf<PolarActivity>();

inline const Table<PolarActivity> &polarActivitySummaryTable()
{
    return tableOf<PolarActivity>();
}
using PolarActivitySummaryCompanion = Companion<PolarActivity>;

inline size_t qHash(const PolarActivity &row, size_t seed = 0)
{
    return tableOf<PolarActivity>().hash(row, seed);
}

} // namespace zavoriz
