#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// One day's activity of one integration ("polar", "oura" or "garmin"), whatever table it came
// from. An immutable value: the builders fill every field and nobody changes it afterwards. The
// record converts no units: time fields are minutes when the Polar or Garmin reader built it and
// seconds when the Oura reader or the Polar archive import did.
struct DailyActivity {
    QDateTime date;  // the local midnight that begins the day
    QString integration;
    qint64 steps = 0;
    qint64 stepsTarget = 0;
    qint64 caloriesActive = 0;
    qint64 caloriesTotal = 0;
    qint64 caloriesTarget = 0;
    // The times, counts and distances that a Polar day may lack (a day stored by an older version,
    // or from an answer without them) are absent then, never 0; the other sources always give them.
    std::optional<qint64> sedentaryMetMinutes = 0;
    std::optional<qint64> restingTime = 0;
    std::optional<qint64> nonWearTime = 0;
    std::optional<qint64> mediumActivityTime = 0;
    qint64 mediumActivityMetMinutes = 0;
    qint64 highActivityMetMinutes = 0;
    std::optional<qint64> highActivityTime = 0;
    std::optional<qint64> lowActivityTime = 0;
    qint64 lowActivityMetMinutes = 0;
    qint64 activeTimeMinutes = 0;
    std::optional<qint64> inactivityAlerts = 0;
    std::optional<qint64> equivalentWalkingDistanceMeters = 0;
    qint64 targetMeters = 0;
    std::optional<qint64> sedentaryTime = 0;
    std::optional<double> averageMetMinutes = 0.0;
    qint64 score = 0;
    std::optional<double> averageHeartRate;
    std::optional<double> maxHeartRate;
    std::optional<double> minHeartRate;
    // The class (0 to 5) of each 5-minute slot, keyed by the slot's start.
    QMap<QDateTime, qint64> activityClasses;
    // Sample series by time; the Polar reader gives at most one map per list.
    std::vector<QMap<QDateTime, qint64>> stepSamples;
    std::vector<QMap<QDateTime, double>> metSamples;
    // One map per sample: {"time": date-time, "<integration>.activity.hr_samples": bpm as a real}.
    ValueList hrSamples;

    // snake_case keys in a fixed order, "date" as epoch milliseconds; the heart-rate entries and
    // the figures the day does not hold are null. Class and sample maps are keyed by the ISO text of their
    // time with milliseconds, since a map key is text.
    Value toMap() const;
    // "domainType": "activity", then every entry of toMap under "<integration>.activity.<key>".
    Value toMapDomainPrefixed() const;
    QByteArray toJson() const;
    QString toString() const;

    // Compares the date (instant and whether it is UTC or local), the integration, the counters, the average MET
    // minutes (NaN equals nothing), the score and the classes; not the active time, the heart
    // rates or the samples.
    bool operator==(const DailyActivity &other) const;
};

size_t qHash(const DailyActivity &activity, size_t seed = 0);

// The text key of a class or sample time in toMap: ISO 8601 with milliseconds.
QString dailyActivityTimeKey(const QDateTime &time);

}  // namespace zavoriz
