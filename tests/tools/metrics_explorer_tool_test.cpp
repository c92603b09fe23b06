// zavoriz-tool explore and saved-views, run as a process against a database and settings
// folder under a temporary HOME.
#include "data/database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// One finished tool process: its exit code and its trimmed standard output cut at newlines.
// Splitting an empty byte array yields one empty element, so after run() there is at least one
// entry: lines[0] can be read without a size check, and a size of one may also mean that nothing
// was printed.
struct ExplorerToolRun {
    int exitCode = -1;
    QList<QByteArray> lines;
};

class MetricsExplorerTool : public ::testing::Test {
protected:
    QString appDir() const { return QDir(m_home.path()).filePath("Documents/zavoriz"); }
    QString savedViewsFile() const { return QDir(appDir()).filePath("saved_views.json"); }

    // WriteOnly truncates, so a second write to the same path replaces the earlier content. A
    // failed ASSERT here leaves only this helper, and the calling test carries on.
    void write(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // HOME sends the child to this test's temporary folder, and TZ=UTC makes its day boundaries
    // agree with the UTC timestamps used below. A timeout is recorded as a failure but does not
    // stop the test.
    ExplorerToolRun run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("TZ", "UTC");
        process.setProcessEnvironment(env);
        process.start(ZAVORIZ_TOOL_PATH, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput().trimmed().split('\n')};
    }
    // Stores one running session of one hour per day from 1 March 2024, 07:00 UTC. Day 9, for
    // example, becomes s9 on 10 March with 309 calories. Each statement is waited for, so the rows
    // are in place before a caller starts the tool.
    void addSessions(int days)
    {
        zavoriz::ZavorizDatabase database(appDir());
        database.open().waitForFinished();
        database.execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', 'garmin', 'fr', 'watch')")
            .waitForFinished();
        const QDateTime first(QDate(2024, 3, 1), QTime(7, 0), Qt::UTC);
        for (int day = 0; day < days; ++day)
            database
                .execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, calories_total) "
                         "VALUES (?, 'running', 'garmin', ?, ?, 1, ?)",
                         {QStringLiteral("s%1").arg(day), first.addDays(day), first.addDays(day).addSecs(3600), 300 + day})
                .waitForFinished();
    }

    QTemporaryDir m_home;
};

TEST_F(MetricsExplorerTool, ExploreCountsPointsPerMetricAndQueriesPerGraph)
{
    addSessions(10);
    const QByteArray range = R"({"start":1709251200000,"end":1710115199999,"type":"custom"})";   // 1 to 10 March 2024
    // Both variables read the same metric, but b has a range of its own that ends three days after
    // its start, at midnight on 4 March.
    const QByteArray view = R"({"name":"v","timeRange":)" + range + R"(,"graphs":[
        {"id":"[#00001]","variables":[{"key":"a","variable":"garmin.training.calories","color":4278190335},
                                      {"key":"b","variable":"garmin.training.calories","color":4278190335,
                                       "timeRange":{"start":1709251200000,"end":1709510400000,"type":"custom"}}]},
        {"id":"[#00002]","variables":[]}]})";
    write(QDir(m_home.path()).filePath("view.json"), view);
    const ExplorerToolRun r = run({"explore", QDir(m_home.path()).filePath("view.json")});
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 4);
    // The line for b is expected before the one for a, although the view lists a first. The 30
    // bytes compared end just after the key, so b's point count is left open.
    EXPECT_EQ(r.lines[0].left(30), QByteArray(R"({"graph":"[#00001]","key":"b",)"));
    EXPECT_EQ(r.lines[1], QByteArray(R"({"graph":"[#00001]","key":"a","points":10})"));
    // Two variables on one metric with different ranges count as two queries; a graph without
    // variables still gets its line, with 0.
    EXPECT_EQ(r.lines[2], QByteArray(R"({"graph":"[#00001]","queries":2})"));
    EXPECT_EQ(r.lines[3], QByteArray(R"({"graph":"[#00002]","queries":0})"));
}

TEST_F(MetricsExplorerTool, SavedViewsListsTheStoredViewsAndReportsAnUnreadableFileWithoutWriting)
{
    EXPECT_EQ(run({"saved-views"}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(savedViewsFile()));   // never writes, not even "[]"

    // The empty second object must still be listed, with an empty name and zeros for its missing
    // fields.
    write(savedViewsFile(), R"([{"name":"a","graphs":[{"id":"g"}],"createdAt":5,"updatedAt":7},{}])");
    const ExplorerToolRun listed = run({"saved-views"});
    ASSERT_EQ(listed.exitCode, 0);
    ASSERT_EQ(listed.lines.size(), 2);
    EXPECT_EQ(listed.lines[0], QByteArray(R"({"name":"a","graphs":1,"createdAt":5,"updatedAt":7})"));
    EXPECT_EQ(listed.lines[1], QByteArray(R"({"name":"","graphs":0,"createdAt":0,"updatedAt":0})"));

    // The file is valid JSON, but the second name is a list. One such entry fails the whole
    // command, even though the first could be read.
    const QByteArray broken = R"([{"name":"a"},{"name":[]}])";
    write(savedViewsFile(), broken);
    const ExplorerToolRun failed = run({"saved-views"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.lines[0].startsWith(R"({"error":"Error loading saved views)")) << failed.lines[0].constData();
    QFile f(savedViewsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), broken);
}

}  // namespace
