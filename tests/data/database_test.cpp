/*
 * Runs the database against real SQLite files in temporary directories, from opening and version
 * checks to transactions, parallel reads and change listeners. Opening is put off until the first
 * statement or an explicit open(), and its failure arrives through the futures of the statements.
 * Reads go to a small set of reader threads, while writes and transactions share one writer. Tests
 * that need an existing file build it first through a plain Connection that is closed before the
 * database opens the file.
 */
#include "data/database.h"
#include "data/migration.h"
#include "data/schema.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"
#include "data/tables/training_session_entity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace zavoriz {
namespace {

// The whole content, taken before and after a refused opening, so that a change of a single byte
// shows.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Makes a plain SQLite file with the given user_version and one table.
void makeFileAtVersion(const QString &path, int version)
{
    // Local to this function, so the file is closed again before the caller reads its bytes or
    // opens it as a database.
    Connection c;
    c.open(path);
    c.execute("CREATE TABLE keep (x INTEGER)");
    c.execute("INSERT INTO keep VALUES (1)");
    c.setUserVersion(version);
}

// Gives the message of the DatabaseError that the future carries, or an empty string when the
// statement succeeded. Waiting on the future rethrows what the statement threw; exceptions of
// other types pass through to the test.
QString errorOf(QFuture<SqlRows> future)
{
    try {
        future.waitForFinished();
        future.result();
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return {};
}

TEST(Database, NewFileHasVersion22WalAndTheTablesInCreationOrder)
{
    QTemporaryDir tmp;
    // Neither of the two directories exists yet, so opening has to create the parent as well.
    const QString appDir = tmp.path() + "/missing/zavoriz";
    ZavorizDatabase db(appDir);
    // The number is the current schema version. It changes with each new migration, and so does
    // the version that counts as too new in the test further down.
    EXPECT_EQ(db.select("PRAGMA user_version").result().at(0).value("user_version"), Value(22));
    EXPECT_EQ(db.filePath(), QDir(appDir).absoluteFilePath("dev-zavoriz.sqlite"));
    EXPECT_EQ(db.select("PRAGMA journal_mode").result().at(0).value("journal_mode"), Value("wal"));
    // SQLite keeps foreign_keys per connection and not in the file, so the question goes through
    // write() to reach the connection that does the inserts.
    const Value foreignKeys =
        db.write<Value>([](Connection &c) { return c.queryValue("PRAGMA foreign_keys"); }).result();
    EXPECT_EQ(foreignKeys, Value(1));
    // The size is in bytes: 256 × 1024 × 1024 = 268435456.
    EXPECT_EQ(db.write<Value>([](Connection &c) { return c.queryValue("PRAGMA mmap_size"); }).result(),
              Value(268435456));

    // SQLite adds a row to sqlite_master for each table it creates, so rowid order is the order of
    // creation. Its own tables, whose names begin with sqlite_, are left out.
    const SqlRows stored =
        db.select("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                  "'sqlite_%' ORDER BY rowid")
            .result();
    const auto entities = allSchemaEntities();
    // The loop indexes both lists by the same i, so a difference in length has to end the test
    // here.
    ASSERT_EQ(stored.size(), entities.size());
    for (size_t i = 0; i < entities.size(); ++i) {
        EXPECT_EQ(stored[i].value("name").toQString(), entities[i]->actualTableName());
        // SQLite keeps the statement as written, without IF NOT EXISTS and the semicolon.
        QString expected = entities[i]->createStatement();
        // A statement such as "CREATE TABLE IF NOT EXISTS t (x);" becomes "CREATE TABLE t (x)".
        // The chop takes exactly one character, so createStatement() has to end in the semicolon
        // without a line break after it.
        expected.replace("CREATE TABLE IF NOT EXISTS ", "CREATE TABLE ");
        expected.chop(1);
        EXPECT_EQ(stored[i].value("sql").toQString(), expected);
    }
    // No trigger or view, and no index besides what the primary keys bring and the lookups that
    // opening adds: by session, of a session begun in a given second, and of a Garmin night by
    // its end and its start.
    EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM sqlite_master WHERE type IN ('trigger', 'view')")
                  .result()
                  .at(0)
                  .value("n"),
              Value(0));
    // SQLite names the indexes it makes for primary keys and unique columns sqlite_autoindex_...,
    // and those are left out.
    const SqlRows indexes = db.select("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name NOT "
                                      "LIKE 'sqlite_autoindex_%' ORDER BY name")
                                .result();
    ASSERT_EQ(indexes.size(), 5u);
    EXPECT_EQ(indexes[0].value("name"), Value("garmin_sleeps_overlap_end"));
    EXPECT_EQ(indexes[1].value("name"), Value("garmin_sleeps_same_start"));
    EXPECT_EQ(indexes[2].value("name"), Value("training_session_laps_session_id"));
    EXPECT_EQ(indexes[3].value("name"), Value("training_session_sessions_session_id"));
    EXPECT_EQ(indexes[4].value("name"), Value("training_sessions_same_start"));
    // Only the lookups that name the indexed expressions use those indexes.
    const auto plan = [&](const QString &table, const QString &where) {
        // Joins the steps of the plan with a semicolon after each, so a plan with an additional
        // step would not equal the expected text.
        QString details;
        for (const ValueMap &row :
             db.select("EXPLAIN QUERY PLAN SELECT 1 FROM " + table + " WHERE " + where).result())
            details += row.value("detail").toQString() + ";";
        return details.toStdString();
    };
    // The index is on the expression start_time + 0, and SQLite uses it just where the query
    // writes that same expression. Adding 0 leaves the number as it is, so a query opts in to the
    // index by its spelling.
    EXPECT_EQ(plan("training_sessions", "start_time + 0 = 5"),
              "SEARCH training_sessions USING INDEX training_sessions_same_start (<expr>=?);");
    // The same condition on the bare column does not match the expression and reads the whole
    // table.
    EXPECT_EQ(plan("training_sessions", "start_time = 5"), "SCAN training_sessions;");
    EXPECT_EQ(plan("training_sessions", "start_time BETWEEN 1 AND 5"), "SCAN training_sessions;");
    // The two closing brackets are the end of the expression's placeholder and the greater-than
    // sign of the range.
    EXPECT_EQ(plan("garmin_sleeps", "end_time + 0 > 5"),
              "SEARCH garmin_sleeps USING INDEX garmin_sleeps_overlap_end (<expr>>?);");
    EXPECT_EQ(plan("garmin_sleeps", "start_time + 0 = 5"),
              "SEARCH garmin_sleeps USING INDEX garmin_sleeps_same_start (<expr>=?);");
    EXPECT_EQ(plan("garmin_sleeps", "start_time < 9 AND end_time > 5"), "SCAN garmin_sleeps;");
    EXPECT_EQ(plan("garmin_sleeps", "start_time = 5"), "SCAN garmin_sleeps;");
}

TEST(Database, TouchesNoFileUntilTheFirstStatement)
{
    QTemporaryDir tmp;
    const QString appDir = tmp.path() + "/zavoriz";
    {
        ZavorizDatabase db(appDir);
        EXPECT_EQ(db.state(), ZavorizDatabase::State::NotOpened);
    }
    // Checked after the block, so neither the constructor nor the destructor of a database that
    // ran no statement may create the directory.
    EXPECT_FALSE(QDir(appDir).exists());
}

TEST(Database, OpensOnceForStatementsIssuedTogether)
{
    QTemporaryDir tmp;
    // Atomic because the provider may be called on another thread than the one that reads the
    // count.
    std::atomic<int> calls{0};
    ZavorizDatabase db(ZavorizDatabase::DirectoryProvider([&] {
        ++calls;
        // Hands back a future that is already finished, so opening does not have to wait for the
        // directory.
        QPromise<QString> p;
        p.start();
        p.addResult(tmp.path());
        p.finish();
        return p.future();
    }));
    // The three are issued before one of them is awaited, so the later two can arrive while the
    // first is still opening the file. They must join that opening and not start their own.
    auto a = db.select("SELECT 1 AS one");
    auto b = db.execute("CREATE TABLE IF NOT EXISTS extra (x INTEGER)");
    auto c = db.select("SELECT 2 AS two");
    EXPECT_EQ(a.result().at(0).value("one"), Value(1));
    // A CREATE TABLE gives 0 as its result.
    EXPECT_EQ(b.result(), 0);
    EXPECT_EQ(c.result().at(0).value("two"), Value(2));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(db.state(), ZavorizDatabase::State::Open);
}

TEST(Database, FileThatCannotBeWrittenFailsWithTheAccessMessage)
{
    QTemporaryDir tmp;
    // A directory where the file should be: it cannot be opened for writing, even by root.
    QDir(tmp.path()).mkpath("dev-zavoriz.sqlite");
    ZavorizDatabase db(tmp.path());
    const QString path = QDir(tmp.path()).absoluteFilePath("dev-zavoriz.sqlite");
    const QString expected = "Cannot access database file at " + path +
                             ". Please check app permissions or choose a different location in settings.";
    EXPECT_EQ(errorOf(db.select("SELECT 1")), expected);
    // A second statement gets the same message, and the state stays Failed: the database does not
    // count as open after a failed attempt.
    EXPECT_EQ(errorOf(db.select("SELECT 1")), expected);
    EXPECT_EQ(db.state(), ZavorizDatabase::State::Failed);
}

TEST(Database, VersionBelowFourFailsForEveryStatementAndLeavesTheFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("dev-zavoriz.sqlite");
    makeFileAtVersion(path, 2);
    // Taken once the preparing connection is closed, so the later comparison covers just what the
    // database did.
    const QByteArray before = fileBytes(path);
    ZavorizDatabase db(tmp.path());
    EXPECT_EQ(errorOf(db.select("SELECT 1")), "Unknown migration from 2");
    EXPECT_EQ(errorOf(db.select("SELECT 1")), "Unknown migration from 2");
    // errorOf takes a future of rows and execute gives one of a number, so the exception is caught
    // by hand. This also allows a look at its kind.
    try {
        db.execute("DELETE FROM keep").result();
        FAIL();
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::Argument);
    }
    // Neither the DELETE nor the opening may have reached the file. Switching to WAL rewrites
    // bytes in the header, so the version has to be checked before that.
    EXPECT_EQ(fileBytes(path), before);
}

TEST(Database, VersionNewerThanTheAppIsRefusedAndLeftUntouched)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("dev-zavoriz.sqlite");
    // One above the current version 22. When the schema version goes up this has to go up too, or
    // the file would no longer count as newer.
    makeFileAtVersion(path, 23);
    const QByteArray before = fileBytes(path);
    ZavorizDatabase db(tmp.path());
    const QString error = errorOf(db.select("SELECT 1"));
    EXPECT_TRUE(error.contains("schema version 23")) << error.toStdString();
    EXPECT_TRUE(error.contains("left unchanged"));
    EXPECT_EQ(fileBytes(path), before);
    // Checked while the database object still exists, so a log file could not have been removed by
    // closing it.
    EXPECT_FALSE(QFile::exists(path + "-wal"));
}

