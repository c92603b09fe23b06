/*
 * Turns the raw rows of one graphed variable into chart rows for the chosen x axis, with
 * statistics over them. processVariableData settles the time range, adds running sums for a
 * cumulative variable and calls processRawDataToSeriesData, which picks a builder by axis type.
 * The day, week, month, category, hour and intraday builders collect values in ordered buckets and
 * aggregate each bucket, while the minute axis keeps one chart row per raw row. Bounds are applied
 * to whole periods or real row instants on the calendar axes, and by sortAndBound on the hour,
 * intraday and minute axes. Running sums depend on row order, so the rows are sorted before they
 * are added up, and both happen before any bucketing.
 */
#include "common_components/graph/data_processors/series_data_processor.h"

#include "common_components/graph/graph_rows.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/data_utils.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/time_utils.h"
#include "utils/util.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

namespace zavoriz {

namespace {

// Guards the calendar loops against absurd ranges (about 270 years of days).
constexpr int kMaxGeneratedRows = 100'000;

// The calendar axes share one builder and one gap filler; this value selects their bucket start,
// their step and their bound test.
enum class Period { Day, Week, Month };

// Bucket keys, fill cursors and limits all pass through here, so that two days of the same period
// compare equal. A month cursor for 15 May and a limit for 20 May are both 1 May.
QDate periodStart(const QDate &day, Period period)
{
    switch (period) {
    case Period::Day:
        return day;
    case Period::Week:
        return mondayOf(day);
    case Period::Month:
        return firstOfMonth(day);
    }
    return day;
}

// Expects the start of a period. From the first of a month addMonths lands on the next first,
// whereas from 31 January it would land on the last day of February and drift from there.
QDate nextPeriod(const QDate &day, Period period)
{
    switch (period) {
    case Period::Day:
        return day.addDays(1);
    case Period::Week:
        return day.addDays(7);
    case Period::Month:
        return day.addMonths(1);
    }
    return day.addDays(1);
}

// The chart rows of one variable on an axis, laid out and empty: the x under xKey, the value
// under "<v>.<calculation>" and "<v>", "variable", and a cell for each range variable of a range
// variable (the date, week, month and category axes fill them).
ChartRows chartRowsFor(const QString &xKey, const ZavorizVariable &variable)
{
    std::vector<QString> rangeKeys;
    if (variable.type == GraphType::Range)
        for (const ZavorizVariable &range : variable.rangeVariables)
            rangeKeys.push_back(valueKey(range));
    return ChartRows(xKey, valueKey(variable), variable.variable, std::move(rangeKeys));
}

// Cell r of the chart belongs to rangeVariables[r], because chartRowsFor builds the range keys in
// that order. For a variable that isn't a range there are no such cells and the loop does nothing,
// so a caller needn't check the type.
void addRangeValues(ChartRows &chart, size_t row, const ZavorizVariable &variable,
                    const ValueList &bucketRows)
{
    for (size_t r = 0; r < chart.rangeCount(); ++r) {
        const ZavorizVariable &range = variable.rangeVariables[r];
        chart.setRange(row, r, aggregateRows(range.variable, range.calculationType, bucketRows));
    }
}

// The x of a row on the minute axis: its own date-time under "time" (else "week", else "month")
// as it is, else its date's instant as a local date-time; null without a date.
class MinuteRowX {
public:
    // The x of the common rows, milliseconds under "time": Value::localDateTime of them, which
    // keeps the instant.
    std::optional<qint64> localInstant(const Value &row)
    {
        const Value &time = m_time(row);
        // Milliseconds that fail one of these tests aren't rejected: the caller falls back to
        // operator(), which examines the row in full.
        if (time.isInt() && isReadableEpochMs(time.toInt()) && Value::keepsLocalInstant(time.toInt()))
            return time.toInt();
        return std::nullopt;
    }

