// zavoriz-tool widget-data: one JSON object per widget, {"error": ...} with exit status 1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// One finished tool process, with its output kept as a single trimmed byte array. Most cases
// compare it byte for byte, so key order and number format, such as 1500.0 against 3000, are part
// of what is tested.
struct WidgetDataToolRun {
    int exitCode = -1;
    QByteArray out;
};

class WidgetDataTool : public ::testing::Test {
protected:
    // Returns the full path for the argument list; EXPECT is used because ASSERT needs a function
    // returning void.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Puts the widget-data command in front, so callers pass only what follows it. TZ=UTC fixes
    // how dates without an offset are read and which day they fall on.
    WidgetDataToolRun run(const QStringList &arguments)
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

// One widget with its rows and the output it must give. An expected text that begins with '!' is
// only the start of the output, for messages or day lists too long or too variable to spell out. A
// null now leaves out --now, and expected must not be null because its first character is read.
struct StepCase {
    const char *name;
    const char *widget;
    const char *rows; // nullptr: the real query
    const char *now;
    const char *expected;
    int exitCode;
};

// Joins the fixture's file and process helpers with the table of cases, so each case gets an empty
// home of its own.
class WidgetDataSteps : public WidgetDataTool, public ::testing::WithParamInterface<StepCase> {};

TEST_P(WidgetDataSteps, PrintsTheKindsObject)
{
    const StepCase &c = GetParam();
    // The widget and rows are written to files because the tool takes paths. Without rows the
    // option is left out altogether, and the tool queries the fresh database.
    QStringList arguments{write("widget.json", c.widget)};
    if (c.rows)
        arguments << "--rows" << write("rows.json", c.rows);
    if (c.now)
        arguments << "--now" << c.now;
    const WidgetDataToolRun r = run(arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.constData();
    // Output is JSON and cannot itself begin with '!', so the mark is unambiguous; adding 1 steps
    // over it before comparing.
    if (c.expected[0] == '!')
        EXPECT_TRUE(r.out.startsWith(c.expected + 1)) << r.out.constData();
    else
        EXPECT_EQ(r.out, QByteArray(c.expected));
}

const char *valueWidget = R"({"type": "queryValue", "id": "v1", "name": "Steps",
    "queryVariable": {"variable": "garmin.activity.steps", "type": "average", "timeType": "daily"}})";
// Spells the calculation with the prefix CalculationType., which must be read just like the bare
// form in the widget above.
const char *sumWidget = R"({"type": "queryValue", "id": "v1", "name": "Steps",
    "queryVariable": {"variable": "garmin.activity.steps", "type": "CalculationType.sum", "timeType": "daily"}})";
// The third row has a date but no steps, so it must not count: the average is (1000 + 2000) / 2 =
// 1500 and the sum 3000, both with a count of 2.
const char *dailyRows = R"([{"date": "2025-03-03T00:00:00", "garmin.activity.steps": 1000},
    {"date": "2025-03-04T00:00:00", "garmin.activity.steps": 2000}, {"date": "2025-03-05T00:00:00"}])";

const char *barWidget = R"({"type": "progressBar", "id": "p1", "name": "Week",
    "progressTarget": {"type": "sum", "granularity": "weekly", "target": 30, "variable": "garmin.training.distance"}})";
// Monday to Wednesday of one week, with now on the Wednesday. The distances add up to 5 + 7 + 3 =
// 15, half of the target of 30, so the progress is 0.5.
const char *weekRows = R"([{"date": "2025-06-02T00:00:00", "garmin.training.distance": 5},
    {"date": "2025-06-03T00:00:00", "garmin.training.distance": 7}, {"date": "2025-06-04T00:00:00", "garmin.training.distance": 3}])";
const char *clockWidget = R"({"type": "clockGraph", "id": "c1", "name": "Sleep",
    "clockGraphConfiguration": {"variables": ["garmin.sleep.start_time", "garmin.sleep.end_time"]}})";