TEST(Database, FileAtVersion22OpensWithoutChanges)
{
    QTemporaryDir tmp;
    {
        ZavorizDatabase db(tmp.path());
        db.execute("INSERT INTO abstract_tags VALUES ('a', 'code', NULL, 'zavoriz', '#fff')").result();
    }
    // The block above has closed the first database, so this one finds a file that is already at
    // the current version, and the row has to survive.
    ZavorizDatabase db(tmp.path());
    EXPECT_EQ(db.select("SELECT id FROM abstract_tags").result().size(), 1u);
}

TEST(Database, NewFileTakesLargePagesAndAnExistingFileKeepsItsOwn)
{
    QTemporaryDir fresh;
    {
        // SQLite takes a page size only while the file is still empty, so it has to be set before
        // the journal mode and the first table.
        ZavorizDatabase db(fresh.path());
        db.execute("INSERT INTO abstract_tags VALUES ('a', 'code', NULL, 'zavoriz', '#fff')").result();
        EXPECT_EQ(db.select("PRAGMA page_size").result().at(0).value("page_size"), Value(16384));
    }
    {
        // The page size is stored in the file, so the second opening reports it again.
        ZavorizDatabase reopened(fresh.path());
        EXPECT_EQ(reopened.select("PRAGMA page_size").result().at(0).value("page_size"), Value(16384));
        EXPECT_EQ(reopened.select("SELECT id FROM abstract_tags").result().size(), 1u);
    }

    // A current file made with SQLite's default pages, as earlier versions of the app made them.
    QTemporaryDir existing;
    const QString path = existing.filePath("dev-zavoriz.sqlite");
    {
        Connection c;
        c.open(path);
        // Set before the tables are made: once a file is in WAL mode its page size is fixed, and
        // opening it later cannot change the size.
        c.execute("PRAGMA journal_mode = WAL");
        // Starting from version 0 creates the tables on this plain connection, without the page
        // size that the database class chooses for new files.
        migrate(c, 0);
        c.execute("INSERT INTO abstract_tags VALUES ('b', 'code', NULL, 'zavoriz', '#fff')");
    }
    ZavorizDatabase db(existing.path());
    // Still the size the file was made with, although the database would give a new file 16384.
    EXPECT_EQ(db.select("PRAGMA page_size").result().at(0).value("page_size"), Value(4096));
    EXPECT_EQ(db.select("SELECT id FROM abstract_tags").result().size(), 1u);
    db.execute("INSERT INTO abstract_tags VALUES ('c', 'code', NULL, 'zavoriz', '#fff')").result();
    EXPECT_EQ(db.select("SELECT id FROM abstract_tags").result().size(), 2u);
}