    Value operator()(const Value &row)
    {
        // The common rows: milliseconds or a date-time under "time", which decide the date.
        const Value &time = m_time(row);
        if (time.isInt() && isReadableEpochMs(time.toInt()))
            return Value::localDateTime(time.toInt());
        // A date-time under "time" settles the matter even when it has no instant; the result is
        // then null and the other columns aren't tried.
        if (time.isDateTime())
            return time.toMSecsSinceEpoch() ? time : Value();
        const std::optional<qint64> ms = rowMs(row);
        if (!ms)
            return {};
        // The first column that isn't null ends the search. If "time" holds something other than a
        // date-time, "week" and "month" are not consulted and the instant from rowMs is used.
        for (RowColumn *column : {&m_time, &m_week, &m_month}) {
            const Value &exact = (*column)(row);
            if (exact.isDateTime())
                return exact.toMSecsSinceEpoch() ? exact : Value();
            if (!exact.isNull())
                break;
        }
        return Value::localDateTime(*ms);
    }

private:
    RowColumn m_time{QStringLiteral("time")};
    RowColumn m_week{QStringLiteral("week")};
    RowColumn m_month{QStringLiteral("month")};
};

// The bounds as instants, read once (a local QDateTime converts on every comparison).
struct Bounds {
    std::optional<qint64> start;
    std::optional<qint64> end;
    Bounds(const std::optional<QDateTime> &s, const std::optional<QDateTime> &e)
    {
        if (s)
            start = s->toMSecsSinceEpoch();
        if (e)
            end = e->toMSecsSinceEpoch();
    }
    bool any() const { return start || end; }
    // Both ends are inclusive and a missing end is open: with no start and an end of 100, the
    // instant 100 is inside and 101 is outside.
    bool contains(qint64 ms) const { return (!start || ms >= *start) && (!end || ms <= *end); }
    // A period from `first` up to (not including) `next` that holds some instant after the start:
    // the first day of a range that starts in the afternoon is in it.
    bool startsBefore(qint64 next) const { return !start || next > *start; }
};

// The local calendar day of an instant, whatever zone the QDateTime carries (a range read back
// in UTC names the day before local midnight in a zone east of Greenwich).
QDate localDayOf(const QDateTime &t)
{
    return LocalZone::forThread().date(t.toMSecsSinceEpoch());
}

// The rows in the order of their x (stable).
void sortByX(ChartRows &chart, const QString &xKey)
{
    const ChartRows::Cells x = chart.cells(xKey);
    std::vector<Value> xs;
    std::vector<size_t> order;
    for (size_t i = 0; i < chart.size(); ++i) {
        xs.push_back(x.at(i));
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return isEarlierDateTime(xs[a], xs[b]); });
    // The index list names every row once, so this reorders the chart without dropping anything.
    chart.keep(order);
}

// Adds a row with a null value for each period from the one holding `start` to the one holding
// `end`, both included, that has no row yet. An empty chart or a missing bound returns the chart
// unchanged; a query without any rows is served by fillEmptyDateRangeWithNullValues instead.
ChartRows fillPeriods(ChartRows chart, const std::optional<QDateTime> &start,
                      const std::optional<QDateTime> &end, Period period, const QString &xKey)
{
    if (chart.empty() || !start || !end)
        return chart;
    std::set<qint64> present;
    const ChartRows::Cells x = chart.cells(xKey);
    for (size_t i = 0; i < chart.size(); ++i)
        if (const auto day = dayOfDateTime(x.at(i)))
            present.insert(period == Period::Month ? day->year() * 12 + day->month() : day->toJulianDay());
    QDate cursor = periodStart(localDayOf(*start), period);
    const QDate limit = periodStart(localDayOf(*end), period);
    for (int guard = 0; cursor <= limit && guard < kMaxGeneratedRows;
         ++guard, cursor = nextPeriod(cursor, period)) {
        // Must use the same formula as the keys collected above, or periods that have a row would
        // get a second, empty one.
        const qint64 key =
            period == Period::Month ? cursor.year() * 12 + cursor.month() : cursor.toJulianDay();
        if (!present.count(key))
            chart.append(localMidnightValue(cursor), Value());
    }
    // The new rows were appended after the existing ones, so the chart is out of order until this
    // sort.
    sortByX(chart, xKey);
    return chart;
}

// Day, week and month axes.
ChartRows periodSeries(const ValueList &rows, bool periodOverPeriod, const ZavorizVariable &variable,
                       Period period, const QString &xKey, const std::optional<QDateTime> &start,
                       const std::optional<QDateTime> &end, bool fillMissingPoints, const QDateTime &now)
{
    const bool cumulative = variable.calculationType == CalculationType::Cumulative;
    const bool isRange = variable.type == GraphType::Range;
    std::map<qint64, ValueList> buckets; // keyed by the julian day of the bucket start
    const int referenceYear = now.date().year();
    const Bounds bounds(start, end);
    // Rows are first gathered by period and aggregated afterwards, since an aggregate needs all
    // rows of its bucket. Rows without a day are left out.
    for (const Value &row : rows) {
        std::optional<QDate> day = rowDay(row);
        if (!day)
            continue;
        QDate bucket;
        if (periodOverPeriod) {
            // The bounds are tested on the row's real instant here. Once the bucket has moved to
            // the reference year, its date no longer tells whether the row was in the range.
            if (bounds.any() && !bounds.contains(*rowMs(row)))
                continue;
            // Moves the period into the reference year so that different years share a bucket:
            // with `now` in 2025, rows from March 2023 and March 2024 both land on 2025-03-01.
            switch (period) {
            case Period::Day:
                bucket = inYear(*day, referenceYear);
                break;
            case Period::Week:
                bucket = normalizeWeekToReferenceYear(localMidnight(*day), referenceYear).date();
                break;
            case Period::Month:
                bucket = QDate(referenceYear, day->month(), 1);
                break;
            }
        } else {
            bucket = periodStart(*day, period);
        }
        buckets[bucket.toJulianDay()].push_back(row);
    }

    ChartRows chart = chartRowsFor(xKey, variable);
    chart.reserve(buckets.size());
    // The map yields the buckets by ascending day, so the chart is in date order and its last row
    // is the latest, which the carrying below relies on.
    for (const auto &[julian, bucketRows] : buckets) {
        const QDate day = QDate::fromJulianDay(julian);
        // Period-over-period buckets skip this test: their rows were bounded one by one, and their
        // dates lie in the reference year.
        if (!periodOverPeriod && bounds.any()) {
            const qint64 first = localMidnightMs(day);
            bool keep = true;
            switch (period) {
            // A period remains when it holds some of the range: one that starts before the range
            // starts but ends after it (the first day of "the last 30 days") is in.
            case Period::Day:
                keep = bounds.startsBefore(localMidnightMs(day.addDays(1))) &&
                       (!bounds.end || first <= *bounds.end);
                break;
            case Period::Week:
                // The end is exclusive for weeks, while days and months include it: a week that
                // begins exactly at the end instant is dropped, a day that does is kept.
                keep = bounds.startsBefore(localMidnightMs(day.addDays(7))) &&
                       (!bounds.end || first < *bounds.end);
                break;
            case Period::Month:
                keep = bounds.startsBefore(localMidnightMs(day.addMonths(1))) &&
                       (!bounds.end || first <= *bounds.end);
                break;
            }
            if (!keep)
                continue;
        }
        chart.append(localMidnightValue(day),
                     aggregateRows(variable.variable, variable.calculationType, bucketRows));
        // The week axis sets its range cells in a separate pass at the end, which also covers
        // carried rows.
        if (isRange && period != Period::Week)
            addRangeValues(chart, chart.size() - 1, variable, bucketRows);
    }

    // A running total keeps its height after the last data, so its last value is repeated up to
    // the period of `end`. With a last row of 42 on 10 May and an end on 13 May, the 11th, 12th
    // and 13th get 42 too. Gaps between data rows are not filled.
    const bool carry = !periodOverPeriod && cumulative && !chart.empty() && end;
    if (carry) {
        const size_t lastRow = chart.size() - 1;
        const QDate last = dayOfDateTime(chart.cells(xKey).at(lastRow)).value_or(QDate());
        // Taken once before the loop appends rows, so every carried row shows the total of the
        // last real one.
        const Value carried = chart.cells(valueKey(variable)).at(lastRow);
        // What the row before shows under each range key; a carried row copies what is not null.
        std::vector<ChartRows::Cells> rangeCells;
        if (isRange && period != Period::Week)
            for (const ZavorizVariable &range : variable.rangeVariables)
                rangeCells.push_back(chart.cells(valueKey(range)));
        const QDate limit = periodStart(localDayOf(*end), period);
        QDate next = nextPeriod(last, period);
        for (int guard = 0; next <= limit && guard < kMaxGeneratedRows;
             ++guard, next = nextPeriod(next, period)) {
            chart.append(localMidnightValue(next), carried);
            const size_t row = chart.size() - 1;
            for (size_t r = 0; r < rangeCells.size(); ++r) {
                // Reads the row just before, which may itself be carried; that passes a range
                // value along to the end one row at a time. A null is not written.
                const Value previous = rangeCells[r].at(row - 1);
                if (!previous.isNull())
                    chart.setRange(row, r, previous);
            }
        }
    } else if (fillMissingPoints && !periodOverPeriod && !cumulative && !isRange && !chart.empty()) {
        // Missing periods become null rows here, not zeros, so a gap stays distinguishable from a
        // measured 0.
        chart = fillPeriods(std::move(chart), start, end, period, xKey);
    }

    if (isRange && period == Period::Week) {
        // Each row takes the range values of its own bucket; a carried row has none: 0.
        const ChartRows::Cells x = chart.cells(xKey);
        for (size_t row = 0; row < chart.size(); ++row) {
            const QDate week = dayOfDateTime(x.at(row)).value_or(QDate());
            const auto bucket = buckets.find(week.toJulianDay());
            // The chart rows and the bucket map share the week's start as their key, so a row made
            // from a bucket finds its own raw rows again.
            if (bucket != buckets.end()) {
                addRangeValues(chart, row, variable, bucket->second);
            } else {
                for (size_t r = 0; r < chart.rangeCount(); ++r)
                    chart.setRange(row, r, Value(0));
            }
        }
    }
    return chart;
}

ChartRows categorySeries(const ValueList &rows, const ZavorizVariable &variable,
                         const std::optional<QString> &xAxis)
{
    std::map<QString, ValueList> buckets; // sorted by plain text comparison
    for (const Value &row : rows) {
        // Rows without a usable value share the bucket "none", together with rows whose category
        // is literally that text. No time bounds apply on this axis.
        const std::optional<Value> found =
            findValueFromMap(row.asMap(), xAxis.value_or(QString()), Value::Type::String);
        const QString category = found ? found->toQString() : QStringLiteral("none");
        buckets[category].push_back(row);
    }
    ChartRows chart = chartRowsFor(QStringLiteral("category"), variable);
    for (const auto &[category, bucketRows] : buckets) {
        chart.append(category, aggregateRows(variable.variable, variable.calculationType, bucketRows));
        addRangeValues(chart, chart.size() - 1, variable, bucketRows);
    }
    return chart;
}

// The chart rows in the order of their x instants (stable), those within the bounds. Every x is
// a date-time with an instant. Rows mostly come in order and within the bounds: then they stay.
ChartRows sortAndBound(ChartRows chart, const std::optional<QDateTime> &start,
                       const std::optional<QDateTime> &end)
{
    const Bounds bounds(start, end);
    // The fallback 0 is the epoch; it matters only if a row had no instant, which the builders
    // calling this don't intend to produce.
    auto timeOf = [&chart](size_t row) { return chart.xInstant(row).value_or(0); };
    // One pass finds out whether anything has to change. Rows that are already ordered and within
    // the bounds return without the index lists below.
    bool sorted = true;
    bool allWithin = true;
    qint64 previous = std::numeric_limits<qint64>::min();
    for (size_t i = 0; i < chart.size(); ++i) {
        const qint64 ms = timeOf(i);
        sorted = sorted && !(ms < previous);
        allWithin = allWithin && bounds.contains(ms);
        previous = ms;
    }
    if (sorted && allWithin)
        return chart;
    std::vector<std::pair<qint64, size_t>> order;
    order.reserve(chart.size());
    for (size_t i = 0; i < chart.size(); ++i)
        order.emplace_back(timeOf(i), i);
    // Equal instants keep the order in which the rows came in.
    if (!sorted)
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<size_t> kept;
    kept.reserve(order.size());
    for (const auto &[ms, i] : order)
        if (bounds.contains(ms))
            kept.push_back(i);
    // The list holds the surviving indexes in their new order, so sorting and filtering take
    // effect in one step.
    chart.keep(kept);
    return chart;
}

// Groups the numbers by the hour a clock on the wall would show, then places each hour on the
// thread's local zone. When the clocks go back, the two passes through the repeated hour share a
// bucket. Bounds are checked against the start of the hour, so with a start of 14:30 the 14:00 row
// drops out even if it holds values from 14:45.
ChartRows hourSeries(const ValueList &rows, const ZavorizVariable &variable,
                     const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    // Keyed by the local wall clock in whole hours since the epoch.
    std::map<qint64, ValueList> buckets;
    LocalZone &zone = LocalZone::forThread();
    for (const Value &row : rows) {
        const Value &value = row[variable.variable];
        if (!value.isNumber())
            continue;
        const std::optional<RowInstant> instant = getSuitableInstantFromDataPoint(row.asMap());
        if (!instant)
            continue;
        // A row that carries its own offset keeps the hour of its origin: 14:20 at +02:00 counts
        // as 14:00 in whatever zone the thread runs. Other rows take the zone's offset at their
        // instant.
        const qint64 offset =
            instant->fixedOffsetSeconds ? *instant->fixedOffsetSeconds : zone.offsetSeconds(instant->ms);
        const qint64 wall = instant->ms + offset * 1000;
        // Rounds down for negative times as well. A wall time of -1 gives -(3600000 / 3600000) =
        // -1, whereas plain division would give 0 and merge the hour before the epoch with the one
        // after it.
        buckets[wall >= 0 ? wall / 3'600'000 : -((-wall + 3'599'999) / 3'600'000)].push_back(value);
    }
    ChartRows chart = chartRowsFor(QStringLiteral("time"), variable);
    for (const auto &[hour, values] : buckets) {
        const qint64 wall = hour * 3'600'000;
        // The same rounding down, for days. Hour -1 is a wall time of -3600000, which gives day -1
        // and 82800000 ms into it: 23:00 on 31 December 1969.
        const qint64 dayNumber = wall >= 0 ? wall / 86'400'000 : -((-wall + 86'399'999) / 86'400'000);
        const QDate day = QDate(1970, 1, 1).addDays(dayNumber);
        const int msOfDay = int(wall - dayNumber * 86'400'000);
        chart.append(Value::localDateTime(zone.toMs(day, msOfDay)),
                     aggregateNumbers(variable.calculationType, values));
    }
    return sortAndBound(std::move(chart), start, end);
}

// A sample's time: its key as milliseconds since the epoch, or an ISO-8601 text.
QDateTime sampleTime(const QString &key)
{
    bool ok = false;
    // A key made of digits is read as milliseconds, and other text goes to the date-time reader. A
    // key that neither can read yields an invalid QDateTime, which the caller must check.
    const qint64 ms = key.toLongLong(&ok);
    if (ok)
        return LocalZone::forThread().dateTime(ms);
    return readDateTimeValue(Value(key)).value_or(QDateTime());
}

// Each row holds a map of samples, time to number. Samples of all rows are merged by hour of day,
// whatever their date, and shown on the day of the first sample used: 09:10 on one day and 09:50
// on the next make a single 09:00 row on the first day. The bounds are then tested against that
// one day.
ChartRows intraDaySeries(const ValueList &rows, const ZavorizVariable &variable,
                         const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    std::map<int, ValueList> buckets;
    std::optional<QDate> firstDay;
    for (const Value &row : rows) {
        const Value &samples = row[variable.variable];
        if (!samples.isMap())
            continue;
        for (const auto &[key, value] : samples.asMap()) {
            // Zeros are skipped before their key is read, so they neither lower an average nor
            // choose the day nor raise the error below.
            if (value.number() == std::optional<double>(0.0))
                continue;
            const QDateTime time = sampleTime(key);
            // One unreadable key ends the whole series; processVariableData catches the error and
            // returns an empty chart.
            if (!time.isValid())
                throw std::runtime_error("sample time is not a date-time: " + key.toStdString());
            // Set before any bucket is filled, which is why the loop over the buckets can
            // dereference it without a test.
            if (!firstDay)
                firstDay = time.date();
            if (value.isNumber())
                buckets[time.time().hour()].push_back(value);
        }
    }
    ChartRows chart = chartRowsFor(QStringLiteral("time"), variable);
    for (const auto &[hour, values] : buckets)
        chart.append(Value::localDateTime(LocalZone::forThread().toMs(*firstDay, hour * 3'600'000)),
                     aggregateNumbers(variable.calculationType, values));
    return sortAndBound(std::move(chart), start, end);
}

// Makes one chart row per raw row, with the value as it stands: rows that share a minute are
// neither merged nor aggregated.
ChartRows minuteSeries(const ValueList &rows, const ZavorizVariable &variable,
                       const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    ChartRows chart = chartRowsFor(QStringLiteral("time"), variable);
    chart.reserve(rows.size());
    MinuteRowX xOf;
    RowColumn value(variable.variable);
    for (const Value &row : rows) {
        // The quick path for plain milliseconds, which hands the instant straight to the chart
        // without building a date-time value first.
        if (const std::optional<qint64> ms = xOf.localInstant(row)) {
            chart.appendAtLocalTime(*ms, value(row));
            continue;
        }
        const Value x = xOf(row);
        // A single row without an instant fails the whole series rather than being left out,
        // because sortAndBound needs an instant for every row.
        if (!x.toMSecsSinceEpoch())
            throw std::runtime_error("a row without a date on the minute axis");
        chart.append(x, value(row));
    }
    return sortAndBound(std::move(chart), start, end);
}

} // namespace

