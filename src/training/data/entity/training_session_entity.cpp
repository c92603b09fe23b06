/*
 * Copies sessions between the model and their table rows, field by field. Writing covers sessions
 * and sub-sessions, while reading restores only a session's summary, so a row read with
 * fromEntitySession() and written back with fromModelSession() does not come out whole. Durations
 * are microseconds in the model and whole seconds in the row.
 */
#include "training/data/entity/training_session_entity.h"

#include <QTime>

#include <cmath>

namespace zavoriz {

namespace {

// Drops the fraction of a second: 90,500,000 microseconds give 90, and a session under one second
// is stored as 0.
qint64 durationSeconds(TrainingDuration d)
{
    return d.count() / 1000000;
}

// The model holds the nutrient percentages as whole numbers, the row as reals; an absent value
// stays absent instead of turning into 0.
std::optional<double> asReal(const std::optional<qint64> &v)
{
    return v ? std::optional<double>(double(*v)) : std::nullopt;
}

} // namespace

TrainingSessionEntity fromModelSession(const TrainingSession &s)
{
    TrainingSessionEntity row;
    row.id = s.id;
    // fromEntitySession() lower-cases the type too, so both directions give the same spelling.
    row.type = s.type.toLower();
    row.integration = s.integration;
    row.startTime = s.startTime;
    row.startTimeUtcOffset = s.startTimeUtcOffset;
    row.endTime = s.endTime;
    row.notes = s.notes;
    row.triggerMethod = s.triggerMethod;
    row.durationSeconds = durationSeconds(s.duration);
    row.caloriesTotal = s.caloriesTotal;
    row.totalDistance = s.totalDistance;
    row.paceAverage = s.paceAverage;
    row.altitudeAverage = s.altitudeAverage;
    row.altitudeMax = s.altitudeMax;
    row.altitudeMin = s.altitudeMin;
    row.ascentTotal = s.ascentTotal;
    row.descentTotal = s.descentTotal;
    row.cadenceAverage = s.cadenceAverage;
    row.cadenceMax = s.cadenceMax;
    row.speedMax = s.speedMax;
    row.speedAvg = s.speedAvg;
    row.powerAverage = s.powerAverage;
    row.powerMax = s.powerMax;
    row.stepsTotal = s.stepsTotal;
    row.hrAverage = s.hrAverage;
    row.hrMax = s.hrMax;
    // Both the device and its id may be absent, so each is tested before the id is read.
    row.deviceId = s.device && s.device->id ? *s.device->id : -1;
    row.polarCardioLoad = s.polarCardioLoad;
    row.polarMuscleLoad = s.polarMuscleLoad;
    row.polarPerceivedLoad = s.polarPerceivedLoad;
    // Left empty for every session converted here; only userRpe is carried over.
    row.polarRpe = std::nullopt;
    row.polarCardioLoadInterpretation = s.polarCardioLoadInterpretation;
    row.polarMuscleLoadInterpretation = s.polarMuscleLoadInterpretation;
    row.polarPerceivedLoadInterpretation = s.polarPerceivedLoadInterpretation;
    row.userRpe = s.userRpe;
    row.exerciseLoad = s.exerciseLoad;
    row.primaryBenefit = s.primaryBenefit;
    row.anaerobicTrainingEffect = s.anaerobicTrainingEffect;
    row.aerobicTrainingEffect = s.aerobicTrainingEffect;
    row.proteinPercentage = asReal(s.proteinPercentage);
    row.fatPercentage = asReal(s.fatPercentage);
    row.carbsPercentage = asReal(s.carbsPercentage);
    row.runningIndex = s.runningIndex;
    row.hrZone1 = s.hrZone1;
    row.hrZone2 = s.hrZone2;
    row.hrZone3 = s.hrZone3;
    row.hrZone4 = s.hrZone4;
    row.hrZone5 = s.hrZone5;
    row.hrZone6 = s.hrZone6;
    row.hrZone7 = s.hrZone7;
    row.hrZone8 = s.hrZone8;
    return row;
}

TrainingSessionSessionEntity fromModelSubSession(const TrainingSubSession &s, const QString &sessionId)
{
    TrainingSessionSessionEntity row;
    row.id = s.id;
    row.sessionId = sessionId;
    // Stored as given, without the lower-casing a session's type gets, so a comparison on this
    // column has to mind the case.
    row.type = s.type;
    row.startTime = s.startTime;
    row.endTime = s.endTime;
    row.notes = s.notes;
    row.triggerMethod = s.triggerMethod;
    row.durationSeconds = durationSeconds(s.duration);
    row.caloriesTotal = s.caloriesTotal;
    row.totalDistance = s.totalDistance;
    row.paceAverage = s.paceAverage;
    row.altitudeAverage = s.altitudeAverage;
    row.altitudeMax = s.altitudeMax;
    row.altitudeMin = s.altitudeMin;
    row.ascentTotal = s.ascentTotal;
    row.descentTotal = s.descentTotal;
    row.cadenceAverage = s.cadenceAverage;
    row.cadenceMax = s.cadenceMax;
    row.speedMax = s.speedMax;
    row.speedAvg = s.speedAvg;
    row.powerAverage = s.powerAverage;
    row.powerMax = s.powerMax;
    row.stepsTotal = s.stepsTotal;
    row.hrAverage = s.hrAverage;
    row.hrMax = s.hrMax;
    row.exerciseLoad = s.exerciseLoad;
    row.primaryBenefit = s.primaryBenefit;
    row.anaerobicTrainingEffect = s.anaerobicTrainingEffect;
    row.aerobicTrainingEffect = s.aerobicTrainingEffect;
    return row;
}

// Start, end and duration are dereferenced below, so a row lacking one of them is refused as a
// whole. The UTC offset, loads, training effects, nutrient percentages and running index are not
// copied and keep the model's defaults.
std::optional<TrainingSession> fromEntitySession(const TrainingSessionEntity &row)
{
    if (!row.startTime || !row.endTime || !row.durationSeconds)
        return std::nullopt;
    TrainingSession s;
    s.id = row.id;
    s.integration = row.integration;
    s.type = row.type.toLower();
    s.startTime = *row.startTime;
    s.endTime = *row.endTime;
    // The calendar day is taken in this machine's time zone, not from startTimeUtcOffset. In a
    // zone two hours ahead of UTC, a start at 23:30 UTC on 1 May is 01:30 on 2 May, so date
    // becomes 2 May at 00:00.
    s.date = QDateTime(row.startTime->toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
    s.duration = std::chrono::seconds(*row.durationSeconds);
    s.caloriesTotal = row.caloriesTotal;
    s.stepsTotal = row.stepsTotal;
    s.hrAverage = row.hrAverage;
    s.hrMax = row.hrMax;
    s.totalDistance = row.totalDistance;
    s.paceAverage = row.paceAverage;
    s.altitudeAverage = row.altitudeAverage;
    s.altitudeMax = row.altitudeMax;
    s.altitudeMin = row.altitudeMin;
    s.ascentTotal = row.ascentTotal;
    s.descentTotal = row.descentTotal;
    s.cadenceAverage = row.cadenceAverage;
    s.cadenceMax = row.cadenceMax;
    s.speedMax = row.speedMax;
    s.speedAvg = row.speedAvg;
    s.powerAverage = row.powerAverage;
    s.powerMax = row.powerMax;
    // An absent text becomes an empty one, so after reading the two can no longer be told apart.
    s.notes = row.notes.value_or(QString());
    s.triggerMethod = row.triggerMethod.value_or(QString());
    return s;
}

} // namespace zavoriz
