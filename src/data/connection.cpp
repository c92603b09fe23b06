/*
 * Wraps an SQLite connection with prepared statements, a statement cache, change tracking and a
 * transaction guard. execute(), query() and queryValue() borrow a statement from cached(), bind
 * all parameters, step it and give it back rewound when the borrowing object is destroyed.
 * SQLite's hooks collect the names of changed tables, which reportChanges() hands to the reporter
 * after commit. Failures surface as DatabaseError. open() comes before any statement, and
 * trackChanges() has to be called again after each open().
 */
#include "data/connection.h"

#include "data/table.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>

#include <set>

namespace zavoriz {

struct Connection::ChangeLog {
    std::set<QString> pending;   // changed inside the open transaction
    std::set<QString> committed; // changed and committed, not yet taken
};

// held is true while a CachedStatement uses the entry; such an entry is neither lent a second time
// nor dropped from the cache.
struct Connection::CachedEntry {
    Statement statement;
    bool held = false;
};

struct Connection::StatementCache {
    // Plenty for the statements one feature runs again and again; past it, the statements not
    // held are dropped and prepared again when next asked for.
    static constexpr qsizetype kLimit = 96;
    QHash<QString, std::shared_ptr<CachedEntry>> entries;
};

namespace {

// The mask keeps SQLite's primary result code: 2067, a unique violation, becomes 19, the general
// constraint error. The message is read from the connection, so no other call on it may come
// between the failure and this one.
[[noreturn]] void throwSqlite(sqlite3 *db, int code, const QString &context)
{
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw DatabaseError(context.isEmpty() ? message
                                          : message + QStringLiteral(" (") + context + QLatin1Char(')'),
                        DatabaseError::Kind::Sql, code & 0xff);
}

} // namespace

// Compiles only the first statement in the text, as the tail pointer is not asked for;
// executeScript() is the way to run several.
Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // released here; finalizing null does nothing.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throwSqlite(db, rc, sql);
    }
}

Statement::~Statement()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_statement(other.m_statement), m_sql(std::move(other.m_sql)),
      m_columnNames(std::move(other.m_columnNames))
{
    // Leaves one owner of the handle; otherwise both destructors would finalize it.
    other.m_statement = nullptr;
}

// Parameter indexes start at 1. The kind of value is not stored: booleans, date-times and
// durations become integers, lists and maps become JSON text, and columnValue() gives them back as
// plain numbers and strings.
void Statement::bind(int index, const Value &value)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case Value::Type::Null:
        rc = sqlite3_bind_null(m_statement, index);
        break;
    case Value::Type::Bool:
        rc = sqlite3_bind_int64(m_statement, index, value.toBool() ? 1 : 0);
        break;
    case Value::Type::Int:
        rc = sqlite3_bind_int64(m_statement, index, value.toInt());
        break;
    case Value::Type::Double:
        rc = sqlite3_bind_double(m_statement, index, value.toDouble());
        break;
    case Value::Type::DateTime:
        rc = sqlite3_bind_int64(m_statement, index, dateTimeToSeconds(value.toDateTime()));
        break;
    case Value::Type::Duration:
        // Whole-number division drops the remainder, so a count of 2500000 is stored as 2.
        rc = sqlite3_bind_int64(m_statement, index, value.toDuration().count() / 1000000);
        break;
    case Value::Type::String: {
        const QByteArray utf8 = value.toQString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the buffer is gone
        // at the end of this case.
        rc = sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case Value::Type::List:
    case Value::Type::Map: {
        const QByteArray json = value.toJsonText();
        rc = sqlite3_bind_text(m_statement, index, json.constData(), int(json.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc, m_sql);
}

// The count is checked up front because SQLite treats an unbound parameter as NULL and would run
// the statement without complaint.
void Statement::bindAll(const ValueList &values)
{
    const int expected = sqlite3_bind_parameter_count(m_statement);
    if (expected != int(values.size())) {
        throw DatabaseError(QStringLiteral("Statement expects %1 parameters, got %2 (%3)")
                                .arg(expected)
                                .arg(values.size())
                                .arg(m_sql),
                            DatabaseError::Kind::Argument);
    }
    for (size_t i = 0; i < values.size(); ++i)
        bind(int(i) + 1, values[i]);
}

void Statement::bindText(int index, std::string_view utf8)
{
    const int rc = sqlite3_bind_text64(m_statement, index, utf8.data(), sqlite3_uint64(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc, m_sql);
}

// SQLite keeps only the pointer here. The caller's bytes must stay unchanged until reset() or
// until the parameter is bound again.
void Statement::bindTextUntilReset(int index, std::string_view utf8)
{
    const int rc = sqlite3_bind_text64(m_statement, index, utf8.data(), sqlite3_uint64(utf8.size()),
                                       SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc, m_sql);
}

// Ask this before columnText() on the same column: once SQLite has converted a value, the type it
// reports is undefined.
bool Statement::isNull(int index) const
{
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

// The view points into SQLite's memory and ends with the next step() or reset(). NULL and empty
// text both give an empty view; isNull() tells them apart.
std::string_view Statement::columnText(int index) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    if (!text)
        return {};
    return std::string_view(text, size_t(sqlite3_column_bytes(m_statement, index)));
}

// True means a row is ready to be read, false that the statement has finished; any other result
// throws, including a busy database after the timeout.
bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwSqlite(m_db, rc, m_sql);
}

void Statement::reset()
{
    // The result is ignored because it only repeats an error step() has already thrown. Bindings
    // survive a reset in SQLite, so they are cleared separately.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

// Also forgets the labels. SQLite may compile a cached statement again after a schema change, and
// row() compares only the number of columns, so a renamed one would keep its old label.
void Statement::rewind()
{
    reset();
    m_columnNames.clear();
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString Statement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, index));
}

Value Statement::columnValue(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return Value(static_cast<long long>(sqlite3_column_int64(m_statement, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(m_statement, index));
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, index));
        const int size = sqlite3_column_bytes(m_statement, index);
        return Value(QString::fromUtf8(data, size));
    }
    default:
        return Value();
    }
}

