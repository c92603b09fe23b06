#pragma once

#include "planning/sessions/planned_training_session.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

class QWidget;

namespace zavoriz {

class CalendarState;
class PlanningState;

// Moves a planned session to a new start through the planning state (its id, status, template
// and the rest stay; the modification date becomes now), reloads the calendar when it worked and
// shows "Moved "<title>" to 07:30" or "Failed to move session" over `owner`, while it lives.
// Gives whether the move was stored.
QFuture<bool> movePlannedSession(QWidget *owner, PlanningState &planning, CalendarState *calendar,
                                 const PlannedTrainingSession &session, const QDateTime &to);

// The message of a successful move.
QString movedMessage(const QString &title, const QDateTime &to);

}  // namespace zavoriz
