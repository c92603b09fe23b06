/*
 * Feeds session maps to a graph provider and checks the series it publishes: names, colours, axes,
 * points and original timestamps. Maps come from sessionMap and go in through initialize; the
 * tests then mostly poll with eventually, because results arrive through the event loop and an
 * early read may see the previous state. The first tests run without a script store. The later
 * ones add a store that fails, then one that serves a fixed script, and at the end replace the
 * registered script runner so that a run finishes on the test's command.
 */
#include "training/components/graph/training_multi_session_graph_provider.h"

#include "core/abstract_custom_script_repository.h"
#include "core/custom_script_runs.h"
#include "custom_metrics/register_custom_script_runs.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "tags/tags_test_support.h"

#include "fixed_scripts.h"

#include <gtest/gtest.h>

#include <optional>
#include <QDateTime>
#include <QPromise>
#include <QTimeZone>
#include <QSignalSpy>

#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace zavoriz;
using zavoriz::testing::eventually;
using zavoriz::testing_explorer::FixedScripts;

namespace {

// The clock time is read in the local zone of the machine, so expected values follow the zone the
// tests run in. The year is fixed: localMs(5, 5, 7, 30, 15, 250) is 07:30:15.250 on 5 May 2024.
qint64 localMs(int month, int day, int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(h, m, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

// A workbench map of one session with samples of the given variables at start + offsets (s).
Value sessionMap(const QString &id, const QString &type, qint64 start, const std::map<QString, std::vector<std::pair<int, double>>> &samples)
{
    // The id goes in twice, here as plain "id" and below under the garmin prefix.
    // RightAxisAndUnknownSessions clears the plain one and leaves the other.
    ValueMap map{{"domainType", "training"}, {"id", id}};
    map.insert("garmin.training.id", id);
    map.insert("garmin.training.type", type);
    map.insert("garmin.training.integration", "garmin");
    map.insert("garmin.training.start_time", start);
    // Times become decimal text in milliseconds: offset 2 gives start + 2000. The product offset *
    // 1000 is computed in int, so offsets have to stay below about 2.1 million seconds.
    for (const auto &[variable, points] : samples) {
        ValueList records;
        for (const auto &[offset, value] : points)
            records.push_back(ValueMap{{"time", QString::number(start + offset * 1000)}, {"value", value}});
        // "hr" ends up as garmin.training.hr_samples, the same key that the script in doubledHr
        // reads.
        map.insert("garmin.training." + variable + "_samples", records);
    }
    return map;
}

// The null repository leaves just the standard variables to draw. The two starts differ in both
// day and clock time, so sessions can meet on the chart only by elapsed time, and the 250 ms in a
// show whether fractions of a second survive.
class ComparisonTest : public ::testing::Test {
protected:
    // ASSERT_TRUE returns from this helper, not from the test that called it. After a timeout the
    // test is marked as failed but its body still runs on.
    void settle() { ASSERT_TRUE(eventually([&] { return !provider.isLoading(); })); }
    TrainingMultiSessionGraphProvider provider{nullptr};
    const qint64 a = localMs(5, 5, 7, 30, 15, 250);
    const qint64 b = localMs(5, 6, 18, 0, 0);
};

} // namespace

TEST_F(ComparisonTest, ChipsAndDefaultSelection)
{
    provider.initialize({sessionMap("a", "running", a, {{"hr", {{0, 100}}}, {"speed", {{0, 10}}}})}, {});
    settle();
    EXPECT_EQ(provider.availableChipVariables(), (QStringList{"hr", "speed"}));
    // Two variables are offered and hr alone is selected at the start.
    EXPECT_EQ(provider.selectedVariables(), (QStringList{"hr"}));
    ASSERT_EQ(provider.chartSeries().size(), 1u);
    EXPECT_EQ(provider.chartSeries()[0].name, QStringLiteral("Running 1 - Hr"));

    // A session without heart rate starts with nothing selected; the provider does not fall back
    // to the variable that is there.
    TrainingMultiSessionGraphProvider other{nullptr};
    other.initialize({sessionMap("c", "ride", a, {{"power", {{0, 200}}}})}, {});
    EXPECT_TRUE(eventually([&] { return !other.isLoading(); }));
    EXPECT_TRUE(other.selectedVariables().isEmpty());
}

TEST_F(ComparisonTest, AveragesOnlyWhereTwoSessionsMeet)
{
    provider.initialize({sessionMap("a", "running", a, {{"hr", {{0, 100}, {1, 110}, {2, 120}, {3, 130}}}}),
                         sessionMap("b", "running", b, {{"hr", {{0, 120}, {1, 130}, {2, 140}}}})},
                        {});
    provider.toggleShowAverages();
    settle();
    // Two session series and the average make three. The average comes last, which the index 2
    // below relies on.
    ASSERT_TRUE(eventually([&] { return provider.chartSeries().size() == 3; }));
    const ChartSeries &average = provider.chartSeries()[2];
    EXPECT_EQ(average.name, QStringLiteral("Hr avg"));
    // Samples are matched by seconds since their own session's start. At x = 1 the mean is (110 +
    // 130) / 2 = 120; x = 3 exists in session a alone, so the average stops after three points.
    ASSERT_EQ(average.points.size(), 3u);
    EXPECT_EQ(average.points[0].x, 0);
    EXPECT_EQ(average.points[2].x, 2);
    EXPECT_DOUBLE_EQ(average.points[1].y, 120);
    EXPECT_EQ(average.dashes, (QVector<qreal>{8, 8}));
    EXPECT_EQ(provider.chartSeries()[1].name, QStringLiteral("Running 2 - Hr"));
}

TEST_F(ComparisonTest, TimeOfDayLaysSamplesOnFirstJanuary)
{
    provider.initialize({sessionMap("a", "running", a, {{"hr", {{0, 100}}}})}, {});
    provider.setXAxisMode(XAxisDisplayMode::TimeOfDay);
    // In the elapsed mode x is a small count of seconds, while here it is epoch milliseconds,
    // about 1.7e12 for January 2024. The 1e9 limit therefore tells a redraw in the new mode from
    // points left over from the old one.
    ASSERT_TRUE(eventually([&] { return !provider.chartSeries().empty() && provider.chartSeries()[0].points[0].x > 1e9; }));
    EXPECT_EQ(qint64(provider.chartSeries()[0].points[0].x), localMs(1, 1, 7, 30, 15, 250));
    // Only x moves to 1 January; the original timestamp still holds the real moment on 5 May.
    EXPECT_EQ(provider.originalTimestamps()[0][0], a);
}

// A session across the change to summer time: the samples after the change stand at the clock
// time they were recorded at, an hour later than the offset at the start would place them.
TEST_F(ComparisonTest, TimeOfDayFollowsAChangeOfTheClockWithinASession)
{
    // The optional lets the zone end before the checks do. The start below names its zone
    // explicitly, so that value does not depend on this object.
    std::optional<zavoriz::testing::LocalZoneForTest> zone(std::in_place, "Europe/Berlin");
    // 01:30 CET, then 03:30 CEST an hour later.
    const qint64 start = QDateTime(QDate(2024, 3, 31), QTime(1, 30), QTimeZone("Europe/Berlin")).toMSecsSinceEpoch();
    provider.initialize({sessionMap("a", "running", start, {{"hr", {{0, 100}, {1800, 110}, {3600, 120}}}})}, {});
    provider.setXAxisMode(XAxisDisplayMode::TimeOfDay);
    const bool drawn =
        eventually([&] { return !provider.chartSeries().empty() && provider.chartSeries()[0].points[0].x > 1e9; });
    ChartPoints points = drawn ? provider.chartSeries()[0].points : ChartPoints{};
    // The points were copied by value and the outcome of the wait was kept in drawn, so the zone
    // can go before an assertion leaves the test.
    zone.reset();
    ASSERT_TRUE(drawn);
    ASSERT_EQ(points.size(), 3u);
    // Half an hour of real time passes, yet the clock goes from 01:30 to 03:00, which is 90
    // minutes on the axis. After a full hour it reads 03:30, two hours on. Adding elapsed time to
    // the first x would give 30 and 60 minutes instead.
    EXPECT_EQ(qint64(points[1].x - points[0].x), 90 * 60 * 1000);   // 02:00 CET is 03:00 CEST
    EXPECT_EQ(qint64(points[2].x - points[0].x), 2 * 60 * 60 * 1000);   // 03:30 CEST
}

TEST_F(ComparisonTest, HoverWidensOneSessionAndDimsTheOthers)
{
    provider.initialize({sessionMap("a", "running", a, {{"hr", {{0, 100}}}}), sessionMap("b", "running", b, {{"hr", {{0, 1}}}})},
                        {{"a", QColor(Qt::red)}});
    settle();
    ASSERT_EQ(provider.chartSeries().size(), 2u);
    EXPECT_EQ(provider.chartSeries()[0].color, QColor(Qt::red));
    // The checks follow each call without a wait, so the series must carry the new style before
    // setHoveredSessionId returns. Passing nullopt has to restore both the width of 2.0 and the
    // opacity of 1.0.
    provider.setHoveredSessionId(QStringLiteral("b"));
    EXPECT_EQ(provider.chartSeries()[1].lineWidth, 4.5);
    EXPECT_EQ(provider.chartSeries()[0].lineWidth, 2.0);
    EXPECT_EQ(provider.chartSeries()[0].opacity, 0.4);
    provider.setHoveredSessionId(std::nullopt);
    EXPECT_EQ(provider.chartSeries()[0].opacity, 1.0);
    EXPECT_EQ(provider.chartSeries()[1].lineWidth, 2.0);
}

TEST_F(ComparisonTest, SameSessionsInAnotherOrderRebuildNothing)
{
    const Value one = sessionMap("a", "running", a, {{"hr", {{0, 100}}}});
    const Value two = sessionMap("b", "running", b, {{"hr", {{0, 100}}}});
    provider.initialize({one, two}, {});
    settle();
    // A signal still queued from the first initialize would otherwise reach the spy and be counted
    // as a rebuild.
    QCoreApplication::processEvents();   // the pending notification
    QSignalSpy changed(&provider, &TrainingMultiSessionGraphProvider::changed);
    provider.initialize({two, one}, {});
    // Signals can be delivered late, so the count of 0 means something only after the event loop
    // has had a turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    // Leaving a session out does change the set, so this call must be announced, unlike the mere
    // swap of order above.
    provider.initialize({one}, {});
    EXPECT_TRUE(eventually([&] { return changed.count() == 1; }));
    EXPECT_EQ(provider.chartSeries().size(), 1u);
}

TEST_F(ComparisonTest, RightAxisAndUnknownSessions)
{
    // With no plain id and an empty type the session must still be drawn, and its name falls back
    // to "Session 1" where a typed one would read "Running 1".
    ValueMap noId = sessionMap("x", "", a, {{"hr", {{0, 100}}}}).asMap();
    noId.insert("id", Value());
    provider.initialize({Value(noId)}, {});
    settle();
    ASSERT_EQ(provider.chartSeries().size(), 1u);
    EXPECT_EQ(provider.chartSeries()[0].name, QStringLiteral("Session 1 - Hr"));
    EXPECT_EQ(provider.resolvedSessionColors()[0], QColor(0xFF2196F3));
    // The axis change may arrive after the call, hence the wait. The condition reads element 0
    // each time, so the series list must not become empty in between.
    provider.setVariableAxisSide("hr", YAxisSide::Right);
    ASSERT_TRUE(eventually([&] { return provider.chartSeries()[0].yAxis == QLatin1String(kSecondaryYAxis); }));
    EXPECT_TRUE(provider.hasRightAxis());
}

TEST_F(ComparisonTest, SampleRecordsReadInEveryFormTheyCome)
{
    const QString ms = QString::number(a);
    // Eight of these records give a point, one of them a gap; the value-less one only moves the
    // origin, and the other eight are dropped without stopping the records after them. The
    // zero-padded time has 20 digits, more than the largest 64-bit integer, yet its value fits, so
    // length alone must not reject it. 9223372036854775808 is one above the limit and does not
    // fit.
    ValueList records{
        ValueMap{{"time", a + 5000}, {"value", 100}},                               // int time
        ValueMap{{"time", QString::number(a + 6000)}, {"value", 101.5}},            // decimal text
        ValueMap{{"value", 102}, {"time", QString::number(a + 7000)}},              // keys the other way round
        ValueMap{{"time", QStringLiteral(" %1 ").arg(a + 8000)}, {"value", 103}},   // padded text
        ValueMap{{"time", QStringLiteral("+%1").arg(a + 9000)}, {"value", 104}},    // signed text
        ValueMap{{"time", QStringLiteral("0000000%1").arg(a + 10000)}, {"value", 105}},   // 20 digits
        ValueMap{{"time", QString::number(a + 11000)}, {"value", "high"}},           // no number: a gap
        ValueMap{{"time", QString::number(a - 2000)}},                               // no value: start only
        ValueMap{{"time", ms + QStringLiteral("a")}, {"value", 1}},                  // not an integer
        ValueMap{{"time", "-"}, {"value", 1}},
        ValueMap{{"time", ""}, {"value", 1}},
        ValueMap{{"time", "9223372036854775808"}, {"value", 1}},                     // overflows
        ValueMap{{"time", double(a + 12000)}, {"value", 1}},                         // a double is no time
        ValueMap{{"time", Value()}, {"value", 1}},
        ValueMap{{"value", 1}},
        Value(5),
        ValueMap{{"extra", 0}, {"time", QString::number(a + 13000)}, {"value", 106}},   // keys elsewhere
    };
    ValueMap map = sessionMap("a", "running", a, {}).asMap();
    map.insert("garmin.training.hr_samples", records);
    // The capture stands before initialize because the lines it looks for are written while the
    // samples are read.
    const zavoriz::testing::LogCapture log;
    provider.initialize({Value(map)}, {});
    settle();
    // A time that is no integer is named in the log, both where the earliest time is sought and
    // where the points are read.
    for (const QString &line : {QStringLiteral("Error parsing timestamp for earliest calculation: %1a. Error: not an integer"),
                                QStringLiteral("Error parsing timestamp string in _prepareStandardVariableDataForSession: "
                                               "%1a. Error: not an integer")})
        EXPECT_TRUE(log.contains(line.arg(ms))) << line.arg(ms).toStdString();
    ASSERT_EQ(provider.chartSeries().size(), 1u);
    const ChartPoints &points = provider.chartSeries()[0].points;
    // x counts whole seconds from the earliest time, the value-less record's.
    const std::vector<std::pair<double, double>> expected{{7, 100},  {8, 101.5}, {9, 102},      {10, 103},
                                                          {11, 104}, {12, 105},  {13, kNoValue}, {15, 106}};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].x, expected[i].first);
        // The record with the text "high" keeps its place at x = 13 and loses just its y, whereas
        // a record without a usable time leaves no point at all.
        if (hasValue(expected[i].second))
            EXPECT_EQ(points[i].y, expected[i].second);
        else
            EXPECT_FALSE(hasValue(points[i].y));
    }
    // The list of original timestamps starts at the first drawn point, not at the value-less
    // record that set the origin.
    EXPECT_EQ(provider.originalTimestamps()[0].front(), a + 5000);
    EXPECT_EQ(provider.originalTimestamps()[0].back(), a + 13000);
}