TEST(Database, ForeignKeysAreEnforcedOnWrites)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    TrainingSessionEntity session;
    session.id = "s1";
    session.type = "running";
    session.integration = "garmin";
    session.deviceId = 42; // no such device
    // The insert is only queued by insertRow; the constraint error comes out when the result is
    // asked for.
    EXPECT_THROW(insertRow(db, trainingSessionsTable(), session).result(), DatabaseError);

    // The id 0 in the entity is not stored. SQLite assigns the id, and the future gives it back as
    // 1.
    const qint64 deviceId =
        insertCompanion(db, devicesTable(),
                        DevicesCompanion::insert(DeviceEntity{0, "123", "garmin", "edge", "bike"}))
            .result();
    EXPECT_EQ(deviceId, 1);
    // With a device that exists, the same row that was refused above is accepted.
    session.deviceId = deviceId;
    insertRow(db, trainingSessionsTable(), session).result();
    const auto sessions = selectRows(db, trainingSessionsTable()).result();
    ASSERT_EQ(sessions.size(), 1u);
    // Compares the whole entity, so the fields left unset have to come back unset as well.
    EXPECT_TRUE(sessions[0] == session);
}

TEST(Database, TransactionRollsBackWhenTheWorkThrows)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    // The insert succeeds before the throw, so there is a row to undo. The exception ends the
    // transaction and then reaches the caller through the future.
    auto failing = db.transaction<void>([](Connection &c) {
        c.execute("INSERT INTO abstract_tags VALUES ('a', 'code', NULL, 'zavoriz', '#fff')");
        throw DatabaseError("stop");
    });
    EXPECT_THROW(failing.waitForFinished(), DatabaseError);
    EXPECT_TRUE(db.select("SELECT * FROM abstract_tags").result().empty());
    // The writer is usable afterwards.
    db.transaction<void>([](Connection &c) {
          c.execute("INSERT INTO abstract_tags VALUES ('b', 'code', NULL, 'zavoriz', '#fff')");
      }).waitForFinished();
    EXPECT_EQ(db.select("SELECT * FROM abstract_tags").result().size(), 1u);
}

