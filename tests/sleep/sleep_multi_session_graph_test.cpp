/*
 * Tests how several workbench nights become the lines of one chart. A provider takes the nights as
 * prefixed maps, finds the first sample of each and turns samples into points, placed either by
 * seconds from that first sample or by clock time on one fixed night. Toggles choose the
 * variables, averages and axis sides, and a chart spec is then built from the provider's current
 * state. The value range and the trackball text are checked with hand-made series. A provider
 * counts as loading until initialize is called, so that call comes before its series are read.
 */
#include "sleep/sleep_explorer/sleep_multi_session_graph_provider.h"
#include "sleep/sleep_explorer/sleep_multi_session_chart.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zavoriz {
namespace {

// A workbench map of a night from `start`: heart rate every minute from the start, HRV every
// minute from `hrvOffsetMinutes` on, a few hypnogram phases.
ValueMap graphSession(const QString &id, const QDateTime &start, int minutes, double hrBase, int hrvOffsetMinutes = 0)
{
    ValueMap hr, hrv, hypnogram;
    for (int m = 0; m < minutes; ++m) {
        const QString key = QString::number(start.addSecs(m * 60).toMSecsSinceEpoch());
        // Heart rate repeats every five minutes and HRV every seven, so a sample's value follows
        // from its minute: with a base of 50, minute 1 has 51 and minute 90 has 50.
        hr.insert(key, hrBase + m % 5);
        // Both variables share the keys of the same minutes; an offset only leaves out the early
        // HRV samples and does not shift the later ones.
        if (m >= hrvOffsetMinutes)
            hrv.insert(key, 40 + m % 7);
    }
    hypnogram.insert(QString::number(start.toMSecsSinceEpoch()), QStringLiteral("light"));
    hypnogram.insert(QString::number(start.addSecs(600).toMSecsSinceEpoch()), QStringLiteral("deep"));
    ValueMap map;
    map.insert(QStringLiteral("domainType"), QStringLiteral("sleep"));
    map.insert(QStringLiteral("oura.sleep.id"), id);
    map.insert(QStringLiteral("oura.sleep.integration"), QStringLiteral("oura"));
    // The night is filed under the day after it starts, so one begun on 4 March is named
    // 05.03.2024 in its series.
    map.insert(QStringLiteral("oura.sleep.date"), QDateTime(start.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch());
    map.insert(QStringLiteral("oura.sleep.start_time"), start.toMSecsSinceEpoch());
    map.insert(QStringLiteral("oura.sleep.hr_samples"), Value(hr));
    map.insert(QStringLiteral("oura.sleep.hrv_samples"), Value(hrv));
    map.insert(QStringLiteral("oura.sleep.hypnogram"), Value(hypnogram));
    return map;
}

const QDateTime kGraphStart(QDate(2024, 3, 4), QTime(23, 0));

TEST(SleepMultiSessionGraph, SelectsHeartRateAndStartsEveryVariableAtTheFirstSample)
{
    SleepMultiSessionGraphProvider provider;
    // Loading is the state before initialize, not only during it.
    EXPECT_TRUE(provider.isLoading());
    provider.initialize({graphSession(QStringLiteral("a"), kGraphStart, 30, 50, 10)}, std::nullopt);
    EXPECT_FALSE(provider.isLoading());
    // Heart rate is selected without being asked for, while the chips offer all three variables
    // the session has samples for.
    EXPECT_EQ(provider.selectedVariables(), QStringList{QStringLiteral("hr")});
    EXPECT_EQ(provider.availableChipVariables(), (QStringList{"hr", "hrv", "hypnogram"}));
    ASSERT_EQ(provider.chartSeries().size(), 1u);
    EXPECT_EQ(provider.chartSeries()[0].name, QStringLiteral("05.03.2024 oura - Hr"));
    EXPECT_EQ(provider.chartSeries()[0].kind, SleepGraphSeriesKind::spline);

    provider.toggleVariable(QStringLiteral("hrv"));
    const auto hrv = provider.pointsFor(0, QStringLiteral("hrv"));
    ASSERT_FALSE(hrv.empty());
    // HRV begins ten minutes after heart rate. Its first point is at 600 seconds and not at 0,
    // because a session's variables share one start, the earliest sample of them all; otherwise
    // the lines would not match in time.
    EXPECT_EQ(hrv.front().x, 600);

    provider.toggleVariable(QStringLiteral("hypnogram"));
    const auto phases = provider.pointsFor(0, QStringLiteral("hypnogram"));
    // Phases are drawn as numbers so that they fit on a value axis.
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0].value, 2);   // light
    EXPECT_EQ(phases[1].value, 1);   // deep
    EXPECT_EQ(provider.chartSeries().back().kind, SleepGraphSeriesKind::stepLine);
}