ValueMap Statement::row() const
{
    // The labels of a prepared statement stay the same from row to row.
    const int count = columnCount();
    if (m_columnNames.size() != size_t(count)) {
        m_columnNames.clear();
        m_columnNames.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            m_columnNames.push_back(columnName(i));
    }
    ValueMap map;
    map.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        map.insert(m_columnNames[size_t(i)], columnValue(i));
    return map;
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

// Does nothing without an open connection or when tracking is already on. The hooks hold a bare
// pointer to the log, so the log has to last as long as the connection.
void Connection::trackChanges()
{
    if (!m_db || m_changes)
        return;
    m_changes = std::make_unique<ChangeLog>();
    sqlite3_update_hook(
        m_db,
        [](void *log, int, const char *, const char *table, sqlite3_int64) {
            // Called for each changed row; the set keeps a table's name once, however many rows
            // change.
            static_cast<ChangeLog *>(log)->pending.insert(QString::fromUtf8(table));
        },
        m_changes.get());
    sqlite3_commit_hook(
        m_db,
        [](void *log) {
            auto *changes = static_cast<ChangeLog *>(log);
            changes->committed.merge(changes->pending);
            // merge() leaves behind names that committed already holds, so pending still has to be
            // emptied.
            changes->pending.clear();
            // Zero lets the commit go ahead; any other value would make SQLite roll back.
            return 0;
        },
        m_changes.get());
    sqlite3_rollback_hook(
        m_db, [](void *log) { static_cast<ChangeLog *>(log)->pending.clear(); }, m_changes.get());
}

// Hands over each name once and in sorted order. Inside an open transaction its own changes stay
// pending and are left out.
QStringList Connection::takeChangedTables()
{
    QStringList tables;
    if (!m_changes)
        return tables;
    // A statement outside a transaction commits on its own without calling the commit hook.
    if (!inTransaction()) {
        m_changes->committed.merge(m_changes->pending);
        m_changes->pending.clear();
    }
    for (const QString &t : m_changes->committed)
        tables << t;
    m_changes->committed.clear();
    return tables;
}

void Connection::setChangeReporter(std::function<void(const QStringList &tables)> reporter)
{
    m_changeReporter = std::move(reporter);
}

// Without a reporter the log is left untouched, so names gathered so far can still be taken later.
void Connection::reportChanges()
{
    if (!m_changeReporter)
        return;
    const QStringList tables = takeChangedTables();
    if (!tables.isEmpty())
        m_changeReporter(tables);
}

void Connection::open(const QString &path)
{
    close();
    const QByteArray utf8 = path.toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(utf8.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open can still yield a handle that has to be closed, and the message must be
        // read from it before that. m_db is not set yet, so the connection stays closed.
        sqlite3_close_v2(db);
        throw DatabaseError(message + QStringLiteral(" (") + path + QLatin1Char(')'),
                            DatabaseError::Kind::Sql, rc & 0xff);
    }
    m_db = db;
    m_path = path;
    sqlite3_extended_result_codes(m_db, 0);
    // A locked database is retried for up to 10 seconds before the call fails as busy.
    sqlite3_busy_timeout(m_db, 10000);
}

void Connection::close()
{
    m_statements.reset(); // finalized before the connection closes
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Dropped after the connection, whose hooks point into it.
    m_changes.reset();
}

// Steps to the end and discards any rows. The count returned is that of the latest insert, update
// or delete, so after other statements, such as BEGIN, it is still the earlier one.
qint64 Connection::execute(const QString &sql, const ValueList &parameters)
{
    const CachedStatement statement = cached(sql);
    statement->bindAll(parameters);
    while (statement->step()) {
    }
    return sqlite3_changes64(m_db);
}

// Takes no parameters and bypasses the cache. Execution stops at the first error, and what ran
// before it stays unless a surrounding transaction is rolled back.
void Connection::executeScript(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(message + QStringLiteral(" (") + sql + QLatin1Char(')'), DatabaseError::Kind::Sql,
                            rc & 0xff);
    }
}

