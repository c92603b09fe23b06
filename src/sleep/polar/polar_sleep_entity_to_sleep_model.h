#pragma once

#include "data/tables/polar_sleep.h"
#include "sleep/sleep_model.h"

namespace zavoriz {

// A Polar row as a Sleep (id: the date followed by "-polar"). Series keys are clock times
// ("HH:mm" or "HH:mm:ss"): an hour below 12 lies on the night's date, later hours on the day
// before. Throws RecordReadError for a date that is no date or a series entry it cannot read.
Sleep sleepFromPolar(const PolarSleep &row);

// The Polar stage code of a phase (rem 1, light 2, deep 4, awake 0) and back (0 awake, 1 rem,
// 2 and 3 light, 4 deep, anything else awake).
int polarStageCode(SleepPhase phase);
SleepPhase sleepPhaseFromPolarStage(qint64 code);

} // namespace zavoriz