TEST(SleepMultiSessionGraph, SessionsItCannotPlaceAreLoggedAndTheOthersAreDrawn)
{
    // This map has no key with a provider prefix, so its integration cannot be found. The last one
    // names its provider but has neither samples nor a start time.
    ValueMap noIntegration;
    noIntegration.insert(QStringLiteral("domainType"), QStringLiteral("sleep"));
    ValueMap noTime;
    noTime.insert(QStringLiteral("oura.sleep.id"), QStringLiteral("b"));
    noTime.insert(QStringLiteral("oura.sleep.integration"), QStringLiteral("oura"));
    // Must exist before initialize, which writes the messages checked below.
    testing::LogCapture log;
    SleepMultiSessionGraphProvider provider;
    provider.initialize({noIntegration, graphSession(QStringLiteral("a"), kGraphStart, 30, 50), noTime},
                        std::nullopt);
    // Without an id the session is named by its position in the list, counted from 0.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Could not determine integration for session unknown_session_0, skipping timestamp calculation")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Could not calculate earliest timestamp for session b (integration: oura). "
                       "No sample data or start_time found.")));
    EXPECT_EQ(provider.earliestTimestamp(QStringLiteral("a")), kGraphStart);
    EXPECT_FALSE(provider.earliestTimestamp(QStringLiteral("b")));
    // Skipped sessions keep their place and have no points, so the good night is still index 1.
    // Closing the gaps would pair points with the wrong session.
    EXPECT_TRUE(provider.pointsFor(0, QStringLiteral("hr")).empty());
    EXPECT_EQ(provider.pointsFor(1, QStringLiteral("hr")).size(), 30u);
    EXPECT_TRUE(provider.pointsFor(2, QStringLiteral("hr")).empty());
}

TEST(SleepMultiSessionGraph, ASampleKeyThatIsNoTimeIsLoggedAndLeftOut)
{
    ValueMap session = graphSession(QStringLiteral("a"), kGraphStart, 30, 50);
    ValueMap hr = session.value(QStringLiteral("oura.sleep.hr_samples")).asMap();
    // One key that is not a number goes in among the 30 good ones.
    hr.insert(QStringLiteral("later"), 70);
    session.insert(QStringLiteral("oura.sleep.hr_samples"), Value(hr));
    testing::LogCapture log;
    SleepMultiSessionGraphProvider provider;
    provider.initialize({session}, std::nullopt);
    // The bad key is met twice, when the earliest time is sought and again when points are made.
    // Each step logs its own message and carries on, so the start and the 30 good points are
    // unharmed.
    EXPECT_EQ(provider.earliestTimestamp(QStringLiteral("a")), kGraphStart);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Error parsing timestamp for earliest calculation: later. Error: ")));
    const auto points = provider.pointsFor(0, QStringLiteral("hr"));
    EXPECT_EQ(points.size(), 30u);
    EXPECT_EQ(points.front().x, 0);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Error parsing timestamp string in _prepareStandardVariableDataForSession: later. Error: ")));
}

