/*
 * Checks how a progress calendar turns rows into coloured days: the colour rule, the month and
 * year grid arithmetic, the stepping between periods, the conversion of query rows, and the small
 * text parsers and formatters beside them. These parts are called as plain functions with fixed
 * dates and numbers. The controller tests at the end join them: they hand the controller scripted
 * sources, whose metric queries stay open until a test answers them. That lets a test choose the
 * order of the answers and look at the state in between.
 */
#include "home/widgets/calendar/progress_calendar_data.h"
#include "home/widgets/calendar/progress_calendar_with_query_controller.h"
#include "common_components/session_texts.h"
#include "utils/future_chain.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <stdexcept>

namespace zavoriz {
namespace {

CalendarInput entry(double value, std::optional<double> target, std::optional<LimitType> limit = std::nullopt)
{
    // The colour cases carry no date, so one fixed midnight serves them all; label and tags stay
    // at their defaults because the cases do not vary them.
    CalendarInput input;
    input.date = QDateTime(QDate(2025, 3, 7), QTime(0, 0));
    input.value = value;
    input.target = target;
    input.limitType = limit;
    return input;
}

struct ColorCase {
    const char *name;
    double value;
    std::optional<double> target;
    std::optional<LimitType> limit;
    // The maximum stands before the minimum here and in the call, so a case ending in 20, 10 means
    // a range from 10 to 20. Swapping the two would turn the hue cases round.
    double maxValue;
    double minValue;
    QRgb expected;
};

class ProgressCalendarColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ProgressCalendarColor, ColoursTheDayByItsRatioOrHue)
{
    const ColorCase &c = GetParam();
    // The comparison takes the alpha with it, so a missing fill and an opaque black are different
    // results. On failure the actual colour is printed as #AARRGGBB next to the expected number.
    EXPECT_EQ(progressCalendarColor(entry(c.value, c.target, c.limit), c.maxValue, c.minValue).rgba(), c.expected)
        << QColor::fromRgba(progressCalendarColor(entry(c.value, c.target, c.limit), c.maxValue, c.minValue).rgba())
               .name(QColor::HexArgb)
               .toStdString();
}

// Alpha zero: the day gets no fill. A value of 0 against a target of 100 gives this rather than
// the darkest red that a ratio of 0 would suggest.
constexpr QRgb kNone = 0x00000000;
// With a target the ratio decides, and the two limits mirror each other round 1: 95 of 100 under
// MoreThan has the colour of 105 under LessThan, and 60 that of 140. Just past those edges, at
// 59.9 and 140.1, the last red begins. Without a target the place between the bounds sets the hue
// from red to green: 15 between 10 and 20 is halfway, hence yellow. Equal bounds leave no range to
// divide by and give green, and a zero target is decided by the limit alone.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProgressCalendarColor,
    ::testing::Values(ColorCase{"more_100", 100, 100.0, LimitType::MoreThan, 0, 0, 0xFF4CAF50},
                    ColorCase{"more_95", 95, 100.0, LimitType::MoreThan, 0, 0, 0xFF69F0AE},
                    ColorCase{"more_60", 60, 100.0, LimitType::MoreThan, 0, 0, 0xFFFF5252},
                    ColorCase{"more_59_9", 59.9, 100.0, LimitType::MoreThan, 0, 0, 0xFFF44336},
                    ColorCase{"less_100", 100, 100.0, LimitType::LessThan, 0, 0, 0xFF4CAF50},
                    ColorCase{"less_105", 105, 100.0, LimitType::LessThan, 0, 0, 0xFF69F0AE},
                    ColorCase{"less_140", 140, 100.0, LimitType::LessThan, 0, 0, 0xFFFF5252},
                    ColorCase{"less_140_1", 140.1, 100.0, LimitType::LessThan, 0, 0, 0xFFF44336},
                    ColorCase{"less_50", 50, 100.0, LimitType::LessThan, 0, 0, 0xFF4CAF50},
                    ColorCase{"no_limit_is_more_than", 85, 100.0, std::nullopt, 0, 0, 0xFFEEFF41},
                    ColorCase{"zero_target_more", 5, 0.0, LimitType::MoreThan, 0, 0, 0xFF4CAF50},
                    ColorCase{"zero_target_less", 5, 0.0, LimitType::LessThan, 0, 0, 0xFFF44336},
                    ColorCase{"zero_value_no_fill", 0, 100.0, LimitType::MoreThan, 0, 0, kNone},
                    ColorCase{"hue_min_red", 10, std::nullopt, std::nullopt, 20, 10, 0xFFFF0000},
                    ColorCase{"hue_mid_yellow", 15, std::nullopt, std::nullopt, 20, 10, 0xFFFFFF00},
                    ColorCase{"hue_max_green", 20, std::nullopt, std::nullopt, 20, 10, 0xFF00FF00},
                    ColorCase{"hue_equal_bounds_green", 7, std::nullopt, std::nullopt, 7, 7, 0xFF00FF00}),
    [](const auto &info) { return std::string(info.param.name); });

