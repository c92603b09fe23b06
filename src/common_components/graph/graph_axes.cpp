/*
 * Builds the x axes of a graph from its axis type and query range. getXAxis picks label format,
 * step and grid for the type and, where wanted, pins the axis to the range; getSecondaryXAxis
 * starts from that result and changes what differs for the top axis. Positions are epoch
 * milliseconds held as doubles. Day, week and month axes begin at the local midnight that opens
 * the first period. A separate range is stored for an axis without data.
 */
#include "common_components/graph/graph_model.h"

#include "common_components/graph/graph_builder_support.h"
#include "common_components/graph/graph_rows.h"
#include "utils/data_utils.h"

namespace zavoriz {

QString weekAxisLabel(double ms, bool normalize)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(ms));
    const int week = weekOfYear(date);
    return normalize ? QString::number(week) : QStringLiteral("%1 %2").arg(week).arg(date.date().year());
}

int calculateWeekInterval(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    if (!start || !end)
        return 7;
    const double months = double(start->daysTo(*end)) / 30.44;
    if (months < 3)
        return 7;
    if (months >= 6)
        return 28;
    return 14;
}

namespace {

QString dateOnlyPattern(const QString &userDateFormat)
{
    return userDateFormat.isEmpty() ? QString() : getDateOnlyFormat(userDateFormat);
}

// An interval of 0 leaves the step to the axis.
ChartAxis timeAxis(const QString &name, const QString &format, DateIntervalType type, double interval)
{
    ChartAxis axis = ChartAxis::dateTime(name, format);
    axis.intervalType = type;
    axis.interval = interval;
    axis.labelRotation = -45;
    axis.majorGrid = graph_builders::dashedGrid();
    return axis;
}

// Each bound is set on its own; an absent one leaves that side of the axis as it was.
void rangeFromQuery(ChartAxis &axis, const std::optional<QDateTime> &start,
                    const std::optional<QDateTime> &end)
{
    if (start)
        axis.minimum = double(start->toMSecsSinceEpoch());
    if (end)
        axis.maximum = double(end->toMSecsSinceEpoch());
}

// The same for an axis of days, weeks or months, whose points stand at the local midnight that
// starts their period: the axis begins with the period the range starts in, so the first day
// of a range that starts in the afternoon is on it.
void periodRangeFromQuery(ChartAxis &axis, const std::optional<QDateTime> &start,
                          const std::optional<QDateTime> &end, QDate (*periodOf)(const QDate &))
{
    rangeFromQuery(axis, start, end);
    if (start) {
        // The minimum just set is moved back to the start of its period, while the maximum stays
        // at the exact query end. A start on Wednesday 15 May 2024 at 14:30 becomes midnight of 15
        // May on a day axis, Monday 13 May on a week axis and 1 May on a month axis.
        const QDate day = LocalZone::forThread().date(start->toMSecsSinceEpoch());
        axis.minimum = double(localMidnightMs(periodOf(day)));
    }
}

// Lets the day axis use the same function-pointer parameter as mondayOf and firstOfMonth.
QDate sameDay(const QDate &day)
{
    return day;
}

} // namespace

// Fills only `rangeWithoutData`, never the minimum or maximum. Start and end must both be present
// and in order, though they may be equal; otherwise the axis keeps what it had. The start is
// aligned to its period as in periodRangeFromQuery, and intra-day, minute and hour axes keep the
// exact time.
void showQueryRangeWithoutData(ChartAxis &axis, GraphXAxisType type, const std::optional<QDateTime> &start,
                               const std::optional<QDateTime> &end)
{
    if (type == GraphXAxisType::Category || !start || !end || *end < *start)
        return;
    double first = double(start->toMSecsSinceEpoch());
    const QDate day = LocalZone::forThread().date(start->toMSecsSinceEpoch());
    if (type == GraphXAxisType::Date)
        first = double(localMidnightMs(day));
    else if (type == GraphXAxisType::Week)
        first = double(localMidnightMs(mondayOf(day)));
    else if (type == GraphXAxisType::Month)
        first = double(localMidnightMs(firstOfMonth(day)));
    axis.rangeWithoutData = std::pair(first, double(end->toMSecsSinceEpoch()));
}

void showRangeWithoutData(ChartAxis &axis, const GraphInputs &in)
{
    const GraphXAxisType type = in.configuration.xAxisType;
    showQueryRangeWithoutData(axis, type, in.queryStartDate, in.queryEndDate);
    // The chosen range is only a fallback: it is used when neither an earlier call, such as the
    // one in getXAxis, nor the query range has set one.
    if (!axis.rangeWithoutData && in.chosenRange)
        showQueryRangeWithoutData(axis, type, in.chosenRange->start, in.chosenRange->end);
}