TEST(SleepMultiSessionGraph, ColoursHoverAndAverages)
{
    std::vector<ValueMap> sessions;
    // Eleven nights on successive days, each with a base one higher than the last.
    for (int i = 0; i < 11; ++i)
        sessions.push_back(graphSession(QStringLiteral("s%1").arg(i), kGraphStart.addDays(i), 10, 50 + i));
    SleepMultiSessionGraphProvider provider;
    // The colour map is given but empty, so the provider has to pick a colour for each night
    // itself, up to the eleventh.
    provider.initialize(sessions, QHash<QString, QColor>{});
    ASSERT_EQ(provider.sessionColors().size(), 11u);
    EXPECT_EQ(provider.sessionColors()[10].rgba(), 0xFF2196F3u);

    QSignalSpy changed(&provider, &SleepMultiSessionGraphProvider::changed);
    provider.setHoveredSessionId(QStringLiteral("s3"));
    ASSERT_EQ(provider.chartSeries().size(), 11u);
    // The hovered night gets a wide, opaque line, and the others fade to 0.4.
    EXPECT_EQ(provider.chartSeries()[3].width, 4.5);
    EXPECT_EQ(provider.chartSeries()[3].opacity, 1.0);
    EXPECT_EQ(provider.chartSeries()[4].opacity, 0.4);
    // Hovering the same night again must not emit, or each mouse move could cause another redraw.
    const int notified = int(changed.size());
    provider.setHoveredSessionId(QStringLiteral("s3"));
    EXPECT_EQ(int(changed.size()), notified);
    // An id that no session has clears the hover instead of being stored; kept, it would fade all
    // lines and highlight none.
    provider.setHoveredSessionId(QStringLiteral("nobody"));
    EXPECT_FALSE(provider.hoveredSessionId());

    // Two sleeps with equal x values: one average point per shared x, the mean of both.
    SleepMultiSessionGraphProvider two;
    // The nights have five and three samples, so their x values are 0 to 240 and 0 to 120 seconds.
    two.initialize({graphSession(QStringLiteral("a"), kGraphStart, 5, 50), graphSession(QStringLiteral("b"), kGraphStart.addDays(1), 3, 60)},
                   std::nullopt);
    two.toggleShowAverages();
    two.toggleShowIndividualAverages();
    two.toggleHideIndividualSessions();
    // With the nights themselves hidden, what is left is the combined average first and then one
    // average line for each night.
    ASSERT_EQ(two.chartSeries().size(), 3u);
    const SleepGraphSeries &combined = two.chartSeries()[0];
    EXPECT_EQ(combined.name, QStringLiteral("Hr avg"));
    // Only x values that both nights have are averaged: 0, 60 and 120. The times 180 and 240 exist
    // in the first night alone and are left out. At 60 seconds the values 51 and 61 give 56.
    ASSERT_EQ(combined.points.size(), 3u);
    EXPECT_EQ(combined.points[1].value, (51 + 61) / 2.0);
    // A night's own average is a flat line, for which two points are enough. The five values 50 to
    // 54 have the mean 52.0 shown in the name.
    EXPECT_EQ(two.chartSeries()[1].points.size(), 2u);
    EXPECT_TRUE(two.chartSeries()[1].name.endsWith(QStringLiteral("(avg: 52.0)")));
}

TEST(SleepMultiSessionGraph, TimeOfDayRunsForwardPastMidnight)
{
    SleepMultiSessionGraphProvider provider;
    provider.initialize({graphSession(QStringLiteral("a"), kGraphStart, 120, 50)}, std::nullopt);
    provider.setXAxisMode(SleepXAxisDisplayMode::timeOfDay);
    const auto points = provider.pointsFor(0, QStringLiteral("hr"));
    ASSERT_EQ(points.size(), 120u);
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(qint64(points.front().x));
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(qint64(points.back().x));
    // The real date is replaced by a fixed one: evening hours go to 1 January 2024 and those after
    // midnight to 2 January. With a single date for both, 00:59 would lie to the left of 23:00 and
    // the line would run backwards.
    EXPECT_EQ(first, QDateTime(QDate(2024, 1, 1), QTime(23, 0)));
    EXPECT_EQ(last, QDateTime(QDate(2024, 1, 2), QTime(0, 59)));
    // 3725 seconds are 3600 + 2 × 60 + 5, which is one hour, two minutes and five seconds.
    EXPECT_EQ(sleepGraphSecondsText(3725), QStringLiteral("01:02:05"));
}

