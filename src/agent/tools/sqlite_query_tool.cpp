#include "agent/tools/sqlite_query_tool.h"

#include "agent/tools/database_schema.h"
#include "agent/tools/tool_arguments.h"
#include "data/database.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/when_done.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger sqlToolLog()
{
    return getLogger(QStringLiteral("MCP"));
}

// Carries a failure of the connection or the statement, with a text meant for the answer's
// "error". Bad arguments use ToolArgumentError instead; the entry point treats both alike.
class SqlToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read-only connection that lives for one call.
class ReadOnlyConnection {
public:
    // Throws when the file cannot be opened or query_only cannot be set, so a constructed object
    // holds a connection ready for use. The settings must come before the assistant's statement is
    // prepared, because SQLite consults them from then on.
    explicit ReadOnlyConnection(const QString &path)
    {
        const QByteArray file = path.toUtf8();
        // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use
        // the handle at once. It stays local to one call of runReadOnly.
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            // The handle is null only when SQLite had no memory for it; otherwise it holds the
            // reason for the failure.
            const QString error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            throw SqlToolError(("Cannot open the database: " + error).toStdString());
        }
        // Error codes now carry details above the low byte, which is why later checks mask them:
        // 266 (a failed read) & 0xff gives 10, the plain I/O error.
        sqlite3_extended_result_codes(m_db, 1);
        // Another connection may hold a lock on the file; SQLite then retries for up to a second
        // before it reports the database as busy.
        sqlite3_busy_timeout(m_db, 1000);
        // Defensive mode disables SQL features that could damage the database file, such as a
        // writable schema.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        // Views and other schema objects may then call only functions that are marked as harmless,
        // since the schema comes from the file and not from this code.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // With no room for a further database, ATTACH fails even without the authorizer.
        sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
        char *message = nullptr;
        if (sqlite3_exec(m_db, "PRAGMA query_only = ON", nullptr, nullptr, &message) != SQLITE_OK) {
            const QString error = QString::fromUtf8(message ? message : "unknown error");
            // SQLite allocated the message, so it is copied into the QString first and then given
            // back to SQLite.
            sqlite3_free(message);
            throw SqlToolError(("Cannot make the connection read-only: " + error).toStdString());
        }
    }
    ~ReadOnlyConnection() { sqlite3_close_v2(m_db); }
    // Copying is off because two owners would close the same handle twice.
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    sqlite3 *handle() const { return m_db; }
    QString errorMessage() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3 *m_db = nullptr;
};

// Owns one prepared statement and finalizes it on every way out, exceptions included. Declare it
// after its connection, so that it is destroyed first. Finalizing a null statement does nothing,
// so an object that was never filled is fine.
class PreparedStatement {
public:
    PreparedStatement() = default;
    ~PreparedStatement() { sqlite3_finalize(m_statement); }
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    // For sqlite3_prepare_v2 to fill, once per object: a second fill would lose the first
    // statement without finalizing it.
    sqlite3_stmt **out() { return &m_statement; }
    sqlite3_stmt *get() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// Binds by the type of the value; `index` counts from 1, as SQLite does. Lists, maps and other
// types have no SQL counterpart here and throw. An index beyond the statement's placeholders makes
// SQLite return an error, which throws too.
void bindParameter(sqlite3_stmt *statement, int index, const Value &value, const ReadOnlyConnection &db)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case Value::Type::Null: rc = sqlite3_bind_null(statement, index); break;
    case Value::Type::Bool: rc = sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0); break;
    case Value::Type::Int: rc = sqlite3_bind_int64(statement, index, value.toInt()); break;
    case Value::Type::Double: rc = sqlite3_bind_double(statement, index, value.toDouble()); break;
    case Value::Type::String: {
        const QByteArray text = value.toQString().toUtf8();
        // TRANSIENT makes SQLite copy the bytes at once; `text` is gone at the end of this case,
        // long before the statement is stepped.
        rc = sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        throw SqlToolError(QStringLiteral("Parameter %1 must be a number, a text, a boolean or null").arg(index).toStdString());
    }
    if (rc != SQLITE_OK)
        throw SqlToolError(QStringLiteral("Cannot bind parameter %1: %2").arg(index).arg(db.errorMessage()).toStdString());
}