struct MonthCase {
    const char *name;
    QDate month;
    bool startOnMonday;
    // Blank cells included, so this is a multiple of seven. June 2025 from Monday has 6 blanks and
    // 30 days, 36 in all, which rounds up to 42.
    int cells;
    int leading;
};

class ProgressMonthLayout : public ::testing::TestWithParam<MonthCase> {};

// The index to date mapping is probed at both edges of the month: the cell before the first day,
// the first day, the last day and the cell after it.
TEST_P(ProgressMonthLayout, CountsWholeWeeksAfterTheLeadingBlanks)
{
    const MonthCase &c = GetParam();
    EXPECT_EQ(progressMonthCellCount(c.month, c.startOnMonday), c.cells);
    EXPECT_EQ(progressMonthLeadingCells(c.month, c.startOnMonday), c.leading);
    // Where the month has no leading blanks this asks for index -1, so a negative index has to
    // give an empty result as well.
    EXPECT_FALSE(progressMonthDateForIndex(c.month, c.startOnMonday, c.leading - 1));
    EXPECT_EQ(progressMonthDateForIndex(c.month, c.startOnMonday, c.leading), QDate(c.month.year(), c.month.month(), 1));
    EXPECT_EQ(progressMonthDateForIndex(c.month, c.startOnMonday, c.leading + c.month.daysInMonth() - 1),
              QDate(c.month.year(), c.month.month(), c.month.daysInMonth()));
    // For February 2026 from Sunday this is index 28, one past the whole grid; for the other
    // months it is a trailing blank inside it.
    EXPECT_FALSE(progressMonthDateForIndex(c.month, c.startOnMonday, c.leading + c.month.daysInMonth()));
}

INSTANTIATE_TEST_SUITE_P(Months, ProgressMonthLayout,
                         ::testing::Values(MonthCase{"june_2025_monday", QDate(2025, 6, 1), true, 42, 6},
                                         MonthCase{"june_2025_sunday", QDate(2025, 6, 1), false, 35, 0},
                                         MonthCase{"february_2026_sunday", QDate(2026, 2, 1), false, 28, 0},
                                         MonthCase{"march_2025_monday", QDate(2025, 3, 1), true, 42, 5}),
                         [](const auto &info) { return std::string(info.param.name); });

// Each column is named by the first day of its week, which may lie in the year before. 1 January
// 2025 is a Wednesday, so its column starts on 30 December 2024; 52 weeks later comes 29 December
// 2025, the 53rd column.
TEST(ProgressYearLayout, Year2025OnMondaysHas53ColumnsFromThe30thOfDecember)
{
    const std::vector<QDate> columns = progressYearColumns(2025, true);
    ASSERT_EQ(columns.size(), 53u);
    EXPECT_EQ(columns.front(), QDate(2024, 12, 30));
    EXPECT_EQ(columns.back(), QDate(2025, 12, 29));
}

// The lower limit wins over the room: 53 columns of 8 need 424, though the width given is 100.
// Between the limits the side follows the width: 700 over 50 columns is 14 for each, of which 12
// goes to the cell.
TEST(ProgressYearLayout, CellSideStaysBetween8And16)
{
    EXPECT_EQ(progressYearCellSide(5000, 5000, 53), 16);
    EXPECT_EQ(progressYearCellSide(100, 60, 53), 8);
    EXPECT_DOUBLE_EQ(progressYearCellSide(953, 400, 53), 16);
    EXPECT_DOUBLE_EQ(progressYearCellSide(700, 400, 50), 12);
}

