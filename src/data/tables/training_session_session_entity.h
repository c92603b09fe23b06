#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One sport segment (sub-session) of a training session; written from row records only.
// Row of the table "training_session_sessions"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct TrainingSessionSessionEntity {
    QString id;
    QString sessionId;
    QString type;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;
    std::optional<QString> notes;
    std::optional<QString> triggerMethod;
    std::optional<qint64> durationSeconds;
    std::optional<qint64> caloriesTotal;
    std::optional<double> totalDistance;
    std::optional<double> paceAverage;
    std::optional<double> altitudeAverage;
    std::optional<double> altitudeMax;
    std::optional<double> altitudeMin;
    std::optional<double> ascentTotal;
    std::optional<double> descentTotal;
    std::optional<double> cadenceAverage;
    std::optional<double> cadenceMax;
    std::optional<double> speedMax;
    std::optional<double> speedAvg;
    std::optional<double> powerAverage;
    std::optional<double> powerMax;
    std::optional<qint64> stepsTotal;
    std::optional<qint64> hrAverage;
    std::optional<qint64> hrMax;
    std::optional<double> exerciseLoad;
    std::optional<QString> primaryBenefit;
    std::optional<double> anaerobicTrainingEffect;
    std::optional<double> aerobicTrainingEffect;

    bool operator==(const TrainingSessionSessionEntity &other) const;
};

template <> const Table<TrainingSessionSessionEntity> &tableOf<TrainingSessionSessionEntity>();

inline const Table<TrainingSessionSessionEntity> &trainingSessionSessionsTable()
{
    return tableOf<TrainingSessionSessionEntity>();
}

inline size_t qHash(const TrainingSessionSessionEntity &row, size_t seed = 0)
{
    return tableOf<TrainingSessionSessionEntity>().hash(row, seed);
}

} // namespace zavoriz
