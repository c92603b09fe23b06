/*
 * Stores a planned session at a new start time and reports the outcome both as a snackbar and
 * through a future. The steps are chained with whenDone: the update comes first, then on success a
 * reload of the calendar's current view, and last the message and the result. A failed update
 * skips the reload and goes straight to the report.
 */
#include "planning/calendar/views/planning_calendar_actions.h"

#include "common_components/views/zavoriz_snackbar.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/planning_calendar_style.h"
#include "planning/state/planning_state.h"
#include "utils/future_chain.h"
#include "utils/when_done.h"

#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <memory>

namespace zavoriz {

QString movedMessage(const QString &title, const QDateTime &to)
{
    return QStringLiteral("Moved \"%1\" to %2").arg(title, formatTimeSlot(to.toLocalTime().time()));
}

QFuture<bool> movePlannedSession(QWidget *owner, PlanningState &planning, CalendarState *calendar,
                                 const PlannedTrainingSession &session, const QDateTime &to)
{
    const QString title = templateOrPlaceholder(planning.templates(), session.templateId).title;
    const PlannedTrainingSession moved =
        session.copyWith({.scheduledDate = to, .modifiedDate = QDateTime::currentDateTime()});
    // QPromise can be moved but not copied, so the callbacks share one through a pointer.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The calendar state may be gone by the time the update finishes; the guarded pointer is then
    // null and the report runs without a reload.
    QPointer<CalendarState> calendarGuard(calendar);
    whenDone(planning.updatePlannedSession(moved), owner, [owner, calendarGuard, promise, title, to](bool stored) {
        const auto report = [owner, promise, title, to, stored] {
            if (stored)
                showZavorizSnackbar(owner, QStringLiteral("Success"), movedMessage(title, to), SnackbarType::Success);
            else
                showZavorizSnackbar(owner, QStringLiteral("Error"), QStringLiteral("Failed to move session"), SnackbarType::Error);
            promise->addResult(stored);
            promise->finish();
        };
        if (stored && calendarGuard)
            whenDone(calendarGuard->reloadCurrentView(), owner, report);
        else
            report();
    });
    return promise->future();
}

}  // namespace zavoriz
