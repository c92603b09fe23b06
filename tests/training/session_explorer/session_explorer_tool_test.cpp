/*
 * Starts the command-line tool as a separate process on a home folder of its own and checks the
 * JSON lines it prints. SetUp stores two sessions and a tag through the repository code, then
 * closes the database, and the tool opens the same files through the HOME variable it is given.
 * The tests compare the months listed, the filter, the sort order and the map of one session.
 */
#include "settings/settings_repository.h"

#include "explorer_fixtures.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing_explorer;

namespace {

// Runs zavoriz-tool with HOME in `home`; the lines it printed.
QStringList runTool(const QString &home, const QStringList &arguments)
{
    // The child gets a copy of this process's environment with HOME replaced, so the test's own
    // HOME is not changed by the call.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(ZAVORIZ_TOOL_PATH), arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The output ends with a line break; dropping empty parts keeps that from counting as one more
    // line.
    return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class ExplorerTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // getZavorizAppDirectory is called while HOME points at the temporary folder, so it names
        // the directory the tool will use later. The former value is put back before the database
        // is opened.
        const QByteArray before = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const QString appDir = getZavorizAppDirectory().result();
        qputenv("HOME", before);
        // The database is local to SetUp, so it is closed before a test starts the tool on the
        // same files.
        ZavorizDatabase db(appDir);
        saveTrainingSession(db, explorerSession("may-run", "running", "polar", at(2024, 5, 1, 7, 5), 3725, 10460, 150, 52.5, 3))
            .waitForFinished();
        saveTrainingSession(db, explorerSession("apr-ride", "cycling", "garmin", at(2024, 4, 2, 7, 5), 754, 850, 0)).waitForFinished();
        addAbstractTag(db, "club", "run_club", QStringLiteral("Run Club"), "0xFF22AA44");
        tagSession(db, "t1", "club", "may-run", at(2024, 5, 1, 7, 5));
    }
    QTemporaryDir home;
};

} // namespace

TEST_F(ExplorerTool, ListsMonthsNewestFirstAndFilters)
{
    const QStringList lines = runTool(home.path(), {QStringLiteral("explorer-list")});
    // Two months, one line each, and a summary line at the end.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("{\"month\":\"2024-05\",\"title\":\"2024 May\",\"sessions\":[{\"id\":\"may-run\","
                                       "\"title\":\"running\",\"metrics\":\"01:02:05 • 10.5 km • 150 bpm\",\"tags\":[\"Run Club\"]}]}"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("{\"month\":\"2024-04\"")));
    // The time taken differs from run to run, so the line is compared only up to it.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("{\"sessions\":2,\"months\":2,\"withoutStart\":0,\"ms\":")));
    const QStringList filtered = runTool(home.path(), {QStringLiteral("explorer-list"), QStringLiteral("--filter"), QStringLiteral("CLUB")});
    // "CLUB" matches the tag name of may-run alone, which leaves one month and the summary.
    ASSERT_EQ(filtered.size(), 2);
    EXPECT_TRUE(filtered[1].contains(QStringLiteral("\"months\":1")));
    const QStringList ascending = runTool(home.path(), {QStringLiteral("explorer-list"), QStringLiteral("--ascending")});
    EXPECT_TRUE(ascending[0].startsWith(QStringLiteral("{\"month\":\"2024-04\"")));
}

TEST_F(ExplorerTool, WorkbenchMapOfAPolarSessionHasPositionsThenHeartRate)
{
    const QStringList lines = runTool(home.path(), {QStringLiteral("workbench-map"), QStringLiteral("may-run")});
    ASSERT_EQ(lines.size(), 1);
    const std::optional<Value> map = Value::parseJson(lines[0].toUtf8());
    ASSERT_TRUE(map.has_value());
    QStringList keys;
    for (const auto &[key, value] : map->asMap())
        keys << key;
    const int positions = keys.indexOf(QStringLiteral("polar.training.position_samples"));
    // indexOf gives -1 for an absent key, and the next index would then be 0, a valid place for
    // the wrong key.
    ASSERT_GT(positions, 0);
    EXPECT_EQ(keys[positions + 1], QStringLiteral("polar.training.hr_samples"));
    const Value &hr = (*map)["polar.training.hr_samples"];
    ASSERT_EQ(hr.size(), 3u);
    EXPECT_EQ(hr.at(0)["time"], Value(QString::number(at(2024, 5, 1, 7, 5).toMSecsSinceEpoch())));
    // The heart rate has to come back from the JSON text as an integer and not as a floating-point
    // number.
    EXPECT_TRUE(hr.at(0)["value"].isInt());
}
