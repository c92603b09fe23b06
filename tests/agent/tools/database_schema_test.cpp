/*
 * Tests the schema description that the column check works from. The JSON file kept in the sources
 * must equal what the code describes now. The fixture builds its own folder with two versions and
 * a stray file, loads it, and asks the loaded schema about columns and whole statements. The last
 * test loads folders that give nothing usable and expects an empty schema that warns of nothing.
 */
#include "agent/tools/database_schema.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// The schema folder of the sources must hold the description of the current schema: the SQL
// tool reads it from there, and a migration that forgets it would leave the check stale.
TEST(DatabaseSchema, TheStoredDescriptionIsTheCurrentSchema)
{
    // tests/fixtures/../../schema: the folder at the top of the sources.
    QFile file(QDir(testing::fixturePath(QStringLiteral("../../schema"))).filePath(QStringLiteral("zavoriz_schema_v22.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "regenerate it with: zavoriz-tool schema-json > schema/zavoriz_schema_v22.json";
    const std::optional<Value> stored = Value::parseJson(file.readAll());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, currentSchemaDescription()) << "regenerate it with: zavoriz-tool schema-json > schema/zavoriz_schema_v22.json";
}

class DatabaseSchemaCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Read as text, "v3" sorts after "v22", so picking the last file name would load this one.
        // Its table `old` exists in no other file here, which lets a test tell which version was
        // loaded.
        write("zavoriz_schema_v3.json", R"({"entities": [{"type": "table", "data": {"name": "old", "columns": [{"name": "x"}]}}]})");
        write("zavoriz_schema_v22.json", QString::fromUtf8(currentSchemaDescription().toJsonText()));
        write("notes.txt", "not a schema");
        // Loading comes last because it reads the files written above; each write() has closed its
        // file by then, so the text is on disk.
        schema = DatabaseSchema::load(dir.path());
    }
    void write(const QString &name, const QString &text)
    {
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QTemporaryDir dir;
    DatabaseSchema schema;
};

TEST_F(DatabaseSchemaCheck, TheHighestVersionIsLoaded)
{
    EXPECT_TRUE(schema.hasColumn("training_sessions", "start_time"));
    EXPECT_FALSE(schema.hasColumn("old", "x"));
    EXPECT_GT(schema.tableCount(), 20);
}

TEST_F(DatabaseSchemaCheck, WarnsOfColumnsNoTableOfTheStatementHas)
{
    struct Case {
        const char *sql;
        QStringList warnings;
    };
    // An empty list means no warning. The other lists pin the exact wording: a select item is
    // reported whole and in lower case, so `id AS x` gives "id as x", and a WHERE column is
    // reported together with its operator, as in "g.missing =".
    const Case cases[] = {
        {"SELECT * FROM training_sessions", {}},
        {"SELECT 1", {}},
        {"SELECT id, count(*), total_distance / 1000 FROM training_sessions WHERE integration = 'oura' ORDER BY start_time DESC",
         {}},
        {"SELECT id, pace FROM training_sessions", {"Column not found: pace"}},
        {"SELECT id AS x FROM training_sessions", {"Column not found: id as x"}},
        {"SELECT t.id, t.nope FROM training_sessions t JOIN tags g ON g.id = t.id WHERE g.missing = 1",
         {"Column not found: t.nope", "Column not found: g.missing ="}},
        // A where clause at the very end is read like one followed by ORDER BY.
        {"select id from   training_sessions where\nwrong > 3", {"Column not found: wrong >"}},
        {"SELECT id FROM training_sessions ORDER BY bogus ASC, start_time", {"Column not found: bogus"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(schema.validateColumnReferences(QString::fromUtf8(c.sql)), c.warnings) << c.sql;
}

TEST(DatabaseSchemaLoad, AMissingOrBrokenFolderSwitchesTheCheckOff)
{
    QTemporaryDir dir;
    EXPECT_TRUE(DatabaseSchema::load(QDir(dir.path()).filePath("none")).isEmpty());
    // This folder exists but holds no file yet, while the one above does not exist at all.
    EXPECT_TRUE(DatabaseSchema::load(dir.path()).isEmpty());
    QFile broken(QDir(dir.path()).filePath("zavoriz_schema_v22.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The name fits and the file is found, but the JSON stops inside the array and cannot be
    // parsed.
    broken.write("{\"entities\": [");
    broken.close();
    const DatabaseSchema schema = DatabaseSchema::load(dir.path());
    EXPECT_TRUE(schema.isEmpty());
    // An empty schema knows no column, so checking against it would warn of every name; the check
    // has to stay silent instead.
    EXPECT_TRUE(schema.validateColumnReferences("SELECT nothing FROM nowhere").isEmpty());
}

}  // namespace
}  // namespace zavoriz
