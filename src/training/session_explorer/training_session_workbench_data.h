#pragma once

#include "core/sample_series.h"
#include "core/value.h"
#include "data/devices/device.h"
#include "training/data/queries/get_session_samples_by_variable.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace zavoriz {

struct TrainingSession;

// One lap as the session explorer's workbench reads it: times, totals and positions only.
struct WorkbenchSessionLap {
    QString id;
    QString sessionId;
    QString subSessionId;
    QDateTime startTime;
    QDateTime endTime;
    QString type;
    SampleSeries<GeoPosition> positionSamples;
    double totalDistance = 0;
    std::chrono::seconds duration{0};
    qint64 hrAverage = 0;
    qint64 hrMax = 0;
    qint64 caloriesTotal = 0;
};

// A workbench entry of the session explorer: the session's summary, device and laps with totals
// summed from the laps, and the sample series the explorer fetched for it. Built by
// getTrainingSessionsForWorkbench; the explorer fills cachedSamples before the entry joins the
// workbench, and nothing changes afterwards. A plain value.
struct TrainingSessionWorkbenchData {
    QString id;
    QString type;
    QDateTime startTime;
    QDateTime endTime;
    std::optional<Device> device;
    QString integration;
    std::vector<WorkbenchSessionLap> laps;
    double totalDistance = 0;
    std::chrono::seconds duration{0};
    qint64 hrAverage = 0; // mean of the laps' non-zero averages, rounded half away from zero
    qint64 hrMax = 0;
    // Not read for the workbench: always 0 there.
    double speedAvg = 0;
    double speedMax = 0;
    double paceAverage = 0;
    double powerAverage = 0;
    double cadenceAverage = 0;
    double altitudeAverage = 0;
    qint64 caloriesTotal = 0;
    // Variable name ("hr", "speed", ...) to its samples by time; none until the first is stored.
    std::optional<SessionSamples> cachedSamples;

    // The map that comparison charts and session scripts read: "domainType", "id", then
    // "<integration>.training.<field>" for the summary (times as integer epoch milliseconds,
    // the duration in whole seconds), "<integration>.training.position_samples" and one
    // "<integration>.training.<variable>_samples" per cached variable. Sample records are
    // {"time": epoch milliseconds as text, "value": ...}; positions carry {"lat", "lng"}.
    Value toMapDomainPrefixed() const;
    // The session as the maps and tabs take it: one sub-session holding the laps with their
    // positions, the summary numbers above and every other number 0.
    TrainingSession toTrainingSession() const;
};

} // namespace zavoriz