// A period ends at 23:59:59 of its last day, not at the next midnight. The last argument of the
// neighbour function picks the direction, false for back and true for forward. Stepping has to
// work out the length anew, since adding the old one would miss the end of months of other
// lengths.
TEST(ProgressCalendarPeriods, StepAcrossTheYearAndCoverWholeDays)
{
    const DateTimeRange january = currentCalendarPeriod(CalendarType::Monthly, QDateTime(QDate(2025, 1, 15), QTime(9, 0)));
    EXPECT_EQ(january.start, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(january.end, QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59)));
    const DateTimeRange december = neighbouringCalendarPeriod(CalendarType::Monthly, january, false);
    EXPECT_EQ(december.start, QDateTime(QDate(2024, 12, 1), QTime(0, 0)));
    EXPECT_EQ(december.end, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    const DateTimeRange next = neighbouringCalendarPeriod(
        CalendarType::Monthly, {QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))},
        true);
    EXPECT_EQ(next.start, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(next.end, QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59)));
    const DateTimeRange year = currentCalendarPeriod(CalendarType::Yearly, QDateTime(QDate(2025, 6, 3), QTime(9, 0)));
    EXPECT_EQ(year.start, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(year.end, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
}

// The target of 100 with MoreThan is what the conversion tests expect to find again in each entry;
// without it the widget has a query but no target.
ZavorizWidget calendarWidget(bool withTarget = true)
{
    ZavorizWidget widget;
    widget.id = QStringLiteral("cal");
    widget.type = ZavorizWidgetType::ProgressCalendar;
    widget.queryVariable = TextQueryVariable{QStringLiteral("oura.sleep.score"), CalculationType::Sum, CalculationTimeType::Daily};
    if (withTarget) {
        ProgressTarget target;
        target.target = 100;
        target.limitType = LimitType::MoreThan;
        widget.progressTarget = target;
    }
    return widget;
}

// A null value leaves the metric's key out of the row altogether, which is how a day without a
// measurement is played here.
Value row(const char *date, Value value)
{
    Value r = Value::map({{"date", Value(QDateTime(QDate::fromString(QLatin1String(date), Qt::ISODate), QTime(0, 0)))}});
    if (!value.isNull())
        r["oura.sleep.score"] = value;
    return r;
}

TagModel tagOn(const QDate &day, const QString &name)
{
    TagModel tag;
    tag.id = name;
    tag.tagTypeCode = name;
    tag.startDay = QDateTime(day, QTime(0, 0));
    tag.startTime = tag.startDay;
    return tag;
}

// The rows decide the entries and the tags only join them: the tag of 9 March has no row and so
// appears nowhere. The second row has no metric and still gives an entry, with the value 0.
TEST(ConvertToCalendarInputs, GivesOneEntryPerRowWithTargetAndTagsOfItsDay)
{
    const ValueList rows{row("2025-03-07", 95.0), row("2025-03-08", Value())};
    const std::vector<CalendarInput> inputs =
        convertToCalendarInputs(calendarWidget(), rows, {tagOn(QDate(2025, 3, 7), "sick"), tagOn(QDate(2025, 3, 9), "far")});
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].value, 95.0);
    EXPECT_EQ(inputs[0].target, 100.0);
    EXPECT_EQ(inputs[0].limitType, LimitType::MoreThan);
    EXPECT_EQ(inputs[0].label, QStringLiteral("oura.sleep.score"));
    ASSERT_EQ(inputs[0].tags.size(), 1u);
    EXPECT_EQ(inputs[0].tags[0].id, QStringLiteral("sick"));
    EXPECT_EQ(inputs[1].value, 0.0);
    EXPECT_TRUE(inputs[1].tags.empty());
}

TEST(ConvertToCalendarInputs, WithoutTargetOrQueryVariable)
{
    // A missing target keeps the entry and leaves its target empty, while a missing query variable
    // gives no entries, as there is no metric to read from the rows.
    EXPECT_FALSE(convertToCalendarInputs(calendarWidget(false), {row("2025-03-07", 3)}, {}).at(0).target);
    ZavorizWidget none = calendarWidget();
    none.queryVariable.reset();
    EXPECT_TRUE(convertToCalendarInputs(none, {row("2025-03-07", 3)}, {}).empty());
}

// Bad rows throw instead of being skipped; the controller's failure test below relies on this with
// its text value.
TEST(ConvertToCalendarInputs, FailsOnARowWithoutDateOrWithText)
{
    EXPECT_THROW(convertToCalendarInputs(calendarWidget(), {Value::map({{"oura.sleep.score", 3}})}, {}), std::runtime_error);
    EXPECT_THROW(convertToCalendarInputs(calendarWidget(), {row("2025-03-07", "high")}, {}), std::runtime_error);
}

