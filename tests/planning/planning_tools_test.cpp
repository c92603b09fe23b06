// zavoriz-tool's planner commands as a user runs them: the calendar ranges and the workout FIT
// export, read back with fit-dump.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The result of one finished run. Empty output lines are dropped, so a final newline does not
// count and a size of 1 means exactly one line of text.
struct ToolRun {
    int exitCode = -1;
    QStringList lines;
};

// Runs the real executable and waits up to a minute. EXPECT is used because ASSERT cannot leave a
// function that returns a value.
ToolRun runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(ZAVORIZ_TOOL_PATH), arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

TEST(PlanningTools, CalendarRangesTitlesAndWeekButtons)
{
    struct Case {
        QStringList arguments;
        const char *line;
    };
    // The end is the first day after the range. 5 March 2025 is a Wednesday, so its week runs from
    // Monday the 3rd to the 10th, and the title names the 9th. The month view is filled to whole
    // weeks: 1 March is a Saturday and 31 March a Monday, so it spans 24 February to 6 April, six
    // weeks.
    const Case cases[] = {
        {{"2025-03-05", "--week"},
         R"({"mode":"week","start":"2025-03-03T00:00:00","end":"2025-03-10T00:00:00","title":"March 3-9, 2025"})"},
        {{"2025-12-31", "--week"},
         R"({"mode":"week","start":"2025-12-29T00:00:00","end":"2026-01-05T00:00:00","title":"December 29 - January 4, 2025"})"},
        {{"2025-03-05"},
         R"({"mode":"month","start":"2025-02-24T00:00:00","end":"2025-04-07T00:00:00","title":"March 2025","weeks":["W9","W10","W11","W12","W13","W14"]})"},
    };
    for (const Case &c : cases) {
        const ToolRun run = runTool(QStringList{QStringLiteral("planning-calendar")} + c.arguments);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_EQ(run.lines.size(), 1);
        EXPECT_EQ(run.lines[0], QString::fromUtf8(c.line));
    }
    // A date in another notation is reported as JSON on standard output together with exit code 1,
    // so a caller can parse failures as well.
    const ToolRun bad = runTool({QStringLiteral("planning-calendar"), QStringLiteral("5.3.2025")});
    EXPECT_EQ(bad.exitCode, 1);
    ASSERT_EQ(bad.lines.size(), 1);
    EXPECT_TRUE(bad.lines[0].startsWith(QStringLiteral("{\"error\":")));
}

// FIT stores a heart rate in beats as the value plus 100, because lower numbers mean percent of
// the maximum. The range 140 to 150 must therefore appear as 240 to 250.
TEST(PlanningTools, WorkoutExportWritesAHeartRateRangeAsTheWatchReadsIt)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("tempo.json"));
    QFile json(input);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(R"({"id":"t1","title":"Tempo Run 5k","workoutType":"run","createdDate":1740816000000,"structure":[)"
               R"({"intensityClass":"active","name":"Main","length":{"unit":"second","value":600},"type":"step",)"
               R"("intensityTarget":{"unit":"heartRate","value":145,"minValue":140,"maxValue":150}}]})");
    // Closing flushes the text to disk before the other process opens it.
    json.close();
    const QString output = dir.filePath(QStringLiteral("tempo.fit"));
    const ToolRun exported = runTool({QStringLiteral("workout-export"), input, output, QStringLiteral("--scheduled"),
                                      QStringLiteral("2025-03-07T06:05:00")});
    ASSERT_EQ(exported.exitCode, 0);
    ASSERT_EQ(exported.lines.size(), 1);
    // Only the start is compared, as the byte count follows it.
    EXPECT_TRUE(exported.lines[0].startsWith(QStringLiteral(R"({"file":")") + output +
                                             QStringLiteral(R"(","title":"Tempo Run 5k","validSteps":1,"bytes":)")));

    const ToolRun dump = runTool({QStringLiteral("fit-dump"), output});
    ASSERT_EQ(dump.exitCode, 0);   // a bad CRC or a broken record would fail the read
    const QString all = dump.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral(R"("message":"file_id","fields":{"type":5)")));
    EXPECT_TRUE(all.contains(QStringLiteral(R"("num_valid_steps":1)")));
    // The 600 seconds come back unscaled, and target_value is 0 because the custom range carries
    // the target; the single value 145 does not appear.
    EXPECT_TRUE(all.contains(QStringLiteral(R"("duration_type":0,"duration_value":600.0,"target_type":1,"target_value":0,)"
                                            R"("custom_target_value_low":240,"custom_target_value_high":250)")));

    // An input that does not exist must end in a failing exit code.
    const ToolRun missing = runTool({QStringLiteral("workout-export"), dir.filePath(QStringLiteral("none.json")), output});
    EXPECT_EQ(missing.exitCode, 1);
}

}  // namespace
