/*
 * Converts the calendar settings to and from a keyed map and hashes them. toMap() and fromMap()
 * must agree on the key names, or a saved setting falls back to its default or fails to load. A
 * new field needs a line in both of them and in qHash(), while the defaulted comparison picks it
 * up by itself.
 */
#include "core/calendar_configuration.h"

#include "core/record_reading.h"

#include <QHash>

namespace zavoriz {

Value CalendarConfiguration::toMap() const
{
    return Value::map({
        {"startOnMonday", startOnMonday},
        {"isVertical", isVertical},
        {"showWeekDayLabels", showWeekDayLabels},
        {"showScale", showScale},
        {"showTargetInfo", showTargetInfo},
        {"showYearToggle", showYearToggle},
        {"maxWidthFactor", maxWidthFactor},
        {"maxHeightFactor", maxHeightFactor},
        {"yearViewHeightFactor", yearViewHeightFactor},
        {"monthViewHeightFactor", monthViewHeightFactor},
        {"calendarType", enumName(calendarType)},
        {"selectedVariables", variablesToList(selectedVariables)},
        {"showPlannedSessions", showPlannedSessions},
        {"showCompletedSessions", showCompletedSessions},
    });
}

CalendarConfiguration CalendarConfiguration::fromMap(const Value &map)
{
    record::requireMap(map, "calendarConfiguration");
    // A default-constructed instance supplies the fallbacks, so the defaults are written down only
    // in the struct.
    const CalendarConfiguration d;
    CalendarConfiguration c;
    c.startOnMonday = record::boolean(map, "startOnMonday", d.startOnMonday);
    c.isVertical = record::boolean(map, "isVertical", d.isVertical);
    c.showWeekDayLabels = record::boolean(map, "showWeekDayLabels", d.showWeekDayLabels);
    c.showScale = record::boolean(map, "showScale", d.showScale);
    c.showTargetInfo = record::boolean(map, "showTargetInfo", d.showTargetInfo);
    c.showYearToggle = record::boolean(map, "showYearToggle", d.showYearToggle);
    c.maxWidthFactor = record::real(map, "maxWidthFactor", d.maxWidthFactor);
    c.maxHeightFactor = record::real(map, "maxHeightFactor", d.maxHeightFactor);
    c.yearViewHeightFactor = record::real(map, "yearViewHeightFactor", d.yearViewHeightFactor);
    c.monthViewHeightFactor = record::real(map, "monthViewHeightFactor", d.monthViewHeightFactor);
    // No fallback is given here, so an empty result is turned into an error instead of quietly
    // becoming Monthly.
    const auto type = record::enumeration<CalendarType>(map, "calendarType", std::nullopt);
    if (!type)
        throw RecordReadError(QStringLiteral("\"calendarType\" names no calendar type"));
    c.calendarType = *type;
    c.selectedVariables = record::records<ZavorizVariable>(map, "selectedVariables", &ZavorizVariable::fromMap);
    c.showPlannedSessions = record::boolean(map, "showPlannedSessions", d.showPlannedSessions);
    c.showCompletedSessions = record::boolean(map, "showCompletedSessions", d.showCompletedSessions);
    return c;
}

// Equal configurations must hash equally, so only fields that the comparison covers may go in.
size_t qHash(const CalendarConfiguration &c, size_t seed)
{
    size_t h = qHashMulti(seed, c.startOnMonday, c.isVertical, c.showWeekDayLabels, c.showScale, c.showTargetInfo,
                          c.showYearToggle, c.maxWidthFactor, c.maxHeightFactor, c.yearViewHeightFactor,
                          c.monthViewHeightFactor, int(c.calendarType));
    // Each variable's hash is chained onto the running one, which makes the result depend on their
    // order, just as vector equality does.
    for (const ZavorizVariable &v : c.selectedVariables)
        h = qHashMulti(h, qHash(v, seed));
    return qHashMulti(h, c.showPlannedSessions, c.showCompletedSessions);
}

} // namespace zavoriz