TEST(ReadTargetText, TakesDigitsWithOnePoint)
{
    EXPECT_EQ(readTargetText(QString()), 0.0);
    EXPECT_EQ(readTargetText(QStringLiteral("12.")), 12.0);
    EXPECT_EQ(readTargetText(QStringLiteral("12.5")), 12.5);
    EXPECT_FALSE(readTargetText(QStringLiteral(".")));
    EXPECT_FALSE(readTargetText(QStringLiteral("-3")));
    EXPECT_FALSE(readTargetText(QStringLiteral("1e3")));
    EXPECT_FALSE(readTargetText(QStringLiteral("1.2.3")));
}

struct DurationCase {
    qint64 seconds;
    const char *text;
};

TEST(FormatSessionDuration, FollowsTheCalendarRule)
{
    // The smaller unit is cut, not rounded: 3599 seconds give "59m". A zero part is left out, so
    // 3600 is "1h", hours run on past a day as in "25h 30m", and a negative duration reads as
    // zero.
    const DurationCase cases[] = {{0, "0s"}, {45, "45s"}, {59, "59s"}, {59 * 60 + 59, "59m"}, {3600, "1h"},
                                  {65 * 60, "1h 5m"}, {25 * 3600 + 30 * 60, "25h 30m"}, {-5, "0s"}};
    for (const DurationCase &c : cases)
        EXPECT_EQ(formatSessionDuration(c.seconds), QLatin1String(c.text)) << c.seconds;
}

// A distance or heart rate of 0 is treated like a missing one. The distance is shown with one
// decimal, so 12.34 becomes 12.3.
TEST(SessionBlockDetailLine, ShowsOnlyTheMetricsAboveZero)
{
    EXPECT_EQ(sessionBlockDetailLine(QTime(7, 30), 65 * 60, 12.34, QStringLiteral("km"), 145),
              QStringLiteral("07:30 (1h 5m, 12.3km, 145 bpm)"));
    EXPECT_EQ(sessionBlockDetailLine(QTime(7, 30), 45, std::nullopt, QStringLiteral("km"), std::nullopt),
              QStringLiteral("07:30 (45s)"));
    EXPECT_EQ(sessionBlockDetailLine(QTime(18, 5), 3600, 0.0, QStringLiteral("km"), 0), QStringLiteral("18:05 (1h)"));
}

// Sources whose answers the test releases one by one.
struct ScriptedSources {
    // The three lists grow together, one entry per metric query, so an index means the same query
    // in each. The promises are held by shared pointers because a QPromise cannot be copied.
    QList<std::shared_ptr<QPromise<ValueList>>> pending;
    QList<DateTimeRange> ranges;
    QList<std::optional<ZavorizFilters>> filters;
    std::vector<TagModel> tags;

    // The functions capture this object, so it must outlive the controller that holds them; the
    // tests therefore declare it first.
    WidgetDataSources sources()
    {
        WidgetDataSources s;
        s.metricQuery = [this](const QStringList &, const DateTimeRange &range, const MetricQueryOptions &options) {
            auto promise = std::make_shared<QPromise<ValueList>>();
            // Started but not finished, the promise leaves the controller waiting until answer()
            // is called with its index.
            promise->start();
            pending << promise;
            ranges << range;
            filters << options.filters;
            return promise->future();
        };
        s.tagsForDateRange = [this](const QDateTime &, const QDateTime &) { return readyFuture(tags); };
        return s;
    }
    void answer(int index, ValueList rows)
    {
        // The result goes in before finish(), since a finished future takes no more results.
        pending[index]->addResult(std::move(rows));
        pending[index]->finish();
    }
};

// Waits up to 20 times 50 ms, about a second. A signal that falls between two spies costs one 50
// ms wait, because the loading state is read again each round. If loading never ends it returns
// all the same, and the checks after it fail.
void settleEvents(ProgressCalendarWithQueryController &controller)
{
    for (int i = 0; i < 20 && controller.isLoading(); ++i)
        QSignalSpy(&controller, &ProgressCalendarWithQueryController::stateChanged).wait(50);
}

