#include "core/zavoriz_widget_time_range_dates.h"

namespace zavoriz {

namespace {

QDateTime daysBefore(const QDateTime &t, int days) { return t.addMSecs(-qint64(days) * 86'400'000); }

}  // namespace

DateTimeRange toDateTimeRange(const ZavorizWidgetTimeRange &range, bool isDynamic, const QDateTime &now)
{
    using Q = ZavorizWidgetTimeRangeQuickSelection;
    const DateTimeRange stored{range.start.value_or(daysBefore(now, 30)), range.end.value_or(now)};
    if (isDynamic)
        return stored;
    if (!range.quickSelection)
        return {daysBefore(now, 30), now};
    switch (*range.quickSelection) {
    case Q::CurrentCalendarWeek: return {startOfWeek(now), now};
    case Q::PreviousCalendarWeek: return {daysBefore(now, 7), daysBefore(now, 1)};
    case Q::Previous7days: return {daysBefore(now, 7), now};
    case Q::PreviousYearCurrentCalendarWeek: return {startOfWeek(daysBefore(now, 365)), daysBefore(now, 365)};
    case Q::CurrentCalendarMonth: return {firstDayOfMonth(now), now};
    case Q::PreviousCalendarMonth: return {firstDayOfMonth(daysBefore(now, 30)), firstDayOfMonth(daysBefore(now, 1))};
    case Q::PastRolling28Days: return {daysBefore(now, 28), now};
    case Q::PreviousYearCurrentCalendarMonth:
        return {firstDayOfMonth(daysBefore(now, 365)), lastDayOfMonth(daysBefore(now, 365))};
    case Q::CurrentCalendarYear: return {firstDayOfYear(now), now};
    case Q::PreviousCalendarYear: return {firstDayOfYear(daysBefore(now, 365)), lastDayOfYear(daysBefore(now, 365))};
    case Q::PastRolling365Days: return {daysBefore(now, 365), now};
    case Q::AllTime: return {daysBefore(now, 7300), now};
    case Q::CustomDynamicFromCurrentDate:
    case Q::Custom: return stored;
    }
    return stored;
}

}  // namespace zavoriz