// Holds callbacks until released and records how many ran at once and on which threads.
class Gate {
public:
    // Counts the caller in and then blocks it until open() is called. The wait gives up the mutex,
    // so further callers can enter and be counted while the first ones are held. Once the gate is
    // open, later callers go straight through.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_running;
        ++m_started;
        m_threads.insert(std::this_thread::get_id());
        // Updated under the same lock as the increment, so the peak cannot be missed between two
        // callers.
        m_maxRunning = std::max(m_maxRunning, m_running);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        --m_running;
        m_changed.notify_all();
    }
    // Waits (bounded, so a broken build fails instead of hanging) until `count` have started.
    bool waitStarted(int count)
    {
        std::unique_lock lock(m_mutex);
        // Gives the value of the condition at the end: false when 20 seconds pass with fewer than
        // count started.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_started >= count; });
    }
    // Releases the callers held now and those that come later; the gate does not close again.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    int maxRunning()
    {
        std::lock_guard lock(m_mutex);
        return m_maxRunning;
    }
    size_t threadCount()
    {
        std::lock_guard lock(m_mutex);
        return m_threads.size();
    }

private:
    // Guards the fields below. Callbacks change them on the database's threads while the test
    // reads them on its own.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_running = 0;
    // Only grows, while m_running falls again when a callback leaves. A test can therefore wait
    // for a number of starts without missing it.
    int m_started = 0;
    int m_maxRunning = 0;
    std::set<std::thread::id> m_threads;
};

