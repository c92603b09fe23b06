/*
 * Checks the clock graph's logic without a view, along the path the data takes. A stored value is
 * parsed to epoch milliseconds, rows become coloured points holding a minute of the day, and
 * points become legend entries with a label and a mean time. The last two tests run that path
 * inside the controller, with a lambda as the metric query. Their results may be read once settle
 * returns, not before.
 */
#include "common_components/clock_graph/clock_graph_with_query_controller.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFutureWatcher>

namespace zavoriz {
namespace {

const QString start = QStringLiteral("garmin.sleep.start_time");
const QString end = QStringLiteral("garmin.sleep.end_time");

qint64 localMs(int day, int hour, int minute)
{
    // Text without a zone is expected in local time, so building the expectation the same way
    // keeps it right in whatever zone the tests run.
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch();
}

struct MomentCase {
    const char *name;
    Value value;
    std::optional<qint64> moment;
};

class ClockMoment : public ::testing::TestWithParam<MomentCase> {};

TEST_P(ClockMoment, ReadsTheValue)
{
    // Optionals are compared whole, so a refused value (nullopt) cannot pass for epoch 0, which is
    // a valid moment.
    EXPECT_EQ(parseClockMoment(GetParam().value), GetParam().moment);
}

// An integer counts as epoch milliseconds, but a real is refused even at a plausible size such as
// 1.7e12. A bare date means local midnight, and a trailing Z moves the same text from local time
// to UTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockMoment,
    ::testing::Values(MomentCase{"Null", Value(), std::nullopt},
                      MomentCase{"DateOnlyText", "2024-03-01", localMs(1, 0, 0)},
                      MomentCase{"LocalText", "2024-03-02T07:30:00", localMs(2, 7, 30)},
                      MomentCase{"ZonedText", "2024-03-02T07:30:00Z",
                                 QDateTime(QDate(2024, 3, 2), QTime(7, 30), Qt::UTC).toMSecsSinceEpoch()},
                      MomentCase{"EpochZero", 0, qint64(0)},
                      MomentCase{"Real", 1.7e12, std::nullopt},
                      MomentCase{"Garbage", "soon", std::nullopt},
                      MomentCase{"OutOfRange", std::numeric_limits<qint64>::max(), std::nullopt},
                      MomentCase{"List", Value::list({1}), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClockMomentLog, AMomentOutOfRangeIsLoggedWithItsValue)
{
    const zavoriz::testing::LogCapture log;
    EXPECT_FALSE(parseClockMoment(std::numeric_limits<qint64>::max()));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to parse datetime: %1, error: out of range")
                                 .arg(std::numeric_limits<qint64>::max())))
        << log.messages().join('\n').toStdString();
}

TEST(ClockPoints, OnePointPerReadableValueColouredByPosition)
{
    // Three rows give two points: the null start and the real 1.5 are skipped, without losing the
    // readable end beside the null.
    const ValueList rows{Value::map({{end, localMs(1, 6, 45)}}), Value::map({{start, Value()}, {end, "2024-03-02T07:00:00"}}),
                         Value::map({{end, 1.5}})};
    const std::vector<TimePoint> points = buildClockTimePoints(rows, {start, end});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].minuteOfDay, 6 * 60 + 45);
    // Colour goes by place in the variable list, not by first appearance: no start is readable,
    // yet end keeps index 1.
    EXPECT_EQ(points[0].color, QColor::fromRgba(0xFFF44336));   // the second colour: red
    const std::vector<LegendItem> legend = generateClockLegendItems(points);
    ASSERT_EQ(legend.size(), 1u);
    EXPECT_EQ(legend[0].label, "End Time");
    EXPECT_EQ(legend[0].color, QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(generateClockVariableColors(QStringList(13, "x"))[12], QColor::fromRgba(0xFF2196F3));
}

struct MeanCase {
    const char *name;
    std::vector<int> minutes;
    const char *mean;
};

class ClockMean : public ::testing::TestWithParam<MeanCase> {};

TEST_P(ClockMean, IsTheCircularMeanOfTheDay)
{
    std::vector<TimePoint> points;
    for (int m : GetParam().minutes)
        points.push_back(TimePoint{0, m, start, Qt::blue});
    const std::vector<LegendItem> legend = generateClockLegendItems(points);
    ASSERT_EQ(legend.size(), 1u);
    EXPECT_EQ(legend[0].meanTime, GetParam().mean);
}

