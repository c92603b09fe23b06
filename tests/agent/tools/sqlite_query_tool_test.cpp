/*
 * Tests the SQL tool against a real database in a temporary folder. Each test passes an argument
 * map through run() and reads the answer map: `success`, then `data` or `error`, and `metadata`.
 * Plain reads must answer rows; writes, stacked statements, oversized answers and endless queries
 * must fail with a clear error. The refusal tests also take a checksum before and after, so a
 * statement that reports an error but still writes is caught.
 */
#include "agent/tools/sqlite_query_tool.h"

#include "data/database.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

class SqliteQueryTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only `probe` is created here; `tags` comes with the schema that the database sets up
        // itself. Each call is waited for, so the tests start with the row in place.
        db.execute("CREATE TABLE IF NOT EXISTS probe (n INTEGER)").waitForFinished();
        db.execute("INSERT INTO tags (id, abstract_tag_id, start_time, end_time, start_day, end_day, integration) "
                   "VALUES ('t1', 'a1', 0, 1, 0, 0, 'oura')")
            .waitForFinished();
    }

    Value run(Value arguments, SqliteQueryLimits limits = {}) { return sqliteQueryTool(db, arguments, limits).result(); }

    // What a change of the stored data would alter: the rows of tags and the schema version.
    QByteArray checksum()
    {
        // The fixed order matters: the same rows read in another order would give another hash
        // without any change.
        const SqlRows rows = db.select("SELECT id, abstract_tag_id, comment FROM tags ORDER BY id").result();
        QByteArray text;
        for (const auto &row : rows)
            text += Value(ValueMap(row)).toJsonText();
        text += db.select("PRAGMA user_version").result().front().begin()->second.toString().toUtf8();
        return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    }

    // Must stay declared before `db`: the database is opened in this folder, and as members are
    // destroyed in reverse order, it is closed before the folder is removed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(SqliteQueryTool, SelectAnswersRowsWithMetadata)
{
    const Value answer = run(Value::map({{"sql", "SELECT id, integration FROM tags WHERE integration = ?"},
                                         {"parameters", Value::list({"oura"})}}));
    ASSERT_TRUE(answer["success"].toBool()) << answer.toJsonText().constData();
    EXPECT_EQ(answer["data"], Value::list({Value::map({{"id", "t1"}, {"integration", "oura"}})}));
    EXPECT_EQ(answer["metadata"]["resultCount"], Value(1));
    EXPECT_EQ(answer["metadata"]["parameters"], Value::list({"oura"}));
    EXPECT_FALSE(answer["metadata"]["truncated"].toBool());
}

