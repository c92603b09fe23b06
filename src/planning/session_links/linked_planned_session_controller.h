#pragma once

#include "planning/session_links/session_link.h"
#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QColor>
#include <QDate>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace zavoriz {

class AbstractPlannedTrainingSessionRepository;
class AbstractSessionLinkRepository;
class AbstractTrainingSessionTemplateRepository;

// The planned session linked to one training session, for the panel in its page's header: the
// first link's planned session and template, whether the link was made automatically or by
// hand, the template-graph switch, and unlinking. Loads once (load()). A delete that removes no
// row is a failure: the link stays. Owned by its panel; UI thread; the repositories outlive it.
class LinkedPlannedSessionController final : public QObject {
    Q_OBJECT
public:
    LinkedPlannedSessionController(QString trainingSessionId, AbstractSessionLinkRepository &links,
                                   AbstractPlannedTrainingSessionRepository &plannedSessions,
                                   AbstractTrainingSessionTemplateRepository &templates, QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isUnlinking() const { return m_unlinking; }
    bool showTemplateGraph() const { return m_showTemplateGraph; }
    const std::optional<SessionLink> &link() const { return m_link; }
    const std::optional<PlannedTrainingSession> &plannedSession() const { return m_planned; }
    const std::optional<TrainingSessionTemplate> &trainingTemplate() const { return m_template; }
    // "Auto" for an automatic link, "Manual" otherwise; empty without a link.
    const QString &linkTypeLabel() const { return m_linkTypeLabel; }
    // The panel shows something only with both the planned session and its template.
    bool isShown() const { return m_planned && m_template; }

    QFuture<void> load();
    // Flips the switch; gives the template to show, or none to hide it.
    std::optional<TrainingSessionTemplate> toggleTemplateGraph();
    // True when the link row was deleted; the panel then shows nothing.
    QFuture<bool> unlink();

    // 5 January 2025 gives "5/1/2025".
    static QString formatDate(const QDate &date);
    // Shade 400 of the sport's colour family on dark, shade 600 on light.
    static QColor workoutTypeColor(WorkoutType type, bool dark);

signals:
    void changed();

private:
    QString m_trainingSessionId;
    AbstractSessionLinkRepository &m_links;
    AbstractPlannedTrainingSessionRepository &m_plannedSessions;
    AbstractTrainingSessionTemplateRepository &m_templates;
    bool m_loading = false;
    bool m_unlinking = false;
    bool m_showTemplateGraph = false;
    std::optional<SessionLink> m_link;
    std::optional<PlannedTrainingSession> m_planned;
    std::optional<TrainingSessionTemplate> m_template;
    QString m_linkTypeLabel;
};

} // namespace zavoriz
