#include "data/database.h"

#include "data/database_log.h"
#include "data/migration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zavoriz {

QString getDatabaseFileName()
{
    return QStringLiteral("dev-zavoriz.sqlite");
}

namespace {

const QString kSetupStatement = QStringLiteral("PRAGMA journal_mode = WAL");

// The page size of a new file. The training sessions' sample columns are long texts kept in
// overflow pages: with 16 KiB pages a session takes a quarter of the page reads and writes and
// of the write-ahead log's frames (and the automatic checkpoint, counted in pages, copies 16 MB at
// a time). It applies only before the file's first write: an existing file keeps its size.
const QString kNewFilePageSize = QStringLiteral("PRAGMA page_size = 16384");

QString accessMessage(const QString &path)
{
    return QStringLiteral("Cannot access database file at ") + path +
           QStringLiteral(". Please check app permissions or choose a different location in settings.");
}

} // namespace

struct ZavorizDatabase::Impl {
    explicit Impl(DirectoryProvider provider) : directoryProvider(std::move(provider)) {}

    DirectoryProvider directoryProvider;

    // Guards everything below.
    mutable std::mutex mutex;
    State state = State::NotOpened;
    std::exception_ptr failure;
    QString path;
    std::vector<Task> waiting; // issued while the opening runs, in issue order
    bool stopping = false;
    bool writerStopped = false; // the writer has run its queue dry while stopping and ended

    std::mutex listenerMutex;
    std::map<int, ChangeListener> listeners;
    int nextListener = 1;

    // Writer: one thread, one FIFO queue.
    std::thread writerThread;
    std::condition_variable writerWake;
    std::deque<Task> writerQueue;
    Connection writer;

    // Readers: each idle reader waits in `idle` (longest waiting first); pending selects wait in
    // `pendingReads`. A reader takes its next select straight from `pendingReads` when it ends one.
    struct Reader {
        std::thread thread;
        std::condition_variable wake;
        std::optional<Task> assigned;
        Connection connection;
        std::exception_ptr openError;
    };
    Reader readers[readerCount];
    std::deque<int> idle;
    std::deque<Task> pendingReads;

    void startWriter()
    {
        writerThread = std::thread([this] { writerLoop(); });
    }

