/*
 * Checks how a quick selection and a given current time become a start and an end. A table of
 * cases runs through toDateTimeRange, which works from an existing range, and
 * zavorizWidgetTimeRangeFromQuickSelection, which makes a new one, and both must agree. A separate
 * test covers the selections that rely on stored dates and the 30-day fallback when there are
 * none. The current time is passed in each time, which makes month ends and leap years testable on
 * any day.
 */
#include "core/zavoriz_widget_time_range_dates.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zavoriz {
namespace {

using Q = ZavorizWidgetTimeRangeQuickSelection;

// Gives a date and time in the machine's local zone, as QDateTime does when no zone is named; the
// time defaults to midnight.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Steps back in blocks of exactly 24 hours, so the wall clock may shift by an hour across a
// daylight saving change. The qint64 keeps the product from overflowing: 7300 days are
// 630,720,000,000 ms.
QDateTime daysBack(const QDateTime &t, int days) { return t.addMSecs(-qint64(days) * 86'400'000); }

struct QuickSelectionCase {
    const char *name;
    QDateTime now;
    Q selection;
    QDateTime start;
    QDateTime end;
};

class QuickSelectionBounds : public testing::TestWithParam<QuickSelectionCase> {};

TEST_P(QuickSelectionBounds, GivesTheCalendarPeriod)
{
    const QuickSelectionCase &c = GetParam();
    // The stored dates lie in 2000, far from any expected result, so a selection that wrongly used
    // them would show at once.
    const ZavorizWidgetTimeRange range{local(2000, 1, 1), local(2000, 1, 2), c.selection};
    const DateTimeRange bounds = toDateTimeRange(range, false, c.now);
    EXPECT_EQ(bounds.start, c.start) << bounds.start.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(bounds.end, c.end) << bounds.end.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LE(bounds.start, bounds.end);

    // Building a range from the selection must give the same bounds, and must also keep the
    // selection so that it can be worked out again later.
    const ZavorizWidgetTimeRange made = zavorizWidgetTimeRangeFromQuickSelection(c.selection, c.now);
    EXPECT_EQ(made.start, c.start);
    EXPECT_EQ(made.end, c.end);
    EXPECT_EQ(made.quickSelection, c.selection);
}

// These days are awkward for date arithmetic: 31 March has no counterpart in February, 1 March
// follows a leap day, and 31 December 2024 is day 366 of its year.
const QDateTime march31 = local(2024, 3, 31, 10, 0);
const QDateTime march1 = local(2024, 3, 1, 10, 0);
const QDateTime december31 = local(2024, 12, 31, 10, 0);
const QDateTime wednesday = local(2024, 3, 13, 9, 30);

// Calendar periods that are over end at 23:59:59.999, and current ones end now. A year ago means
// 365 days: from Wednesday 13 March 2024 that is Tuesday 14 March 2023, because 29 February lies
// between, so its week starts on Monday 13 March 2023. PreviousCalendarWeek does not snap to
// Mondays but runs from 7 days back to 1 day back. AllTime is bounded too, at 7300 days.
INSTANTIATE_TEST_SUITE_P(
    Dates, QuickSelectionBounds,
    testing::Values(
        QuickSelectionCase{"previous_month_on_31_march", march31, Q::PreviousCalendarMonth, local(2024, 2, 1),
                           local(2024, 2, 29, 23, 59, 59, 999)},
        QuickSelectionCase{"previous_month_on_1_march", march1, Q::PreviousCalendarMonth, local(2024, 2, 1),
                           local(2024, 2, 29, 23, 59, 59, 999)},
        QuickSelectionCase{"previous_month_in_january", local(2024, 1, 15, 8, 0), Q::PreviousCalendarMonth,
                           local(2023, 12, 1), local(2023, 12, 31, 23, 59, 59, 999)},
        QuickSelectionCase{"current_month_on_31_march", march31, Q::CurrentCalendarMonth, local(2024, 3, 1), march31},
        QuickSelectionCase{"previous_year_on_31_december", december31, Q::PreviousCalendarYear, local(2023, 1, 1),
                           local(2023, 12, 31, 23, 59, 59, 999)},
        QuickSelectionCase{"previous_year_on_1_january", local(2024, 1, 1, 0, 30), Q::PreviousCalendarYear,
                           local(2023, 1, 1), local(2023, 12, 31, 23, 59, 59, 999)},
        QuickSelectionCase{"current_year_on_31_december", december31, Q::CurrentCalendarYear, local(2024, 1, 1),
                           december31},
        // 365 days before 31 December of a leap year is 1 January of the same year.
        QuickSelectionCase{"month_a_year_ago_on_31_december", december31, Q::PreviousYearCurrentCalendarMonth,
                           local(2024, 1, 1), local(2024, 1, 31, 23, 59, 59, 999)},
        QuickSelectionCase{"current_week_on_a_wednesday", wednesday, Q::CurrentCalendarWeek, local(2024, 3, 11),
                           wednesday},
        QuickSelectionCase{"current_week_on_a_monday", local(2024, 3, 11, 9, 30), Q::CurrentCalendarWeek,
                           local(2024, 3, 11), local(2024, 3, 11, 9, 30)},
        QuickSelectionCase{"week_a_year_ago_on_a_wednesday", wednesday, Q::PreviousYearCurrentCalendarWeek,
                           local(2023, 3, 13), daysBack(wednesday, 365)},
        QuickSelectionCase{"previous_week_stays_rolling", wednesday, Q::PreviousCalendarWeek, daysBack(wednesday, 7),
                           daysBack(wednesday, 1)},
        QuickSelectionCase{"previous_7_days", march31, Q::Previous7days, daysBack(march31, 7), march31},
        QuickSelectionCase{"rolling_28_days", march31, Q::PastRolling28Days, daysBack(march31, 28), march31},
        QuickSelectionCase{"rolling_365_days", march1, Q::PastRolling365Days, daysBack(march1, 365), march1},
        QuickSelectionCase{"all_time", march1, Q::AllTime, daysBack(march1, 7300), march1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WidgetTimeRangeDates, CustomRangesUseTheirStoredDates)
{
    const QDateTime start = local(2024, 2, 3, 4, 5);
    const QDateTime end = local(2024, 2, 10, 4, 5);
    EXPECT_EQ(toDateTimeRange({start, end, Q::Custom}, false, march31), (DateTimeRange{start, end}));
    // With neither date stored, a custom range covers the 30 days up to now.
    EXPECT_EQ(toDateTimeRange({std::nullopt, std::nullopt, Q::Custom}, false, march31),
              (DateTimeRange{daysBack(march31, 30), march31}));
    // A dynamic range keeps its stored start and takes the current time as its end.
    EXPECT_EQ(toDateTimeRange({start, std::nullopt, Q::CustomDynamicFromCurrentDate}, false, march31),
              (DateTimeRange{start, march31}));
    // Without a quick selection the stored dates are not used.
    EXPECT_EQ(toDateTimeRange({start, end, std::nullopt}, false, march31), (DateTimeRange{daysBack(march31, 30), march31}));
    // isDynamic asks for the stored dates whatever the selection.
    EXPECT_EQ(toDateTimeRange({start, end, Q::AllTime}, true, march31), (DateTimeRange{start, end}));
    // Custom brings no dates of its own here, so the new range gets the same 30 days as the
    // fallback above.
    const ZavorizWidgetTimeRange custom = zavorizWidgetTimeRangeFromQuickSelection(Q::Custom, march31);
    EXPECT_EQ(custom.start, daysBack(march31, 30));
    EXPECT_EQ(custom.end, march31);
    EXPECT_EQ(custom.quickSelection, Q::Custom);
}

}  // namespace
}  // namespace zavoriz
