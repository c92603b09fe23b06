#pragma once

#include "data/tables/session_lap.h"
#include "training/model/training_session_model.h"

#include <QByteArray>

namespace zavoriz {

// A lap to its training_session_laps row, the sample series in their text form. session_id is
// `sessionId`, not the lap's own; rr_samples stays empty; pace, time samples and zone maps are
// not stored. Pure.
SessionLap fromModelLap(const QString &sessionId, const Lap &lap);

// The same row without the seven sample columns (null), and those columns' texts as UTF-8
// bytes: the save binds them as they are, without a text object per column.
SessionLap fromModelLapWithoutSamples(const QString &sessionId, const Lap &lap);
struct LapSampleBytes {
    QByteArray altitude, position, distance, speed, cadence, power, hr;
};
LapSampleBytes lapSampleBytes(const Lap &lap);

} // namespace zavoriz