// Starts at 23:00 and 01:00 must average to 00:00 across midnight, where a plain mean of the hours
// would give 12:00. Ends at 07:59 and 08:00 average to 07:59:30 and are shown as 08:00. The number
// 1.5 is no time and adds no point, leaving four. The offset +00:00 changes nothing under TZ=UTC.
const char *sleepRows =
    R"([{"garmin.sleep.start_time": "2025-03-01T23:00:00", "garmin.sleep.end_time": "2025-03-02T07:59:00"},
    {"garmin.sleep.start_time": "2025-03-03T01:00:00+00:00", "garmin.sleep.end_time": "2025-03-03T08:00:00"},
    {"garmin.sleep.start_time": 1.5}])";

// Target 100, more than: a reached day, one just under, one at the red band's top, one below it.
const char *progressCalendarWidget = R"({"type": "progressCalendar", "id": "pc", "name": "Sleep",
    "queryVariable": {"variable": "garmin.sleep.score", "type": "average", "timeType": "daily"},
    "progressTarget": {"type": "average", "granularity": "daily", "target": 100, "variable": "garmin.sleep.score",
                       "limitType": "moreThan"},
    "calendarConfiguration": {"calendarType": "monthly"}})";
// The last two rows fix the edge between the lowest bands: 60 still gets #FF5252, while 59.9 falls
// to #F44336.
const char *scoreRows = R"([{"date": "2025-06-02T00:00:00", "garmin.sleep.score": 100},
    {"date": "2025-06-03T00:00:00", "garmin.sleep.score": 95}, {"date": "2025-06-04T00:00:00", "garmin.sleep.score": 60},
    {"date": "2025-06-05T00:00:00", "garmin.sleep.score": 59.9}])";
// The custom range starts on 1 June, a day before the only session, so the output must open with
// an empty day whose distance is "N/A" and not 0.
const char *basicCalendarWidget = R"({"type": "basicCalendar", "id": "bc",
    "timeRange": {"start": "2025-06-01T00:00:00", "end": "2025-06-30T23:59:59", "type": "custom"},
    "calendarConfiguration": {"calendarType": "monthly", "selectedVariables": [
        {"key": "k", "variable": "garmin.training.distance", "name": "Distance", "color": 4288201177}]}})";
// The duration is in seconds: 3900 is 3600 + 300, shown as "1h 5m". The start is reduced to its
// time of day, 07:30.
const char *sessionRows =
    R"([{"date": "2025-06-02T07:30:00", "garmin.training.id": "s1", "garmin.training.type": "running",
    "garmin.training.start_time": "2025-06-02T07:30:00", "garmin.training.duration": 3900, "garmin.training.distance": 12300}])";
// Sorts by distance, longest first, and keeps two rows, so both the order and the cut are visible
// in the result.
const char *listWidget = R"({"type": "trainingList", "id": "tl", "columns": ["garmin.training.distance"],
    "orderBy": "garmin.training.distance", "orderType": "descending", "maxItems": 2, "timeRange": {"type": "allTime"}})";
// Two runs share 2 June. Kept apart, the longest two are 12000 and 8000, and the 5000 drops out;
// merged by day, the first row would show 17000 or a mean instead.
const char *twoRunsOneDay = R"([{"date": "2025-06-02T07:00:00", "garmin.training.distance": 5000},
    {"date": "2025-06-02T18:00:00", "garmin.training.distance": 12000},
    {"date": "2025-06-03T07:00:00", "garmin.training.distance": 8000}])";

