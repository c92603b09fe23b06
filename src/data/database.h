#pragma once

// ZavorizDatabase: the application's one SQLite database ("dev-zavoriz.sqlite" in the
// application directory), schema version 22. Created once by the service registry; creating it
// touches no file. The file is opened lazily, at the first statement: the directory and file are
// created when missing and tested for write access, the schema is created or upgraded step by
// step, and then the opening statements run. A failed opening is final for the object: every
// statement then fails with the same DatabaseError.
//
// Threads: one writer connection and four readers, each on a thread of its own for the life of
// the object. Selects (select, read) go to the readers, first come first served; everything else
// (execute, write, transaction) runs on the writer, one after another. Every call returns a
// QFuture that fails with DatabaseError on error; a caller reads its own write after awaiting it.
//
// Usage (any thread; continue with thenIn(future, context, ...), tests may wait on result()):
//
//     ZavorizDatabase &db = ...;
//     QFuture<SqlRows> rows = db.select("SELECT * FROM tags WHERE session_id = ?", {sessionId});
//     QFuture<qint64> changed = db.execute("DELETE FROM tags WHERE id = ?", {tagId});
//     QFuture<int> saved = db.transaction<int>([=](Connection &c) {
//         insertRow(c, trainingSessionsTable(), session, OnConflict::Replace);   // table_statements.h
//         for (const SessionLap &lap : laps)
//             insertRow(c, trainingSessionLapsTable(), lap, OnConflict::Replace);
//         return int(laps.size());
//     });   // commits when the callback returns, rolls back when it throws
//     QFuture<std::vector<Tag>> tags = db.read<std::vector<Tag>>([](Connection &c) {
//         return selectRows(c, tagsTable(), "WHERE integration = ?", {"oura"});
//     });
//
// Callbacks run on the database threads: give them copies, never QObjects you do not own.

#include "core/read_only_sql.h"
#include "data/connection.h"
#include "data/database_error.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace zavoriz {

// The file name of the database in the application directory.
QString getDatabaseFileName();

class ZavorizDatabase final : public ReadOnlySql {
public:
    static constexpr int schemaVersion = 22;
    static constexpr int readerCount = 4;

    // Gives the application directory at the moment of opening (getZavorizAppDirectory).
    using DirectoryProvider = std::function<QFuture<QString>()>;

    enum class State { NotOpened, Opening, Open, Failed };

    explicit ZavorizDatabase(const QString &directory);
    explicit ZavorizDatabase(DirectoryProvider directoryProvider);
    // Lets queued work finish, then stops the threads. The application never destroys it.
    ~ZavorizDatabase();
    ZavorizDatabase(const ZavorizDatabase &) = delete;
    ZavorizDatabase &operator=(const ZavorizDatabase &) = delete;

    State state() const;
    QString filePath() const; // empty until the opening has found it

    // Opens the database if not yet done; completes when it is open.
    QFuture<void> open();

    // Called on the writer thread after each write whose committed statements inserted, updated
    // or deleted rows, with the names of the tables they changed, before the write's future
    // completes. Watched queries (the list of abstract tags, one session's tags) re-run on it;
    // post to your own thread before touching QObjects. Not called for schema changes or for
    // "DELETE FROM t" without a WHERE clause.
    using ChangeListener = std::function<void(const QStringList &tables)>;
    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int id);

    QFuture<SqlRows> select(const QString &sql, const ValueList &parameters = {}) override;
    // Runs one statement on the writer; gives the number of changed rows.
    QFuture<qint64> execute(const QString &sql, const ValueList &parameters = {});

    // Runs work on a reader connection (selects only).
    template <typename T> QFuture<T> read(std::function<T(Connection &)> work)
    {
        return run<T>(true, false, std::move(work));
    }
    // Runs work on the writer connection, outside a transaction.
    template <typename T> QFuture<T> write(std::function<T(Connection &)> work)
    {
        return run<T>(false, false, std::move(work));
    }
    // Runs work on the writer inside one transaction: committed when work returns, rolled back
    // when it throws (the future then fails with the error).
    template <typename T> QFuture<T> transaction(std::function<T(Connection &)> work)
    {
        return run<T>(false, true, std::move(work));
    }

private:
    struct Task {
        bool isRead = false;
        std::function<void(Connection &)> run;        // reports its own result
        std::function<void(std::exception_ptr)> fail; // when it cannot run at all
    };

    template <typename T> QFuture<T> run(bool isRead, bool inTransaction, std::function<T(Connection &)> work)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        Task task;
        task.isRead = isRead;
        task.run = [promise, inTransaction, work = std::move(work)](Connection &connection) {
            try {
                std::unique_ptr<Transaction> transaction;
                if (inTransaction)
                    transaction = std::make_unique<Transaction>(connection);
                if constexpr (std::is_void_v<T>) {
                    work(connection);
                    if (transaction)
                        transaction->commit();
                } else {
                    T result = work(connection);
                    if (transaction)
                        transaction->commit();
                    promise->addResult(std::move(result));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            // The change listeners hear of the write before its caller does.
            connection.reportChanges();
            promise->finish();
        };
        task.fail = [promise](std::exception_ptr error) {
            promise->setException(error);
            promise->finish();
        };
        submit(std::move(task));
        return future;
    }

    void submit(Task task);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zavoriz