// Picks the builder for the axis. The period-over-period flag, gap filling and `now` reach only
// the calendar axes, `xAxis` only the category axis, and the category axis receives no bounds.
// Some builders throw on rows they can't place, so a caller has to expect exceptions.
ChartRows SeriesDataProcessor::processRawDataToSeriesData(
    const ValueList &rows, bool periodOverPeriodComparison, const ZavorizVariable &variable,
    const std::optional<QString> &xAxis, GraphXAxisType xAxisType,
    const std::optional<QDateTime> &queryStartDate, const std::optional<QDateTime> &queryEndDate,
    bool fillMissingPoints, const QDateTime &now)
{
    const QString xKey = getXKey(xAxisType);
    switch (xAxisType) {
    case GraphXAxisType::Date:
        return periodSeries(rows, periodOverPeriodComparison, variable, Period::Day, xKey, queryStartDate,
                            queryEndDate, fillMissingPoints, now);
    case GraphXAxisType::Week:
        return periodSeries(rows, periodOverPeriodComparison, variable, Period::Week, xKey, queryStartDate,
                            queryEndDate, fillMissingPoints, now);
    case GraphXAxisType::Month:
        return periodSeries(rows, periodOverPeriodComparison, variable, Period::Month, xKey, queryStartDate,
                            queryEndDate, fillMissingPoints, now);
    case GraphXAxisType::Category:
        return categorySeries(rows, variable, xAxis);
    case GraphXAxisType::Hour:
        return hourSeries(rows, variable, queryStartDate, queryEndDate);
    case GraphXAxisType::IntraDay:
        return intraDaySeries(rows, variable, queryStartDate, queryEndDate);
    case GraphXAxisType::Minute:
        return minuteSeries(rows, variable, queryStartDate, queryEndDate);
    }
    return {};
}