// A night begun after midnight lies on the same clock hours as one begun the evening before:
// their morning samples share x values, so the two average where their clock times meet.
TEST(SleepMultiSessionGraph, TimeOfDayLaysNightsBegunBeforeAndAfterMidnightOnOneNight)
{
    SleepMultiSessionGraphProvider provider;
    const QDateTime afterMidnight(QDate(2024, 3, 6), QTime(0, 30));
    provider.initialize({graphSession(QStringLiteral("evening"), kGraphStart, 120, 50),
                         graphSession(QStringLiteral("night"), afterMidnight, 60, 70)},
                        std::nullopt);
    provider.setXAxisMode(SleepXAxisDisplayMode::timeOfDay);
    const auto evening = provider.pointsFor(0, QStringLiteral("hr"));
    const auto night = provider.pointsFor(1, QStringLiteral("hr"));
    ASSERT_EQ(night.size(), 60u);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(evening.front().x)),
              QDateTime(QDate(2024, 1, 1), QTime(23, 0)));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(night.front().x)),
              QDateTime(QDate(2024, 1, 2), QTime(0, 30)));
    // 00:30 is 90 minutes after 23:00, so the evening night's sample 90 meets the first sample of
    // the other.
    EXPECT_EQ(evening[90].x, night.front().x);

    provider.toggleShowAverages();
    const SleepGraphSeries &combined = provider.chartSeries().back();
    EXPECT_EQ(combined.name, QStringLiteral("Hr avg"));
    // The evening night runs to 00:59 and the other from 00:30 to 01:29. They share the 30 minutes
    // from 00:30 to 00:59, and only these get an average point.
    ASSERT_EQ(combined.points.size(), 30u);
    EXPECT_EQ(combined.points.front().x, night.front().x);
    // Here that is 50 and 70, so 60.
    EXPECT_EQ(combined.points.front().value, (evening[90].value + night.front().value) / 2.0);
}

// ---- The chart made from the provider ----

SleepGraphSeries valueSeries(const QString &name, std::vector<double> values)
{
    SleepGraphSeries s;
    s.name = name;
    // Points are a minute apart and carry no sample time. An empty list gives a series with just a
    // name, whose points the test then sets itself.
    for (size_t i = 0; i < values.size(); ++i)
        s.points.push_back({double(i * 60), values[i], {}});
    return s;
}

// One row of the table: the values of a single series and the axis range they should give.
struct RangeCase {
    const char *name;
    std::vector<double> values;
    double low;
    double high;
};
class SleepGraphValueRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SleepGraphValueRange, AddsATenthOfTheSpanAndStaysAtZeroForPositiveValues)
{
    const RangeCase &c = GetParam();
    std::vector<SleepGraphSeries> series;
    // The case without values passes no series at all rather than an empty one.
    if (!c.values.empty())
        series.push_back(valueSeries(QStringLiteral("hr"), c.values));
    const auto [low, high] = sleepGraphValueRange(series);
    EXPECT_DOUBLE_EQ(low, c.low);
    EXPECT_DOUBLE_EQ(high, c.high);
}

