// zavoriz-tool widget-data: one JSON object per widget, {"error": ...} with exit status 1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
};

class WidgetDataTool : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    ToolRun run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.path());
        env.insert("TZ", "UTC");
        process.setProcessEnvironment(env);
        process.start(ZAVORIZ_TOOL_PATH, QStringList{"widget-data"} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput().trimmed()};
    }
    QTemporaryDir m_dir;
};

struct StepCase {
    const char *name;
    const char *widget;
    const char *rows;   // nullptr: the real query
    const char *now;
    const char *expected;
    int exitCode;
};

class WidgetDataSteps : public WidgetDataTool, public ::testing::WithParamInterface<StepCase> {};

TEST_P(WidgetDataSteps, PrintsTheKindsObject)
{
    const StepCase &c = GetParam();
    QStringList arguments{write("widget.json", c.widget)};
    if (c.rows)
        arguments << "--rows" << write("rows.json", c.rows);
    if (c.now)
        arguments << "--now" << c.now;
    const ToolRun r = run(arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.constData();
    if (c.expected[0] == '!')
        EXPECT_TRUE(r.out.startsWith(c.expected + 1)) << r.out.constData();
    else
        EXPECT_EQ(r.out, QByteArray(c.expected));
}

const char *valueWidget = R"({"type": "queryValue", "id": "v1", "name": "Steps",
    "queryVariable": {"variable": "garmin.activity.steps", "type": "average", "timeType": "daily"}})";
const char *sumWidget = R"({"type": "queryValue", "id": "v1", "name": "Steps",
    "queryVariable": {"variable": "garmin.activity.steps", "type": "CalculationType.sum", "timeType": "daily"}})";
const char *dailyRows = R"([{"date": "2025-03-03T00:00:00", "garmin.activity.steps": 1000},
    {"date": "2025-03-04T00:00:00", "garmin.activity.steps": 2000}, {"date": "2025-03-05T00:00:00"}])";

const char *barWidget = R"({"type": "progressBar", "id": "p1", "name": "Week",
    "progressTarget": {"type": "sum", "granularity": "weekly", "target": 30, "variable": "garmin.training.distance"}})";
const char *weekRows = R"([{"date": "2025-06-02T00:00:00", "garmin.training.distance": 5},
    {"date": "2025-06-03T00:00:00", "garmin.training.distance": 7}, {"date": "2025-06-04T00:00:00", "garmin.training.distance": 3}])";
const char *clockWidget = R"({"type": "clockGraph", "id": "c1", "name": "Sleep",
    "clockGraphConfiguration": {"variables": ["garmin.sleep.start_time", "garmin.sleep.end_time"]}})";
const char *sleepRows = R"([{"garmin.sleep.start_time": "2025-03-01T23:00:00", "garmin.sleep.end_time": "2025-03-02T07:59:00"},
    {"garmin.sleep.start_time": "2025-03-03T01:00:00+00:00", "garmin.sleep.end_time": "2025-03-03T08:00:00"},
    {"garmin.sleep.start_time": 1.5}])";

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetDataSteps,
    ::testing::Values(
        StepCase{"ValueAverage", valueWidget, dailyRows, nullptr, R"({"value":1500.0,"count":2})", 0},
        StepCase{"ProgressOfAWeek", barWidget, weekRows, "2025-06-04T12:00:00", R"({"value":15.0,"progress":0.5})", 0},
        StepCase{"ProgressWithoutMetric", R"({"type": "circularProgressBar", "id": "p"})", weekRows, nullptr,
                 R"({"error":"The progress bar has no metric"})", 1},
        StepCase{"ClockLegend", clockWidget, sleepRows, nullptr,
                 R"({"points":4,"legend":[{"label":"Start Time","mean":"00:00"},{"label":"End Time","mean":"08:00"}]})", 0},
        StepCase{"ClockWithoutSettings", R"({"type": "clockGraph", "id": "c"})", sleepRows, nullptr, R"({"points":0,"legend":[]})", 0},
        StepCase{"ValueSum", sumWidget, dailyRows, nullptr, R"({"value":3000,"count":2})", 0},
        StepCase{"ValueOnAnEmptyDatabase", valueWidget, nullptr, "2025-03-10T12:00:00", R"({"value":0,"count":0})", 0},
        StepCase{"RowWithoutDate", valueWidget, R"([{"garmin.activity.steps": 4}])", nullptr, R"(!{"error":)", 1},
        StepCase{"RowsNotAList", valueWidget, R"({"a": 1})", nullptr, R"({"error":"The rows file holds no list of rows"})", 1},
        StepCase{"UnreadableWidget", R"({"type": "queryValue", "queryVariable": {"variable": 5}})", dailyRows, nullptr,
                 R"(!{"error":"The widget cannot be read: )", 1},
        StepCase{"KindWithoutDataStep", R"({"type": "onboarding", "id": "o"})", dailyRows, nullptr,
                 R"({"error":"No data step for widgets of type onboarding"})", 1},
        StepCase{"BadNow", valueWidget, dailyRows, "yesterday", R"({"error":"--now is not an ISO date-time"})", 1},
        StepCase{"NotJson", "{", dailyRows, nullptr, R"(!{"error":"The widget file is not JSON)", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WidgetDataTool, AMissingFileIsAnError)
{
    const ToolRun r = run({QDir(m_dir.path()).filePath("absent.json")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith(R"({"error":"Cannot read the widget file)")) << r.out.constData();
}

} // namespace
