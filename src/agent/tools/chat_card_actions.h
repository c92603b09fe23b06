#pragma once

#include "agent/tools/widget_with_schema.h"
#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

class AbstractTrainingSessionTemplateRepository;

// Stores a confirmed template under a new id (the store assigns it), never under the id it was
// proposed with, and gives that id; fails with the store's error.
QFuture<QString> createConfirmedTemplate(AbstractTrainingSessionTemplateRepository &templates,
                                         const TrainingSessionTemplate &proposed);

// The pushed card of a proposed template: {"type": "training_template_confirmation",
// "confirmationId", "title"}, the template in its data, and the "confirm" and "cancel" actions.
WidgetWithSchema templateConfirmationWidget(const TrainingSessionTemplate &proposed, const QString &confirmationId,
                                            std::function<QFuture<void>()> confirm, std::function<void()> cancel);

// The pushed card of a planned session: {"type": "planned_session_snippet", "sessionId",
// "templateId", "scheduledDate"}, the session and its template (when known) in its data, and
// the "showMore" action.
WidgetWithSchema plannedSessionWidget(const PlannedTrainingSession &session, const std::optional<TrainingSessionTemplate> &t,
                                      std::function<void()> showMore);

}  // namespace zavoriz
