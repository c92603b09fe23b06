#pragma once

#include "utils/uuid_generator.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace zavoriz {

template <typename Record>
class JsonRecordStore;

// Keeps planned sessions in "planned_training_sessions.json" (a compact JSON array) in the
// application directory, which is asked anew for each operation. See JsonRecordStore for the
// rules every change follows (serialised per file, atomic, an unreadable file kept unchanged).
class FilePlannedTrainingSessionRepository final : public AbstractPlannedTrainingSessionRepository {
    Q_OBJECT
public:
    using DirectoryProvider = std::function<QFuture<QString>()>;

    static constexpr const char *fileName = "planned_training_sessions.json";
    static DirectoryProvider appDirectory();   // getZavorizAppDirectory

    // Starts a first read whose list is published on plannedSessionsChanged.
    FilePlannedTrainingSessionRepository(DirectoryProvider directory, UuidGenerator uuids = {},
                                         QObject *parent = nullptr);
    explicit FilePlannedTrainingSessionRepository(const QString &directory, QObject *parent = nullptr);
    ~FilePlannedTrainingSessionRepository() override;

    QFuture<QList<PlannedTrainingSession>> getPlannedSessions() override;
    QFuture<QList<PlannedTrainingSession>> getPlannedSessionsForDateRange(const QDateTime &start,
                                                                          const QDateTime &end) override;
    QFuture<PlannedSessionStoreResult> savePlannedSession(const PlannedTrainingSession &session) override;
    QFuture<PlannedSessionStoreResult> updatePlannedSession(const PlannedTrainingSession &session) override;
    QFuture<PlannedSessionStoreResult> deletePlannedSession(const QString &id) override;

    // The sessions of `sessions` whose local calendar day lies from start's day to end's day.
    static QList<PlannedTrainingSession> inDateRange(const QList<PlannedTrainingSession> &sessions,
                                                     const QDateTime &start, const QDateTime &end);

    static QByteArray encode(const QList<PlannedTrainingSession> &sessions);
    static std::optional<QList<PlannedTrainingSession>> decode(const QByteArray &text, QString *error = nullptr);

private:
    PlannedTrainingSession prepareNew(PlannedTrainingSession s) const;

    UuidGenerator m_uuids;
    std::unique_ptr<JsonRecordStore<PlannedTrainingSession>> m_store;
};

}  // namespace zavoriz
