#pragma once

#include "core/value.h"
#include "sleep/sleep_model.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace zavoriz {

// One sleep in the sleep explorer's workbench: its summary figures and the sample series the
// comparison graph draws, cached under "hr", "hrv", "breathing" and "hypnogram" in their map
// form (as Sleep::toMapDomainPrefixed writes them). A value type.
struct SleepWorkbenchData {
    QString id;
    QString integration;
    QString type;
    QDateTime date;
    QDateTime startTime;
    QDateTime endTime;
    qint64 duration = 0;
    qint64 hrAvg = 0;
    qint64 hrvAvg = 0;
    std::optional<double> breathingAvg;
    std::optional<qint64> sleepScore;
    std::optional<qint64> readinessScore;
    std::optional<qint64> remDuration;
    std::optional<qint64> deepSleepDuration;
    std::optional<qint64> lightSleepDuration;
    std::optional<qint64> awakeDuration;
    QMap<QString, Value> cachedSamples;

    // The figures of the sleep, and each of its non-empty series cached.
    static SleepWorkbenchData fromSleep(const Sleep &sleep);
    void cacheSamples(const QString &key, Value samples);
    // "domainType", then the figures under "<integration>.sleep.<key>" (absent values as null),
    // then the cached series present.
    ValueMap toMapDomainPrefixed() const;
};

} // namespace zavoriz
