#pragma once

#include "planning/planning_store_result.h"
#include "planning/sessions/planned_training_session.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

namespace zavoriz {

using PlannedSessionStoreResult = PlanningStoreResult<PlannedTrainingSession>;

// Where planned sessions are kept. The registry holds one for the process (built at its first
// lookup); the assistant's tools and the local HTTP API make their own per request. Callers use
// it from the UI thread. Futures never fail: failures are in their value.
class AbstractPlannedTrainingSessionRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Every planned session in stored order; empty when there are none or the file cannot be read.
    virtual QFuture<QList<PlannedTrainingSession>> getPlannedSessions() = 0;
    // The sessions scheduled on a local calendar day from start's day to end's day, both
    // included, whatever the time of day; in stored order.
    virtual QFuture<QList<PlannedTrainingSession>> getPlannedSessionsForDateRange(const QDateTime &start,
                                                                                  const QDateTime &end) = 0;
    // As for templates: save appends (a new UUID and creation time for one without id), update
    // replaces by id at the end with a modification time of now, delete removes by id.
    virtual QFuture<PlannedSessionStoreResult> savePlannedSession(const PlannedTrainingSession &session) = 0;
    virtual QFuture<PlannedSessionStoreResult> updatePlannedSession(const PlannedTrainingSession &session) = 0;
    virtual QFuture<PlannedSessionStoreResult> deletePlannedSession(const QString &id) = 0;

signals:
    // The whole list after each change that was written (emitted on the store's worker thread).
    void plannedSessionsChanged(const QList<zavoriz::PlannedTrainingSession> &sessions);
};

}  // namespace zavoriz
