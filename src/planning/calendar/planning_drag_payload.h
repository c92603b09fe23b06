#pragma once

#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QMimeData>
#include <QString>

#include <optional>

namespace zavoriz {

// The two payloads dragged on the planning page, one MIME type each, carried as the record's
// JSON. A drop target tells them apart by type; a payload that does not read is ignored.
inline constexpr const char *kTemplateDragMime = "application/x-zavoriz-training-template";
inline constexpr const char *kPlannedSessionDragMime = "application/x-zavoriz-planned-session";

QMimeData *templateDragData(const TrainingSessionTemplate &t);
QMimeData *plannedSessionDragData(const PlannedTrainingSession &s);
std::optional<TrainingSessionTemplate> templateFromDrag(const QMimeData *data);
std::optional<PlannedTrainingSession> plannedSessionFromDrag(const QMimeData *data);

}  // namespace zavoriz
