/*
 * Turns rows and calendar days into the keys, instants and bucket values the graph pipeline works
 * with. Row dates and day starts go through the calling thread's LocalZone, which remembers the
 * stretch of time over which one zone offset holds, so neighbouring rows are converted by integer
 * arithmetic alone. The aggregate functions pass the work on to the data utilities, except for the
 * cumulative case over rows, which is computed here.
 */
#include "common_components/graph/graph_rows.h"

#include "utils/data_utils.h"
#include "utils/time_utils.h"
#include "utils/util.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace zavoriz {

QString calculationName(CalculationType type)
{
    // The enum value is the index into the name table, so the table must follow the order of the
    // enumerators.
    return QString::fromLatin1(EnumNames<CalculationType>::names[size_t(type)]);
}

QString getXKey(GraphXAxisType type)
{
    switch (type) {
    case GraphXAxisType::IntraDay:
    case GraphXAxisType::Minute:
    case GraphXAxisType::Hour:
        return QStringLiteral("time");
    case GraphXAxisType::Date:
        return QStringLiteral("date");
    case GraphXAxisType::Month:
        return QStringLiteral("month");
    case GraphXAxisType::Week:
        return QStringLiteral("week");
    case GraphXAxisType::Category:
        return QStringLiteral("category");
    }
    return QStringLiteral("date");
}

QString valueKey(const ZavorizVariable &variable)
{
    return variable.variable + QLatin1Char('.') + calculationName(variable.calculationType);
}

QString getVariableDisplayName(const ZavorizVariable &variable)
{
    return variable.name.isEmpty() ? variable.variable : variable.name;
}

LocalZone &LocalZone::forThread()
{
    // One instance per thread lets offsetSeconds rewrite its remembered window without a lock.
    thread_local LocalZone zone;
    return zone;
}

// Answers from the remembered window when ms lies in it, otherwise looks the offset up and
// remembers the widest window it can prove. The members start as the empty window [1, 0), so the
// first call always looks up.
int LocalZone::offsetSeconds(qint64 ms)
{
    if (ms >= m_from && ms < m_to)
        return m_offset;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    m_offset = m_zone.offsetFromUtc(utc);
    // One millisecond is all that is known so far; the transitions around it widen the window
    // below.
    m_from = ms;
    m_to = ms + 1;
    if (m_zone.hasTransitions()) {
        const QTimeZone::OffsetData previous = m_zone.previousTransition(utc);
        const QTimeZone::OffsetData next = m_zone.nextTransition(utc);
        // The window reaches back to the previous transition only when that transition set this
        // same offset; otherwise it starts at ms.
        if (previous.atUtc.isValid() && previous.offsetFromUtc == m_offset)
            m_from = previous.atUtc.toMSecsSinceEpoch();
        // The end is exclusive because the next offset is in force from the transition's own
        // instant on.
        m_to = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    } else {
        m_from = std::numeric_limits<qint64>::min();
        m_to = std::numeric_limits<qint64>::max();
    }
    return m_offset;
}

qint64 LocalZone::toMs(const QDate &day, int msOfDay)
{
    // The wall time counted as if it were UTC. At one hour east, midnight of 1970-01-02 gives
    // 86,400,000; less the offset that is 82,800,000, the true instant.
    const qint64 wall = (day.toJulianDay() - kEpochJulianDay) * 86'400'000 + msOfDay;
    // Two tries find the offset in force at the wall time; a wall time a clock change skips
    // (or repeats) is left to QDateTime.
    qint64 guess = wall - offsetSeconds(wall) * 1000LL;
    guess = wall - offsetSeconds(guess) * 1000LL;
    // The guess counts only if its own offset leads back to the wall time; in a skipped hour no
    // instant does.
    if (guess + offsetSeconds(guess) * 1000LL == wall)
        return guess;
    QDateTime exact(day, QTime::fromMSecsSinceStartOfDay(msOfDay), m_zone);
    // One hour later lies behind a one-hour skip: if midnight jumps to 01:00, the day starts at
    // 01:00.
    if (!exact.isValid())
        exact = QDateTime(day, QTime::fromMSecsSinceStartOfDay(msOfDay + 3'600'000), m_zone);
    return exact.toMSecsSinceEpoch();
}

