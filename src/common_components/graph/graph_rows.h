#pragma once

#include "core/calculation_type.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// Small shared pieces of the graph pipeline: value keys, row dates and bucket aggregates.
// Pure; any thread.

QString calculationName(CalculationType type);
// "<variable>.<calculation>", the key under which chart rows carry a plotted value.
QString valueKey(const ZavorizVariable &variable);
// The display name: the name, or the variable string when the name is empty.
QString variableDisplayName(const ZavorizVariable &variable);

// The local calendar day of a row's date (getSuitableDateTimeFromDataPoint); none without one.
std::optional<QDate> rowDay(const Value &row);
// Milliseconds since the epoch of a row's date; none without one.
std::optional<qint64> rowMs(const Value &row);

// Local midnight of a day (the first valid instant of it when a clock change skips midnight).
QDateTime localMidnight(const QDate &day);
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

}  // namespace zavoriz
