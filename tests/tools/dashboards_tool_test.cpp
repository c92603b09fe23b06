// zavoriz-tool time-range and dashboards on a temporary home folder: JSON lines, {"error": ...}
// with exit status 1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct DashboardsToolRun {
    int exitCode = -1;
    QList<QByteArray> lines;
};

// gtest builds a new fixture for each test, so every test starts with an empty home. Several run()
// calls within one test share that home, which the import test relies on.
class DashboardsTool : public ::testing::Test {
protected:
    DashboardsToolRun run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.path());
        // Keeps the printed dates independent of the machine's time zone.
        env.insert("TZ", "UTC");
        process.setProcessEnvironment(env);
        process.start(ZAVORIZ_TOOL_PATH, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput().trimmed().split('\n')};
    }
    QString write(const QString &name, const QByteArray &text)
    {
        // Files land directly in the temporary home, and the returned path can be passed on as a
        // tool argument.
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QTemporaryDir m_dir;
};

struct TimeRangeCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and use
    // only letters, digits and underscores.
    const char *name;
    const char *now;
    const char *quick;
    const char *start;
    const char *end;
};
// Joins the tool runner with gtest's parameters, so each table row runs as a separate test with
// its own home.
class TimeRangeTool : public DashboardsTool, public ::testing::WithParamInterface<TimeRangeCase> {};

TEST_P(TimeRangeTool, PrintsTheQuickSelectionsDates)
{
    const TimeRangeCase &c = GetParam();
    const DashboardsToolRun r = run({"time-range", "--now", c.now, "--quick", c.quick});
    ASSERT_EQ(r.exitCode, 0);
    // value(0) gives an empty array if nothing was printed, which parses to an empty object, so
    // the comparisons below fail instead of the test crashing.
    const QJsonObject out = QJsonDocument::fromJson(r.lines.value(0)).object();
    EXPECT_EQ(out["start"].toString(), c.start);
    EXPECT_EQ(out["end"].toString(), c.end);
    EXPECT_EQ(out["type"].toString(), c.quick);
}

// Counting one month back from 31 March would name 31 February, which does not exist; the expected
// answer is 1 to 29 February, 2024 being a leap year. Previous periods end on their last
// millisecond, while the current week runs from Monday 11 March only up to the given moment.
INSTANTIATE_TEST_SUITE_P(
    Dates, TimeRangeTool,
    ::testing::Values(
        TimeRangeCase{"previous_month_on_31_march", "2024-03-31T12:00:00", "previousCalendarMonth",
                      "2024-02-01T00:00:00.000", "2024-02-29T23:59:59.999"},
        TimeRangeCase{"previous_month_on_1_march", "2024-03-01T12:00:00", "previousCalendarMonth",
                      "2024-02-01T00:00:00.000", "2024-02-29T23:59:59.999"},
        TimeRangeCase{"previous_year_on_31_december", "2024-12-31T12:00:00", "previousCalendarYear",
                      "2023-01-01T00:00:00.000", "2023-12-31T23:59:59.999"},
        TimeRangeCase{"current_week_on_a_wednesday", "2024-03-13T12:00:00", "currentCalendarWeek",
                      "2024-03-11T00:00:00.000", "2024-03-13T12:00:00.000"}),
    [](const auto &info) { return std::string(info.param.name); });

// A stored range is read on the clock given by --now: its fallbacks and its following end are
// that moment, not the machine's.
struct StoredRangeCase {
    const char *name;
    // JSON text handed to the tool as it stands through --map.
    const char *map;
    const char *start;
    const char *end;
    const char *type;
};
class StoredRangeTool : public DashboardsTool, public ::testing::WithParamInterface<StoredRangeCase> {};

TEST_P(StoredRangeTool, ReadsTheMapOnTheGivenClock)
{
    const StoredRangeCase &c = GetParam();
    const DashboardsToolRun r = run({"time-range", "--now", "2024-03-13T12:00:00", "--map", c.map});
    ASSERT_EQ(r.exitCode, 0);
    const QJsonObject out = QJsonDocument::fromJson(r.lines.value(0)).object();
    EXPECT_EQ(out["start"].toString(), c.start);
    EXPECT_EQ(out["end"].toString(), c.end);
    EXPECT_EQ(out["type"].toString(), c.type);
}