std::optional<QDate> rowDay(const Value &row)
{
    if (!row.isMap())
        return std::nullopt;
    const std::optional<RowInstant> instant = getSuitableInstantFromDataPoint(row.asMap());
    if (!instant)
        return std::nullopt;
    // A date with an offset of its own keeps the day written in it, whatever the system zone:
    // 23:30 at +02:00 is 21:30 UTC, and adding the 7200 seconds back gives 23:30 of the same day.
    if (instant->fixedOffsetSeconds)
        return QDateTime::fromMSecsSinceEpoch(instant->ms + *instant->fixedOffsetSeconds * 1000LL, Qt::UTC)
            .date();
    return LocalZone::forThread().date(instant->ms);
}

std::optional<qint64> rowMs(const Value &row)
{
    if (!row.isMap())
        return std::nullopt;
    const std::optional<RowInstant> instant = getSuitableInstantFromDataPoint(row.asMap());
    if (!instant)
        return std::nullopt;
    return instant->ms;
}

qint64 localMidnightMs(const QDate &day)
{
    return LocalZone::forThread().toMs(day, 0);
}

QDateTime localMidnight(const QDate &day)
{
    return LocalZone::forThread().dateTime(localMidnightMs(day));
}

Value localMidnightValue(const QDate &day)
{
    return Value::localDateTime(localMidnightMs(day));
}

std::optional<QDate> dayOfDateTime(const Value &dateTime)
{
    if (const std::optional<qint64> ms = dateTime.localInstant())
        return LocalZone::forThread().date(*ms);
    if (!dateTime.isDateTime())
        return std::nullopt;
    const QDateTime t = dateTime.toDateTime();
    if (!t.isValid())
        return std::nullopt;
    return t.date();
}

bool isEarlierDateTime(const Value &a, const Value &b)
{
    const std::optional<qint64> x = a.localInstant();
    // b is asked only when a has an instant; a mixed pair is compared as QDateTime.
    const std::optional<qint64> y = x ? b.localInstant() : std::nullopt;
    if (x && y)
        return *x < *y;
    return a.toDateTime() < b.toDateTime();
}

QDate mondayOf(const QDate &day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so Monday moves by 0 and Sunday by -6.
    return day.addDays(1 - day.dayOfWeek());
}

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate inYear(const QDate &day, int year)
{
    if (day.month() == 2 && day.day() == 29 && !QDate::isLeapYear(year))
        return QDate(year, 2, 28);
    return QDate(year, day.month(), day.day());
}

Value aggregateRows(const QString &variable, CalculationType type, const ValueList &rows)
{
    switch (type) {
    case CalculationType::Average:
        return getAverageForVariable(variable, rows);
    case CalculationType::Min:
        return getMinForVariable(variable, rows);
    case CalculationType::Max:
        return getMaxForVariable(variable, rows);
    case CalculationType::Sum:
        return getSumForVariable(variable, rows);
    case CalculationType::Cumulative: {
        const QString key = variable + QStringLiteral(".cumulative");
        std::optional<Value> largest;
        for (const Value &row : rows) {
            const Value &sum = row[key];
            const std::optional<double> d = sum.number();
            if (!d)
                continue;
            // Starting from the first number rather than 0 matters for negative totals: -5 and -2
            // give -2. The Value itself is kept, not the double it is compared by.
            if (!largest || *d > *largest->number())
                largest = sum;
        }
        return largest ? *largest : Value(0);
    }
    }
    return Value(0);
}

Value aggregateNumbers(CalculationType type, const ValueList &numbers)
{
    switch (type) {
    case CalculationType::Average:
        return getAverageForNumberList(numbers);
    case CalculationType::Min:
        return getMinForNumberList(numbers);
    case CalculationType::Max:
        return getMaxForNumberList(numbers);
    case CalculationType::Sum:
    case CalculationType::Cumulative:
        return getSumForNumberList(numbers);
    }
    return Value(0);
}

// Reads each row's date once into a key, sorts the keys and copies the rows out in that order, so
// no comparison has to parse a date. A missing date becomes the smallest key.
ValueList sortedByDate(const ValueList &rows)
{
    std::vector<std::pair<qint64, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(rowMs(rows[i]).value_or(std::numeric_limits<qint64>::min()), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    ValueList out;
    out.reserve(rows.size());
    for (const auto &[ms, i] : keys)
        out.push_back(rows[i]);
    return out;
}

} // namespace zavoriz