// Converts by the type of the stored value, not by the declared column type, as SQLite lets them
// differ from row to row. SQL NULL falls to the default and becomes a null Value.
Value columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Value(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length: the fetch may convert it to UTF-8, and the length
        // must be that of the converted form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return Value(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
        // A blob has no form of its own in the answer, so it travels as Base64 text: the three
        // bytes 01 02 03 become "AQID".
        return Value(QString::fromLatin1(QByteArray(bytes, sqlite3_column_bytes(statement, column)).toBase64()));
    }
    default: return Value();
    }
}

// What a statement of the tool may do, checked by SQLite as it prepares the statement: read the
// app's tables (schema "main"), call functions but those that reach outside the database, and a
// few pragmas that only describe the schema. Everything else (writes, also inside a CTE, ATTACH,
// transactions, pragmas that change the connection or the process) is refused, whatever text
// imported data may have steered the assistant to write.
struct Authorization {
    QString refused;   // what was refused first, for the error
};

bool isDescribingPragma(const char *name)
{
    static const char *const allowed[] = {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
                                          "foreign_key_list", "table_list", "user_version", "schema_version"};
    for (const char *pragma : allowed) {
        if (sqlite3_stricmp(name, pragma) == 0)
            return true;
    }
    return false;
}

int authorize(void *context, int action, const char *first, const char *second, const char *database, const char *)
{
    auto *authorization = static_cast<Authorization *>(context);
    auto refuse = [&](const QString &what) {
        // The first refusal is kept, as it names what stopped the statement; later ones would only
        // blur the message.
        if (authorization->refused.isEmpty())
            authorization->refused = what;
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        // A schema other than "main", such as "temp", is refused; the check is skipped when SQLite
        // names no database.
        if (database && sqlite3_stricmp(database, "main") != 0)
            return refuse(QStringLiteral("reading schema %1").arg(QString::fromUtf8(database)));
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // The last two compare only a prefix, 8 and 9 characters long, so any function whose name
        // merely begins that way is refused too.
        if (second && (sqlite3_stricmp(second, "load_extension") == 0 || sqlite3_stricmp(second, "fts3_tokenizer") == 0
                       || sqlite3_strnicmp(second, "readfile", 8) == 0 || sqlite3_strnicmp(second, "writefile", 9) == 0))
            return refuse(QStringLiteral("the function %1").arg(QString::fromUtf8(second)));
        return SQLITE_OK;
    case SQLITE_PRAGMA: {
        const bool takesTable = first && sqlite3_stricmp(first, "user_version") != 0 && sqlite3_stricmp(first, "schema_version") != 0;
        if (first && isDescribingPragma(first) && (!second || takesTable))
            return SQLITE_OK;
        return refuse(QStringLiteral("PRAGMA %1%2").arg(QString::fromUtf8(first ? first : ""),
                                                        second ? QStringLiteral(" = ") + QString::fromUtf8(second) : QString()));
    }
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return refuse(QStringLiteral("ATTACH and DETACH"));
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return refuse(QStringLiteral("writing %1").arg(QString::fromUtf8(first ? first : "")));
    default:
        return refuse(QStringLiteral("this kind of statement"));
    }
}

// printf() and format() with a huge width or precision ("%.*c" with 9e8) spend seconds in one
// step, which neither the time limit nor the length limit can interrupt. The connection's own
// versions check every width and precision first, then let SQLite's format the text on a
// private in-memory connection.
constexpr qint64 maxFormatWidth = 100000;

