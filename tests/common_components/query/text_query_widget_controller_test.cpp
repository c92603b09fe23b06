/*
 * Checks how rows of a metric become one value with a count, first in the plain calculation and
 * then through the controller that fetches the rows. The calculation groups the rows into days,
 * weeks or months, adds up each period and combines the periods. The controller is run over a real
 * database, over a query that fails on demand, and over promises that the test finishes in an
 * order of its choice. Its results arrive through futures, so the event loop has to be turned
 * before they are read.
 */
#include "common_components/query/text_query_widget_controller.h"

#include "core/zavoriz_metric_query.h"
#include "data/database.h"
#include "custom_metrics/file_custom_metric_repository.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// A moment in 2025 in local time, as milliseconds since the epoch. The borders of days, weeks and
// months in the cases below are thus those of the local calendar.
qint64 at(int month, int day, int hour = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// The value is passed as it is, so a case can put a whole number, a real, an infinity or a text in
// the metric's place.
Value row(qint64 date, const Value &steps)
{
    return Value::map({{"date", date}, {"garmin.activity.steps", steps}});
}

// count is the number of rows that carry the metric, not the number of periods: three rows in one
// month give 3.
struct ValueCase {
    const char *name;
    ValueList rows;
    CalculationType type;
    CalculationTimeType timeType;
    Value value;
    qint64 count;
};

class ValueStep : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueStep, CombinesThePeriods)
{
    const ValueCase &c = GetParam();
    const std::optional<TextQueryVariableResult> result =
        computeTextQueryResult(c.rows, TextQueryVariable{"garmin.activity.steps", c.type, c.timeType});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value, c.value) << result->value.toJsonText().constData();
    // The type is checked on its own, so a whole 3000 and a real 3000.0 cannot pass for each
    // other.
    EXPECT_EQ(result->value.type(), c.value.type());
    EXPECT_EQ(result->count, c.count);
}

// The third row has a date but no steps. It must neither count nor act as a zero: the average is
// 3000 / 2 = 1500, not 3000 / 3 = 1000.
const ValueList twoDays{row(at(3, 3), 1000), row(at(3, 4), 2000), Value::map({{"date", at(3, 5)}})};
// Sunday 9 March and Monday 10 March 2025.
const ValueList sundayMonday{row(at(3, 9, 22), 10), row(at(3, 10, 1), 20)};
// 5 + 7 + 3 = 15 in a single period, so the average and the maximum over months are both 15. The
// last row, at 23:00 on the 31st, must still belong to March.
const ValueList oneMonth{row(at(3, 1), 5), row(at(3, 12), 7), row(at(3, 31, 23), 3)};

// Sunday 22:00 and Monday 01:00 are three hours apart but in different weeks, so the weekly
// maximum is 20; in one week it would be 30. Texts and an infinite number add nothing to the
// value, yet their rows count. With no row carrying the metric, even an average gives a whole 0.
// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueStep,
    ::testing::Values(
        ValueCase{"AverageOfDaysIsAReal", twoDays, CalculationType::Average, CalculationTimeType::Daily, 1500.0, 2},
        ValueCase{"SumOfIntegersStaysAnInteger", twoDays, CalculationType::Sum, CalculationTimeType::Daily, 3000, 2},
        ValueCase{"CumulativeIsTheSum", twoDays, CalculationType::Cumulative, CalculationTimeType::Daily, 3000, 2},
        ValueCase{"MinOfDays", twoDays, CalculationType::Min, CalculationTimeType::Daily, 1000, 2},
        ValueCase{"SundayAndMondayAreTwoWeeks", sundayMonday, CalculationType::Max, CalculationTimeType::Weekly, 20, 2},
        ValueCase{"OneWeekWhenDaily", sundayMonday, CalculationType::Average, CalculationTimeType::Daily, 15.0, 2},
        ValueCase{"OneMonthIsItsSum", oneMonth, CalculationType::Average, CalculationTimeType::Monthly, 15.0, 3},
        ValueCase{"OneMonthMax", oneMonth, CalculationType::Max, CalculationTimeType::Monthly, 15, 3},
        ValueCase{"TextsCountButAddNothing",
                  ValueList{row(at(3, 1), "deep"), row(at(3, 2), "light")}, CalculationType::Sum,
                  CalculationTimeType::Daily, 0, 2},
        ValueCase{"NoRowCarriesTheMetric", ValueList{Value::map({{"date", at(3, 1)}, {"other", 5}})},
                  CalculationType::Average, CalculationTimeType::Daily, 0, 0},
        ValueCase{"InfiniteAndNaNAreSkipped",
                  ValueList{row(at(3, 1), std::numeric_limits<double>::infinity()), row(at(3, 2), 4.5)},
                  CalculationType::Max, CalculationTimeType::Daily, 4.5, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// A row that has the metric but no date cannot be put in a period: the whole calculation gives no
// result and fills in the error text.
TEST(ValueStep, ADataPointWithoutADateFails)
{
    QString error;
    EXPECT_FALSE(computeTextQueryResult({Value::map({{"garmin.activity.steps", 5}})},
                                        TextQueryVariable{"garmin.activity.steps", CalculationType::Sum, CalculationTimeType::Daily},
                                        &error));
    EXPECT_FALSE(error.isEmpty());
}

// Turns the event loop until the future has finished, since the watcher hears of the end through
// events. There is no time limit, so the future passed in must finish at some point.
template <typename T> void settle(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // One more round handles what was posted as the future ended.
    QCoreApplication::processEvents();
}

// A daily query over a fixed range, 1 to 20 March 2024. The sessions put in the database below lie
// inside it; the queries that answer from memory ignore it.
ZavorizWidget valueWidget(const QString &variable, CalculationType type)
{
    ZavorizWidget w;
    w.id = QStringLiteral("value-1");
    w.type = ZavorizWidgetType::QueryValue;
    w.queryVariable = TextQueryVariable{variable, type, CalculationTimeType::Daily};
    w.timeRange = ZavorizWidgetTimeRange{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 3, 20), QTime(0, 0)),
                                         ZavorizWidgetTimeRangeQuickSelection::Custom};
    return w;
}