    void writerLoop()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                writerWake.wait(lock, [this] { return stopping || !writerQueue.empty(); });
                if (writerQueue.empty()) {
                    writerStopped = true;
                    return;
                }
                task = std::move(writerQueue.front());
                writerQueue.pop_front();
            }
            task.run(writer);
            notifyChanges();
        }
    }

    // What a task left unreported (the task reports its own changes before it completes).
    void notifyChanges()
    {
        const QStringList tables = writer.takeChangedTables();
        if (!tables.isEmpty())
            notifyListeners(tables);
    }

    void notifyListeners(const QStringList &tables)
    {
        std::vector<ChangeListener> targets;
        {
            std::lock_guard lock(listenerMutex);
            for (const auto &[id, listener] : listeners)
                targets.push_back(listener);
        }
        for (const ChangeListener &listener : targets) {
            try {
                listener(tables);
            } catch (...) {
                databaseLog().error(QStringLiteral("A change listener failed"));
            }
        }
    }

    void readerLoop(int index)
    {
        Reader &reader = readers[index];
        try {
            reader.connection.open(path);
            try {
                reader.connection.execute(kSetupStatement);
            } catch (const DatabaseError &e) {
                databaseLog().warning(QStringLiteral("Setup statement failed on a reader connection"),
                                      e.message());
            }
        } catch (...) {
            reader.openError = std::current_exception();
            databaseLog().error(QStringLiteral("Cannot open a reader connection to ") + path);
        }
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                reader.wake.wait(lock, [&] { return stopping || reader.assigned.has_value(); });
                if (!reader.assigned)
                    return;
                task = std::move(*reader.assigned);
                reader.assigned.reset();
            }
            if (reader.openError)
                task.fail(reader.openError);
            else
                task.run(reader.connection);
            std::lock_guard lock(mutex);
            if (!pendingReads.empty()) {
                reader.assigned = std::move(pendingReads.front());
                pendingReads.pop_front();
            } else {
                idle.push_back(index);
            }
        }
    }

    // Called with the mutex held, once the database is open.
    void dispatch(Task task)
    {
        if (!task.isRead) {
            writerQueue.push_back(std::move(task));
            writerWake.notify_one();
            return;
        }
        if (!idle.empty()) {
            const int index = idle.front();
            idle.pop_front();
            readers[index].assigned = std::move(task);
            readers[index].wake.notify_one();
            return;
        }
        pendingReads.push_back(std::move(task));
    }

    // Runs on the writer thread, once.
    void openDatabase()
    {
        QString directory;
        try {
            directory = directoryProvider().result();
        } catch (const std::exception &e) {
            databaseLog().error(QStringLiteral("Cannot find the application directory"),
                                QString::fromUtf8(e.what()));
            throw DatabaseError(QStringLiteral("Cannot find the application directory: ") +
                                    QString::fromUtf8(e.what()),
                                DatabaseError::Kind::Access);
        }
        const QDir dir(directory);
        if (!dir.exists()) {
            if (!QDir().mkpath(dir.absolutePath())) {
                const QString message =
                    QStringLiteral("Cannot create the database directory ") + dir.absolutePath();
                databaseLog().error(message);
                throw DatabaseError(message, DatabaseError::Kind::Access);
            }
            databaseLog().info(QStringLiteral("Created database directory: ") + dir.absolutePath());
        }
        const QString filePath = QFileInfo(dir.filePath(getDatabaseFileName())).absoluteFilePath();
        {
            std::lock_guard lock(mutex);
            path = filePath;
        }

        // Access test: create the file when missing, then prove it opens for writing by appending
        // nothing; the content stays as it was.
        {
            QFile file(filePath);
            const bool existed = file.exists();
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                databaseLog().error(QStringLiteral("Database file is not writable: ") + filePath,
                                    file.errorString());
                throw DatabaseError(accessMessage(filePath), DatabaseError::Kind::Access);
            }
            if (!existed)
                databaseLog().info(QStringLiteral("Created database file: ") + filePath);
            if (file.write("", 0) < 0) {
                databaseLog().error(QStringLiteral("Database file is not writable: ") + filePath,
                                    file.errorString());
                throw DatabaseError(accessMessage(filePath), DatabaseError::Kind::Access);
            }
            databaseLog().debug(QStringLiteral("Database file is writable: ") + filePath);
        }

        writer.open(filePath);
        // The stored version is checked before anything writes to the file, so a file this
        // program cannot handle stays exactly as it was.
        const int stored = writer.userVersion();
        checkStoredVersion(stored, filePath);
        if (stored == 0)
            writer.execute(kNewFilePageSize);
        try {
            writer.execute(kSetupStatement);
        } catch (const DatabaseError &e) {
            databaseLog().warning(QStringLiteral("Setup statement failed on the writer connection"),
                                  e.message());
        }
        migrate(writer, stored);
        runOpeningStatements(writer);
        writer.trackChanges();
        writer.setChangeReporter([this](const QStringList &tables) { notifyListeners(tables); });
    }
};

ZavorizDatabase::ZavorizDatabase(const QString &directory)
    : ZavorizDatabase(DirectoryProvider([directory] {
          QPromise<QString> promise;
          promise.start();
          promise.addResult(directory);
          promise.finish();
          return promise.future();
      }))
{
}

ZavorizDatabase::ZavorizDatabase(DirectoryProvider directoryProvider)
    : m_impl(std::make_unique<Impl>(std::move(directoryProvider)))
{
}