// Walks the format text and reads the width and precision of each conversion, either as digits or,
// for '*', from the argument whose turn it is. On a number over the limit it sets the SQL error
// itself and returns false, so the caller must only return. In "%.*c" with 900000000 the width is
// 0, the precision comes from values[1], and the call is refused.
bool formatWithinBounds(sqlite3_context *context, int count, sqlite3_value **values)
{
    if (count < 1 || sqlite3_value_type(values[0]) == SQLITE_NULL)
        return true;
    const auto *format = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    int argument = 1;
    for (const char *p = format; p && *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // Zero counts as a flag here, so "%05d" skips the 0 and reads the width 5.
        while (*p && std::strchr("-+ #!,0", *p))
            ++p;
        // Part 0 is the width, part 1 the precision: "%-10.3f" gives 10, then 3. Without a dot
        // after the width there is no second part.
        for (int part = 0; part < 2; ++part) {
            qint64 number = 0;
            if (*p == '*') {
                // A negative number counts by its size, as a negative width only means left
                // alignment. A '*' without an argument counts as 0.
                number = argument < count ? std::abs(sqlite3_value_int64(values[argument])) : 0;
                ++argument;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') {
                    // Stopping at 100001 keeps a long run of digits from overflowing while it
                    // still counts as too large.
                    number = std::min<qint64>(number * 10 + (*p - '0'), maxFormatWidth + 1);
                    ++p;
                }
            }
            if (number > maxFormatWidth) {
                sqlite3_result_error(context, "printf() width or precision exceeds the limit of 100000", -1);
                return false;
            }
            if (part == 0 && *p != '.')
                break;
            if (part == 0)
                ++p;
        }
        while (*p && std::strchr("lh", *p))
            ++p;
        if (!*p)
            break;
        ++argument;
    }
    return true;
}

// Stands in for SQLite's printf() and format() on the tool's connection. After the check it lets
// the built-in printf() of a scratch connection do the work, because on this connection the name
// leads back to this function.
void boundedFormat(sqlite3_context *context, int count, sqlite3_value **values)
{
    if (!formatWithinBounds(context, count, values))
        return;
    sqlite3 *scratch = nullptr;
    if (sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        sqlite3_close(scratch);
        sqlite3_result_error_nomem(context);
        return;
    }
    // Passing -1 reads the limit without changing it. The scratch connection gets the same one, so
    // a long result fails there just as it would here.
    sqlite3_limit(scratch, SQLITE_LIMIT_LENGTH, sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1));
    // One placeholder per argument: three arguments give "SELECT printf(?,?,?)". With none, the
    // single placeholder stays unbound and therefore NULL.
    QByteArray sql = "SELECT printf(?";
    for (int i = 1; i < count; ++i)
        sql += ",?";
    sql += ")";
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(scratch, sql.constData(), int(sql.size()), &statement, nullptr) == SQLITE_OK) {
        for (int i = 0; i < count; ++i)
            sqlite3_bind_value(statement, i + 1, values[i]);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            sqlite3_result_value(context, sqlite3_column_value(statement, 0));
        else if ((rc & 0xff) == SQLITE_TOOBIG)
            sqlite3_result_error_toobig(context);
        else
            sqlite3_result_error(context, sqlite3_errmsg(scratch), -1);
    } else {
        sqlite3_result_error(context, sqlite3_errmsg(scratch), -1);
    }
    sqlite3_finalize(statement);
    sqlite3_close(scratch);
}

// Shared by the stepping loop and SQLite's progress handler. `expired` tells a timeout apart from
// other reasons for a failed step.
struct TimeBudget {
    QElapsedTimer clock;
    qint64 limitMs = 0;
    bool expired = false;
};

// A nonzero return makes SQLite interrupt the running step. The limit itself is still in time:
// with 5000 ms, 5000 passes and 5001 does not.
int checkTimeBudget(void *context)
{
    auto *budget = static_cast<TimeBudget *>(context);
    if (budget->clock.elapsed() > budget->limitMs) {
        budget->expired = true;
        return 1;
    }
    return 0;
}

QString answerTooLarge(const SqliteQueryLimits &limits)
{
    return QStringLiteral("The answer exceeds the limit of %1 MiB; select fewer rows or columns").arg(limits.maxAnswerBytes / (1024 * 1024));
}

struct SqlOutcome {
    ValueList rows;
    bool truncated = false;
};