INSTANTIATE_TEST_SUITE_P(Values, SleepGraphValueRange,
                         ::testing::Values(RangeCase{"heart_rate", {50, 61, 70}, 48, 72},
                                           RangeCase{"around_zero", {-5, 0, 5}, -6, 6},
                                           RangeCase{"positive", {2, 12}, 1, 13},
                                           RangeCase{"clamped_at_zero", {0.5, 10.5}, 0, 11.5},
                                           RangeCase{"no_value", {}, 0, 100}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SleepMultiSessionChart, TrackballReadsTimeFromStartClockTimeAndPhaseNames)
{
    const QDateTime clock(QDate(2024, 3, 5), QTime(0, 2, 5));
    SleepGraphSeries hr = valueSeries(QStringLiteral("05.03.2024 oura - Hr"), {});
    // The second point lies 3725 seconds after the start and was taken at 00:02:05, so header and
    // subheader must differ. The first, 65 seconds earlier, must not be picked.
    hr.points = {{3660, 50, clock.addSecs(-65)}, {3725, 51.26, clock}};
    SleepGraphSeries phases = valueSeries(QStringLiteral("05.03.2024 oura - Hypnogram"), {});
    phases.points = {{3725, 3, clock}};
    const std::vector<SleepGraphSeries> series{hr, phases};
    TrackballInfo info;
    info.x = 3725;
    // Each trackball point gives the series index, the point's index in that series, then x and
    // value. The index is what leads back to the sample time, which the trackball itself does not
    // carry.
    info.points = {TrackballPoint{0, 1, 3725, 51.26}, TrackballPoint{1, 0, 3725, 3}};

    const TrackballLabel label = sleepGraphTrackballLabel(SleepXAxisDisplayMode::timeFromStart, series, info);
    EXPECT_EQ(label.header, QStringLiteral("01:02:05"));
    // The sample's clock time is the line under the header, not a row among the series.
    EXPECT_EQ(label.subheader, QStringLiteral("(00:02:05)"));
    // Values have one decimal, so 51.26 reads 51.3, while the phase number 3 is shown by its name.
    // The row's name already ends in the colon.
    ASSERT_EQ(label.rows.size(), 2u);
    EXPECT_EQ(label.rows[0].name + QLatin1Char(' ') + label.rows[0].value,
              QStringLiteral("05.03.2024 oura - Hr: 51.3"));
    EXPECT_EQ(label.rows[1].value, QStringLiteral("REM"));

    // With no points under the trackball the label is empty, although x is still set.
    info.points.clear();
    EXPECT_TRUE(sleepGraphTrackballLabel(SleepXAxisDisplayMode::timeFromStart, series, info).isEmpty());
}

TEST(SleepMultiSessionChart, TimeOfDayTrackballWithoutSampleTimeShowsThePosition)
{
    const QDateTime at(QDate(2024, 1, 1), QTime(23, 30, 15));
    SleepGraphSeries avg = valueSeries(QStringLiteral("Hr avg"), {});
    // An average belongs to no single sample and so has no sample time. The header has to come
    // from x, which is epoch milliseconds in this mode.
    avg.points = {{double(at.toMSecsSinceEpoch()), 52, {}}};
    TrackballInfo info;
    info.x = double(at.toMSecsSinceEpoch());
    info.points = {TrackballPoint{0, 0, info.x, 52}};
    const TrackballLabel label = sleepGraphTrackballLabel(SleepXAxisDisplayMode::timeOfDay, {avg}, info);
    EXPECT_EQ(label.header, QStringLiteral("23:30:15"));
    EXPECT_TRUE(label.subheader.isEmpty()); // no bracketed clock time in this mode
    ASSERT_EQ(label.rows.size(), 1u);
    EXPECT_EQ(label.rows[0].value, QStringLiteral("52.0"));
}

TEST(SleepMultiSessionChart, AxesFollowTheSelectedVariablesAndTheirSides)
{
    SleepMultiSessionGraphProvider provider;
    provider.initialize({graphSession(QStringLiteral("a"), kGraphStart, 30, 50)}, std::nullopt);
    provider.setVariableAxisSide(QStringLiteral("hr"), SleepGraphAxisSide::right);
    // The spec is a snapshot: later changes to the provider show only after it is built again.
    ChartSpec spec = sleepMultiSessionChartSpec(provider, Qt::gray);
    const ChartAxis *x = spec.axis(QString::fromLatin1(kPrimaryXAxis));
    // Stops the test before a null axis or an unset formatter is used.
    ASSERT_TRUE(x && x->labelFormatter);
    EXPECT_EQ(x->title, QStringLiteral("Time from Start (HH:mm:ss)"));
    EXPECT_EQ(x->labelFormatter(3725), QStringLiteral("01:02:05"));
    const ChartAxis *primary = spec.axis(QString::fromLatin1(kPrimaryYAxis));
    const ChartAxis *secondary = spec.axis(QString::fromLatin1(kSecondaryYAxis));
    ASSERT_TRUE(primary && secondary);
    EXPECT_EQ(primary->title, QStringLiteral("Hr"));
    EXPECT_EQ(secondary->title, QStringLiteral("Hr"));
    // Both axes have one range, so moving a variable to the other side does not change the height
    // of its line.
    EXPECT_EQ(primary->minimum, secondary->minimum);
    EXPECT_EQ(primary->maximum, secondary->maximum);
    // The right axis keeps its values 30 pixels in from the plot's ends; the left one none.
    EXPECT_EQ(secondary->plotOffset, 30);
    EXPECT_EQ(primary->plotOffset, 0);
    ASSERT_EQ(spec.series.size(), 1u);
    EXPECT_EQ(spec.series[0].yAxis, QString::fromLatin1(kSecondaryYAxis));
    EXPECT_EQ(spec.series[0].kind, ChartSeriesKind::Spline);

    provider.toggleVariable(QStringLiteral("hypnogram"));
    spec = sleepMultiSessionChartSpec(provider, Qt::gray);
    // The axis pointers lead into the spec, so they are fetched anew each time it is replaced; the
    // old ones must not be used.
    primary = spec.axis(QString::fromLatin1(kPrimaryYAxis));
    EXPECT_EQ(primary->title, QStringLiteral("Sleep Phase"));
    EXPECT_EQ(primary->minimum, 0);
    // Phases get a fixed range instead of one taken from their values. It leaves room around the
    // phase numbers, and a position without a phase, such as 0, has an empty label.
    EXPECT_EQ(primary->maximum, 5);
    EXPECT_EQ(primary->labelFormatter(3), QStringLiteral("REM"));
    EXPECT_EQ(primary->labelFormatter(1), QStringLiteral("Deep"));
    EXPECT_EQ(primary->labelFormatter(0), QString());
    EXPECT_EQ(spec.series.back().kind, ChartSeriesKind::StepLine);

    provider.setXAxisMode(SleepXAxisDisplayMode::timeOfDay);
    spec = sleepMultiSessionChartSpec(provider, Qt::gray);
    x = spec.axis(QString::fromLatin1(kPrimaryXAxis));
    EXPECT_EQ(x->kind, ChartAxisKind::DateTime);
    EXPECT_EQ(x->title, QStringLiteral("Time of Day"));
}

TEST(SleepMultiSessionChart, NothingSelectedTitlesTheLeftAxis)
{
    SleepMultiSessionGraphProvider provider;
    provider.initialize({graphSession(QStringLiteral("a"), kGraphStart, 30, 50)}, std::nullopt);
    // Heart rate is selected from the start, so one toggle leaves nothing selected.
    provider.toggleVariable(QStringLiteral("hr"));
    ASSERT_TRUE(provider.selectedVariables().isEmpty());
    const ChartSpec spec = sleepMultiSessionChartSpec(provider, Qt::gray);
    EXPECT_EQ(spec.axis(QString::fromLatin1(kPrimaryYAxis))->title, QStringLiteral("Left Axis"));
    // The left axis remains with a general title, but the right one is not made at all, so callers
    // must expect a null pointer for it.
    EXPECT_EQ(spec.axis(QString::fromLatin1(kSecondaryYAxis)), nullptr);
}


}  // namespace
}  // namespace zavoriz
