#pragma once

#include "core/calculation_type.h"
#include "core/graph_configuration.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace zavoriz {

// Small shared pieces of the graph pipeline: value keys, row dates and bucket aggregates.
// Pure; any thread.

QString calculationName(CalculationType type);
// The key of a chart row's x on an axis: "time", "date", "week", "month" or "category".
QString getXKey(GraphXAxisType type);
// "<variable>.<calculation>", the key under which chart rows carry a plotted value.
QString valueKey(const ZavorizVariable &variable);
// The display name: the name, or the variable string when the name is empty.
QString getVariableDisplayName(const ZavorizVariable &variable);

// The local calendar day of a row's date (getSuitableDateTimeFromDataPoint); none without one.
std::optional<QDate> rowDay(const Value &row);
// Milliseconds since the epoch of a row's date; none without one.
std::optional<qint64> rowMs(const Value &row);

// Local time by the system zone's own tables, which Qt reads once: a conversion needs no call
// into the C library, whose zone-file check costs microseconds each time (with years of rows
// that dominated the pipeline). Date-times it makes carry the system zone (Qt::TimeZone); they
// compare, sort and read their fields like local ones. One instance per thread (forThread).
class LocalZone {
public:
    static LocalZone &forThread();

    int offsetSeconds(qint64 ms);
    QDate date(qint64 ms)
    {
        return QDate::fromJulianDay(kEpochJulianDay + floorDays(ms + offsetSeconds(ms) * 1000LL));
    }
    // The instant of a local wall time on a day (the first valid one after a skipped hour).
    qint64 toMs(const QDate &day, int msOfDay = 0);
    QDateTime dateTime(qint64 ms) const { return QDateTime::fromMSecsSinceEpoch(ms, m_zone); }

private:
    static constexpr qint64 kEpochJulianDay = 2440588;
    static qint64 floorDays(qint64 ms)
    {
        return ms >= 0 ? ms / 86'400'000 : -((-ms + 86'399'999) / 86'400'000);
    }

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    qint64 m_from = 1; // [m_from, m_to): instants with the offset m_offset
    qint64 m_to = 0;
    int m_offset = 0;
};

// Local midnight of a day (the first valid instant of it when a clock change skips midnight).
QDateTime localMidnight(const QDate &day);
qint64 localMidnightMs(const QDate &day);
// The same as a Value that keeps the instant (Value::localDateTime): what chart rows carry, since
// each QDateTime in the system zone costs a zone lookup to make.
Value localMidnightValue(const QDate &day);
// The calendar day a date-time value shows (a local one by the system zone's tables, without a
// QDateTime); none for other values and invalid date-times.
std::optional<QDate> dayOfDateTime(const Value &dateTime);
// Date-time values in QDateTime's order; two local ones kept as instants (Value::localDateTime)
// compare by their milliseconds, without a QDateTime each.
bool isEarlierDateTime(const Value &a, const Value &b);
QDate mondayOf(const QDate &day);
QDate firstOfMonth(const QDate &day);
// The day moved into `year`; 29 February becomes 28 February in a year without one.
QDate inYear(const QDate &day, int year);

// The aggregate of `variable` over bucket rows by the calculation type. For cumulative: the
// largest "<variable>.cumulative" of the rows, starting from the first one found (so negative
// totals stay), 0 when no row has one.
Value aggregateRows(const QString &variable, CalculationType type, const ValueList &rows);
// The aggregate of plain numbers (sum for cumulative).
Value aggregateNumbers(CalculationType type, const ValueList &numbers);

// Rows sorted by date, earliest first; rows without a date first, in their order (stable).
ValueList sortedByDate(const ValueList &rows);

} // namespace zavoriz
