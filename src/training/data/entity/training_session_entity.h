#pragma once

#include "data/tables/training_session_entity.h"
#include "data/tables/training_session_session_entity.h"
#include "training/model/training_session_model.h"

#include <optional>

namespace zavoriz {

// Conversions between the session model and the rows of training_sessions and
// training_session_sessions. Pure functions: no database access, no unit conversion.

// device_id is the device's id, -1 without a device or without an id.
TrainingSessionEntity fromModelSession(const TrainingSession &session);
// session_id is `sessionId`, not the sub-session's own.
TrainingSessionSessionEntity fromModelSubSession(const TrainingSubSession &subSession,
                                                 const QString &sessionId);
// The summary alone (no sub-sessions, device or zone values); nullopt when the row has no start
// time, end time or duration.
std::optional<TrainingSession> fromEntitySession(const TrainingSessionEntity &row);

} // namespace zavoriz
