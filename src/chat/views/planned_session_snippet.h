#pragma once

#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace zavoriz {

// The card of a planned session the assistant has just scheduled: the template's sport and
// title, when it is due, its status when not scheduled, its notes and "Show More". UI thread.
class PlannedSessionSnippet final : public QWidget {
    Q_OBJECT
public:
    PlannedSessionSnippet(PlannedTrainingSession session, std::optional<TrainingSessionTemplate> t,
                          std::function<void()> onShowMore, QWidget *parent = nullptr);

    static QColor statusColor(PlannedSessionStatus status);
    static QString statusLabel(PlannedSessionStatus status);
    // "Today at 07:05", "Tomorrow at ...", "Yesterday at ...", the weekday for 2 to 6 days
    // ahead, else "5/3/2025 at 07:05"; days are whole 24 hours from now, truncated.
    static QString formatScheduledDate(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
};

}  // namespace zavoriz