ZavorizDatabase::~ZavorizDatabase()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
        m_impl->writerWake.notify_all();
        for (auto &reader : m_impl->readers)
            reader.wake.notify_all();
    }
    if (m_impl->writerThread.joinable())
        m_impl->writerThread.join();
    for (auto &reader : m_impl->readers) {
        if (reader.thread.joinable())
            reader.thread.join();
    }
    // Work still pending when the threads stopped can no longer run: it fails rather than
    // vanishing (a future dropped unfinished is only cancelled, and continuations that expect a
    // result or an error then read a result that is not there).
    const auto stopped = std::make_exception_ptr(DatabaseError(QStringLiteral("The database was closed")));
    for (Task &task : m_impl->pendingReads)
        task.fail(stopped);
    for (Task &task : m_impl->waiting)
        task.fail(stopped);
    for (auto &reader : m_impl->readers) {
        if (reader.assigned)
            reader.assigned->fail(stopped);
    }
}

ZavorizDatabase::State ZavorizDatabase::state() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state;
}

QString ZavorizDatabase::filePath() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->path;
}

QFuture<void> ZavorizDatabase::open()
{
    return write<void>([](Connection &) {});
}

int ZavorizDatabase::addChangeListener(ChangeListener listener)
{
    std::lock_guard lock(m_impl->listenerMutex);
    const int id = m_impl->nextListener++;
    m_impl->listeners.emplace(id, std::move(listener));
    return id;
}

void ZavorizDatabase::removeChangeListener(int id)
{
    std::lock_guard lock(m_impl->listenerMutex);
    m_impl->listeners.erase(id);
}

QFuture<SqlRows> ZavorizDatabase::select(const QString &sql, const ValueList &parameters)
{
    return read<SqlRows>([sql, parameters](Connection &c) { return c.query(sql, parameters); });
}

QFuture<qint64> ZavorizDatabase::execute(const QString &sql, const ValueList &parameters)
{
    return write<qint64>([sql, parameters](Connection &c) { return c.execute(sql, parameters); });
}

void ZavorizDatabase::submit(Task task)
{
    Impl &d = *m_impl;
    std::unique_lock lock(d.mutex);
    if (d.stopping && (task.isRead || d.writerStopped || d.state != State::Open)) {
        // Asked from another thread while the database closes: the readers may be gone already
        // and so may the writer, which runs the writes queued before it ends.
        lock.unlock();
        task.fail(std::make_exception_ptr(DatabaseError(QStringLiteral("The database was closed"))));
        return;
    }
    switch (d.state) {
    case State::Open:
        d.dispatch(std::move(task));
        return;
    case State::Failed: {
        const std::exception_ptr failure = d.failure;
        lock.unlock();
        task.fail(failure);
        return;
    }
    case State::Opening:
        d.waiting.push_back(std::move(task));
        return;
    case State::NotOpened:
        break;
    }
    d.state = State::Opening;
    d.waiting.push_back(std::move(task));
    Task opening;
    opening.run = [&d](Connection &) {
        std::exception_ptr failure;
        try {
            d.openDatabase();
        } catch (const DatabaseError &e) {
            databaseLog().error(QStringLiteral("Opening the database failed"), e.message());
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        std::vector<Task> waiting;
        {
            std::lock_guard guard(d.mutex);
            waiting.swap(d.waiting);
            if (failure) {
                d.state = State::Failed;
                d.failure = failure;
                d.writer.close();
            } else {
                d.state = State::Open;
                for (int i = 0; i < readerCount; ++i) {
                    d.idle.push_back(i);
                    d.readers[i].thread = std::thread([&d, i] { d.readerLoop(i); });
                }
                for (Task &t : waiting)
                    d.dispatch(std::move(t));
            }
        }
        if (failure) {
            for (Task &t : waiting)
                t.fail(failure);
        }
    };
    d.writerQueue.push_back(std::move(opening));
    d.startWriter();
}

} // namespace zavoriz
