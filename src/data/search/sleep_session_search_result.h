#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One stored sleep as the searches list it: the figures a list row shows and the id and
// integration that find the whole sleep again (getSleepById, getSleepForWorkbench). Durations
// are whole seconds.
struct SleepSessionSearchResult {
    QString id;
    QString type;
    QDateTime date;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;
    qint64 duration = 0;
    std::optional<qint64> sleepScore;
    std::optional<qint64> readinessScore;
    std::optional<qint64> hrAvg;
    std::optional<qint64> hrvAvg;
    std::optional<qint64> remSleepDuration;
    std::optional<qint64> deepSleepDuration;
    std::optional<qint64> lightSleepDuration;
    QString integration;

    // "id", "type", "date", "startTime", "endTime", "duration", "sleepScore", "readinessScore",
    // "hrAvg", "hrvAvg", "remSleepDuration", "deepSleepDuration", "lightSleepDuration",
    // "integration", then "resultType": "sleep". Dates as ISO-8601 text with milliseconds
    // (a trailing Z only for UTC), absent values as null.
    ValueMap toMap() const;
    QByteArray toJson() const;

    bool operator==(const SleepSessionSearchResult &other) const = default;
};

} // namespace zavoriz