// Two queries are open at once and the newer is answered first. The late answer has two rows
// against one, so the size shows at once which answer the controller kept.
TEST(ProgressCalendarController, StartsOnTheCurrentMonthAndDropsOlderAnswers)
{
    ScriptedSources scripted;
    ProgressCalendarWithQueryController controller(calendarWidget(), scripted.sources());
    EXPECT_TRUE(controller.isLoading());
    controller.onInit();
    EXPECT_EQ(controller.dateRange(), currentCalendarPeriod(CalendarType::Monthly));
    controller.onDateRangeChanged(neighbouringCalendarPeriod(CalendarType::Monthly, controller.dateRange(), false));
    ASSERT_EQ(scripted.pending.size(), 2);
    scripted.answer(1, {row("2025-03-07", 60.0)});
    settleEvents(controller);
    scripted.answer(0, {row("2025-03-01", 1.0), row("2025-03-02", 2.0)});
    // Gives the late answer 100 ms to do harm; when it is dropped, this wait may simply run out.
    QSignalSpy(&controller, &ProgressCalendarWithQueryController::stateChanged).wait(100);
    ASSERT_EQ(controller.calendarInputs().size(), 1u);
    EXPECT_EQ(controller.calendarInputs()[0].value, 60.0);
    EXPECT_FALSE(controller.isLoading());
}

TEST(ProgressCalendarController, SamePeriodFetchesNothingAndFailuresShowTheMessage)
{
    ScriptedSources scripted;
    ProgressCalendarWithQueryController controller(calendarWidget(), scripted.sources());
    controller.onInit();
    controller.onDateRangeChanged(controller.dateRange());
    ASSERT_EQ(scripted.pending.size(), 1);
    // The capture has to exist before the answer is released, as the error is logged while that
    // answer is handled.
    const zavoriz::testing::LogCapture log;
    // The text makes the conversion throw, so the query itself succeeds and the failure arises
    // afterwards, in the controller's own handling.
    scripted.answer(0, {row("2025-03-07", "bad")});
    settleEvents(controller);
    EXPECT_TRUE(log.contains(QStringLiteral("Error fetching calendar data: "))) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(controller.hasError());
    EXPECT_EQ(controller.errorMessage(), QStringLiteral("Failed to load calendar data. Please try again."));
    EXPECT_TRUE(controller.calendarInputs().empty());
}

TEST(ProgressCalendarController, UpdatesBuildTheTargetFromTheDefaultAndKeepTheFilters)
{
    ScriptedSources scripted;
    ProgressCalendarWithQueryController controller(calendarWidget(false), scripted.sources());
    controller.onInit();
    // The widget starts without a target, so setting the limit has to create one first, with 0 and
    // a monthly granularity. The later change of the number must then keep the limit.
    controller.updateLimitType(LimitType::MoreThan);
    ASSERT_TRUE(controller.widget().progressTarget);
    EXPECT_EQ(controller.widget().progressTarget->target, 0.0);
    EXPECT_EQ(controller.widget().progressTarget->granularity, ProgressTargetGranularity::Monthly);
    EXPECT_EQ(controller.widget().progressTarget->limitType, LimitType::MoreThan);
    controller.updateTarget(80);
    EXPECT_EQ(controller.widget().progressTarget->target, 80.0);
    EXPECT_EQ(controller.widget().progressTarget->limitType, LimitType::MoreThan);
    ZavorizFilter filter;
    controller.updateFilters({filter});
    // One query from onInit() and one from each of the three updates before this line, so each
    // update fetches again.
    ASSERT_EQ(scripted.filters.size(), 4);
    ASSERT_TRUE(scripted.filters.last());
    EXPECT_EQ(scripted.filters.last()->size(), 1u);
    CalendarConfiguration yearly;
    yearly.calendarType = CalendarType::Yearly;
    controller.updateCalendarConfiguration(yearly);
    EXPECT_EQ(controller.calendarConfiguration().calendarType, CalendarType::Yearly);
    // A whole record brings the calendar back to the current period of its type.
    controller.updateWidget(controller.widget());
    EXPECT_EQ(controller.dateRange(), currentCalendarPeriod(CalendarType::Yearly));
    // Closes the queries still open, so that no promise is destroyed unfinished, which would
    // cancel its future.
    for (int i = 0; i < scripted.pending.size(); ++i)
        scripted.answer(i, {});
}

}  // namespace
}  // namespace zavoriz
