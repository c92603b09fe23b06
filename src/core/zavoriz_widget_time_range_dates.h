#pragma once

#include "core/zavoriz_widget_time_range.h"
#include "utils/time_utils.h"

#include <QDateTime>

namespace zavoriz {

// The concrete start and end of a widget time range at `now`: a quick selection's bounds
// computed from now (calendar periods; "N days" are N x 24 hours); a custom or dynamic range's
// stored start (now - 30 days when absent) and end (now when absent); without a quick
// selection the last 30 days. With `isDynamic` the stored dates are used whatever the quick
// selection. Always both bounds. Pure; any thread.
DateTimeRange toDateTimeRange(const ZavorizWidgetTimeRange &range, bool isDynamic = false,
                              const QDateTime &now = QDateTime::currentDateTime());

}  // namespace zavoriz
