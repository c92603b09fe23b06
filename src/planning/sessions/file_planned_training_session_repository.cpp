/*
 * Keeps planned sessions by handing each read and change to a JsonRecordStore, and adds what is
 * particular to them: ids, time stamps and filtering by calendar day. The store calls back into
 * this object to announce a changed list and to prepare records. The object must therefore stay
 * alive until the store is idle, which the destructor sees to.
 */
#include "planning/sessions/file_planned_training_session_repository.h"

#include "planning/json_record_store.h"
#include "settings/settings_repository.h"
#include "utils/then_in.h"

namespace zavoriz {

FilePlannedTrainingSessionRepository::DirectoryProvider FilePlannedTrainingSessionRepository::appDirectory()
{
    return [] { return getZavorizAppDirectory(); };
}

FilePlannedTrainingSessionRepository::FilePlannedTrainingSessionRepository(DirectoryProvider directory,
                                                                           UuidGenerator uuids, QObject *parent)
    : AbstractPlannedTrainingSessionRepository(parent), m_uuids(uuids),
      m_store(std::make_unique<JsonRecordStore<PlannedTrainingSession>>(
          QString::fromLatin1(fileName), std::move(directory), QStringLiteral("PlannedSessionStore"),
          [this](const QList<PlannedTrainingSession> &sessions) { emit plannedSessionsChanged(sessions); }))
{
    // Called in the body, when m_uuids and m_store are both built, because the resulting signal is
    // emitted through this object.
    m_store->publishCurrent();
}

// Wraps the fixed path in a provider that answers at once, so both constructors share one way of
// finding the directory.
FilePlannedTrainingSessionRepository::FilePlannedTrainingSessionRepository(const QString &directory, QObject *parent)
    : FilePlannedTrainingSessionRepository([directory] { return QtFuture::makeReadyFuture(directory); }, {}, parent)
{
}

// The lambdas given to the store capture this, for the signal and for prepareNew(), so its work
// has to end while the members still exist.
FilePlannedTrainingSessionRepository::~FilePlannedTrainingSessionRepository()
{
    m_store->waitForDone();   // no signal from a half-destroyed object
}

PlannedTrainingSession FilePlannedTrainingSessionRepository::prepareNew(PlannedTrainingSession s) const
{
    // Id and creation time are set together or not at all. A session that arrives with an id, such
    // as one made elsewhere, keeps its own createdDate.
    if (s.id.isEmpty()) {
        s.id = m_uuids.v4();
        s.createdDate = QDateTime::currentDateTime();
    }
    return s;
}

QFuture<QList<PlannedTrainingSession>> FilePlannedTrainingSessionRepository::getPlannedSessions()
{
    return m_store->readAll();
}

QList<PlannedTrainingSession> FilePlannedTrainingSessionRepository::inDateRange(const QList<PlannedTrainingSession> &sessions,
                                                                                const QDateTime &start,
                                                                                const QDateTime &end)
{
    // Calendar days compare as dates, so days of 23 or 25 hours (daylight-saving changes) count
    // like any other.
    const QDate first = start.toLocalTime().date();
    const QDate last = end.toLocalTime().date();
    QList<PlannedTrainingSession> kept;
    // Both ends count in full. With a start of 3 March 18:00 and an end of 5 March 06:00, sessions
    // at 07:00 on the 3rd and at 20:00 on the 5th are both kept. An end on an earlier day than the
    // start keeps nothing.
    for (const PlannedTrainingSession &s : sessions) {
        const QDate day = s.scheduledDate.toLocalTime().date();
        if (day >= first && day <= last)
            kept.append(s);
    }
    return kept;
}

QFuture<QList<PlannedTrainingSession>> FilePlannedTrainingSessionRepository::getPlannedSessionsForDateRange(
    const QDateTime &start, const QDateTime &end)
{
    // start and end are captured by value because the filter may run after this function has
    // returned and the caller's objects are gone.
    return andThen(m_store->readAll(), [start, end](const QList<PlannedTrainingSession> &sessions) {
        return inDateRange(sessions, start, end);
    });
}

QFuture<PlannedSessionStoreResult> FilePlannedTrainingSessionRepository::savePlannedSession(const PlannedTrainingSession &session)
{
    return m_store->append(session, [this](PlannedTrainingSession s) { return prepareNew(std::move(s)); });
}

QFuture<PlannedSessionStoreResult> FilePlannedTrainingSessionRepository::updatePlannedSession(
    const PlannedTrainingSession &session)
{
    // The store gets two preparations: the first stamps a session as modified, the second is the
    // one savePlannedSession() uses, which fills in an id and a creation time where the id is
    // empty.
    return m_store->replace(
        session,
        [](PlannedTrainingSession s) {
            // Overwrites any modification time the caller had set.
            s.modifiedDate = QDateTime::currentDateTime();
            return s;
        },
        [this](PlannedTrainingSession s) { return prepareNew(std::move(s)); });
}

QFuture<PlannedSessionStoreResult> FilePlannedTrainingSessionRepository::deletePlannedSession(const QString &id)
{
    return m_store->remove(id);
}

QByteArray FilePlannedTrainingSessionRepository::encode(const QList<PlannedTrainingSession> &sessions)
{
    return JsonRecordStore<PlannedTrainingSession>::encode(sessions);
}

// Answers nullopt only when the text cannot be loaded, so an empty list is a valid result and not
// a failure. error may be null and is left untouched on success.
std::optional<QList<PlannedTrainingSession>> FilePlannedTrainingSessionRepository::decode(const QByteArray &text,
                                                                                        QString *error)
{
    auto load = JsonRecordStore<PlannedTrainingSession>::decode(text);
    if (!load.ok()) {
        if (error)
            *error = load.error;
        return std::nullopt;
    }
    return load.records;
}

}  // namespace zavoriz

#include "moc_file_planned_training_session_repository.cpp"
#include "moc_abstract_planned_training_session_repository.cpp"