struct RefusedCase {
    const char *name;
    const char *sql;
    const char *error;   // a part of the error text
};
// Takes WithParamInterface rather than TestWithParam, because the latter is itself a Test and the
// class would then have two Test bases.
class SqliteQueryToolRefuses : public SqliteQueryTool, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SqliteQueryToolRefuses, WritesAndLeavesTheDataUnchanged)
{
    const QByteArray before = checksum();
    const Value answer = run(Value::map({{"sql", GetParam().sql}}));
    EXPECT_FALSE(answer["success"].toBool());
    EXPECT_TRUE(answer["error"].toQString().contains(QString::fromUtf8(GetParam().error)))
        << answer["error"].toQString().toStdString();
    // The query is reported back unchanged even when it was refused.
    EXPECT_EQ(answer["metadata"]["query"].toQString(), QString::fromUtf8(GetParam().sql));
    EXPECT_EQ(checksum(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SqliteQueryToolRefuses,
    ::testing::Values(
        RefusedCase{"insert", "INSERT INTO probe VALUES (1)",
                    "Only SELECT, WITH, and PRAGMA queries are allowed"},
        RefusedCase{"leading_comment", "-- hi\nSELECT 1",
                    "Only SELECT, WITH, and PRAGMA queries are allowed"},
        RefusedCase{"with_delete", "WITH x AS (SELECT 1) DELETE FROM tags", "read-only"},
        RefusedCase{"pragma_write", "PRAGMA user_version = 5", "read-only"},
        RefusedCase{"second_statement", "SELECT 1; DELETE FROM tags", "Only one statement is allowed"},
        RefusedCase{"attach", "SELECT 1; ATTACH DATABASE 'x.db' AS x", "Only one statement is allowed"},
        RefusedCase{"empty", "", "SQL query cannot be empty"},
        RefusedCase{"blanks", "   ", "Only SELECT, WITH, and PRAGMA queries are allowed"},
        RefusedCase{"syntax", "SELECT FROM WHERE", "syntax error"},
        RefusedCase{"cte_insert", "WITH x AS (SELECT 1) INSERT INTO tags SELECT * FROM tags", "read-only"},
        RefusedCase{"cte_update", "WITH x AS (SELECT 1) UPDATE tags SET id = id", "read-only"},
        RefusedCase{"pragma_temp_store_directory", "PRAGMA temp_store_directory = '/tmp'", "read-only"},
        RefusedCase{"pragma_temp_store_directory_read", "PRAGMA temp_store_directory", "read-only"},
        RefusedCase{"pragma_writable_schema", "PRAGMA writable_schema = 1", "read-only"},
        RefusedCase{"pragma_journal_mode", "PRAGMA journal_mode = DELETE", "read-only"},
        RefusedCase{"pragma_table_form", "SELECT * FROM pragma_compile_options", "read-only"},
        RefusedCase{"fts3_tokenizer", "SELECT fts3_tokenizer('simple')", "fts3_tokenizer"},
        RefusedCase{"load_extension", "SELECT load_extension('/tmp/evil.so')", "load_extension"},
        RefusedCase{"temp_schema", "SELECT * FROM temp.sqlite_master", "read-only"},
        RefusedCase{"vacuum_into", "VACUUM INTO '/tmp/copy.db'",
                    "Only SELECT, WITH, and PRAGMA queries are allowed"},
        RefusedCase{"stacked_attach", "SELECT 1; ATTACH DATABASE ':memory:' AS x; SELECT 1",
                    "Only one statement is allowed"}),
    [](const auto &info) { return std::string(info.param.name); });

class SqliteQueryToolHugeAnswers : public SqliteQueryTool,
                                   public ::testing::WithParamInterface<const char *> {};

// Values or answers beyond the bound stop with a clear error at once, rather than after a long
// single step that the time limit cannot interrupt and gigabytes of memory.
TEST_P(SqliteQueryToolHugeAnswers, StopWithAClearError)
{
    const Value answer = run(Value::map({{"sql", GetParam()}}));
    EXPECT_FALSE(answer["success"].toBool());
    EXPECT_TRUE(answer["error"].toQString().contains(QStringLiteral("exceeds the limit"))) << answer["error"].toQString().toStdString();
}

// The bound covers single values, rows and whole answers. zeroblob(9e8) is one value of 900 MB;
// the three randomblob calls make a row of 300 MB out of values of 100 MB; the last query makes
// 900 rows of 100,000 bytes, 90 MB together, though each row is small.
INSTANTIATE_TEST_SUITE_P(
    Statements, SqliteQueryToolHugeAnswers,
    ::testing::Values("SELECT zeroblob(9e8)", "SELECT printf('%.*c', 9e8, 'x')",
                      "SELECT format('%900000000d', 1)",
                      "SELECT randomblob(1e8), randomblob(1e8), randomblob(1e8)",
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
                      "SELECT i, zeroblob(100000) AS z FROM n"));

TEST_F(SqliteQueryTool, SchemaPragmasStayAllowed)
{
    for (const char *sql : {"PRAGMA table_info(tags)", "PRAGMA user_version", "SELECT name FROM sqlite_master WHERE type = 'table'",
                            "SELECT printf('%5.2f|%-4s|%d', 3.14159, 'ab', 7) AS p"}) {
        const Value answer = run(Value::map({{"sql", sql}}));
        EXPECT_TRUE(answer["success"].toBool()) << sql << ": " << answer["error"].toQString().toStdString();
    }
}

TEST_F(SqliteQueryTool, TrailingSemicolonAndCommentAreOneStatement)
{
    // Only a comment follows the semicolon, so there is no second statement, unlike in `SELECT 1;
    // DELETE FROM tags`.
    const Value answer = run(Value::map({{"sql", "SELECT 1 AS one; -- done"}}));
    ASSERT_TRUE(answer["success"].toBool()) << answer["error"].toQString().toStdString();
    EXPECT_EQ(answer["data"], Value::list({Value::map({{"one", 1}})}));
}

TEST_F(SqliteQueryTool, ArgumentsOfTheWrongKindFail)
{
    // In turn: a number as the SQL text, a text where the list of parameters belongs, and a list
    // inside that list, which is no value SQLite can bind.
    EXPECT_FALSE(run(Value::map({{"sql", 5}}))["success"].toBool());
    EXPECT_FALSE(run(Value::map({{"sql", "SELECT ?"}, {"parameters", "x"}}))["success"].toBool());
    EXPECT_FALSE(run(Value::map({{"sql", "SELECT ?"}, {"parameters", Value::list({Value::list({})})}}))["success"].toBool());
}

TEST_F(SqliteQueryTool, RowsAreCutAtTheLimit)
{
    SqliteQueryLimits limits;
    limits.maxRows = 10;
    // The query counts from 1 to 50, so 40 of its rows lie beyond the limit of 10. Reaching the
    // limit is still a success; only `truncated` tells that rows are missing.
    const Value answer = run(Value::map({{"sql", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                 "WHERE i < 50) SELECT i FROM n"}}),
                             limits);
    ASSERT_TRUE(answer["success"].toBool());
    EXPECT_EQ(answer["data"].size(), 10u);
    EXPECT_TRUE(answer["metadata"]["truncated"].toBool());
}

TEST_F(SqliteQueryTool, EndlessQueryTimesOut)
{
    SqliteQueryLimits limits;
    limits.timeout = std::chrono::milliseconds(100);
    // Without a WHERE the recursion never ends, and count(*) gives no row before it does. The row
    // limit therefore cannot stop this query, only the timeout can.
    const Value answer =
        run(Value::map({{"sql", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n"}}),
            limits);
    EXPECT_FALSE(answer["success"].toBool());
    EXPECT_EQ(answer["error"].toQString(), "Query timed out");
}

}  // namespace
}  // namespace zavoriz
