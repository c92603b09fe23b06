#pragma once

// A thin RAII wrapper over one SQLite connection. Values travel as Value (null, int, double,
// text; a QDateTime parameter binds as whole seconds, a bool as 0/1). Parameters are always
// bound, never spliced into the SQL text. Errors throw DatabaseError.
//
// Usage (inside ZavorizDatabase::write/transaction/read callbacks, on the database's threads):
//
//     connection.execute("DELETE FROM tags WHERE id = ?", {tagId});
//     const SqlRows rows = connection.query(
//         "SELECT * FROM training_sessions WHERE start_time BETWEEN ? AND ?", {from, to});
//     for (const ValueMap &row : rows) { TrainingSessionEntity s = trainingSessionsTable().map(row); }
//
//     Transaction transaction(connection);   // BEGIN IMMEDIATE
//     ...statements...
//     transaction.commit();                  // otherwise the destructor rolls back
//
// A Connection belongs to one thread at a time.

#include "core/value.h"
#include "data/database_error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zavoriz {

using SqlRows = std::vector<ValueMap>;

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    void bind(int index, const Value &value); // 1-based
    // Binds UTF-8 text as it is, without a text object (large columns); SQLite copies it.
    void bindText(int index, std::string_view utf8);
    // The same without a copy: the bytes must stay valid until the statement is reset (which
    // clears its bindings) or the text is bound again.
    void bindTextUntilReset(int index, std::string_view utf8);
    void bindAll(const ValueList &values);
    // Steps once; true while a row is available.
    bool step();
    // Resets the statement and clears its bindings.
    void reset();
    int columnCount() const;
    QString columnName(int index) const;
    Value columnValue(int index) const;
    bool isNull(int index) const;
    // The column's text as SQLite holds it (UTF-8); valid until the next step or reset.
    std::string_view columnText(int index) const;
    ValueMap row() const; // the current row, keyed by column label

private:
    friend class Connection;
    // Reset, bindings cleared and labels forgotten (SQLite prepares a kept statement again
    // after a schema change), ready for another caller.
    void rewind();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
    mutable std::vector<QString> m_columnNames;   // the labels, made at the first row()
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (creating when missing) the file at path.
    void open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }

    // Runs one statement; returns the number of rows it changed.
    qint64 execute(const QString &sql, const ValueList &parameters = {});
    // Runs statements without parameters, separated by semicolons.
    void executeScript(const QString &sql);
    SqlRows query(const QString &sql, const ValueList &parameters = {});
    // The first column of the first row, or null.
    Value queryValue(const QString &sql, const ValueList &parameters = {});
    Statement prepare(const QString &sql);

private:
    struct CachedEntry;

public:
    // A statement prepared once per connection and kept for later calls with the same SQL text
    // (execute, query and queryValue take theirs from here too): held while it runs, then reset
    // with its bindings cleared. SQL that is already held (run again inside its own steps) gets
    // a statement of its own.
    class CachedStatement {
    public:
        CachedStatement(CachedStatement &&other) noexcept;
        CachedStatement(const CachedStatement &) = delete;
        CachedStatement &operator=(const CachedStatement &) = delete;
        ~CachedStatement();
        Statement &operator*() const { return *m_statement; }
        Statement *operator->() const { return m_statement; }

    private:
        friend class Connection;
        CachedStatement(std::shared_ptr<CachedEntry> entry, std::unique_ptr<Statement> own);
        std::shared_ptr<CachedEntry> m_entry; // the kept statement, held by this
        std::unique_ptr<Statement> m_own;     // or a statement of its own
        Statement *m_statement = nullptr;
    };
    CachedStatement cached(const QString &sql);

    qint64 lastInsertRowId() const;
    qint64 changes() const;
    int userVersion();
    void setUserVersion(int version);
    bool inTransaction() const;

    sqlite3 *handle() const { return m_db; }

    // Records the tables whose rows committed statements change (inserts, updates, deletes);
    // changes that are rolled back are dropped. takeChangedTables() hands them over and clears.
    void trackChanges();
    QStringList takeChangedTables();
    // Hands the changed tables to the reporter, when one is set and some changed. The database
    // calls it at the end of each writer task, before the task's future completes.
    void setChangeReporter(std::function<void(const QStringList &tables)> reporter);
    void reportChanges();

private:
    struct ChangeLog;
    struct StatementCache;
    sqlite3 *m_db = nullptr;
    QString m_path;
    std::unique_ptr<ChangeLog> m_changes;
    std::unique_ptr<StatementCache> m_statements;
    std::function<void(const QStringList &)> m_changeReporter;
};

// Rolls back in its destructor unless commit() ran.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace zavoriz