TEST_F(ComparisonTest, LaterSelectionReadsTheSamplesOfTheLatestMaps)
{
    provider.initialize({sessionMap("a", "running", a, {{"hr", {{0, 100}}}, {"speed", {{0, 10}}}})}, {});
    settle();
    // The same session again with other samples: nothing to rebuild yet, but the next selection
    // reads these samples, not the first ones.
    provider.initialize({sessionMap("a", "running", a, {{"hr", {{0, 90}, {1, 91}}}, {"speed", {{0, 12}, {1, 13}}}})}, {});
    provider.toggleVariable(QStringLiteral("speed"));
    ASSERT_TRUE(eventually([&] { return provider.chartSeries().size() == 2; }));
    // hr was already on the chart with one point. Its two points here show that a new selection
    // reads the variables selected earlier again, not just the one switched on.
    ASSERT_EQ(provider.chartSeries()[0].points.size(), 2u);
    EXPECT_EQ(provider.chartSeries()[0].points[1].y, 91);
    ASSERT_EQ(provider.chartSeries()[1].points.size(), 2u);
    EXPECT_EQ(provider.chartSeries()[1].points[0].y, 12);
}

namespace {

// A script store whose list cannot be read.
class UnreadableScripts final : public AbstractCustomScriptRepository {
public:
    // The future has already failed when it is returned, and the exception travels inside it. The
    // caller meets it on taking the result or in a failure handler, not at this call.
    QFuture<QList<CustomZavorizScript>> getScripts() override
    {
        return QtFuture::makeExceptionalFuture<QList<CustomZavorizScript>>(
            std::make_exception_ptr(std::runtime_error("scripts file unreadable")));
    }
    QFuture<CustomScriptStoreResult> saveScript(const QString &, const QString &, ScriptType, const QStringList &,
                                                const QList<ZavorizQuerableMetric> &) override
    {
        return QtFuture::makeReadyFuture(CustomScriptStoreResult{});
    }
    QFuture<CustomScriptStoreResult> deleteScript(const QString &) override
    {
        return QtFuture::makeReadyFuture(CustomScriptStoreResult{});
    }
};

} // namespace

