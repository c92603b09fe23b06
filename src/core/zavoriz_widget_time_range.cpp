/*
 * Reads a widget's time range from a map, writes it back and hashes it. Reading settles start,
 * then end, then the quick selection, because the selection decides last whether the end just read
 * is kept or replaced by `now`. The caller's `now` is passed down to each fallback, so one call
 * works from a single clock reading.
 */
#include "core/zavoriz_widget_time_range.h"

#include "core/record_reading.h"
#include "utils/iso_date_time.h"

#include <QHash>
#include <QRegularExpression>

namespace zavoriz {

namespace {

constexpr qint64 kThirtyDaysMs = 30LL * 86'400'000;
// 100,000,000 days of 86,400,000 ms, allowed on either side of the epoch, both limits included.
constexpr qint64 kMaxRangeMs = 8'640'000'000'000'000LL;

QDateTime thirtyDaysBefore(const QDateTime &now)
{
    return now.addMSecs(-kThirtyDaysMs);
}

// Only an integer can throw, when it is out of range. A text in neither date form, or a value of
// another type, quietly gives `fallback`.
QDateTime readDate(const Value &value, const QDateTime &fallback, const char *key)
{
    if (value.isInt()) {
        const qint64 ms = value.toInt();
        if (ms > kMaxRangeMs || ms < -kMaxRangeMs)
            throw RecordReadError(QStringLiteral("\"%1\" is out of the range of dates").arg(QLatin1String(key)));
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    }
    if (!value.isString())
        return fallback;
    const QString text = value.toQString();
    if (std::optional<QDateTime> iso = parseIsoDateTime(text))
        return *iso;
    static const QRegularExpression dayFirst(QStringLiteral("^([0-9]{1,2})[.-]([0-9]{1,2})[.-]([0-9]{4})$"));
    if (const QRegularExpressionMatch m = dayFirst.match(text); m.hasMatch()) {
        // A day or month beyond the calendar rolls over, as in 31.02.2024 = 2 March 2024.
        const QDate first(m.captured(3).toInt(), 1, 1);
        // Counting from 1 January keeps the intermediate date on day 1, so addMonths has no month
        // end to clamp to: 31.02.2024 goes to 1 February, then 30 days on to 2 March. Zeros roll
        // backwards, so 0.3.2024 is 29 February 2024.
        const QDate date = first.addMonths(m.captured(2).toInt() - 1).addDays(m.captured(1).toInt() - 1);
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    }
    return fallback;
}

QString dateText(const std::optional<QDateTime> &t)
{
    return t ? t->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("null");
}

} // namespace

Value ZavorizWidgetTimeRange::toMap() const
{
    return Value::map({
        {"start", start ? Value(qint64(start->toMSecsSinceEpoch())) : Value()},
        {"end", end ? Value(qint64(end->toMSecsSinceEpoch())) : Value()},
        {"type", quickSelection ? Value(enumName(*quickSelection)) : Value()},
    });
}

QByteArray ZavorizWidgetTimeRange::toJson() const
{
    return toMap().toJsonText();
}

ZavorizWidgetTimeRange ZavorizWidgetTimeRange::fromMap(const Value &map, const QDateTime &now)
{
    record::requireMap(map, "timeRange");
    ZavorizWidgetTimeRange range;
    const Value &start = map["start"];
    range.start = start.isNull() ? thirtyDaysBefore(now) : readDate(start, thirtyDaysBefore(now), "start");
    const Value &end = map["end"];
    if (!end.isNull())
        range.end = readDate(end, now, "end");
    const Value &type = map["type"];
    if (type.isNull()) {
        range.quickSelection = ZavorizWidgetTimeRangeQuickSelection::CustomDynamicFromCurrentDate;
    } else {
        if (!type.isString())
            record::wrongType("type", "a text", type);
        range.quickSelection = attemptToParseEnum<ZavorizWidgetTimeRangeQuickSelection>(type.toQString());
    }
    // This overrides an end that was given and read without trouble. That end has still been
    // through readDate, so out-of-range milliseconds throw even when the result would be dropped
    // here.
    if (range.quickSelection == ZavorizWidgetTimeRangeQuickSelection::CustomDynamicFromCurrentDate)
        range.end = now;
    return range;
}

ZavorizWidgetTimeRange ZavorizWidgetTimeRange::defaultTimeRange(const QDateTime &now)
{
    return ZavorizWidgetTimeRange{thirtyDaysBefore(now), std::nullopt,
                                  ZavorizWidgetTimeRangeQuickSelection::CustomDynamicFromCurrentDate};
}

ZavorizWidgetTimeRange ZavorizWidgetTimeRange::copyWith(const std::optional<QDateTime> &newEnd) const
{
    ZavorizWidgetTimeRange copy = *this;
    // An empty `newEnd` means keep, so this cannot clear an end.
    if (newEnd)
        copy.end = newEnd;
    return copy;
}

QString ZavorizWidgetTimeRange::toString() const
{
    return QStringLiteral("DashboardWidgetTimeRange(start: %1, end: %2)").arg(dateText(start), dateText(end));
}

size_t qHash(const ZavorizWidgetTimeRange &range, size_t seed)
{
    // The quick selection stays out of the hash because equality ignores it, and equal ranges must
    // hash alike.
    const size_t s = range.start ? ::qHash(range.start->toMSecsSinceEpoch(), seed) : 0;
    const size_t e = range.end ? ::qHash(range.end->toMSecsSinceEpoch(), seed) : 0;
    return s ^ e;
}

} // namespace zavoriz