namespace {

// Adds running sums under "<v>.cumulative" to rows already in date order.
void addRunningSums(ValueList &rows, const ZavorizVariable &variable)
{
    const QString key = variable.variable + QStringLiteral(".cumulative");
    // Starts as an integer and stays one until the first value that isn't: 2, 3, 0.5 give 2, 5,
    // 5.5. From then on the sum is a double.
    Value sum = 0;
    for (Value &row : rows) {
        const Value &value = row[variable.variable];
        // Such a row gets no running sum at all, and the next number continues from the sum before
        // it.
        if (value.isNull() || value.isString())
            continue;
        if (!value.isNumber())
            throw std::runtime_error("the value of " + variable.variable.toStdString() + " is not a number");
        sum = sum.isInt() && value.isInt() ? Value(sum.toInt() + value.toInt())
                                           : Value(sum.toDouble() + value.toDouble());
        row.asMap().insert(key, sum);
    }
}

} // namespace

// Restarts the running sum with each calendar year, so that years laid over each other all begin
// from zero: 5 and 5 in 2023 followed by 3 in 2024 give 5, 10, 3. Rows without a day belong to no
// year and stay in the result without a sum.
ValueList SeriesDataProcessor::calculateCumulativeByYear(const ValueList &rows,
                                                         const ZavorizVariable &variable)
{
    ValueList sorted = sortedByDate(rows);
    std::map<int, std::vector<size_t>> byYear;
    // Keeps positions in the sorted list rather than rows, so each group is in date order and can
    // be written back to where it came from.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (const auto day = rowDay(sorted[i]))
            byYear[day->year()].push_back(i);
    for (const auto &[year, indexes] : byYear) {
        ValueList group;
        for (size_t i : indexes)
            group.push_back(sorted[i]);
        addRunningSums(group, variable);
        for (size_t k = 0; k < indexes.size(); ++k)
            sorted[indexes[k]] = group[k];
    }
    return sorted;
}