TEST(ComparisonScripts, ScriptsThatCannotBeLoadedAreLoggedAndTheStandardVariablesStillDraw)
{
    // Declared before the provider, which keeps working with this pointer, so that it is destroyed
    // after it.
    UnreadableScripts scripts;
    TrainingMultiSessionGraphProvider provider{&scripts};
    const zavoriz::testing::LogCapture log;
    const qint64 start = localMs(5, 5, 7, 30, 0);
    provider.initialize({sessionMap("a", "running", start, {{"hr", {{0, 100}, {1, 101}}}})}, {});
    // The text of the exception has to reach the log, and the wait below then shows that the
    // failure does not leave the provider loading for good.
    ASSERT_TRUE(eventually([&] { return log.contains("Error loading initial custom scripts: scripts file unreadable"); }))
        << log.messages().join('\n').toStdString();
    ASSERT_TRUE(eventually([&] { return !provider.isLoading() && provider.chartSeries().size() == 1; }));
    EXPECT_EQ(provider.chartSeries()[0].points.size(), 2u);
}

namespace {

// A session script whose output, under its own name, is the heart rate of each sample doubled.
CustomZavorizScript doubledHr()
{
    CustomZavorizScript s;
    s.id = "s1";
    // The name serves three times: as the function in the script, as the key of the map it returns
    // and as the variable given to toggleVariable. The output is looked up under this name, so a
    // change must be made in all three places.
    s.name = "doubled";
    s.scriptType = ScriptType::Session;
    // Each time is passed on untouched, so the output keeps the x of its sample: 100 at second 0
    // and 110 at second 2 become 200 and 220 at the same places.
    s.script = "dynamic doubled(Map<String, dynamic> session) {\n"
               "  final out = [];\n"
               "  for (final s in session['garmin.training.hr_samples']) {\n"
               "    out.add({'time': s['time'], 'value': s['value'] * 2});\n"
               "  }\n"
               "  return {'doubled': out};\n"
               "}\n";
    return s;
}

} // namespace

