/*
 * Turns a stored time range or a quick selection into a concrete start and end, measured from the
 * `now` passed in. toDateTimeRange decides whether the stored bounds count or must be recomputed,
 * and quickSelectionBounds does the computing for both public functions.
 */
#include "core/zavoriz_widget_time_range_dates.h"

#include <QTime>

namespace zavoriz {

namespace {

// Days are a fixed 24 hours, so the local clock time can shift across a daylight saving change.
// The widening to qint64 is needed because 25 days of milliseconds already overflow a 32-bit int.
QDateTime daysBefore(const QDateTime &t, int days) { return t.addMSecs(-qint64(days) * 86'400'000); }

// The last millisecond of a calendar day, local time.
QDateTime endOfDay(const QDate &day) { return QDateTime(day, QTime(23, 59, 59, 999)); }

QDateTime localMidnightOf(const QDate &day) { return QDateTime(day, QTime(0, 0)); }

DateTimeRange wholeMonth(const QDate &anyDay)
{
    const QDate first(anyDay.year(), anyDay.month(), 1);
    return {localMidnightOf(first), endOfDay(QDate(first.year(), first.month(), first.daysInMonth()))};
}

DateTimeRange quickSelectionBounds(ZavorizWidgetTimeRangeQuickSelection quickSelection, const QDateTime &now)
{
    using Q = ZavorizWidgetTimeRangeQuickSelection;
    const QDate today = now.date();
    switch (quickSelection) {
    case Q::CurrentCalendarWeek: return {weekOnly(now), now};
    case Q::PreviousCalendarWeek: return {daysBefore(now, 7), daysBefore(now, 1)};
    case Q::Previous7days: return {daysBefore(now, 7), now};
    case Q::PreviousYearCurrentCalendarWeek: {
        // A fixed 365 days, so after a leap day the date is one later: 10 March 2024 gives 11
        // March 2023.
        const QDateTime yearAgo = daysBefore(now, 365);
        return {weekOnly(yearAgo), yearAgo};
    }
    case Q::CurrentCalendarMonth: return {firstDayOfMonth(now), now};
    // In January this steps back to December of the year before.
    case Q::PreviousCalendarMonth: return wholeMonth(QDate(today.year(), today.month(), 1).addMonths(-1));
    case Q::PastRolling28Days: return {daysBefore(now, 28), now};
    case Q::PreviousYearCurrentCalendarMonth: return wholeMonth(daysBefore(now, 365).date());
    case Q::CurrentCalendarYear: return {firstDayOfYear(now), now};
    case Q::PreviousCalendarYear:
        return {localMidnightOf(QDate(today.year() - 1, 1, 1)), endOfDay(QDate(today.year() - 1, 12, 31))};
    case Q::PastRolling365Days: return {daysBefore(now, 365), now};
    case Q::AllTime: return {daysBefore(now, 7300), now};
    case Q::CustomDynamicFromCurrentDate:
    // Only zavorizWidgetTimeRangeFromQuickSelection gets here with a custom selection, as
    // toDateTimeRange returns the stored bounds first. With no range to consult, the last 30 days
    // serve.
    case Q::Custom: break;
    }
    return {daysBefore(now, 30), now};
}

}  // namespace

DateTimeRange toDateTimeRange(const ZavorizWidgetTimeRange &range, bool isDynamic, const QDateTime &now)
{
    using Q = ZavorizWidgetTimeRangeQuickSelection;
    const DateTimeRange stored{range.start.value_or(daysBefore(now, 30)), range.end.value_or(now)};
    // `isDynamic` outranks the quick selection, and a missing bound has already been filled in.
    if (isDynamic)
        return stored;
    // Without a selection the stored start and end are ignored, even when both are set.
    if (!range.quickSelection)
        return {daysBefore(now, 30), now};
    if (*range.quickSelection == Q::CustomDynamicFromCurrentDate || *range.quickSelection == Q::Custom)
        return stored;
    // Stored bounds are ignored here too, so a saved range moves along with `now`.
    return quickSelectionBounds(*range.quickSelection, now);
}

ZavorizWidgetTimeRange zavorizWidgetTimeRangeFromQuickSelection(ZavorizWidgetTimeRangeQuickSelection quickSelection,
                                                                const QDateTime &now)
{
    const DateTimeRange bounds = quickSelectionBounds(quickSelection, now);
    return {bounds.start, bounds.end, quickSelection};
}

}  // namespace zavoriz
