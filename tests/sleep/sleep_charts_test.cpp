/*
 * Tests two sides of the sleep charts: the controller that mirrors one chart's trackball onto the
 * others, and the free functions that turn sleep data into chart points and texts. In the
 * controller tests a touch down makes a key active, a position change of that key queues a
 * mirroring, and the event loop must run before the other fakes record a position. Touch up, or a
 * touch on another key, hides what was shown. The data tests need no event loop and compare plain
 * return values.
 */
#include "sleep/components/sleep_chart_data.h"
#include "sleep/sleep_charts_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <memory>

namespace zavoriz {
namespace {

// A chart as the controller sees it: a trackball that records where it is shown, and a series
// controller whose value 0 sits at pixel height 200 (x in minutes from the epoch).
class FakeSleepChart final : public QObject, public ChartTrackball, public ChartSeriesController {
public:
    // Empty while hidden, so a test can tell "never shown or hidden again" from "shown at this
    // pixel".
    std::optional<QPointF> shownAt;
    // When false, pointToPixel returns nothing, like a chart that has no geometry yet.
    bool laidOut = true;
    int hides = 0;

    void showTrackballAt(QPointF pixel) override { shownAt = pixel; }
    void hideTrackball() override
    {
        shownAt.reset();
        ++hides;
    }
    std::optional<QPointF> pointToPixel(double x, double y, const QString &, const QString &) const override
    {
        if (!laidOut)
            return std::nullopt;
        // Pixel y grows downwards, hence the subtraction: 5400000 ms at value 0 gives (90, 200),
        // and value 50 at the same time gives (90, 150).
        return QPointF(x / 60000.0, 200 - y);
    }
    std::optional<QPointF> pixelToPoint(QPointF, const QString &, const QString &) const override { return {}; }
    std::optional<QPointF> nearestPointPixel(double) const override { return {}; }
};

// Each test gets its own controller and charts, so no active flag or registered key carries over.
class SleepChartsSync : public ::testing::Test {
protected:
    FakeSleepChart *chart(const QString &key, bool withController = true)
    {
        auto *c = new FakeSleepChart;
        charts.emplace_back(c);
        // The same object is passed twice, once as the trackball and once as the QObject.
        controller.addTrackball(key, c, c);
        if (withController)
            controller.addChartController(key, c, c);
        return c;
    }
    // Owns the fakes; the raw pointers handed to the tests are valid only while their entry is
    // here. Declared before the controller, so at teardown the controller is destroyed first and
    // the charts after it.
    std::vector<std::unique_ptr<FakeSleepChart>> charts;
    SleepChartsController controller;
    // 90 minutes after the epoch, which the fake maps to pixel x 90.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(60000LL * 90);
};

TEST_F(SleepChartsSync, TheActiveChartsMoveShowsTheOthersAtValueZero)
{
    FakeSleepChart *hypnogram = chart(QStringLiteral("sleep_hypnogram1"));
    FakeSleepChart *hr = chart(QStringLiteral("hr_chart1"));
    FakeSleepChart *noController = chart(QStringLiteral("hrv_chart1"), false);
    FakeSleepChart *notLaidOut = chart(QStringLiteral("breathing_chart1"));
    notLaidOut->laidOut = false;

    // Not active: nothing is mirrored.
    controller.handleTrackballPositionChanging(QStringLiteral("sleep_hypnogram1"), QVariant(moment));
    // Mirroring is queued, so without this the next check would pass even if an inactive chart had
    // triggered it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(hr->shownAt);

    controller.handleChartTouchDown(QStringLiteral("sleep_hypnogram1"));
    EXPECT_TRUE(controller.isActive(QStringLiteral("sleep_hypnogram1")));
    EXPECT_FALSE(controller.isActive(QStringLiteral("hr_chart1")));
    // Created before the event loop runs again, so the queued signal cannot be missed.
    QSignalSpy mirrored(&controller, &SleepChartsController::trackballsMirrored);
    // An x that is no date-time is not mirrored; a date-time is, after the callback returned.
    controller.handleTrackballPositionChanging(QStringLiteral("sleep_hypnogram1"), QVariant(42.0));
    controller.handleTrackballPositionChanging(QStringLiteral("sleep_hypnogram1"), QVariant(moment));
    // Still hidden here, because the call above has only queued the work.
    EXPECT_FALSE(hr->shownAt);
    ASSERT_TRUE(mirrored.wait(10000));
    // Two position changes were sent but only the one with a date-time leads to a signal.
    EXPECT_EQ(mirrored.size(), 1);
    ASSERT_TRUE(hr->shownAt);
    EXPECT_EQ(*hr->shownAt, QPointF(90, 200));
    // The source chart is skipped, and so are the two that offer no pixel: one has no series
    // controller, the other is not laid out.
    EXPECT_FALSE(hypnogram->shownAt);
    EXPECT_FALSE(noController->shownAt);
    EXPECT_FALSE(notLaidOut->shownAt);

    controller.handleChartTouchUp(QStringLiteral("sleep_hypnogram1"));
    EXPECT_FALSE(hr->shownAt);
    EXPECT_GE(hypnogram->hides, 1);   // the left chart's own trackball hides too
    EXPECT_FALSE(controller.isActive(QStringLiteral("sleep_hypnogram1")));
}

TEST_F(SleepChartsSync, EnteringAChartWithoutTrackballHidesTheOthers)
{
    FakeSleepChart *hr = chart(QStringLiteral("hr_chart1"));
    // Set directly, so the test needs no mirroring first to have something to hide.
    hr->shownAt = QPointF(1, 1);
    controller.handleChartTouchDown(QStringLiteral("elsewhere"));
    EXPECT_TRUE(controller.isActive(QStringLiteral("elsewhere")));
    EXPECT_FALSE(hr->shownAt);

    // Registering again keeps the key's flag.
    controller.handleChartTouchDown(QStringLiteral("hr_chart1"));
    // The first fake stays alive in the list, so this covers a key registered twice, not a chart
    // that was destroyed.
    auto *replacement = new FakeSleepChart;
    charts.emplace_back(replacement);
    controller.addTrackball(QStringLiteral("hr_chart1"), replacement, replacement);
    EXPECT_TRUE(controller.isActive(QStringLiteral("hr_chart1")));
}

TEST_F(SleepChartsSync, ADestroyedChartIsNeverCalled)
{
    chart(QStringLiteral("sleep_hypnogram1"));
    FakeSleepChart *hr = chart(QStringLiteral("hr_chart1"));
    controller.handleChartTouchDown(QStringLiteral("sleep_hypnogram1"));
    controller.handleTrackballPositionChanging(QStringLiteral("sleep_hypnogram1"), QVariant(moment));
    // Gone before the queued mirroring runs.
    charts.erase(std::find_if(charts.begin(), charts.end(), [&](const auto &c) { return c.get() == hr; }));
    // The spy can start this late because the mirroring waits for the event loop, which first runs
    // inside wait(). The signal is expected even though no other chart is left to show.
    QSignalSpy mirrored(&controller, &SleepChartsController::trackballsMirrored);
    ASSERT_TRUE(mirrored.wait(10000));
    // Destroying the chart also removes its key, so the touch up below has only the remaining
    // chart to reach.
    EXPECT_EQ(controller.trackballKeys(), QStringList{QStringLiteral("sleep_hypnogram1")});
    controller.handleChartTouchUp(QStringLiteral("sleep_hypnogram1"));
}

SampleSeries<SleepPhase> hypnogramOf(std::initializer_list<std::pair<int, SleepPhase>> secondsAndPhases)
{
    SampleSeries<SleepPhase> series;
    // Widened before multiplying, since an int product would overflow from 2147484 seconds on.
    for (const auto &[seconds, phase] : secondsAndPhases)
        series.set(qint64(seconds) * 1000, phase);
    return series;
}

TEST(SleepChartData, HypnogramMinutePoints)
{
    EXPECT_TRUE(processHypnogramData({}).empty());
    // A single entry has no following one to fill up to, yet still yields one point at its own
    // time.
    const auto one = processHypnogramData(hypnogramOf({{600, SleepPhase::deep}}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (SleepStageData{600000, SleepPhase::deep}));

    // Every five minutes: five points per entry, the last one alone.
    const auto fives = processHypnogramData(
        hypnogramOf({{0, SleepPhase::light}, {300, SleepPhase::deep}, {600, SleepPhase::rem}}));
    // Minutes 0 to 4 are light, 5 to 9 deep and minute 10 is rem: 5 + 5 + 1 = 11.
    ASSERT_EQ(fives.size(), 11u);
    EXPECT_EQ(fives[4].phase, SleepPhase::light);
    EXPECT_EQ(fives[5].phase, SleepPhase::deep);
    EXPECT_EQ(fives[10].phase, SleepPhase::rem);

    // Entries off the grid show from the next minute on.
    const auto off = processHypnogramData(
        hypnogramOf({{30, SleepPhase::awake}, {60, SleepPhase::light}, {120, SleepPhase::deep}}));
    // Points step by a minute from the first entry, at 30 s and 90 s. The next would be 150 s,
    // past the last entry at 120 s, so deep gets no point; at 90 s the latest entry is the light
    // one from 60 s.
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0], (SleepStageData{30000, SleepPhase::awake}));
    EXPECT_EQ(off[1], (SleepStageData{90000, SleepPhase::light}));
}

TEST(SleepChartData, TextsOfTheCharts)
{
    // Heart rate and hrv are rounded to whole numbers, breathing to one decimal.
    EXPECT_EQ(sleepChartAverageText(QStringLiteral("hr"), 51.5), QStringLiteral("avg: 52 bpm"));
    EXPECT_EQ(sleepChartAverageText(QStringLiteral("hrv"), 45.2), QStringLiteral("avg: 45 ms"));
    EXPECT_EQ(sleepChartAverageText(QStringLiteral("breathing"), 14.46), QStringLiteral("avg: 14.5 bpm"));
    EXPECT_EQ(sleepStageAxisLabel(4), QString());
    EXPECT_EQ(sleepStageAxisLabel(1.4), QStringLiteral("REM"));
    // 25500 s is 7 * 3600 + 300, and the minutes are not padded. This form keeps zero hours, while
    // the short one below drops them.
    EXPECT_EQ(sleepHoursMinutesText(25500), QStringLiteral("7h 5m"));
    EXPECT_EQ(sleepHoursMinutesText(3540), QStringLiteral("0h 59m"));
    EXPECT_EQ(sleepShortDurationText(2700), QStringLiteral("45m"));
    EXPECT_EQ(sleepShortDurationText(25500), QStringLiteral("7h 5m"));
    EXPECT_EQ(mapSleepType(QStringLiteral("long_sleep")), QStringLiteral("Long sleep"));

    // Built in local time, so the expected labels do not depend on the machine's time zone.
    const qint64 evening = QDateTime(QDate(2024, 3, 4), QTime(23, 0)).toMSecsSinceEpoch();
    EXPECT_EQ(sleepChartTimeLabel(evening + 1800000, evening), QStringLiteral("23:30"));
    // Three hours later is already the next day, which puts the date in front of the time.
    EXPECT_EQ(sleepChartTimeLabel(evening + 3 * 3600000, evening), QStringLiteral("05.03 02:00"));
}

TEST(SleepChartData, DroppedSamples)
{
    Sleep sleep;
    // Added out of time order; the zero is dropped and only the 50 remains.
    sleep.hrSamples.set(qint64(2000), qint64(0));
    sleep.hrSamples.set(qint64(1000), qint64(50));
    sleep.hrvSamples.set(qint64(1000), qint64(-3));
    // Zero is kept for breathing, unlike for heart rate.
    sleep.breathingSamples.set(qint64(1000), 0.0);
    const auto hr = sleepChartRows(sleep, QStringLiteral("hr"));
    ASSERT_EQ(hr.size(), 1u);
    EXPECT_EQ(hr[0].value, 50);
    EXPECT_TRUE(sleepChartRows(sleep, QStringLiteral("hrv")).empty());
    EXPECT_EQ(sleepChartRows(sleep, QStringLiteral("breathing")).size(), 1u);
    EXPECT_EQ(availableSleepChartVariables(sleep, {QStringLiteral("hr")}), QStringList{QStringLiteral("hr")});
    // With no rows left the mean is empty rather than 0.
    EXPECT_FALSE(sleepChartMean(sleepChartRows(sleep, QStringLiteral("hrv"))).has_value());
}

}  // namespace
}  // namespace zavoriz