// fillPeriods works on its own copy, so the caller's rows stay as they are. The rows must carry
// their x under "date".
ChartRows SeriesDataProcessor::fillMissingDates(const ChartRows &chartRows, const ZavorizVariable &variable,
                                                const std::optional<QDateTime> &queryStartDate,
                                                const std::optional<QDateTime> &queryEndDate)
{
    return fillPeriods(chartRows, queryStartDate, queryEndDate, Period::Day, QStringLiteral("date"));
}

// Expects the rows under "week" to lie on the start of their week; a row on another day would not
// stop a null row from being added for that week.
ChartRows SeriesDataProcessor::fillMissingWeeks(const ChartRows &chartRows, const ZavorizVariable &variable,
                                                const std::optional<QDateTime> &queryStartDate,
                                                const std::optional<QDateTime> &queryEndDate)
{
    return fillPeriods(chartRows, queryStartDate, queryEndDate, Period::Week, QStringLiteral("week"));
}

// Rows are matched by year and month, so the day within the month doesn't matter for those under
// "month".
ChartRows SeriesDataProcessor::fillMissingMonths(const ChartRows &chartRows, const ZavorizVariable &variable,
                                                 const std::optional<QDateTime> &queryStartDate,
                                                 const std::optional<QDateTime> &queryEndDate)
{
    return fillPeriods(chartRows, queryStartDate, queryEndDate, Period::Month, QStringLiteral("month"));
}