// "05.03.2024" is read day first, as 5 March, and a map without a type gets the one that follows
// the current date. Thirty days back from 13 March 2024 is 12 February, as February has 29 days,
// and the time of day is kept. An end of "soon" falls back to now without changing the type.
INSTANTIATE_TEST_SUITE_P(
    Maps, StoredRangeTool,
    ::testing::Values(StoredRangeCase{"following_end_is_now", R"({"start": "05.03.2024"})",
                                      "2024-03-05T00:00:00.000", "2024-03-13T12:00:00.000",
                                      "customDynamicFromCurrentDate"},
                      StoredRangeCase{"absent_start_is_thirty_days_before_now", R"({"type": "custom"})",
                                      "2024-02-12T12:00:00.000", "2024-03-13T12:00:00.000", "custom"},
                      StoredRangeCase{"unreadable_end_is_now",
                                      R"({"type": "custom", "start": "2024-03-01", "end": "soon"})",
                                      "2024-03-01T00:00:00.000", "2024-03-13T12:00:00.000", "custom"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DashboardsTool, TimeRangeRefusesAnUnknownSelection)
{
    const DashboardsToolRun r = run({"time-range", "--quick", "nextWeek"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QJsonDocument::fromJson(r.lines.value(0)).object().contains("error"));
}

// One line is printed per dashboard, in a fixed order, with its widgets given as a count.
TEST_F(DashboardsTool, PremadeGivesSevenNineAndFourWidgets)
{
    const DashboardsToolRun r = run({"dashboards", "premade", "garmin", "oura"});
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 3);
    QStringList shown;
    for (const QByteArray &line : r.lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // Joins name and count, for example "Running Dashboard:7", so one list comparison covers
        // names, counts and order.
        shown << QStringLiteral("%1:%2").arg(o["name"].toString()).arg(o["widgets"].toInt());
    }
    EXPECT_EQ(shown, (QStringList{"Running Dashboard:7", "Cycling Dashboard:9", "Sleep Dashboard:4"}));
    EXPECT_TRUE(r.lines[1].contains(R"({"variable":"garmin.training.exercise_load","name":"Load"})"));
    // The first argument changes the variables used: with polar the cycling dashboard has no
    // "Load" entry, and the running one uses polar's cardio load.
    const DashboardsToolRun polar = run({"dashboards", "premade", "polar", "oura"});
    EXPECT_FALSE(polar.lines.value(1).contains("\"Load\""));
    EXPECT_TRUE(polar.lines.value(0).contains("polar.training.cardio_load"));
}

TEST_F(DashboardsTool, ImportAddsNewDashboardsOnly)
{
    // Two dashboards, one with a single widget and one with an empty list, so the import prints
    // two lines.
    const QString file = write(
        "export.json", R"({"Run": [{"type": "queryValue", "id": "a", "name": " Total "}], "default": []})");
    ASSERT_EQ(run({"dashboards", "list"}).exitCode, 0);
    DashboardsToolRun r = run({"dashboards", "import", file});
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 2);
    EXPECT_EQ(r.lines[0], R"({"dashboard":"Run","widgets":1,"added":true})");
    // Same file and same home: "Run" is now stored, so it is reported with its widget count but
    // not added again.
    r = run({"dashboards", "import", file});
    EXPECT_EQ(r.lines[0], R"({"dashboard":"Run","widgets":1,"added":false})");
    // "[]" parses as JSON, but it is an array where an object keyed by dashboard name is expected,
    // so it is refused with exit status 1.
    const DashboardsToolRun bad = run({"dashboards", "import", write("bad.json", "[]")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.lines.value(0), R"({"error":"Invalid JSON format: Invalid dashboard format"})");
}

} // namespace
