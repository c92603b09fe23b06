/*
 * Turns a loosely keyed row into a calendar item, looking each variable up by the end of its key
 * and by the kind of its value. Only the two times are required; other values that are absent or
 * of the wrong kind leave the item's defaults in place.
 */
#include "planning/calendar/calendar_items.h"

#include <functional>

namespace zavoriz {
namespace {

const Value *calendarRowValue(const ValueMap &row, const char *name, const std::function<bool(const Value &)> &kind)
{
    // The dot makes the whole last part of the key match: "polar.training.type" ends in ".type",
    // whereas a key ending in "sub_type" does not. A match of the wrong kind is passed over and
    // the search goes on.
    const QString ending = QLatin1Char('.') + QLatin1String(name);
    for (const auto &[key, value] : row) {
        if (key.endsWith(ending) && kind(value))
            return &value;
    }
    return nullptr;
}

}  // namespace

std::optional<CalendarTrainingSessionItem> CalendarTrainingSessionItem::fromMap(const ValueMap &row, QString *error)
{
    const auto isText = [](const Value &v) { return v.isString(); };
    const auto isTime = [](const Value &v) { return v.isDateTime(); };
    const auto isWhole = [](const Value &v) { return v.isInt(); };
    const auto isNumber = [](const Value &v) { return v.isNumber(); };
    const Value *start = calendarRowValue(row, "start_time", isTime);
    const Value *end = calendarRowValue(row, "end_time", isTime);
    if (!start || !end) {
        // When both times are missing, the start is the one reported.
        if (error)
            *error = start ? QStringLiteral("missing end_time") : QStringLiteral("missing start_time");
        return std::nullopt;
    }
    CalendarTrainingSessionItem item;
    item.startTime = start->toDateTime();
    item.endTime = end->toDateTime();
    if (const Value *id = calendarRowValue(row, "id", isText))
        item.id = id->toQString();
    if (const Value *type = calendarRowValue(row, "type", isText))
        item.type = type->toQString();
    if (const Value *duration = calendarRowValue(row, "duration", isWhole))
        item.durationSeconds = duration->toInt();
    if (const Value *hr = calendarRowValue(row, "hr_average", isWhole))
        item.hrAverage = hr->toInt();
    if (const Value *distance = calendarRowValue(row, "distance", isNumber))
        item.distance = distance->toDouble();
    return item;
}

}  // namespace zavoriz
