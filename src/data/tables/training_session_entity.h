/*
 * Declares the row struct for a whole training session, with its device, load and heart rate zone
 * values. The descriptor behind tableOf lives in the source file, and trainingSessionsTable and
 * qHash are thin ways into it. Members and columns have to be changed together.
 */
#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One recorded training session with its summary values; written from row records only.
// Row of the table "training_sessions"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct TrainingSessionEntity {
    QString id;
    QString type;
    QString integration;
    // Most values from here on are optional, so a missing measurement stays apart from a measured
    // 0.
    std::optional<QDateTime> startTime;
    std::optional<qint64> startTimeUtcOffset;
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
    // Not optional, unlike the numbers around it: a row cannot say that it has no device, and a
    // default-built one carries 0 as its reference to the devices table.
    qint64 deviceId = 0;
    std::optional<double> polarCardioLoad;
    std::optional<double> polarMuscleLoad;
    std::optional<double> polarPerceivedLoad;
    std::optional<qint64> polarRpe;
    std::optional<QString> polarCardioLoadInterpretation;
    std::optional<QString> polarMuscleLoadInterpretation;
    std::optional<QString> polarPerceivedLoadInterpretation;
    // Held as text, while polarRpe is a number, so the two cannot be compared directly.
    std::optional<QString> userRpe;
    std::optional<double> exerciseLoad;
    std::optional<QString> primaryBenefit;
    std::optional<double> anaerobicTrainingEffect;
    std::optional<double> aerobicTrainingEffect;
    std::optional<double> proteinPercentage;
    std::optional<double> fatPercentage;
    std::optional<double> carbsPercentage;
    std::optional<qint64> runningIndex;
    // Each zone has its own member and column, so a further zone means a change to the table, not
    // just a longer list.
    std::optional<qint64> hrZone1;
    std::optional<qint64> hrZone2;
    std::optional<qint64> hrZone3;
    std::optional<qint64> hrZone4;
    std::optional<qint64> hrZone5;
    std::optional<qint64> hrZone6;
    std::optional<qint64> hrZone7;
    std::optional<qint64> hrZone8;

    bool operator==(const TrainingSessionEntity &other) const;
};

template <> const Table<TrainingSessionEntity> &tableOf<TrainingSessionEntity>();

inline const Table<TrainingSessionEntity> &trainingSessionsTable()
{
    return tableOf<TrainingSessionEntity>();
}

// Must stay in step with operator==, and does so by asking the same descriptor.
inline size_t qHash(const TrainingSessionEntity &row, size_t seed = 0)
{
    return tableOf<TrainingSessionEntity>().hash(row, seed);
}

} // namespace zavoriz