TEST(ComparisonScripts, ASelectedSessionScriptDrawsItsOutputPerSession)
{
    // No runner is replaced in this test, so the script text itself is evaluated.
    FixedScripts scripts({doubledHr()});
    TrainingMultiSessionGraphProvider provider{&scripts};
    const qint64 start = localMs(5, 5, 7, 30, 0);
    provider.initialize({sessionMap("a", "running", start, {{"hr", {{0, 100}, {2, 110}}}})}, {});
    // The script list and the first chart both have to be ready, so that the two toggles below act
    // on a settled provider.
    ASSERT_TRUE(
        eventually([&] { return provider.localSessionScripts().size() == 1 && !provider.isLoading(); }));
    provider.toggleVariable("hr"); // off: nothing left to draw
    provider.toggleVariable("doubled");
    ASSERT_TRUE(eventually([&] { return !provider.isLoading() && provider.chartSeries().size() == 1; }));
    const ChartSeries &series = provider.chartSeries()[0];
    EXPECT_EQ(series.name, "Running 1 - Doubled (Custom)");
    ASSERT_EQ(series.points.size(), 2u);
    EXPECT_EQ(series.points[0].x, 0);
    EXPECT_EQ(series.points[0].y, 200);
    EXPECT_EQ(series.points[1].x, 2);
    EXPECT_EQ(series.points[1].y, 220);
}