// Stands in for a query that returned nothing, so that the axis still spans its range: on a month
// axis, 30 January to 2 March gives null rows for January, February and March. Axes without
// calendar periods, or a missing bound, give an empty chart.
ChartRows SeriesDataProcessor::fillEmptyDateRangeWithNullValues(
    const ZavorizVariable &variable, GraphXAxisType xAxisType, const std::optional<QDateTime> &queryStartDate,
    const std::optional<QDateTime> &queryEndDate)
{
    if (!queryStartDate || !queryEndDate)
        return {};
    Period period;
    switch (xAxisType) {
    case GraphXAxisType::Date:
        period = Period::Day;
        break;
    case GraphXAxisType::Week:
        period = Period::Week;
        break;
    case GraphXAxisType::Month:
        period = Period::Month;
        break;
    default:
        return {};
    }
    ChartRows rows = chartRowsFor(getXKey(xAxisType), variable);
    QDate cursor = periodStart(localDayOf(*queryStartDate), period);
    const QDate limit = periodStart(localDayOf(*queryEndDate), period);
    // The cursor only moves forward, so these rows are in order without a sort.
    for (int guard = 0; cursor <= limit && guard < kMaxGeneratedRows;
         ++guard, cursor = nextPeriod(cursor, period))
        rows.append(localMidnightValue(cursor), Value());
    return rows;
}

