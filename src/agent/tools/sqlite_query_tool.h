#pragma once

#include "core/value.h"

#include <QFuture>

#include <chrono>

namespace zavoriz {

class ZavorizDatabase;

// Bounds of one statement of the assistant's SQL tool.
struct SqliteQueryLimits {
    qsizetype maxRows = 1000;                  // more rows are cut off, "truncated" true
    std::chrono::milliseconds timeout{5000};   // then "Query timed out"
    qsizetype maxAnswerBytes = 8 * 1024 * 1024;   // all values of the answer, and any single one
};

// The "sqlite_query" tool: one read-only statement (SELECT, WITH or PRAGMA) with positional
// parameters, run on a read-only connection of its own to the database file (never the app's
// writer): opened with SQLITE_OPEN_READONLY and "PRAGMA query_only = ON", one statement only,
// sqlite3_stmt_readonly must hold, bounded rows and time. Answers {"success", "data",
// "metadata"} or {"success": false, "error", "metadata"}; never fails. The database must
// outlive the future.
QFuture<Value> sqliteQueryTool(ZavorizDatabase &database, const Value &arguments, SqliteQueryLimits limits = {});

}  // namespace zavoriz
