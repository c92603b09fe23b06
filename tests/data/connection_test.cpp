#include "data/connection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

class KeptStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection.open(dir.filePath(QStringLiteral("kept.sqlite")));
        connection.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE)"));
    }
    qint64 rows() { return connection.queryValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(); }

    QTemporaryDir dir;
    Connection connection;
};

// Statements are kept between calls: each call binds its own values, and nothing bound by one
// call is seen by the next.
TEST_F(KeptStatements, EachCallBindsItsOwnValues)
{
    const QString insert = QStringLiteral("INSERT INTO t (name) VALUES (?)");
    for (const char *name : {"a", "b", "c"})
        connection.execute(insert, {QString::fromLatin1(name)});
    EXPECT_EQ(rows(), 3);
    const QString byName = QStringLiteral("SELECT id FROM t WHERE name = ?");
    EXPECT_EQ(connection.queryValue(byName, {QStringLiteral("b")}), Value(2));
    EXPECT_EQ(connection.queryValue(byName, {QStringLiteral("c")}), Value(3));
    EXPECT_EQ(connection.queryValue(QStringLiteral("SELECT ?"), {QStringLiteral("bound")}), Value(QStringLiteral("bound")));
    const Connection::CachedStatement unbound = connection.cached(QStringLiteral("SELECT ?"));
    ASSERT_TRUE(unbound->step());
    EXPECT_TRUE(unbound->columnValue(0).isNull());
}

// A statement that failed (a constraint) runs again; one that stopped between rows starts over.
TEST_F(KeptStatements, AFailedOrUnfinishedStatementRunsAgain)
{
    const QString insert = QStringLiteral("INSERT INTO t (name) VALUES (?)");
    connection.execute(insert, {QStringLiteral("a")});
    EXPECT_THROW(connection.execute(insert, {QStringLiteral("a")}), DatabaseError);
    connection.execute(insert, {QStringLiteral("b")});
    EXPECT_EQ(rows(), 2);
    const QString all = QStringLiteral("SELECT name FROM t ORDER BY id");
    {
        const Connection::CachedStatement first = connection.cached(all);
        ASSERT_TRUE(first->step()); // left after the first row
    }
    const SqlRows names = connection.query(all);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].value(QStringLiteral("name")), Value(QStringLiteral("a")));
}

// The same SQL run again while it is held (inside its own rows) gets a statement of its own.
TEST_F(KeptStatements, SqlThatIsHeldGetsAStatementOfItsOwn)
{
    for (const char *name : {"a", "b"})
        connection.execute(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {QString::fromLatin1(name)});
    const QString all = QStringLiteral("SELECT name FROM t ORDER BY id");
    const Connection::CachedStatement outer = connection.cached(all);
    QStringList seen;
    while (outer->step()) {
        seen << outer->columnValue(0).toString();
        EXPECT_EQ(connection.query(all).size(), 2u);
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// After a schema change a kept "SELECT *" gives the new columns under their labels.
TEST_F(KeptStatements, ASchemaChangeShowsInKeptStatements)
{
    connection.execute(QStringLiteral("INSERT INTO t (name) VALUES ('a')"));
    const QString all = QStringLiteral("SELECT * FROM t");
    ASSERT_EQ(connection.query(all).front().size(), 2u);
    connection.execute(QStringLiteral("ALTER TABLE t ADD COLUMN note TEXT DEFAULT 'n'"));
    const SqlRows after = connection.query(all);
    ASSERT_EQ(after.front().size(), 3u);
    EXPECT_EQ(after.front().value(QStringLiteral("note")), Value(QStringLiteral("n")));
}

// More distinct statements than are kept: the oldest are prepared again when asked for.
TEST_F(KeptStatements, ManyDistinctStatementsAllRun)
{
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(connection.queryValue(QStringLiteral("SELECT %1 + ?").arg(i), {1}), Value(i + 1));
    for (int i = 0; i < 300; i += 37)
        EXPECT_EQ(connection.queryValue(QStringLiteral("SELECT %1 + ?").arg(i), {2}), Value(i + 2));
}

} // namespace
} // namespace zavoriz
