#pragma once

#include "data/tables/session_lap.h"
#include "training/model/training_session_model.h"

namespace zavoriz {

// A lap to its training_session_laps row, the sample series in their text form. session_id is
// `sessionId`, not the lap's own; rr_samples stays empty; pace, time samples and zone maps are
// not stored. Pure.
SessionLap fromModelLap(const QString &sessionId, const Lap &lap);

} // namespace zavoriz
