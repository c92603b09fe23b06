/*
 * Turns committed changes of tables into signals and keeps lists up to date with them.
 * TableChangeWatch listens on the database's writer thread and posts to its own thread; the two
 * list watches own one each and rerun their query on its signal. The listener reaches its watch
 * through a shared Relay whose mutex guards the pointer against the watch's destruction.
 */
#include "tags/tag_watch.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "tags/tag_rows.h"
#include "utils/future_outcome.h"
#include "utils/when_done.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace zavoriz {

// Shared with the database's listener, which may still run once after the watch is gone.
struct TableChangeWatch::Relay {
    std::mutex mutex;
    TableChangeWatch *watch = nullptr;
    QStringList tables;
    std::atomic<quint64> commits{0};   // counted on the writer thread, right after each commit
};

TableChangeWatch::TableChangeWatch(ZavorizDatabase &database, QStringList tables, QObject *parent)
    : QObject(parent), m_database(database), m_relay(std::make_shared<Relay>())
{
    // The relay is filled before the listener is added, because a commit on the writer thread may
    // call the listener at once. The listener holds a weak pointer, so it does not keep the relay
    // alive.
    m_relay->watch = this;
    m_relay->tables = std::move(tables);
    std::weak_ptr<Relay> weak = m_relay;
    m_listenerId = database.addChangeListener([weak](const QStringList &changed) {
        const std::shared_ptr<Relay> relay = weak.lock();
        if (!relay)
            return;
        // Held until the call is posted, so the destructor cannot finish while this thread still
        // uses the watch pointer.
        std::lock_guard lock(relay->mutex);
        if (!relay->watch)
            return;
        // A commit counts once however many watched tables it changed. With only "tags" watched, a
        // change of "template_tags" leaves the count as it was.
        const bool relevant = std::any_of(changed.begin(), changed.end(),
                                          [&](const QString &table) { return relay->tables.contains(table); });
        if (!relevant)
            return;
        // Queued to the watch's thread; Qt drops the call when the watch is deleted first.
        const quint64 sequence = ++relay->commits;
        TableChangeWatch *watch = relay->watch;
        QMetaObject::invokeMethod(watch, [watch, sequence] { emit watch->changed(sequence); }, Qt::QueuedConnection);
    });
}

quint64 TableChangeWatch::changesSoFar() const
{
    return m_relay->commits.load();
}

TableChangeWatch::~TableChangeWatch()
{
    m_database.removeChangeListener(m_listenerId);
    // Taken after the listener is removed. A listener already past weak.lock() either finishes
    // first or finds the null pointer and returns.
    std::lock_guard lock(m_relay->mutex);
    m_relay->watch = nullptr;
}

AbstractTagsWatch::AbstractTagsWatch(ZavorizDatabase &database, QObject *parent)
    : QObject(parent), m_database(database)
{
    // Listening starts before the first read, so a commit that falls between the two leads to
    // another read rather than a stale list.
    auto *changes = new TableChangeWatch(database, {QStringLiteral("abstract_tags")}, this);
    connect(changes, &TableChangeWatch::changed, this, &AbstractTagsWatch::reload);
    reload();
}

void AbstractTagsWatch::reload()
{
    // Numbers this run. If run 2 starts before run 1 has answered, run 1 finds m_request at 2 and
    // drops its result, whichever read ends first.
    const quint64 request = ++m_request;
    auto read = m_database.read<std::vector<AbstractTag>>(
        [](Connection &c) { return selectRows(c, abstractTagsTable(), QStringLiteral("ORDER BY rowid")); });
    whenDone(settle(read), this, [this, request](const Outcome<std::vector<AbstractTag>> &outcome) {
        if (request != m_request)
            return;
        // On failure m_rows keeps the last list delivered.
        if (!outcome.ok()) {
            emit failed(outcome.error);
            return;
        }
        // Stored before the signals, so a slot that calls rows() sees the list it is being told
        // about.
        m_rows = *outcome.value;
        emit rowsChanged(*m_rows);
        emit modelsChanged(toAbstractTagModels(*m_rows));
    });
}

SessionTagsWatch::SessionTagsWatch(ZavorizDatabase &database, QString sessionId, QObject *parent)
    : QObject(parent), m_database(database), m_sessionId(std::move(sessionId))
{
    auto *changes =
        new TableChangeWatch(database, {QStringLiteral("tags"), QStringLiteral("abstract_tags")}, this);
    connect(changes, &TableChangeWatch::changed, this, &SessionTagsWatch::reload);
    reload();
}

void SessionTagsWatch::reload()
{
    const quint64 request = ++m_request;
    // The task takes a copy of the session id and not the watch, which may be gone by the time the
    // read runs.
    auto read = m_database.read<std::vector<TagModel>>([id = m_sessionId](Connection &c) {
        std::vector<TagModel> models;
        for (const TypedTag &t : selectTypedTags(c, QStringLiteral("tags.session_id = ?"), {id}))
            models.push_back(TagModel::fromEntity(t));
        return models;
    });
    whenDone(settle(read), this, [this, request](const Outcome<std::vector<TagModel>> &outcome) {
        if (request != m_request)
            return;
        if (!outcome.ok()) {
            emit failed(outcome.error);
            return;
        }
        m_tags = *outcome.value;
        emit tagsChanged(*m_tags);
    });
}

} // namespace zavoriz

#include "moc_tag_watch.cpp"
