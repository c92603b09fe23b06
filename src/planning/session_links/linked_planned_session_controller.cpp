/*
 * Gathers what a panel needs about the planned session behind one training session, in three reads
 * where each depends on the one before: the link, the planned session it names, then that
 * session's template. State is kept in members, and changed() tells listeners to read them again.
 * The chain may stop early and leave later members empty, which isShown() reports as nothing to
 * show. Unlinking deletes the stored link and clears the loaded state only when the delete
 * succeeded.
 */
#include "planning/session_links/linked_planned_session_controller.h"

#include "planning/session_links/abstract_session_link_repository.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "planning/templates/abstract_training_session_template_repository.h"
#include "training/training_log.h"
#include "utils/future_outcome.h"

#include <QPromise>

#include <array>
#include <memory>

namespace zavoriz {

LinkedPlannedSessionController::LinkedPlannedSessionController(QString trainingSessionId,
                                                               AbstractSessionLinkRepository &links,
                                                               AbstractPlannedTrainingSessionRepository &plannedSessions,
                                                               AbstractTrainingSessionTemplateRepository &templates,
                                                               QObject *parent)
    : QObject(parent), m_trainingSessionId(std::move(trainingSessionId)), m_links(links),
      m_plannedSessions(plannedSessions), m_templates(templates)
{
}

QFuture<void> LinkedPlannedSessionController::load()
{
    // QPromise can only be moved, while the callbacks below are copied into one another, so they
    // share it through a pointer.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_loading = true;
    emit changed();
    // Every way out of the chain must go through here, or the panel stays in its loading state and
    // the returned future never finishes. The flag drops before the signal, so a listener that
    // reads isLoading() sees false.
    const auto finish = [this, done] {
        m_loading = false;
        emit changed();
        done->finish();
    };
    whenDone(settle(m_links.getLinksForTrainingSession(m_trainingSessionId)), this,
             [this, finish](Outcome<std::vector<SessionLink>> links) {
                 // ok() has to be tested before the value is touched, since a failed read has
                 // none. An empty list is the normal case of a training session without a link and
                 // isn't logged.
                 if (!links.ok() || links.value->empty()) {
                     if (!links.ok())
                         training_log::error(QStringLiteral("Error loading linked session info: ") + links.error);
                     return finish();
                 }
                 // The link is kept before the later reads run. If one of those fails, isShown()
                 // stays false, but link() is set and unlink() can still work.
                 m_link = links.value->front();
                 m_linkTypeLabel = m_link->linkType == SessionLinkType::Automatic ? QStringLiteral("Auto")
                                                                                  : QStringLiteral("Manual");
                 whenDone(settle(m_plannedSessions.getPlannedSessions()), this,
                          [this, finish](Outcome<QList<PlannedTrainingSession>> planned) {
                              if (!planned.ok()) {
                                  training_log::error(QStringLiteral("Error loading linked session info: ") + planned.error);
                                  return finish();
                              }
                              // The whole list is read and searched by id; the first match is
                              // copied, as the list lives only as long as this callback.
                              for (const PlannedTrainingSession &p : *planned.value)
                                  if (p.id == m_link->plannedSessionId) {
                                      m_planned = p;
                                      break;
                                  }
                              // The template's id comes from the planned session, so without one
                              // there is nothing left to look up.
                              if (!m_planned)
                                  return finish();
                              whenDone(settle(m_templates.getTemplates()), this,
                                       [this, finish](Outcome<QList<TrainingSessionTemplate>> templates) {
                                           if (!templates.ok())
                                               training_log::error(QStringLiteral("Error loading linked session info: ") +
                                                                   templates.error);
                                           else
                                               for (const TrainingSessionTemplate &t : *templates.value)
                                                   if (t.id == m_planned->templateId) {
                                                       m_template = t;
                                                       break;
                                                   }
                                           finish();
                                       });
                          });
             });
    return done->future();
}

std::optional<TrainingSessionTemplate> LinkedPlannedSessionController::toggleTemplateGraph()
{
    // The switch flips even when no template is loaded; the answer is then none although
    // showTemplateGraph() is true.
    m_showTemplateGraph = !m_showTemplateGraph;
    emit changed();
    return m_showTemplateGraph ? m_template : std::nullopt;
}

QFuture<bool> LinkedPlannedSessionController::unlink()
{
    // Without a link there is nothing to delete, and a second call during a running delete is
    // turned away with false at once, so the row is deleted only by the first.
    if (!m_link || m_unlinking)
        return QtFuture::makeReadyFuture(false);
    m_unlinking = true;
    emit changed();
    auto done = std::make_shared<QPromise<bool>>();
    done->start();
    whenDone(settle(m_links.deleteSessionLink(m_link->id)), this, [this, done](Outcome<bool> deleted) {
        m_unlinking = false;
        // The repository answers false for a failed delete instead of raising it.
        const bool ok = deleted.ok() && *deleted.value;
        if (!ok)
            training_log::error(QStringLiteral("Error unlinking session: ") +
                                (deleted.ok() ? QStringLiteral("no link row was deleted") : deleted.error));
        else {
            // These go together: a link without its label, or a planned session left behind, would
            // keep the panel showing something that no longer exists.
            m_planned.reset();
            m_template.reset();
            m_link.reset();
            m_linkTypeLabel.clear();
        }
        // Listeners are told before the future gets its result, so whoever waits on it finds the
        // panel's state already updated.
        emit changed();
        done->addResult(ok);
        done->finish();
    });
    return done->future();
}

QString LinkedPlannedSessionController::formatDate(const QDate &date)
{
    // Numbers are written without padding, and an invalid date gives "0/0/0", as QDate reports 0
    // for its parts.
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QColor LinkedPlannedSessionController::workoutTypeColor(WorkoutType type, bool dark)
{
    struct Shades {
        WorkoutType type;
        QRgb dark;
        QRgb light;
    };
    // Each row holds the dark-theme colour first, then the light one, as 0xAARRGGBB with full
    // opacity. Bike and Mtb share their colours. On dark, Run gives 0xFFEF5350; on light,
    // 0xFFE53935.
    static constexpr std::array<Shades, 10> table{{
        {WorkoutType::Swim, 0xFF26C6DA, 0xFF00ACC1},
        {WorkoutType::Bike, 0xFF42A5F5, 0xFF1E88E5},
        {WorkoutType::Run, 0xFFEF5350, 0xFFE53935},
        {WorkoutType::XTrain, 0xFFAB47BC, 0xFF8E24AA},
        {WorkoutType::Mtb, 0xFF42A5F5, 0xFF1E88E5},
        {WorkoutType::Strength, 0xFFFFA726, 0xFFFB8C00},
        {WorkoutType::XcSki, 0xFF5C6BC0, 0xFF3949AB},
        {WorkoutType::Rowing, 0xFF26A69A, 0xFF00897B},
        {WorkoutType::Walk, 0xFF66BB6A, 0xFF43A047},
        {WorkoutType::Other, 0xFFBDBDBD, 0xFF757575},
    }};
    for (const Shades &s : table)
        if (s.type == type)
            return QColor::fromRgba(dark ? s.dark : s.light);
    // A type without a row in the table gets the same greys as Other.
    return QColor::fromRgba(dark ? 0xFFBDBDBD : 0xFF757575);
}

} // namespace zavoriz

#include "moc_linked_planned_session_controller.cpp"
