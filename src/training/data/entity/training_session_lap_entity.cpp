/*
 * Turns a lap into its table row, with a choice of how the samples travel: as text inside the row,
 * as separate byte columns, or not at all. fromModelLapWithoutSamples() fills the summary fields
 * and fromModelLap() adds the sample texts on top, so a new summary field belongs in the former;
 * lapSampleBytes() yields the byte columns without a row.
 */
#include "training/data/entity/training_session_lap_entity.h"

#include "training/model/sample_text.h"

namespace zavoriz {

SessionLap fromModelLap(const QString &sessionId, const Lap &lap)
{
    SessionLap row = fromModelLapWithoutSamples(sessionId, lap);
    row.altitudeSamples = sampleText(lap.altitudeSamples);
    row.positionSamples = positionText(lap.positionSamples);
    row.distanceSamples = sampleText(lap.distanceSamples);
    row.speedSamples = sampleText(lap.speedSamples);
    row.cadenceSamples = sampleText(lap.cadenceSamples);
    row.powerSamples = sampleText(lap.powerSamples);
    row.hrSamples = sampleText(lap.hrSamples);
    return row;
}

// One writer encodes all seven columns. It is told at construction whether more than one of them
// has samples: a lap with heart rate and positions counts 2 and passes true, one with heart rate
// alone passes false.
LapSampleBytes lapSampleBytes(const Lap &lap)
{
    const int columns = int(!lap.hrSamples.isEmpty()) + int(!lap.altitudeSamples.isEmpty()) +
                        int(!lap.positionSamples.isEmpty()) + int(!lap.distanceSamples.isEmpty()) +
                        int(!lap.speedSamples.isEmpty()) + int(!lap.cadenceSamples.isEmpty()) +
                        int(!lap.powerSamples.isEmpty());
    SampleColumnWriter writer(columns > 1);
    LapSampleBytes bytes;
    bytes.hr = writer.bytes(lap.hrSamples);
    bytes.altitude = writer.bytes(lap.altitudeSamples);
    bytes.position = writer.positionBytes(lap.positionSamples);
    bytes.distance = writer.bytes(lap.distanceSamples);
    bytes.speed = writer.bytes(lap.speedSamples);
    bytes.cadence = writer.bytes(lap.cadenceSamples);
    bytes.power = writer.bytes(lap.powerSamples);
    return bytes;
}

// The session id comes from the caller, while the sub-session id is the lap's own. The type is
// lower-cased.
SessionLap fromModelLapWithoutSamples(const QString &sessionId, const Lap &lap)
{
    SessionLap row;
    row.id = lap.id;
    row.sessionId = sessionId;
    row.subSessionId = lap.subSessionId;
    row.rrSamples = QString();
    row.startTime = lap.startTime;
    row.endTime = lap.endTime;
    row.type = lap.type.toLower();
    row.notes = lap.notes;
    row.triggerMethod = lap.triggerMethod;
    // Whole seconds with the fraction dropped: 61,900,000 microseconds become 61.
    row.durationSeconds = lap.duration.count() / 1000000;
    row.caloriesTotal = lap.caloriesTotal;
    row.cadenceAverage = lap.cadenceAverage;
    row.totalDistance = lap.totalDistance;
    row.paceAverage = lap.paceAverage;
    row.altitudeAverage = lap.altitudeAverage;
    row.altitudeMax = lap.altitudeMax;
    row.altitudeMin = lap.altitudeMin;
    row.ascentTotal = lap.ascentTotal;
    row.descentTotal = lap.descentTotal;
    row.cadenceMax = lap.cadenceMax;
    row.speedMax = lap.speedMax;
    row.speedAvg = lap.speedAvg;
    row.powerAverage = lap.powerAverage;
    row.powerMax = lap.powerMax;
    row.stepsTotal = lap.stepsTotal;
    row.hrAverage = lap.hrAverage;
    row.hrMax = lap.hrMax;
    return row;
}

} // namespace zavoriz
