#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One body-sensing record: an Oura day's values or one Polar measurement. Immutable value;
// values in the units their columns name.
struct SensingModel {
    QString integration;
    QDateTime date;
    QDateTime timestamp;  // the measurement's time, else the date
    std::optional<double> cardiovascularAge;
    std::optional<double> vo2Max;
    std::optional<double> spo2Percentage;
    std::optional<double> breathingDisturbanceIndex;
    std::optional<double> temperatureCelsius;
    std::optional<qint64> recordingTimeDeltaMilliseconds;
    std::optional<double> sleepTimeSkinTemperatureCelsius;
    std::optional<double> deviationFromBaselineCelsius;
    std::optional<QString> testStatus;
    std::optional<qint64> bloodOxygenPercent;
    std::optional<QString> spo2Class;
    std::optional<QString> spo2ValueDeviationFromBaseline;
    std::optional<qint64> spo2QualityAveragePercent;
    std::optional<qint64> averageHeartRateBpm;
    std::optional<qint64> heartRateVariabilityMs;
    std::optional<QString> spo2HrvDeviationFromBaseline;

    // 18 entries ("date" first), times as epoch milliseconds, absent fields null.
    Value toMap() const;
    // "domainType": "sensing", then the 18 entries under "<integration>.sensing.<key>".
    Value toMapDomainPrefixed() const;
    QByteArray toJson() const;
    QString toString() const;

    // Date, timestamp and the four Oura values only.
    bool operator==(const SensingModel &other) const;
};

size_t qHash(const SensingModel &sensing, size_t seed = 0);

}  // namespace zavoriz
