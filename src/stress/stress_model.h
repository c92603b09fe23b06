#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One day's stress of one integration: an Oura stress summary, a Polar cardio load or a Garmin
// stress-details record. Immutable value; values as the source stored them.
struct StressModel {
    QString id;
    QDateTime date;
    double stressHigh = 0;    // seconds of high stress
    double recoveryHigh = 0;  // seconds of recovery
    QString daySummary;
    QString integration;
    std::optional<QString> resilienceLevel;
    std::optional<double> cardioLoad;
    std::optional<double> strain;
    std::optional<double> tolerance;
    std::optional<double> cardioLoadRatio;
    std::optional<double> veryLowLevel;
    std::optional<double> lowLevel;
    std::optional<double> mediumLevel;
    std::optional<double> highLevel;
    std::optional<double> veryHighLevel;
    std::optional<QString> cardioLoadStatus;

    // 17 entries in a fixed order, "date" as epoch milliseconds, absent fields null.
    Value toMap() const;
    // "domainType": "stress", then the 17 entries under "<integration>.stress.<key>".
    Value toMapDomainPrefixed() const;
    QByteArray toJson() const;
    QString toString() const;

    // Every field but the integration.
    bool operator==(const StressModel &other) const;
};

size_t qHash(const StressModel &stress, size_t seed = 0);

}  // namespace zavoriz