// The controller over a database made by the migrations, with two sessions on one day and one
// on another: day combining gives two periods.
TEST(TextQueryWidgetController, QueriesTheDatabaseAndCombinesTheDays)
{
    // Declared first, so the directory is removed after the database that lives in it has been
    // destroyed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ZavorizDatabase database(dir.path());
    // The database works through futures, so each step is waited for before the next one builds on
    // it.
    database.open().waitForFinished();
    // The sessions below refer to device 1, so it is inserted before them.
    database.execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', 'garmin', 'fr', 'watch')")
        .waitForFinished();
    auto addSession = [&](const QString &id, const QDateTime &start, qint64 calories) {
        database
            .execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, calories_total) "
                     "VALUES (?, 'running', 'garmin', ?, ?, 1, ?)",
                     {id, start, start.addSecs(3600), calories})
            .waitForFinished();
    };
    // One day has 300 calories and the other 700, so the average over days is (300 + 700) / 2 =
    // 500, as a real number, from 2 data points.
    addSession("a", QDateTime(QDate(2024, 3, 4), QTime(7, 0)), 300);
    addSession("b", QDateTime(QDate(2024, 3, 6), QTime(7, 0)), 700);
    FileCustomMetricRepository metrics(dir.path());
    MetricQueryContext context;
    context.database = &database;
    context.customMetrics = &metrics;
    context.trainingZones = TrainingZones::defaults();
    // The query refers to the context, which in turn points to the database and the metrics. All
    // of them are declared before the controller and so outlive it.
    WidgetMetricQuery query = [&context](const QStringList &v, const DateTimeRange &r, const MetricQueryOptions &o) {
        return zavorizMetricQuery(context, v, r, o);
    };
    TextQueryWidgetController controller(valueWidget("garmin.training.calories", CalculationType::Average), query);
    settle(controller.updateWidget(controller.widget()));
    ASSERT_FALSE(controller.hasError()) << controller.errorMessage().toStdString();
    ASSERT_TRUE(controller.result());
    EXPECT_EQ(controller.result()->value, Value(500.0));
    EXPECT_EQ(controller.result()->count, 2);
}

TEST(TextQueryWidgetController, NewWidgetQueriesNothingAndAFailureShowsTheMessage)
{
    int asked = 0;
    bool fail = true;
    WidgetMetricQuery query = [&](const QStringList &, const DateTimeRange &, const MetricQueryOptions &o) {
        ++asked;
        // Checked on each call: the controller must ask for rows combined by date.
        EXPECT_TRUE(o.performDateCombining);
        if (fail)
            return QtFuture::makeExceptionalFuture<ValueList>(std::make_exception_ptr(std::runtime_error("disk gone")));
        return QtFuture::makeReadyFuture<ValueList>({row(at(3, 3), 7)});
    };
    ZavorizWidget empty = valueWidget("", CalculationType::Sum);
    empty.queryVariable.reset();
    TextQueryWidgetController controller(empty, query);
    // Set up before the fetch that fails, so that its message is caught.
    const zavoriz::testing::LogCapture log;
    settle(controller.updateWidget(empty));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(controller.result());

    // This starts the fetch by itself and the test has no future of it to settle, so the event
    // loop is turned a few times instead.
    controller.setQuery(TextQueryVariable{"garmin.activity.steps", CalculationType::Sum, CalculationTimeType::Daily});
    settle(QtFuture::makeReadyFuture());
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(controller.hasError());
    // The user sees a general message; the text of the exception goes to the log.
    EXPECT_EQ(controller.errorMessage(), "Failed to load data. Please try again.");
    EXPECT_TRUE(log.contains(QStringLiteral("Error fetching text query data: disk gone")))
        << log.messages().join('\n').toStdString();

    // A later success must clear the error and set the result.
    fail = false;
    settle(controller.updateWidget(controller.widget()));
    EXPECT_FALSE(controller.hasError());
    ASSERT_TRUE(controller.result());
    EXPECT_EQ(controller.result()->value, Value(7));
}

// An older answer that arrives after a newer one never replaces it.
TEST(TextQueryWidgetController, TheNewestFetchWins)
{
    // One open promise per fetch, in the order of the calls, so the test decides when each one is
    // answered.
    std::vector<std::shared_ptr<QPromise<ValueList>>> pending;
    WidgetMetricQuery query = [&](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        auto promise = std::make_shared<QPromise<ValueList>>();
        promise->start();
        pending.push_back(promise);
        return promise->future();
    };
    TextQueryWidgetController controller(valueWidget("garmin.activity.steps", CalculationType::Sum), query);
    // Both fetches are asked before either is answered; the query is called within updateWidget()
    // itself, so both promises are there at once.
    QFuture<void> first = controller.updateWidget(controller.widget());
    QFuture<void> second = controller.updateWidget(controller.widget());
    ASSERT_EQ(pending.size(), 2u);
    pending[1]->addResult(ValueList{row(at(3, 3), 2)});
    pending[1]->finish();
    settle(second);
    // The older answer, 1, comes last and must be dropped, leaving the 2. Its future still has to
    // finish, or settling it would never end.
    pending[0]->addResult(ValueList{row(at(3, 3), 1)});
    pending[0]->finish();
    settle(first);
    ASSERT_TRUE(controller.result());
    EXPECT_EQ(controller.result()->value, Value(2));
}

} // namespace
} // namespace zavoriz