namespace {

// Script runs that finish only when the test says so; the real runner is back when it ends.
class HeldScriptRuns {
public:
    // The registered function captures this, so the object must stay in place for as long as it is
    // registered. Each run stores a new promise over the last one, so finish() answers the latest
    // run; a QPromise destroyed unfinished cancels its future.
    HeldScriptRuns()
    {
        registerCustomScriptRun([this](const CustomZavorizScript &, const QList<ValueMap> &) {
            m_promise = std::make_shared<QPromise<CustomScriptEvaluateResult>>();
            m_promise->start();
            return m_promise->future();
        });
    }
    // The registration reaches beyond this object, so without this step later tests would call
    // into a destroyed one.
    ~HeldScriptRuns() { registerCustomScriptRuns(); }
    // Turns true with the first run and stays true after finish().
    bool started() const { return m_promise != nullptr; }
    // Call it only once started() is true, as m_promise is null before that. The map is wrapped in
    // a list of one because these tests hold a single session, and the result is added before
    // finish() because a finished promise takes no more.
    void finish(const Value &augmentedMap)
    {
        CustomScriptEvaluateResult result;
        result.originalResult = ValueList{augmentedMap};
        m_promise->addResult(result);
        m_promise->finish();
    }

private:
    std::shared_ptr<QPromise<CustomScriptEvaluateResult>> m_promise;
};

// One session with the doubling script offered; the default hr is deselected again, so the chart
// is empty and its announcement is out of the way.
class ScriptSeries : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider.initialize({sessionMap("a", "running", start, {{"hr", {{0, 100}}}})}, {});
        ASSERT_TRUE(
            eventually([&] { return provider.localSessionScripts().size() == 1 && !provider.isLoading(); }));
        // The spy has to exist before the toggle, and wait() counts only signals that arrive while
        // it waits. The provider must therefore announce the change through the event loop and not
        // inside toggleVariable.
        QSignalSpy emptied(&provider, &TrainingMultiSessionGraphProvider::changed);
        provider.toggleVariable("hr");
        ASSERT_TRUE(emptied.wait(5000));
        ASSERT_TRUE(provider.chartSeries().empty());
    }

    // scripts comes before provider because the provider is built with its address and must be
    // destroyed first.
    FixedScripts scripts{{doubledHr()}};
    TrainingMultiSessionGraphProvider provider{&scripts};
    const qint64 start = localMs(5, 5, 7, 30, 0);
};

} // namespace