TEST(Database, FiveSelectsRunFourAtOnceAndTheFifthWaitsForAFreeReader)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    // Opens the file beforehand, so the reads below do not have to wait for it.
    db.open().waitForFinished();
    Gate gate;
    std::vector<QFuture<int>> reads;
    for (int i = 0; i < 5; ++i) {
        // The gate is shared by reference, but i is copied because the loop changes it before the
        // callback runs.
        reads.push_back(db.read<int>([&gate, i](Connection &c) {
            gate.pass();
            return int(c.queryValue("SELECT ?", {i}).toInt());
        }));
    }
    ASSERT_TRUE(gate.waitStarted(4));
    // Four readers are busy, so the fifth select is still queued.
    EXPECT_EQ(gate.started(), 4);
    gate.open();
    // Each read gives back the number it bound itself, so results do not get mixed up between the
    // readers.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reads[i].result(), i);
    // Still 4 after the fifth read has run, and on 4 threads: it took over a reader that had
    // become free.
    EXPECT_EQ(gate.maxRunning(), 4);
    EXPECT_EQ(gate.threadCount(), 4u);
}

TEST(Database, WritesRunOneAfterAnother)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    Gate gate;
    // Holds the writer inside the gate, so the transaction issued next has to queue behind it.
    auto first = db.write<int>([&gate](Connection &) {
        gate.pass();
        return 1;
    });
    auto second = db.transaction<int>([&gate](Connection &) {
        gate.pass();
        return 2;
    });
    ASSERT_TRUE(gate.waitStarted(1));
    EXPECT_FALSE(second.isFinished());
    EXPECT_EQ(gate.started(), 1);
    gate.open();
    EXPECT_EQ(first.result() + second.result(), 3);
    // The peak is taken after both have finished, so it also shows that they did not overlap once
    // the gate was open.
    EXPECT_EQ(gate.maxRunning(), 1);
}

TEST(Database, ACallerReadsItsOwnWriteAfterAwaitingIt)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    // A select runs on another connection than the insert, and in WAL mode it sees what was
    // committed when it began. The future of a write may therefore complete only after the commit.
    // Twenty rounds give a wrong order more chances to show.
    for (int i = 0; i < 20; ++i) {
        db.execute("INSERT INTO abstract_tags VALUES (?, 'code', NULL, 'zavoriz', '#fff')",
                   {QString::number(i)})
            .waitForFinished();
        EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM abstract_tags").result().at(0).value("n"),
                  Value(i + 1));
    }
}

