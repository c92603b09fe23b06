#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One lap of a training session with its sample series as text; written from row records only.
// Row of the table "training_session_laps"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct SessionLap {
    QString id;
    QString sessionId;
    QString subSessionId;
    std::optional<QString> altitudeSamples;
    std::optional<QString> positionSamples;
    std::optional<QString> distanceSamples;
    std::optional<QString> speedSamples;
    std::optional<QString> cadenceSamples;
    std::optional<QString> powerSamples;
    std::optional<QString> hrSamples;
    std::optional<QString> rrSamples;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;
    std::optional<QString> type;
    std::optional<QString> notes;
    std::optional<QString> triggerMethod;
    std::optional<qint64> durationSeconds;
    std::optional<qint64> caloriesTotal;
    std::optional<double> cadenceAverage;
    std::optional<double> totalDistance;
    std::optional<double> paceAverage;
    std::optional<double> altitudeAverage;
    std::optional<double> altitudeMax;
    std::optional<double> altitudeMin;
    std::optional<double> ascentTotal;
    std::optional<double> descentTotal;
    std::optional<double> cadenceMax;
    std::optional<double> speedMax;
    std::optional<double> speedAvg;
    std::optional<double> powerAverage;
    std::optional<double> powerMax;
    std::optional<qint64> stepsTotal;
    std::optional<qint64> hrAverage;
    std::optional<qint64> hrMax;

    bool operator==(const SessionLap &other) const;
};

template <> const Table<SessionLap> &tableOf<SessionLap>();

inline const Table<SessionLap> &trainingSessionLapsTable()
{
    return tableOf<SessionLap>();
}

inline size_t qHash(const SessionLap &row, size_t seed = 0)
{
    return tableOf<SessionLap>().hash(row, seed);
}

} // namespace zavoriz