ChartAxis getXAxis(GraphXAxisType type, const std::optional<QDateTime> &queryStartDate,
                   const std::optional<QDateTime> &queryEndDate, const QString &userDateFormat,
                   bool normalizeYearsToSameYear, bool compressTimeline)
{
    const QString name = QString::fromLatin1(kPrimaryXAxis);
    ChartAxis axis;
    switch (type) {
    case GraphXAxisType::IntraDay:
        axis = timeAxis(name, QStringLiteral("HH:mm"), DateIntervalType::Hours, 2);
        rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    case GraphXAxisType::Minute:
        axis = timeAxis(name, QStringLiteral("dd.MM HH:mm"), DateIntervalType::Minutes, 0);
        rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    case GraphXAxisType::Hour:
        axis = timeAxis(name, QStringLiteral("dd.MM HH:mm"), DateIntervalType::Hours, 0);
        rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    case GraphXAxisType::Date: {
        // Normalized years drop the year from the label, since points of several years share one
        // axis; this takes precedence over the user's format.
        const QString format = normalizeYearsToSameYear   ? QStringLiteral("MMM dd")
                               : userDateFormat.isEmpty() ? QStringLiteral("MMM dd yyyy")
                                                          : dateOnlyPattern(userDateFormat);
        axis = timeAxis(name, format, DateIntervalType::Days, 0);
        // A compressed timeline gets no bounds from the query. The same holds for months and
        // weeks, while the intra-day, minute and hour axes ignore the flag.
        if (!compressTimeline)
            periodRangeFromQuery(axis, queryStartDate, queryEndDate, sameDay);
        break;
    }
    case GraphXAxisType::Month:
        axis = timeAxis(name, QStringLiteral("M yyyy"), DateIntervalType::Months, 0);
        axis.majorGrid = graph_builders::noGrid();
        if (!compressTimeline)
            periodRangeFromQuery(axis, queryStartDate, queryEndDate, firstOfMonth);
        break;
    case GraphXAxisType::Week:
        // Weeks stand on Mondays, like the week buckets; the step follows the axis' length.
        axis = timeAxis(name, QStringLiteral("w yyyy"), DateIntervalType::Weeks, 0);
        axis.majorGrid = graph_builders::noGrid();
        // The flag is captured by value because the formatter is kept in the axis and runs after
        // this call has returned.
        axis.labelFormatter = [normalizeYearsToSameYear](double ms) {
            return weekAxisLabel(ms, normalizeYearsToSameYear);
        };
        if (!compressTimeline)
            periodRangeFromQuery(axis, queryStartDate, queryEndDate, mondayOf);
        break;
    case GraphXAxisType::Category:
        axis = ChartAxis::category(name, {});
        axis.labelRotation = -45;
        axis.majorGrid = graph_builders::dashedGrid();
        break;
    }
    // Done for compressed timelines too, so the axis still knows its range although its minimum
    // and maximum were not set.
    showQueryRangeWithoutData(axis, type, queryStartDate, queryEndDate);
    return axis;
}

// The parameter order differs from getXAxis: the end date comes before the start date, and
// `compressTimeline` before `normalizeYearsToSameYear`. Each pair shares a type, so swapped
// arguments would compile without an error.
ChartAxis getSecondaryXAxis(GraphXAxisType type, bool compressTimeline, bool normalizeYearsToSameYear,
                            const std::optional<QDateTime> &queryEndDate,
                            const std::optional<QDateTime> &queryStartDate, const QString &userDateFormat)
{
    ChartAxis axis = getXAxis(type, queryStartDate, queryEndDate, userDateFormat, normalizeYearsToSameYear,
                              compressTimeline);
    axis.name = QString::fromLatin1(kSecondaryXAxis);
    axis.side = ChartAxisSide::Top;
    if (type == GraphXAxisType::Date && !normalizeYearsToSameYear)
        axis.labelFormat = getDateOnlyFormat(userDateFormat);
    if (type == GraphXAxisType::Month && normalizeYearsToSameYear)
        axis.labelFormat = QStringLiteral("M");
    if (type == GraphXAxisType::Week) {
        // Over more than a year even 28 days overlap into a band: the axis then picks its
        // own step of weeks, as the primary one does.
        const bool overAYear = queryStartDate && queryEndDate && queryStartDate->daysTo(*queryEndDate) > 366;
        // The unit must change together with the step, as calculateWeekInterval counts days: its
        // 28 under a unit of weeks would mean 28 weeks. A range of exactly 366 days still gets the
        // 28-day step; 367 days switches to weeks.
        axis.intervalType = overAYear ? DateIntervalType::Weeks : DateIntervalType::Days;
        axis.interval = overAYear ? 0 : calculateWeekInterval(queryStartDate, queryEndDate);
    }
    return axis;
}

} // namespace zavoriz
