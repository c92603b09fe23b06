#pragma once

#include "core/value.h"
#include "core/zavoriz_variable.h"
#include "utils/enum_names.h"

#include <vector>

namespace zavoriz {

// Whether the progress calendar shows one month or one year. Stored by name.
enum class CalendarType { Monthly, Yearly };
template <> struct EnumNames<CalendarType> {
    static constexpr const char *typeName = "CalendarType";
    static constexpr std::array<const char *, 2> names{"monthly", "yearly"};
};

// The settings of the progress and basic calendars. Immutable value; any thread.
struct CalendarConfiguration {
    bool startOnMonday = false;
    bool isVertical = false;
    bool showWeekDayLabels = true;
    bool showScale = false;
    bool showTargetInfo = true;
    bool showYearToggle = false;
    double maxWidthFactor = 0.95;
    double maxHeightFactor = 0.4;
    double yearViewHeightFactor = 0.95;
    double monthViewHeightFactor = 0.6;
    CalendarType calendarType = CalendarType::Monthly;
    std::vector<ZavorizVariable> selectedVariables;
    bool showPlannedSessions = true;
    bool showCompletedSessions = true;

    // The 14 keys in field order.
    Value toMap() const;
    // "calendarType" is required (by name or "<Enum>.<name>"); flags booleans, factors numbers,
    // each with the default above when absent. Throws RecordReadError.
    static CalendarConfiguration fromMap(const Value &map);

    bool operator==(const CalendarConfiguration &) const = default;
};

size_t qHash(const CalendarConfiguration &configuration, size_t seed = 0);

} // namespace zavoriz