TEST_F(ScriptSeries, WhileAScriptRunsForAnEmptyChartItShowsThatItIsLoading)
{
    HeldScriptRuns runs;
    std::vector<bool> loadingAtEachChange;
    // isLoading() is noted at the moment of each signal. Polling it later could miss a short
    // loading phase or fail to show that it was announced.
    QObject::connect(&provider, &TrainingMultiSessionGraphProvider::changed,
                     [&] { loadingAtEachChange.push_back(provider.isLoading()); });
    provider.toggleVariable("doubled");
    // No wait stands here, so toggleVariable must have called the runner by the time it returns.
    ASSERT_TRUE(runs.started());
    ASSERT_TRUE(eventually([&] { return !loadingAtEachChange.empty(); }));
    EXPECT_TRUE(loadingAtEachChange.front());

    runs.finish(ValueMap{{"doubled", ValueList{ValueMap{{"time", QString::number(start)}, {"value", 7}}}}});
    ASSERT_TRUE(eventually([&] { return !provider.isLoading() && provider.chartSeries().size() == 1; }));
    // The last announcement has to come after loading ended, or a view that redraws on changed
    // would keep showing the loading state.
    EXPECT_FALSE(loadingAtEachChange.back());
}

namespace {

// output takes the start as an argument because the cases are built outside the fixture, where its
// start is not available.
struct ScriptOutputCase {
    // Becomes part of the test's name, so it has to be unique within the suite and made of letters
    // and digits.
    const char *name;
    std::function<Value(qint64 start)> output; // the script's entry under its name
    std::vector<double> values;                // the values drawn, in x order
    const char *logged;                        // a line the run logs ("" for none)
};

class ScriptOutput : public ScriptSeries, public ::testing::WithParamInterface<ScriptOutputCase> {};

} // namespace

