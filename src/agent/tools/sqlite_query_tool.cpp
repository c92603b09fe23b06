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

#include <stdexcept>

namespace zavoriz {

namespace {

Logger sqlToolLog()
{
    return getLogger(QStringLiteral("MCP"));
}

class SqlToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read-only connection that lives for one call.
class ReadOnlyConnection {
public:
    explicit ReadOnlyConnection(const QString &path)
    {
        const QByteArray file = path.toUtf8();
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            const QString error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            throw SqlToolError(("Cannot open the database: " + error).toStdString());
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 1000);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
        char *message = nullptr;
        if (sqlite3_exec(m_db, "PRAGMA query_only = ON", nullptr, nullptr, &message) != SQLITE_OK) {
            const QString error = QString::fromUtf8(message ? message : "unknown error");
            sqlite3_free(message);
            throw SqlToolError(("Cannot make the connection read-only: " + error).toStdString());
        }
    }
    ~ReadOnlyConnection() { sqlite3_close_v2(m_db); }
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    sqlite3 *handle() const { return m_db; }
    QString errorMessage() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3 *m_db = nullptr;
};

class PreparedStatement {
public:
    PreparedStatement() = default;
    ~PreparedStatement() { sqlite3_finalize(m_statement); }
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    sqlite3_stmt **out() { return &m_statement; }
    sqlite3_stmt *get() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
};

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
        rc = sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        throw SqlToolError(QStringLiteral("Parameter %1 must be a number, a text, a boolean or null").arg(index).toStdString());
    }
    if (rc != SQLITE_OK)
        throw SqlToolError(QStringLiteral("Cannot bind parameter %1: %2").arg(index).arg(db.errorMessage()).toStdString());
}

Value columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Value(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return Value(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return Value(QString::fromLatin1(QByteArray(bytes, sqlite3_column_bytes(statement, column)).toBase64()));
    }
    default: return Value();
    }
}

struct TimeBudget {
    QElapsedTimer clock;
    qint64 limitMs = 0;
    bool expired = false;
};

int checkTimeBudget(void *context)
{
    auto *budget = static_cast<TimeBudget *>(context);
    if (budget->clock.elapsed() > budget->limitMs) {
        budget->expired = true;
        return 1;
    }
    return 0;
}

struct SqlOutcome {
    ValueList rows;
    bool truncated = false;
};

// Runs on a worker thread.
SqlOutcome runReadOnly(const QString &path, const QString &sql, const ValueList &parameters, SqliteQueryLimits limits)
{
    ReadOnlyConnection db(path);
    const QByteArray text = sql.toUtf8();
    PreparedStatement statement;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), statement.out(), &tail) != SQLITE_OK)
        throw SqlToolError(db.errorMessage().toStdString());
    if (!statement.get())
        throw ToolArgumentError(QStringLiteral("SQL query cannot be empty"));
    // Anything after the first statement but blanks, semicolons and comments is refused.
    if (tail && *tail) {
        PreparedStatement rest;
        const char *end = text.constData() + text.size();
        if (sqlite3_prepare_v2(db.handle(), tail, int(end - tail), rest.out(), nullptr) != SQLITE_OK || rest.get())
            throw SqlToolError("Only one statement is allowed");
    }
    if (!sqlite3_stmt_readonly(statement.get()))
        throw SqlToolError("Only read-only statements are allowed");

    for (int i = 0; i < int(parameters.size()); ++i)
        bindParameter(statement.get(), i + 1, parameters[size_t(i)], db);

    TimeBudget budget;
    budget.limitMs = limits.timeout.count();
    budget.clock.start();
    sqlite3_progress_handler(db.handle(), 1000, checkTimeBudget, &budget);

    SqlOutcome outcome;
    const int columns = sqlite3_column_count(statement.get());
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(sqlite3_column_name(statement.get(), c));
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            if (budget.expired)
                throw SqlToolError("Query timed out");
            throw SqlToolError(db.errorMessage().toStdString());
        }
        if (qsizetype(outcome.rows.size()) >= limits.maxRows) {
            outcome.truncated = true;
            break;
        }
        ValueMap row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.insert(names[c], columnValue(statement.get(), c));
        outcome.rows.push_back(Value(std::move(row)));
    }
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    return outcome;
}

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
        const QString head = sql.trimmed().toUpper();
        if (!head.startsWith(QLatin1String("SELECT")) && !head.startsWith(QLatin1String("WITH"))
            && !head.startsWith(QLatin1String("PRAGMA")))
            throw ToolArgumentError(QStringLiteral("Only SELECT, WITH, and PRAGMA queries are allowed"));
    } catch (const std::exception &e) {
        QPromise<Value> failed;
        failed.start();
        failed.addResult(failureAnswer(arguments, QString::fromUtf8(e.what())));
        failed.finish();
        return failed.future();
    }
    // Column names no table of the statement has are only warned about: the statement runs.
    ValueList warnings;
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
    return recoverFailure(
        database.open().then(
            QtFuture::Launch::Async,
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
