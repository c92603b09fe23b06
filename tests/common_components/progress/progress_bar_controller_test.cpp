/*
 * Tests how progress towards a target is computed, worded, coloured and fetched. The first part
 * feeds rows and ratios straight into the rule functions. The second part builds a controller
 * around a fake query, lets updateWidget() or a changed target start a fetch, and runs the event
 * loop until the result is in before it reads value and progress. The fake query answers with
 * fixed rows, so the expected numbers do not depend on the period asked for.
 */
#include "common_components/progress/progress_bar_controller.h"
#include "common_components/progress/progress_bar_rules.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTest>

namespace zavoriz {
namespace {

// A row dated at local midnight of a day in June 2025. The distance is a Value rather than a
// number so that a case can also pass text.
Value day(int d, const Value &km)
{
    return Value::map({{"date", QDateTime(QDate(2025, 6, d), QTime(0, 0)).toMSecsSinceEpoch()}, {"garmin.training.distance", km}});
}

struct AggregateCase {
    const char *name;
    ValueList rows;
    CalculationType type;
    double target;
    // The value comes first, then the progress as a fraction of the target: 15 of 30 is 0.5, not
    // 50.
    ProgressResult expected;
};

class ProgressAggregate : public ::testing::TestWithParam<AggregateCase> {};

TEST_P(ProgressAggregate, GivesValueAndProgress)
{
    const AggregateCase &c = GetParam();
    EXPECT_EQ(computeProgress(c.rows, "garmin.training.distance", c.type, c.target), c.expected);
}

// These three rows give sum 15, average 5, minimum 3 and maximum 7, which the cases below divide
// by their targets.
const ValueList week{day(2, 5), day(3, 7), day(4, 3)};

// A target of zero keeps the value but gives progress 0 instead of a division by zero. Progress is
// neither capped nor clamped at this stage: 90 of 30 is 3.0 and -6 of 30 is -0.2. A row holding
// text adds nothing to the sum.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressAggregate,
    ::testing::Values(AggregateCase{"SumOfAWeek", week, CalculationType::Sum, 30, {15.0, 0.5}},
                      AggregateCase{"Average", week, CalculationType::Average, 10, {5.0, 0.5}},
                      AggregateCase{"Min", week, CalculationType::Min, 6, {3.0, 0.5}},
                      AggregateCase{"Max", week, CalculationType::Max, 14, {7.0, 0.5}},
                      AggregateCase{"CumulativeOfOneDayIsItsValue", {day(2, 12)}, CalculationType::Cumulative, 24, {12.0, 0.5}},
                      AggregateCase{"CumulativeOfMoreIsTheSum", week, CalculationType::Cumulative, 15, {15.0, 1.0}},
                      AggregateCase{"TargetZeroGivesNoInfinity", week, CalculationType::Sum, 0, {15.0, 0.0}},
                      AggregateCase{"Exceeded", {day(2, 90)}, CalculationType::Sum, 30, {90.0, 3.0}},
                      AggregateCase{"Negative", {day(2, -6)}, CalculationType::Sum, 30, {-6.0, -0.2}},
                      AggregateCase{"TextsAndNoRows", {day(2, "far")}, CalculationType::Sum, 30, {0.0, 0.0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProgressRules, BarSegmentsBadgeAndRing)
{
    EXPECT_EQ(progressSegmentCount(500), 50);
    // A tenth of 120 would be 12, but the count does not go below 20 here; 333 is rounded down to
    // 33.
    EXPECT_EQ(progressSegmentCount(120), 20);
    EXPECT_EQ(progressSegmentCount(333), 33);
    EXPECT_EQ(filledSegmentCount(50, targetBarRatio(15, 30)), 25);
    EXPECT_EQ(progressBadgeText(targetBarRatio(15, 30)), "50.00%");
    EXPECT_EQ(filledSegmentCount(50, targetBarRatio(90, 30)), 50);
    // The bar's ratio stops at 2, so 90 of 30 reads 200% and fills the 50 segments there are. The
    // ring text further down has no such limit and shows 300%.
    EXPECT_EQ(progressBadgeText(targetBarRatio(90, 30)), "200.00%");
    EXPECT_EQ(progressBadgeText(targetBarRatio(15, 0)), "0.00%");
    EXPECT_EQ(filledSegmentCount(50, targetBarRatio(-5, 30)), 0);
    EXPECT_EQ(progressRingText(3.0), "300.00%");
    EXPECT_EQ(progressRingText(-0.2), "-20.00%");
    EXPECT_EQ(progressRingColor(3.0), QColor::fromRgba(0xFFC8E6C9));
    EXPECT_EQ(progressRingColor(0.81), QColor::fromRgba(0xFFDCEDC8));
    // Exactly 0.8 still belongs to the lower colour band; 0.81 is already in the next one.
    EXPECT_EQ(progressRingColor(0.8), QColor::fromRgba(0xFFFFE0B2));
    EXPECT_EQ(progressRingColor(0.5), QColor::fromRgba(0xFFFFCCBC));
    EXPECT_EQ(progressRingColor(0.4), QColor::fromRgba(0xFFFFCDD2));
}

TEST(ProgressRules, RelativeTimeFromThePeriodsStart)
{
    const QDateTime first(QDate(2025, 6, 1), QTime(0, 0));
    const struct {
        // The cases sit at the edges of the units, which round down: 3599 seconds are still 59
        // minutes and 90 minutes are 1 hour. A month counts as 30 days, so 364 days give 12
        // months.
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "0m ago"}, {59 * 60 + 59, "59m ago"}, {90 * 60, "1h ago"}, {23 * 3600 + 3599, "23h ago"},
                 {6 * 86400 + 5, "6d ago"}, {29 * 86400 + 80000, "29d ago"}, {30 * 86400, "1mo ago"}, {364 * 86400, "12mo ago"}};
    for (const auto &c : cases)
        EXPECT_EQ(formatRelativeFromStart(first, first.addSecs(c.seconds)), c.text) << c.seconds;
}

ZavorizWidget progressWidget(ZavorizWidgetType type, std::optional<ProgressTarget> target)
{
    ZavorizWidget w;
    w.id = "p1";
    w.type = type;
    w.progressTarget = std::move(target);
    return w;
}

// Runs this thread's event loop until the future is finished, because blocking on it would also
// stop continuations and timers that need this thread. The 20 ms limit one pass only; a future
// that never finishes hangs the test.
void settle(QFuture<void> f)
{
    QFutureWatcher<void> watcher;
    watcher.setFuture(f);
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // One more pass delivers what was queued when the future finished.
    QCoreApplication::processEvents();
}

// Stands in for the data source and notes what it was asked. The function from query() keeps a
// pointer to this object, so a Recorder has to be declared before the controller that uses it and
// thereby outlive it.
struct Recorder {
    int asked = 0;
    DateTimeRange lastRange;
    bool combined = false;
    const QElapsedTimer *clock = nullptr;   // when set, askedAt is its reading at the last ask
    qint64 askedAt = -1;
    WidgetMetricQuery query()
    {
        return [this](const QStringList &, const DateTimeRange &range, const MetricQueryOptions &o) {
            ++asked;
            if (clock)
                askedAt = clock->elapsed();
            lastRange = range;
            combined = o.performDateCombining;
            return QtFuture::makeReadyFuture(ValueList{day(2, 5), day(3, 7), day(4, 3)});
        };
    }
};

TEST(ProgressBarController, FetchesTheCurrentWeekAndDividesByTheTarget)
{
    Recorder r;
    // The fixed clock makes the period predictable: the week of Wednesday 4 June starts on Monday
    // 2 June at midnight, which is the start checked below.
    const QDateTime now(QDate(2025, 6, 4), QTime(15, 0));   // a Wednesday
    ProgressBarController c(progressWidget(ZavorizWidgetType::CircularProgressBar,
                                           ProgressTarget{CalculationType::Sum, ProgressTargetGranularity::Weekly, 30,
                                                          "garmin.training.distance", LimitType::MoreThan}),
                            r.query(), [now] { return now; });
    settle(c.updateWidget(c.widget()));
    EXPECT_EQ(c.widgetType(), ProgressWidgetType::Circular);
    EXPECT_EQ(c.targetText(), "30.00");
    // One fetch in total, so constructing the controller did not ask for data by itself.
    EXPECT_EQ(r.asked, 1);
    EXPECT_TRUE(r.combined);
    EXPECT_EQ(r.lastRange.start, QDateTime(QDate(2025, 6, 2), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(c.value(), 15.0);
    EXPECT_DOUBLE_EQ(c.progress(), 0.5);
}

TEST(ProgressBarController, ThreeTargetChangesWithin300msFetchOnce)
{
    Recorder r;
    ProgressBarController c(progressWidget(ZavorizWidgetType::ProgressBar,
                                           ProgressTarget{CalculationType::Sum, ProgressTargetGranularity::Weekly, 30,
                                                          "garmin.training.distance", std::nullopt}),
                            r.query());
    settle(c.updateWidget(c.widget()));
    EXPECT_EQ(c.widgetType(), ProgressWidgetType::Linear);
    // The first fetch is already counted, so the check at the end compares with this number.
    const int before = r.asked;
    QElapsedTimer sinceLastChange;
    r.clock = &sinceLastChange;
    // Running before the first change, because the recorder reads this clock at any fetch, even
    // one that comes too early. It is started again just before the last change.
    sinceLastChange.start();
    c.setTarget(10);
    c.setTarget(20);
    sinceLastChange.start();
    c.setTarget(60);
    // One fetch, 300 ms after the last change. It is timed from just before that change to where
    // the fetch happens, so a busy machine (a pause of this thread anywhere) only makes it later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.asked > before && c.progress() == 0.25; }, 10000));
    // The wait ended at 15 / 60 = 0.25, so the single fetch went with the last of the three
    // targets.
    EXPECT_EQ(r.asked, before + 1);
    EXPECT_GE(r.askedAt, 300);
}

TEST(ProgressBarController, ValidationNamesWhatIsMissing)
{
    Recorder r;
    ProgressBarController c(progressWidget(ZavorizWidgetType::ProgressBar, std::nullopt), r.query());
    c.onInit();
    settle(QtFuture::makeReadyFuture());
    EXPECT_EQ(r.asked, 0);   // no target: nothing to fetch
    c.setVariable("garmin.training.distance");
    // With only the metric set the key is listed twice; once a text is entered while the target is
    // 0, one entry is left.
    EXPECT_EQ(c.validate(), (QStringList{"target", "target"}));
    c.setTargetText("12,5x");
    c.setTarget(0);
    EXPECT_EQ(c.validate(), (QStringList{"target"}));
    // Setting the text alone is enough to pass the check, without another call of setTarget().
    c.setTargetText("100");
    EXPECT_TRUE(c.validate().isEmpty());
    c.setType(CalculationType::Max);
    EXPECT_TRUE(c.errors().isEmpty());
}

TEST(ProgressBarController, AFailedQueryEmptiesTheRowsAndZeroesTheValue)
{
    // Captured by reference, so the same query can answer first and fail later. It is declared
    // before the controller and outlives it.
    bool fail = false;
    WidgetMetricQuery query = [&fail](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        if (fail)
            return QtFuture::makeExceptionalFuture<ValueList>(std::make_exception_ptr(std::runtime_error("locked")));
        return QtFuture::makeReadyFuture(ValueList{day(2, 9)});
    };
    ProgressBarController c(progressWidget(ZavorizWidgetType::ProgressBar,
                                           ProgressTarget{CalculationType::Sum, ProgressTargetGranularity::Yearly, 30,
                                                          "garmin.training.distance", std::nullopt}),
                            query);
    settle(c.updateWidget(c.widget()));
    // The first fetch has to succeed: only then do the zeros at the end prove that the failure
    // cleared earlier data.
    EXPECT_DOUBLE_EQ(c.value(), 9.0);
    EXPECT_EQ(c.rows().size(), 1u);
    fail = true;
    // Has to exist before the failing update, or the message would be logged without being
    // captured.
    const zavoriz::testing::LogCapture log;
    settle(c.updateWidget(c.widget()));
    EXPECT_TRUE(log.contains(QStringLiteral("ProgressBar fetchData: Error fetching data: locked")))
        << log.messages().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(c.value(), 0.0);
    EXPECT_DOUBLE_EQ(c.progress(), 0.0);
    EXPECT_TRUE(c.rows().empty());
}

} // namespace
} // namespace zavoriz