// Runs on a worker thread.
SqlOutcome runReadOnly(const QString &path, const QString &sql, const ValueList &parameters, SqliteQueryLimits limits)
{
    // Declared first and so destroyed last, after the statements that belong to it.
    ReadOnlyConnection db(path);
    // No single value may grow past the answer's bound: zeroblob(9e8) or printf('%.*c', 9e8, 'x')
    // stop at once rather than in one long step the time limit cannot interrupt.
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, int(std::min<qsizetype>(limits.maxAnswerBytes, 1 << 30)));
    // Replaces the built-in functions of these names on this connection only; -1 accepts any
    // number of arguments.
    for (const char *name : {"printf", "format"})
        sqlite3_create_function_v2(db.handle(), name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, boundedFormat,
                                   nullptr, nullptr, nullptr);
    Authorization authorization;
    sqlite3_set_authorizer(db.handle(), authorize, &authorization);
    // Must stay alive and unchanged until the rest of the text is checked, since `tail` points
    // into it.
    const QByteArray text = sql.toUtf8();
    PreparedStatement statement;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), statement.out(), &tail) != SQLITE_OK) {
        // The recorded refusal says more than SQLite's own message, so it is looked at first.
        if (!authorization.refused.isEmpty())
            throw SqlToolError(("Only read-only statements of the app's tables are allowed; refused: " + authorization.refused).toStdString());
        if ((sqlite3_errcode(db.handle()) & 0xff) == SQLITE_TOOBIG)
            throw SqlToolError(answerTooLarge(limits).toStdString());
        throw SqlToolError(db.errorMessage().toStdString());
    }
    if (!statement.get())
        throw ToolArgumentError(QStringLiteral("SQL query cannot be empty"));
    // Anything after the first statement but blanks, semicolons and comments is refused.
    if (tail && *tail) {
        // Preparing the rest lets SQLite's parser decide what counts as empty: "SELECT 1; -- done"
        // leaves no statement and passes, "SELECT 1; SELECT 2" leaves one and is refused.
        PreparedStatement rest;
        const char *end = text.constData() + text.size();
        if (sqlite3_prepare_v2(db.handle(), tail, int(end - tail), rest.out(), nullptr) != SQLITE_OK || rest.get())
            throw SqlToolError("Only one statement is allowed");
    }
    if (!sqlite3_stmt_readonly(statement.get()))
        throw SqlToolError("Only read-only statements are allowed");

    // Placeholders beyond the list stay unbound, which SQLite reads as NULL.
    for (int i = 0; i < int(parameters.size()); ++i)
        bindParameter(statement.get(), i + 1, parameters[size_t(i)], db);

    TimeBudget budget;
    budget.limitMs = limits.timeout.count();
    budget.clock.start();
    // SQLite asks about every 1000 steps of its virtual machine, so a query that runs long without
    // yielding a row is stopped as well.
    sqlite3_progress_handler(db.handle(), 1000, checkTimeBudget, &budget);

    SqlOutcome outcome;
    qsizetype answerBytes = 0;
    const int columns = sqlite3_column_count(statement.get());
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(sqlite3_column_name(statement.get(), c));
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            // An interrupted step reports a general error, so the timeout is recognized by the
            // flag and must be tested before the other causes.
            if (budget.expired)
                throw SqlToolError("Query timed out");
            if ((rc & 0xff) == SQLITE_TOOBIG)
                throw SqlToolError(answerTooLarge(limits).toStdString());
            // SQLite may prepare the statement again during a step when the schema has changed,
            // and then asks the authorizer once more.
            if (!authorization.refused.isEmpty())
                throw SqlToolError(("Only read-only statements of the app's tables are allowed; refused: " + authorization.refused).toStdString());
            throw SqlToolError(db.errorMessage().toStdString());
        }
        // Rows that come quickly may need too few machine steps to reach the progress handler, so
        // the clock is also read after each row.
        if (checkTimeBudget(&budget))
            throw SqlToolError("Query timed out");
        // Tested only once a further row exists: with a limit of 1000, exactly 1000 rows are not
        // truncated, while the 1001st sets the flag and is dropped.
        if (qsizetype(outcome.rows.size()) >= limits.maxRows) {
            outcome.truncated = true;
            break;
        }
        ValueMap row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            // Counted before the value is copied. The 16 is a flat charge per cell: the text "run"
            // in a column "type" adds 4 + 3 + 16 = 23.
            answerBytes += names[c].size() + sqlite3_column_bytes(statement.get(), c) + 16;
            if (answerBytes > limits.maxAnswerBytes)
                throw SqlToolError(answerTooLarge(limits).toStdString());
            row.insert(names[c], columnValue(statement.get(), c));
        }
        outcome.rows.push_back(Value(std::move(row)));
    }
    // The handler points to the local `budget`, so it is taken off before that goes out of scope.
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    return outcome;
}