// Missing settings are treated by kind: a progress bar or progress calendar without a metric is an
// error, while a clock without settings prints zero points and exits with 0. The case with null
// rows reaches the real query on an empty database and expects value and count 0, not an error.
// BadNow passes valid rows, so only the date can be refused. The names become test names and must
// stay unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetDataSteps,
    ::testing::Values(
        StepCase{"ValueAverage", valueWidget, dailyRows, nullptr, R"({"value":1500.0,"count":2})", 0},
        StepCase{"ProgressOfAWeek", barWidget, weekRows, "2025-06-04T12:00:00",
                 R"({"value":15.0,"progress":0.5})", 0},
        StepCase{"ProgressWithoutMetric", R"({"type": "circularProgressBar", "id": "p"})", weekRows, nullptr,
                 R"({"error":"The progress bar has no metric"})", 1},
        StepCase{
            "ClockLegend", clockWidget, sleepRows, nullptr,
            R"({"points":4,"legend":[{"label":"Start Time","mean":"00:00"},{"label":"End Time","mean":"08:00"}]})",
            0},
        StepCase{"ClockWithoutSettings", R"({"type": "clockGraph", "id": "c"})", sleepRows, nullptr,
                 R"({"points":0,"legend":[]})", 0},
        StepCase{"ValueSum", sumWidget, dailyRows, nullptr, R"({"value":3000,"count":2})", 0},
        StepCase{"ValueOnAnEmptyDatabase", valueWidget, nullptr, "2025-03-10T12:00:00",
                 R"({"value":0,"count":0})", 0},
        StepCase{"RowWithoutDate", valueWidget, R"([{"garmin.activity.steps": 4}])", nullptr, R"(!{"error":)",
                 1},
        StepCase{"RowsNotAList", valueWidget, R"({"a": 1})", nullptr,
                 R"({"error":"The rows file holds no list of rows"})", 1},
        StepCase{"UnreadableWidget", R"({"type": "queryValue", "queryVariable": {"variable": 5}})", dailyRows,
                 nullptr, R"(!{"error":"The widget cannot be read: )", 1},
        StepCase{"KindWithoutDataStep", R"({"type": "onboarding", "id": "o"})", dailyRows, nullptr,
                 R"({"error":"No data step for widgets of type onboarding"})", 1},
        StepCase{"BadNow", valueWidget, dailyRows, "yesterday",
                 R"({"error":"--now is not an ISO date-time"})", 1},
        StepCase{"NotJson", "{", dailyRows, nullptr, R"(!{"error":"The widget file is not JSON)", 1},
        StepCase{
            "ProgressCalendarColours", progressCalendarWidget, scoreRows, "2025-06-15T12:00:00",
            R"({"inputs":[{"date":"2025-06-02","value":100.0,"color":"#4CAF50"},)"
            R"({"date":"2025-06-03","value":95.0,"color":"#69F0AE"},{"date":"2025-06-04","value":60.0,"color":"#FF5252"},)"
            R"({"date":"2025-06-05","value":59.9,"color":"#F44336"}]})",
            0},
        StepCase{"ProgressCalendarWithoutMetric", R"({"type": "progressCalendar", "id": "p"})", scoreRows,
                 nullptr, R"({"error":"The progress calendar has no metric"})", 1},
        StepCase{
            "BasicCalendarDays", basicCalendarWidget, sessionRows, "2025-06-15T12:00:00",
            R"(!{"days":[{"date":"2025-06-01","variables":[{"name":"Distance","value":"N/A"}],"sessions":[],"planned":0,)"
            R"("tags":0},{"date":"2025-06-02","variables":[{"name":"Distance","value":12300}],"sessions":[{"id":"s1",)"
            R"("type":"running","start":"07:30","duration":"1h 5m"}],"planned":0,"tags":0},{"date":"2025-06-03")",
            0},
        StepCase{"ListKeepsTwoRunsOfADayApart", listWidget, twoRunsOneDay, "2025-06-15T12:00:00",
                 R"({"rows":[{"date":"2025-06-02T18:00:00","garmin.training.distance":12000},)"
                 R"({"date":"2025-06-03T07:00:00","garmin.training.distance":8000}]})",
                 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Uses the plain fixture because the widget file must not exist, whereas the parameterised test
// writes one each time. The folder is new, so the path cannot be present by chance.
TEST_F(WidgetDataTool, AMissingFileIsAnError)
{
    const WidgetDataToolRun r = run({QDir(m_dir.path()).filePath("absent.json")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith(R"({"error":"Cannot read the widget file)")) << r.out.constData();
}

} // namespace
