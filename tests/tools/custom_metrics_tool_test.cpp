// zavoriz-tool query answering custom metrics, and script-test refusing a backwards date range
// without touching the stores, run as a process against files under a temporary HOME.
#include "data/database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The lines are standard output, trimmed and split. Output with nothing in it still gives one
// empty line, so a count of 1 alone does not show that something was printed.
struct CustomMetricsToolRun {
    int exitCode = -1;
    QList<QByteArray> lines;
};

class CustomMetricsTool : public ::testing::Test {
protected:
    // Has to match where the tool looks under HOME, which run() points at the same temporary
    // folder.
    QString appDir() const { return QDir(m_home.path()).filePath("Documents/zavoriz"); }
    QString file(const char *name) const { return QDir(appDir()).filePath(QString::fromLatin1(name)); }

    // Creates missing parent folders first, as the temporary home starts empty. A failed ASSERT
    // leaves only this helper, not the calling test.
    void write(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        // The marker tells an absent file from an empty one when contents are compared.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    CustomMetricsToolRun run(const QStringList &arguments)
    {
        QProcess process;
        // Starts from the system environment so the tool keeps what it needs to launch, then
        // overrides three variables. With TZ set to UTC, the tool's days line up with the
        // sessions' UTC times.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("TZ", "UTC");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(ZAVORIZ_TOOL_PATH, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput().trimmed().split('\n')};
    }
    // A run on each of the first `days` days of March 2024 at 07:00 UTC, 300 kcal plus the day.
    void addSessions(int days)
    {
        // Local to this function, so the test's database object is gone before the tool process
        // opens the same folder.
        zavoriz::ZavorizDatabase database(appDir());
        database.open().waitForFinished();
        // Inserted before the sessions, which all refer to device 1.
        database.execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', 'garmin', 'fr', 'watch')")
            .waitForFinished();
        const QDateTime first(QDate(2024, 3, 1), QTime(7, 0), Qt::UTC);
        // Day 0 becomes s0 on 1 March with 300 kcal, day 1 becomes s1 on 2 March with 301. Each
        // lasts 3600 seconds.
        for (int day = 0; day < days; ++day)
            database
                .execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, calories_total) "
                         "VALUES (?, 'running', 'garmin', ?, ?, 1, ?)",
                         {QStringLiteral("s%1").arg(day), first.addDays(day), first.addDays(day).addSecs(3600), 300 + day})
                .waitForFinished();
    }

    QTemporaryDir m_home;
};

TEST_F(CustomMetricsTool, QueryAnswersAFormulaMetricForEveryDay)
{
    addSessions(2);
    write(file("custom_metrics.json"),
          R"([{"name":"custom.double_calories","expression":"garmin.training.calories * 2","filters":[],"variables":[],)"
          R"("type":"calculation","valueType":"number","scriptId":null}])");
    // Both ends of the range count, so 1 to 3 March gives three rows although only two days have
    // sessions.
    const CustomMetricsToolRun r = run({"query", "custom.double_calories", "--from", "2024-03-01", "--to", "2024-03-03"});
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 3);   // a row per day, also for the day without a session
    // The line of a day, in whatever order the query gives them.
    const auto day = [&r](const char *date) {
        for (const QByteArray &line : r.lines)
            if (line.contains(QByteArray(R"("date":")") + date))
                return line;
        // An empty result stands for a day with no line, which is what the check for 3 March would
        // catch.
        return QByteArray();
    };
    // 300 * 2 = 600 on the first day and 301 * 2 = 602 on the second. For the third only the row's
    // presence is checked, not its value.
    EXPECT_TRUE(day("2024-03-01T00").contains(R"("custom.double_calories":600.0)")) << day("2024-03-01T00").toStdString();
    EXPECT_TRUE(day("2024-03-02T00").contains(R"("custom.double_calories":602.0)")) << day("2024-03-02T00").toStdString();
    EXPECT_FALSE(day("2024-03-03T00").isEmpty());
}

TEST_F(CustomMetricsTool, ScriptTestOfABackwardsRangePrintsOnlyThatAndLeavesTheStores)
{
    // Both stores are filled beforehand, so any rewrite by the tool shows up as a difference in
    // the bytes compared at the end.
    const QByteArray metrics =
        R"([{"name":"custom.kept","expression":"","filters":[],"variables":[],"type":"script","valueType":"number","scriptId":"k1"}])";
    const QByteArray scripts = R"([{"id":"k1","name":"kept","script":"dynamic kept(List rows) => [];","scriptType":"date",)"
                               R"("usedMetrics":[],"resultQuerableVariables":[]}])";
    write(file("custom_metrics.json"), metrics);
    write(file("custom_scripts.json"), scripts);
    const QString source = QDir(m_home.path()).filePath("daily.dart");
    write(source, "dynamic daily(List rows) => [];");
    // The script file exists and is named, and the range runs from the 10th back to the 1st, so
    // the range is the one thing reported.
    const CustomMetricsToolRun r = run({"script-test", source, "--name", "daily", "--from", "2024-03-10", "--to", "2024-03-01"});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.lines[0], R"({"originalResult":{},"errors":["End date must be after start date"],"logs":[]})");
    EXPECT_EQ(read(file("custom_metrics.json")), metrics);
    EXPECT_EQ(read(file("custom_scripts.json")), scripts);
}

} // namespace