TEST_P(ScriptOutput, DrawsTheItemsWithATimeAndAValueAndLogsTheRest)
{
    const ScriptOutputCase &c = GetParam();
    HeldScriptRuns runs;
    const zavoriz::testing::LogCapture log;
    provider.toggleVariable("doubled");
    ASSERT_TRUE(runs.started());
    // The script text never runs here; the case's output goes in as if the script had returned it
    // under its name.
    runs.finish(ValueMap{{"doubled", c.output(start)}});
    ASSERT_TRUE(eventually([&] { return !provider.isLoading(); }));
    if (*c.logged)
        ASSERT_TRUE(eventually([&] { return log.contains(QString::fromUtf8(c.logged)); }))
            << log.messages().join('\n').toStdString();
    // Values are gathered over all series, so a chart without any series compares equal to an
    // empty list, as NotAList expects.
    std::vector<double> drawn;
    for (const ChartSeries &series : provider.chartSeries())
        for (const ChartPoint &p : series.points)
            drawn.push_back(p.y);
    EXPECT_EQ(drawn, c.values);
}

// Where a bad item stands beside a good one, the good one must still be drawn. Some expected log
// lines stop at a colon, before the printed map or the parser's own message, so the cases do not
// depend on that wording.
INSTANTIATE_TEST_SUITE_P(
    Items, ScriptOutput,
    ::testing::Values(
        ScriptOutputCase{"TimeAsTextOrInteger",
                         [](qint64 t) {
                             // The times lie 0 and 1000 ms after the start, which fixes the drawn
                             // order as 1, then 2.
                             return ValueList{ValueMap{{"time", QString::number(t)}, {"value", 1}},
                                              ValueMap{{"time", t + 1000}, {"value", 2}}};
                         },
                         {1, 2},
                         ""},
        ScriptOutputCase{"NotAList",
                         [](qint64) { return Value(5); },
                         {},
                         "Custom script 'doubled' for session 'a' output key 'doubled' was not a List. "
                         "Actual type: int, Value: 5. Full augmented map: "},
        ScriptOutputCase{"ItemNotAMap",
                         [](qint64 t) {
                             return ValueList{Value(3), ValueMap{{"time", t}, {"value", 1}}};
                         },
                         {1},
                         "Custom script 'doubled' for session 'a' output item is not a Map: 3, type: int"},
        ScriptOutputCase{"ItemWithoutValue",
                         [](qint64 t) {
                             return ValueList{ValueMap{{"time", t}}, ValueMap{{"time", t}, {"value", 1}}};
                         },
                         {1},
                         "Custom script 'doubled' for session 'a' output item has null time or value: "},
        ScriptOutputCase{
            "TimeOfAnotherKind",
            [](qint64 t) {
                // The rejected item has the value 4, so accepting it would show up as an extra 4
                // in the drawn list. Its time is the same number as t and is refused for its type
                // alone.
                return ValueList{ValueMap{{"time", double(t)}, {"value", 4}},
                                 ValueMap{{"time", t}, {"value", 1}}};
            },
            {1},
            "Custom script 'doubled' for session 'a' output item has unhandled time type: double"},
        ScriptOutputCase{
            "TimeTextThatIsNoNumber",
            [](qint64 t) {
                return ValueList{ValueMap{{"time", "soon"}, {"value", 4}},
                                 ValueMap{{"time", t}, {"value", 1}}};
            },
            {1},
            "Error parsing timestamp from custom script 'doubled' for session 'a': soon. Error: "}),
    [](const auto &info) { return std::string(info.param.name); });
