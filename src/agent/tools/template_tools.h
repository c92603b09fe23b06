#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

namespace zavoriz {

// The planner's tools. Each call opens store instances of its own in `dataDirectory`, so the
// planner's views see a change when they next load. Every answer is a map with "success"; a
// failure has "error" and "message" and stores nothing (scheduling keeps the sessions stored for
// earlier dates of the same call). UI thread.

// "create_training_template": checks the proposed template and shows it in the chat for the
// athlete to confirm (stored under a new id on "confirm"), or with "editor_mode" hands it to the
// open template editor (a failure when no editor is open).
QFuture<Value> createTrainingTemplateTool(const QString &dataDirectory, const Value &arguments);

// "list_training_templates": {"success", "templates" (summaries, newest first), "count", "message"}.
QFuture<Value> listTrainingTemplatesTool(const QString &dataDirectory);

// "schedule_training_session": puts a template on one date ("scheduledDate") or several
// ("scheduledDates", at most 366) and shows each new planned session in the chat.
QFuture<Value> scheduleTrainingSessionTool(const QString &dataDirectory, const Value &arguments,
                                           const QDateTime &now = QDateTime::currentDateTime());

}  // namespace zavoriz
