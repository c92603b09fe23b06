#pragma once

#include "core/zavoriz_widget_time_range.h"
#include "utils/time_utils.h"

#include <QDateTime>

namespace zavoriz {

// The concrete start and end of a widget time range at `now`: a quick selection's bounds
// computed from now; a custom or dynamic range's stored start (now - 30 days when absent) and
// end (now when absent); without a quick selection the last 30 days. With `isDynamic` the
// stored dates are used whatever the quick selection. Always both bounds, start never after
// end for the computed ones. Pure; any thread.
//
// Calendar weeks start on Monday at 00:00; the previous month and year are the calendar month
// and year before the current one, and past months and years end at 23:59:59.999 of their last
// day. The previous week, the rolling spans and all time are "N days" of 24 hours back from now
// (all time reaches 7300 days).
DateTimeRange toDateTimeRange(const ZavorizWidgetTimeRange &range, bool isDynamic = false,
                              const QDateTime &now = QDateTime::currentDateTime());

// A range holding the quick selection's bounds at `now` (custom and dynamic: the last 30 days)
// and the quick selection itself.
ZavorizWidgetTimeRange zavorizWidgetTimeRangeFromQuickSelection(ZavorizWidgetTimeRangeQuickSelection quickSelection,
                                                                const QDateTime &now = QDateTime::currentDateTime());

}  // namespace zavoriz