SqlRows Connection::query(const QString &sql, const ValueList &parameters)
{
    const CachedStatement statement = cached(sql);
    statement->bindAll(parameters);
    SqlRows rows;
    while (statement->step())
        rows.push_back(statement->row());
    return rows;
}

// Reads the first column of the first row; no row and a NULL both give an empty Value. The
// statement may be left partway, and its return to the cache resets it, which ends the read.
Value Connection::queryValue(const QString &sql, const ValueList &parameters)
{
    const CachedStatement statement = cached(sql);
    statement->bindAll(parameters);
    if (statement->step() && statement->columnCount() > 0)
        return statement->columnValue(0);
    return Value();
}

Statement Connection::prepare(const QString &sql)
{
    return Statement(m_db, sql);
}

// m_statement is set from the two members moved in just before it, so it must be declared after
// them.
Connection::CachedStatement::CachedStatement(std::shared_ptr<CachedEntry> entry, std::unique_ptr<Statement> own)
    : m_entry(std::move(entry)), m_own(std::move(own)),
      m_statement(m_entry ? &m_entry->statement : m_own.get())
{
}

Connection::CachedStatement::CachedStatement(CachedStatement &&other) noexcept
    : m_entry(std::move(other.m_entry)), m_own(std::move(other.m_own)), m_statement(other.m_statement)
{
    // The moved entry pointer is null as well, so the old object's destructor does not release an
    // entry the new one still uses.
    other.m_statement = nullptr;
}

// Rewinds first and frees the entry after, so the next borrower finds a statement without old
// bindings or rows.
Connection::CachedStatement::~CachedStatement()
{
    if (!m_entry)
        return; // a statement of its own (or moved from): finalized with m_own
    m_entry->statement.rewind();
    m_entry->held = false;
}

// Lends the cached statement for this exact text. If it is already in use, say by a query run
// while stepping the same SQL, the caller gets a separate statement, since sharing one would reset
// the outer loop.
Connection::CachedStatement Connection::cached(const QString &sql)
{
    if (!m_statements)
        m_statements = std::make_unique<StatementCache>();
    auto &entries = m_statements->entries;
    const auto found = entries.constFind(sql);
    if (found != entries.constEnd() && (*found)->held)
        return CachedStatement(nullptr, std::make_unique<Statement>(m_db, sql));
    std::shared_ptr<CachedEntry> entry;
    if (found != entries.constEnd()) {
        entry = *found;
    } else {
        // Compiled before the cache is touched, so SQL that fails to compile throws and leaves the
        // entries as they were.
        entry = std::make_shared<CachedEntry>(CachedEntry{Statement(m_db, sql)});
        // At 96 entries with 2 of them held, 94 are dropped and the new one makes 3.
        if (entries.size() >= StatementCache::kLimit)
            entries.removeIf([](const auto &kept) { return !kept.value()->held; });
        entries.insert(sql, entry);
    }
    entry->held = true;
    return CachedStatement(std::move(entry), nullptr);
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

qint64 Connection::changes() const
{
    return sqlite3_changes64(m_db);
}

int Connection::userVersion()
{
    return int(queryValue(QStringLiteral("PRAGMA user_version")).toInt());
}

void Connection::setUserVersion(int version)
{
    // A pragma takes no bound parameter; the version is an integer, never outside text.
    execute(QStringLiteral("pragma user_version = %1").arg(version));
}

// SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK; a closed connection counts as
// not in a transaction.
bool Connection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

// IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and not
// halfway through the work. SQLite does not nest BEGIN, so a second Transaction on the same
// connection throws.
Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

// Undoes the work when the scope is left without a successful commit(), for example through an
// exception. A DatabaseError is caught because one leaving a destructor would end the program.
Transaction::~Transaction()
{
    if (!m_done && m_connection.inTransaction()) {
        try {
            m_connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError &) {
            // The connection already rolled back (e.g. after a disk error); nothing left to undo.
        }
    }
}

void Transaction::commit()
{
    m_connection.execute(QStringLiteral("COMMIT"));
    // Set only once COMMIT has succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace zavoriz