TEST(Database, BadSqlFailsOnlyThatStatement)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    EXPECT_FALSE(errorOf(db.select("SELECT * FROM no_such_table")).isEmpty());
    // One value for a table of five columns: SQLite refuses the statement before a row is written.
    EXPECT_THROW(db.execute("INSERT INTO abstract_tags VALUES (?)", {1}).result(), DatabaseError);
    EXPECT_EQ(db.select("SELECT 1 AS x").result().at(0).value("x"), Value(1));
}

TEST(Database, ChangeListenersHearOfCommittedRowChanges)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    // The listener is called on the writer's thread and the test reads the list on its own.
    std::mutex mutex;
    std::vector<QStringList> heard;
    const int id = db.addChangeListener([&](const QStringList &tables) {
        std::lock_guard lock(mutex);
        heard.push_back(tables);
    });
    auto heardSoFar = [&] {
        std::lock_guard lock(mutex);
        return heard;
    };
    db.execute("INSERT INTO abstract_tags VALUES ('a', 'code', NULL, 'zavoriz', '#fff')").waitForFinished();
    // A transaction is reported once, after its commit, with the names of both tables it changed.
    db.transaction<void>([](Connection &c) {
          c.execute("INSERT INTO abstract_tags VALUES ('b', 'code', NULL, 'zavoriz', '#fff')");
          c.execute("INSERT INTO tags VALUES ('t', 'b', 1, 2, 3, 4, NULL, NULL, 'zavoriz')");
      }).waitForFinished();
    // The delete did change a row, but it is rolled back, so nothing may be reported.
    auto rolledBack = db.transaction<void>([](Connection &c) {
        c.execute("DELETE FROM tags WHERE id = 't'");
        throw DatabaseError("undo");
    });
    EXPECT_THROW(rolledBack.waitForFinished(), DatabaseError);
    db.select("SELECT 1").waitForFinished();
    db.execute("SELECT 1").waitForFinished(); // a write task that changes nothing
    // The last listener call happens on the writer right after its task; one more write flushes it.
    db.write<int>([](Connection &) { return 0; }).waitForFinished();
    // Two calls for the whole sequence: one for the single insert and one for the transaction. The
    // rollback, the select and the write that changed nothing add none.
    EXPECT_EQ(heardSoFar(), (std::vector<QStringList>{{"abstract_tags"}, {"abstract_tags", "tags"}}));
    db.removeChangeListener(id);
    // The row is still there because its first deletion was rolled back. This delete really
    // changes the table, and a listener still registered would hear of it.
    db.execute("DELETE FROM tags WHERE id = 't'").waitForFinished();
    db.write<int>([](Connection &) { return 0; }).waitForFinished();
    EXPECT_EQ(heardSoFar().size(), 2u);
}

// A caller that awaited its write finds the listeners told already, so a read it starts next
// can tell which changes it covers.
TEST(Database, ChangeListenersHearOfAWriteBeforeItsFutureCompletes)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    std::atomic<int> heard{0};
    const int id = db.addChangeListener([&](const QStringList &) { ++heard; });
    for (int i = 0; i < 20; ++i) {
        db.execute("INSERT INTO abstract_tags VALUES (?, 'code', NULL, 'zavoriz', '#fff')", {QStringLiteral("a%1").arg(i)})
            .waitForFinished();
        // Checked right after the wait, without a further write to flush the call. A listener told
        // after the future completes would sometimes leave the count at i.
        ASSERT_EQ(heard.load(), i + 1);
    }
    db.transaction<void>([](Connection &c) { c.execute("DELETE FROM abstract_tags WHERE id = 'a0'"); }).waitForFinished();
    // The 20 inserts and this one transaction make 21.
    EXPECT_EQ(heard.load(), 21);
    db.removeChangeListener(id);
}

TEST(DatabaseFile, NameIsTheDevelopmentOne)
{
    // Tests above prepare files under this name; if it changed, the database would make a new file
    // beside them.
    EXPECT_EQ(getDatabaseFileName(), "dev-zavoriz.sqlite");
}

} // namespace
} // namespace zavoriz
