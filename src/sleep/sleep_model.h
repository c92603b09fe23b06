#pragma once

#include "core/sample_series.h"
#include "core/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// The phases of the unified hypnogram, by index: the hypnogram chart draws them so.
enum class SleepPhase { rem = 0, deep = 1, light = 2, awake = 3 };

QString sleepPhaseName(SleepPhase phase);                        // "rem", "deep", "light", "awake"
std::optional<SleepPhase> sleepPhaseFromName(const QString &name);
QString sleepPhaseText(SleepPhase phase);                        // "SleepPhase.rem"

// One night's sleep as every view sees it, whatever provider recorded it. Made by the provider
// conversions from their rows (or by the Polar history import) and not changed afterwards: the
// derived fields (weekday, weekday number, the four from-midnight values) are stored as the
// maker computed them. Durations are whole seconds; date-times are local.
//
// Map forms: date, start and end as milliseconds since the epoch; the sample maps as maps keyed
// by their instant's milliseconds since the epoch written as text, the hypnogram's values by
// phase name; `data` as the source row's JSON form. fromDomainPrefixedMap reads this back.
struct Sleep {
    Value data;                                 // the source record's JSON form; null when absent
    std::optional<ValueMap> integrationData;    // provider extras (Polar history import)
    QString integration;                        // "oura", "polar", "garmin"
    QString id;
    QString type;
    QDateTime date;
    QDateTime startTime;
    QDateTime endTime;
    qint64 startTimeFromMidnightMinutes = 0;
    qint64 startTimeFromMidnightSeconds = 0;
    qint64 endTimeFromMidnightMinutes = 0;
    qint64 endTimeFromMidnightSeconds = 0;
    qint64 duration = 0;
    qint64 hrAvg = 0;
    qint64 hrMax = 0;
    std::optional<qint64> hrMin;
    qint64 hrvAvg = 0;
    qint64 hrvMax = 0;
    std::optional<qint64> hrvMin;
    std::optional<qint64> remDuration;
    std::optional<qint64> deepSleepDuration;
    std::optional<qint64> lightSleepDuration;
    std::optional<qint64> awakeDuration;
    std::optional<qint64> unrecognizedSleepDuration = 0;
    std::optional<double> breathingMax;
    std::optional<double> breathingMin;
    std::optional<double> breathingAvg = 0.0;
    std::optional<qint64> sleepScore;
    std::optional<qint64> readinessScore;
    std::optional<qint64> latency;
    QString weekday;
    qint64 weekdayNumber = 0;                   // Monday 1 .. Sunday 7
    std::optional<QString> deviceId;
    SampleSeries<qint64> hrSamples;
    SampleSeries<qint64> hrvSamples;
    SampleSeries<double> breathingSamples;
    SampleSeries<SleepPhase> hypnogram;
    SampleSeries<qint64> spo2Samples;
    SampleSeries<qint64> stressSamples;
    std::optional<qint64> stressAvg;
    std::optional<qint64> stressMin;
    std::optional<qint64> stressMax;
    std::optional<qint64> unmeasurableSleepDuration;
    std::optional<qint64> totalNapDuration;
    std::optional<qint64> startTimeOffsetInSeconds;
    std::optional<QString> sleepScoreDuration;
    std::optional<QString> sleepScoreStress;
    std::optional<QString> sleepScoreAwakeCount;
    std::optional<QString> sleepScoreRemPercentage;
    std::optional<QString> sleepScoreRestlessness;
    std::optional<QString> sleepScoreLightPercentage;
    std::optional<QString> sleepScoreDeepPercentage;

    // The 52 plain keys in their fixed order ("data", "integration", "id", ...).
    ValueMap toMap() const;
    // "domainType": "sleep", then every field under "<integration>.sleep.<key>"; the entries of
    // integrationData come last under the same prefix and replace earlier ones of their key.
    ValueMap toMapDomainPrefixed() const;
    // Rebuilds a record from a map keyed as toMapDomainPrefixed writes it; integrationData stays
    // absent and an absent device id reads as "". Throws RecordReadError for a map it cannot read.
    static Sleep fromDomainPrefixedMap(const ValueMap &map);
    // The compact JSON text of toMap.
    QByteArray toJson() const;
    QString toString() const;

    // Compares the fields that identify the night and its figures; the extras of some providers
    // (integrationData, unrecognised duration, SpO2 and stress, naps, offsets, qualifiers) do not
    // take part.
    bool operator==(const Sleep &other) const;
};

size_t qHash(const Sleep &sleep, size_t seed = 0);

// The map forms of the sample series: milliseconds since the epoch as text -> the value (the
// hypnogram's phases by name).
Value sleepSamplesValue(const SampleSeries<qint64> &series);
Value sleepSamplesValue(const SampleSeries<double> &series);
Value sleepSamplesValue(const SampleSeries<SleepPhase> &series);

} // namespace zavoriz