// Takes the raw arguments because it also serves calls whose arguments did not pass the checks.
// The query and parameters are echoed only if they have the expected type; otherwise an empty text
// and an empty list stand in.
Value failureAnswer(const Value &arguments, const QString &error)
{
    const Value &sql = arguments["sql"];
    const Value &parameters = arguments["parameters"];
    sqlToolLog().error(QStringLiteral("SQLite query failed"), error);
    return Value::map({{QStringLiteral("success"), false},
                       {QStringLiteral("error"), error},
                       {QStringLiteral("metadata"),
                        Value::map({{QStringLiteral("query"), sql.isString() ? sql : Value(QString())},
                                    {QStringLiteral("parameters"), parameters.isList() ? parameters : Value(ValueList{})},
                                    {QStringLiteral("executedAt"), formatIsoDateTime(QDateTime::currentDateTime())}})}});
}

}  // namespace

// Bad arguments give an already finished future, and the database is not touched. Everything later
// runs inside a chain whose failures become answers too.
QFuture<Value> sqliteQueryTool(ZavorizDatabase &database, const Value &arguments, SqliteQueryLimits limits)
{
    QString sql;
    ValueList parameters;
    bool skipValidation = false;
    try {
        const ToolArguments args(arguments);
        sql = args.text(QStringLiteral("sql")).value_or(QString());
        parameters = args.list(QStringLiteral("parameters")).value_or(ValueList{});
        skipValidation = args.boolean(QStringLiteral("skipValidation")).value_or(false);
        if (sql.isEmpty())
            throw ToolArgumentError(QStringLiteral("SQL query cannot be empty"));
        // A first look at the opening word, for a clear message. It proves little: "WITH ...
        // DELETE" passes here and is refused by the authorizer, while a query that opens with a
        // comment is turned away.
        const QString head = sql.trimmed().toUpper();
        if (!head.startsWith(QLatin1String("SELECT")) && !head.startsWith(QLatin1String("WITH"))
            && !head.startsWith(QLatin1String("PRAGMA")))
            throw ToolArgumentError(QStringLiteral("Only SELECT, WITH, and PRAGMA queries are allowed"));
    } catch (const std::exception &e) {
        QPromise<Value> failed;
        // A promise must be started before it takes a result and finished before its future counts
        // as done.
        failed.start();
        failed.addResult(failureAnswer(arguments, QString::fromUtf8(e.what())));
        failed.finish();
        return failed.future();
    }
    // Column names no table of the statement has are only warned about: the statement runs.
    ValueList warnings;
    // skipValidation leaves out only this search for unknown columns; the read-only checks and the
    // limits apply either way.
    if (!skipValidation) {
        const QStringList found = DatabaseSchema::cached().validateColumnReferences(sql);
        if (!found.isEmpty())
            sqlToolLog().warning(QStringLiteral("Invalid column references found:\n") + found.join(QLatin1Char('\n')));
        for (const QString &warning : found)
            warnings.push_back(warning);
    }
    sqlToolLog().debug(QStringLiteral("Executing SQLite query: %1 with parameters: %2")
                           .arg(sql, QString::fromUtf8(Value(parameters).toJsonText())));
    ZavorizDatabase *db = &database;
    // The recovery wraps the whole chain, so a failure to open the database and a failed statement
    // end in the same kind of answer. The lambdas hold copies of the arguments, as the caller's
    // may be gone by then.
    return recoverFailure(
        andThenAsync(
            database.open(),
            [db, sql, parameters, limits, arguments, warnings] {
                const SqlOutcome outcome = runReadOnly(db->filePath(), sql, parameters, limits);
                sqlToolLog().debug(QStringLiteral("SQLite query returned %1 rows").arg(outcome.rows.size()));
                ValueMap metadata;
                metadata.insert(QStringLiteral("query"), sql);
                metadata.insert(QStringLiteral("parameters"), Value(parameters));
                metadata.insert(QStringLiteral("resultCount"), qint64(outcome.rows.size()));
                metadata.insert(QStringLiteral("validationWarnings"), Value(warnings));
                metadata.insert(QStringLiteral("truncated"), outcome.truncated);
                metadata.insert(QStringLiteral("executedAt"),
                                formatIsoDateTime(QDateTime::currentDateTime()));
                return Value::map({{QStringLiteral("success"), true},
                                   {QStringLiteral("data"), Value(outcome.rows)},
                                   {QStringLiteral("metadata"), Value(std::move(metadata))}});
            }),
        [arguments] { return failureAnswer(arguments, describeException(std::current_exception())); });
}

}  // namespace zavoriz