// 23:00 and 01:00 lie at 345 and 15 degrees, so their circular mean is 0 degrees, where the plain
// mean would say 12:00. 07:59 and 08:00 average 479.5 minutes, rounded up to 480. 00:00 and 12:00
// cancel out and leave no direction, so the plain mean of 0 and 720 is used: 360 minutes, 06:00.
INSTANTIATE_TEST_SUITE_P(Cases, ClockMean,
                         ::testing::Values(MeanCase{"AcrossMidnight", {23 * 60, 60}, "00:00"},
                                           MeanCase{"HalfMinuteRoundsUp", {7 * 60 + 59, 8 * 60}, "08:00"},
                                           MeanCase{"One", {7 * 60 + 5}, "07:05"},
                                           MeanCase{"LateEvening", {22 * 60, 23 * 60 + 30, 23 * 60}, "22:50"},
                                           MeanCase{"CancellingOutTakesThePlainMean", {0, 12 * 60}, "06:00"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClockLabels, LastPartCapitalised)
{
    // The text after the last dot is used, with each underscore turned into a space and word
    // starts raised; a name without a dot comes back unchanged.
    EXPECT_EQ(clockVariableLabel("garmin.sleep.start_time"), "Start Time");
    EXPECT_EQ(clockVariableLabel("custom.bed_time_est"), "Bed Time Est");
    EXPECT_EQ(clockVariableLabel("custom.wakeUp"), "WakeUp");
    EXPECT_EQ(clockVariableLabel("plain"), "plain");
    EXPECT_EQ(clockVariableLabel("a.b.x__y"), "X  Y");
}

void settle(QFuture<void> f)
{
    // The watcher learns of the finish through an event, so the loop has to process events or it
    // would not end.
    QFutureWatcher<void> watcher;
    watcher.setFuture(f);
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents();
}

TEST(ClockGraphWithQueryController, WithoutVariablesNoQueryRuns)
{
    int asked = 0;
    WidgetMetricQuery query = [&asked](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        ++asked;
        return QtFuture::makeReadyFuture(ValueList{});
    };
    ZavorizWidget w = ZavorizWidget::fromMap(Value::map({{"type", "clockGraph"}, {"id", "c1"}}));
    ASSERT_TRUE(w.clockGraphConfiguration);
    ClockGraphWithQueryController c(w, query);
    settle(c.updateWidget(w));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(c.isLoading());
    EXPECT_EQ(c.settings().id, "c1");
    EXPECT_TRUE(c.timePoints().empty());
}

TEST(ClockGraphWithQueryController, QueriesEveryRecordAndBuildsTheLegend)
{
    MetricQueryOptions seen;
    bool fail = false;
    WidgetMetricQuery query = [&](const QStringList &, const DateTimeRange &, const MetricQueryOptions &o) {
        seen = o;
        if (fail)
            return QtFuture::makeExceptionalFuture<ValueList>(std::make_exception_ptr(std::runtime_error("gone")));
        return QtFuture::makeReadyFuture(ValueList{Value::map({{start, localMs(1, 23, 0)}}), Value::map({{start, localMs(2, 1, 0)}})});
    };
    ZavorizWidget w;
    w.id = "c2";
    w.type = ZavorizWidgetType::ClockGraph;
    ClockGraphConfiguration config;
    config.variables = {start};
    w.clockGraphConfiguration = config;
    ClockGraphWithQueryController c(w, query);
    settle(c.updateWidget(w));
    EXPECT_FALSE(seen.performDateCombining);
    EXPECT_FALSE(seen.filters);   // none when the widget has none
    ASSERT_EQ(c.timePoints().size(), 2u);
    ASSERT_EQ(c.legendItems().size(), 1u);
    EXPECT_EQ(c.legendItems()[0].meanTime, "00:00");
    EXPECT_EQ(c.legendItems()[0].label, "Start Time");
    fail = true;
    // A failed load must drop the two points of the load before it and end the loading state. The
    // error does not come out of settle, which asks for no result.
    settle(c.updateWidget(w));
    EXPECT_TRUE(c.timePoints().empty());
    EXPECT_FALSE(c.isLoading());
}

} // namespace
} // namespace zavoriz
