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
    // A figure the integration does not give, or a day lacks (a Polar day stored by an older
    // version, or from an answer without it), is absent, never 0: Garmin gives no activity-level
    // times, counts or MET, Polar no targets, MET minutes by level or score.
    std::optional<qint64> stepsTarget;
    qint64 caloriesActive = 0;
    qint64 caloriesTotal = 0;
    std::optional<qint64> caloriesTarget;
    std::optional<qint64> sedentaryMetMinutes;
    std::optional<qint64> restingTime;
    std::optional<qint64> nonWearTime;
    std::optional<qint64> mediumActivityTime;
    std::optional<qint64> mediumActivityMetMinutes;
    std::optional<qint64> highActivityMetMinutes;
    std::optional<qint64> highActivityTime;
    std::optional<qint64> lowActivityTime;
    std::optional<qint64> lowActivityMetMinutes;
    qint64 activeTimeMinutes = 0;
    std::optional<qint64> inactivityAlerts;
    std::optional<qint64> equivalentWalkingDistanceMeters;
    std::optional<qint64> targetMeters;
    std::optional<qint64> sedentaryTime;
    std::optional<double> averageMetMinutes;
    std::optional<qint64> score;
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
