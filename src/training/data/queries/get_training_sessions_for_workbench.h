#pragma once

#include "data/devices/device.h"
#include "core/sample_series.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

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

// A workbench entry: the session's summary, device and laps, with totals summed from the laps.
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
    qint64 caloriesTotal = 0;
};

// In the order of `ids`, leaving out ids that name no session. Fails the future (an error, not
// a crash) on a session row without start or end time and a lap row without its ids or times.
QFuture<std::vector<TrainingSessionWorkbenchData>> getTrainingSessionsForWorkbench(ZavorizDatabase &database,
                                                                                   const QStringList &ids);

} // namespace zavoriz
