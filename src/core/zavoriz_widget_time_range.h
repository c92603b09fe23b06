#pragma once

#include "core/value.h"
#include "utils/enum_names.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace zavoriz {

// How a widget's period is obtained: a calendar or rolling period computed from the present
// moment, a fixed custom range, or a custom range whose end follows the present. Stored by name.
enum class ZavorizWidgetTimeRangeQuickSelection {
    CurrentCalendarWeek,
    PreviousCalendarWeek,
    Previous7days,
    PreviousYearCurrentCalendarWeek,
    CurrentCalendarMonth,
    PreviousCalendarMonth,
    PastRolling28Days,
    PreviousYearCurrentCalendarMonth,
    CurrentCalendarYear,
    PreviousCalendarYear,
    PastRolling365Days,
    AllTime,
    CustomDynamicFromCurrentDate,
    Custom,
};
template <> struct EnumNames<ZavorizWidgetTimeRangeQuickSelection> {
    static constexpr const char *typeName = "ZavorizWidgetTimeRangeQuickSelection";
    static constexpr std::array<const char *, 14> names{
        "currentCalendarWeek",  "previousCalendarWeek", "previous7days",       "previousYearCurrentCalendarWeek",
        "currentCalendarMonth", "previousCalendarMonth", "pastRolling28Days",  "previousYearCurrentCalendarMonth",
        "currentCalendarYear",  "previousCalendarYear", "pastRolling365Days",  "allTime",
        "customDynamicFromCurrentDate", "custom"};
};

// The time range of a widget, graph, variable or saved view. Equality compares start and end
// only. Immutable value; any thread.
struct ZavorizWidgetTimeRange {
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<ZavorizWidgetTimeRangeQuickSelection> quickSelection;

    // {"start", "end" (milliseconds since the epoch or null), "type" (name or null)}.
    Value toMap() const;
    QByteArray toJson() const;
    // "start"/"end": milliseconds, an ISO-8601 text or a day-first date text ("5.3.2024");
    // an absent start is now - 30 days, an unreadable one too; an absent end is none, an
    // unreadable one now; an absent "type" is customDynamicFromCurrentDate (whose end is then
    // now), an unknown one none. Throws RecordReadError for a non-text "type" and for
    // milliseconds out of range. `now` is the clock's reading (the real clock unless given).
    static ZavorizWidgetTimeRange fromMap(const Value &map,
                                          const QDateTime &now = QDateTime::currentDateTime());
    // Start 30 days (2,592,000 s) before now, no end, customDynamicFromCurrentDate.
    static ZavorizWidgetTimeRange defaultTimeRange(const QDateTime &now = QDateTime::currentDateTime());

    ZavorizWidgetTimeRange copyWith(const std::optional<QDateTime> &end) const;
    // "DashboardWidgetTimeRange(start: yyyy-MM-dd HH:mm:ss.zzz, end: ...)", null when absent.
    QString toString() const;

    bool operator==(const ZavorizWidgetTimeRange &other) const { return start == other.start && end == other.end; }
};

size_t qHash(const ZavorizWidgetTimeRange &range, size_t seed = 0);

} // namespace zavoriz