ZavorizVariableWithData SeriesDataProcessor::processVariableData(const DateTimeRange &range,
                                                                 bool fillMissingPoints,
                                                                 const GraphConfiguration &configuration,
                                                                 ValueList rows,
                                                                 const ZavorizVariable &variable)
{
    // The variable's own range comes first, then the configuration's, and the `range` argument
    // applies when neither is set.
    std::optional<DateTimeRange> effective;
    if (variable.timeRange)
        effective = toDateTimeRange(*variable.timeRange);
    else if (configuration.datetimerange)
        effective = toDateTimeRange(*configuration.datetimerange);
    // Both bounds come from the same source: a bound missing in the chosen range is not filled in
    // from `range`.
    const std::optional<QDateTime> start = effective ? effective->start : range.start;
    const std::optional<QDateTime> end = effective ? effective->end : range.end;

    ZavorizVariableWithData result;
    result.variable = variable;
    result.statistics = MetricStatistics::empty();
    // Without rows there is nothing to aggregate: the statistics stay empty even when null rows
    // are made for the axis.
    if (rows.empty()) {
        if (fillMissingPoints)
            result.seriesData =
                fillEmptyDateRangeWithNullValues(variable, configuration.xAxisType, start, end);
        return result;
    }

    // The rows become rawData, and the chart rows are made from them.
    if (variable.calculationType == CalculationType::Cumulative) {
        // Overlaid years need sums that restart every year, while a single timeline adds up across
        // all its rows.
        if (configuration.periodOverPeriodComparison) {
            result.rawData = calculateCumulativeByYear(rows, variable);
        } else {
            // The sum follows the order of the rows, so sorting has to come first.
            result.rawData = sortedByDate(rows);
            addRunningSums(result.rawData, variable);
        }
    } else {
        result.rawData = std::move(rows);
    }
    // Refers to rawData itself, so those rows must not change while the chart is being built from
    // them.
    const ValueList &working = result.rawData;

    try {
        result.seriesData = processRawDataToSeriesData(working, configuration.periodOverPeriodComparison,
                                                       variable, configuration.xAxis, configuration.xAxisType,
                                                       start, end, fillMissingPoints);
    } catch (const std::exception &error) {
        // A failure costs this variable only its chart: the error is logged, and the result keeps
        // its raw rows with empty statistics.
        getLogger().error(QStringLiteral("Error processing series data for variable ") + variable.variable,
                          QString::fromUtf8(error.what()));
        result.seriesData = ChartRows();
        return result;
    }
    if (!result.seriesData.empty()) {
        // The statistics are read from the chart rows, not the raw ones, so they describe what is
        // drawn, including totals carried to the end of the range.
        result.statistics = MetricStatistics::fromData(result.seriesData, valueKey(variable));
        if (variable.type == GraphType::Range) {
            // Uses the keys under which chartRowsFor laid out the range cells, so every range
            // variable's figures come from its own column.
            std::map<QString, MetricStatistics> stats;
            for (const ZavorizVariable &r : variable.rangeVariables)
                stats[valueKey(r)] = MetricStatistics::fromData(result.seriesData, valueKey(r));
            result.rangeStatistics = std::move(stats);
        }
    }
    return result;
}

} // namespace zavoriz
