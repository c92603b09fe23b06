/*
 * Turns query rows into dated calendar inputs, colours them, and computes the grids and periods of
 * the month and year views. The rows are converted first; the largest and smallest values of the
 * result then scale the colours of inputs that have no target, while a target brings its own fixed
 * bands. Month and year grids share one weekday offset, so they agree on where a week starts. The
 * functions keep no state, and the conversion throws on a row it cannot read.
 */
#include "home/widgets/calendar/progress_calendar_data.h"

#include "utils/enum_names.h"
#include "utils/util.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace zavoriz {

namespace {

QDateTime periodEnd(const QDate &lastDay)
{
    // One second before midnight, so the end's date is still the last day of the period.
    return QDateTime(lastDay, QTime(23, 59, 59));
}

DateTimeRange monthPeriod(const QDate &first)
{
    // Expects the 1st of a month: 1 February 2024 plus a month less a day gives 29 February.
    return {QDateTime(first, QTime(0, 0)), periodEnd(first.addMonths(1).addDays(-1))};
}

DateTimeRange yearPeriod(int year)
{
    return {QDateTime(QDate(year, 1, 1), QTime(0, 0)), periodEnd(QDate(year, 12, 31))};
}

// Monday 1 ... Sunday 7 for Monday weeks, Sunday 0 ... Saturday 6 folded into 0..6 otherwise.
int weekOffset(const QDate &day, bool startOnMonday)
{
    // A Sunday (7) gives 6 in Monday weeks and 0 in Sunday weeks. dayOfWeek is at least 1 for a
    // valid date, so the result is not negative.
    return (day.dayOfWeek() - (startOnMonday ? 1 : 0)) % 7;
}

} // namespace

QString CalendarInput::toString() const
{
    QStringList tagTexts;
    for (const TagModel &tag : tags)
        tagTexts << tag.displayName();
    return QStringLiteral(
               "CalendarInput(date: %1, value: %2, target: %3, label: %4, limitType: %5, tags: [%6])")
        .arg(date.toString(Qt::ISODateWithMs), formatDouble(value),
             target ? formatDouble(*target) : QStringLiteral("null"), label.value_or(QStringLiteral("null")),
             limitType ? enumText(*limitType) : QStringLiteral("null"), tagTexts.join(QStringLiteral(", ")));
}

std::vector<CalendarInput> convertToCalendarInputs(const ZavorizWidget &record, const ValueList &rows,
                                                   const std::vector<TagModel> &tags)
{
    if (!record.queryVariable)
        return {};
    const QString variable = record.queryVariable->variable;
    // The target and limit type come from the record, so every input of one conversion carries the
    // same ones.
    const std::optional<double> target =
        record.progressTarget ? std::optional<double>(record.progressTarget->target) : std::nullopt;
    const std::optional<LimitType> limitType =
        record.progressTarget ? record.progressTarget->limitType : std::nullopt;

    // Tags by calendar day (the day number stands for its "<year>-<month>-<day>" text).
    QHash<qint64, std::vector<TagModel>> tagsByDay;
    for (const TagModel &tag : tags)
        tagsByDay[tag.startDay.date().toJulianDay()].push_back(tag);

    std::vector<CalendarInput> inputs;
    inputs.reserve(rows.size());
    for (const Value &row : rows) {
        const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(row);
        // One row without a date abandons the whole conversion, as does a value that is not a
        // number.
        if (!date)
            throw std::runtime_error("A row of the calendar query has no date");
        const Value &raw = row[variable];
        // A null value becomes 0, which progressCalendarColor paints transparent, so the day looks
        // empty.
        double value = 0;
        if (!raw.isNull()) {
            const std::optional<double> number = raw.number();
            if (!number)
                throw std::runtime_error(
                    ("The value of " + variable + " is not a number: " + raw.toString()).toStdString());
            value = *number;
        }
        CalendarInput input;
        input.date = *date;
        input.value = value;
        input.target = target;
        input.label = variable;
        input.limitType = limitType;
        if (!tagsByDay.isEmpty()) {
            // Matches on the date as the row's date-time states it, without a change of zone; all
            // tags starting that day are copied into the input.
            if (auto found = tagsByDay.constFind(date->date().toJulianDay()); found != tagsByDay.cend())
                input.tags = *found;
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}

double progressCalendarMaxValue(const std::vector<CalendarInput> &inputs)
{
    // Starts without a value instead of at 0, so inputs that are all negative still give their
    // true maximum. Infinite and NaN values are passed over.
    std::optional<double> best;
    for (const CalendarInput &input : inputs) {
        if (std::isfinite(input.value) && (!best || input.value > *best))
            best = input.value;
    }
    return best.value_or(0);
}

double progressCalendarMinValue(const std::vector<CalendarInput> &inputs)
{
    std::optional<double> best;
    for (const CalendarInput &input : inputs) {
        // Zeros are skipped because they are painted transparent; counting them would stretch the
        // colour scale towards a value that has no colour.
        if (input.value != 0 && std::isfinite(input.value) && (!best || input.value < *best))
            best = input.value;
    }
    return best.value_or(0);
}

QColor progressCalendarColor(const CalendarInput &input, double maxValue, double minValue)
{
    if (input.value == 0)
        return Qt::transparent;
    if (!input.target) {
        // Spreads the values from red (0) to green (120): with a minimum of 10 and a maximum of
        // 30, a value of 20 gets 60, yellow.
        double hue = (input.value - minValue) / (maxValue - minValue) * 120;
        // When the minimum, the maximum and the value are equal, 0 / 0 gives NaN and the cell
        // becomes green. The test comes first because the clamp would not catch NaN.
        hue = std::isnan(hue) ? 120 : std::clamp(hue, 0.0, 120.0);
        return QColor::fromHslF(float(hue / 360.0), 1.0f, 0.5f);
    }
    struct Band {
        double atLeast; // more than: the ratio at least this
        double atMost;  // less than: the ratio at most this
        QRgb color;
    };
    // Ordered from strictest to loosest, since the first band that fits decides. A ratio of 0.92
    // misses 1.00 and 0.95 and takes the 0.90 colour; for LessThan, 1.08 misses 1.00 and 1.05 and
    // takes the same colour through 1.10.
    static constexpr Band kBands[] = {
        {1.00, 1.00, 0xFF4CAF50}, {0.95, 1.05, 0xFF69F0AE}, {0.90, 1.10, 0xFFB2FF59},
        {0.85, 1.15, 0xFFEEFF41}, {0.80, 1.20, 0xFFFFFF00}, {0.75, 1.25, 0xFFFFEB3B},
        {0.70, 1.30, 0xFFFFAB40}, {0.65, 1.35, 0xFFFF6E40}, {0.60, 1.40, 0xFFFF5252},
    };
    // With a target of 0 a positive value gives infinity: the first band for a goal to reach, the
    // final red for LessThan.
    const double ratio = input.value / *input.target;
    const bool lessThan = input.limitType == LimitType::LessThan;
    for (const Band &band : kBands) {
        if (lessThan ? ratio <= band.atMost : ratio >= band.atLeast)
            return QColor::fromRgba(band.color);
    }
    // Reached below 0.60 of the target, or above 1.40 of it for LessThan.
    return QColor::fromRgba(0xFFF44336);
}

int progressMonthLeadingCells(const QDate &month, bool startOnMonday)
{
    return weekOffset(QDate(month.year(), month.month(), 1), startOnMonday);
}

int progressMonthCellCount(const QDate &month, bool startOnMonday)
{
    const int cells = progressMonthLeadingCells(month, startOnMonday) + month.daysInMonth();
    // Rounds up to full weeks. May 2024 in Monday weeks has 2 leading cells and 31 days: 33
    // becomes 35.
    return (cells + 6) / 7 * 7;
}

std::optional<QDate> progressMonthDateForIndex(const QDate &month, bool startOnMonday, int index)
{
    // In that same month index 2 is the 1st; indexes 0 and 1, and those from 33 on, have no date.
    const int day = index - progressMonthLeadingCells(month, startOnMonday) + 1;
    if (day < 1 || day > month.daysInMonth())
        return std::nullopt;
    return QDate(month.year(), month.month(), day);
}

std::vector<QDate> progressYearColumns(int year, bool startOnMonday)
{
    const QDate first(year, 1, 1);
    const QDate last(year, 12, 31);
    std::vector<QDate> columns;
    // The first column may begin in the year before: in Sunday weeks 2024 starts with 31 December
    // 2023. Each entry is the first day of its week, and 2024 has 53 of them.
    for (QDate column = first.addDays(-weekOffset(first, startOnMonday)); column <= last;
         column = column.addDays(7))
        columns.push_back(column);
    return columns;
}

double progressYearCellSide(double width, double height, int columns)
{
    // At least one column is assumed, so a count of 0 does not divide by zero. For 900 by 200 with
    // 53 columns the width allows 800 / 53, about 15.1, and the height 160 / 9, about 17.8; the
    // smaller one is used.
    const double byWidth = (width - (width > height ? 100 : 60)) / std::max(1, columns);
    const double byHeight = (height - 40) / 9;
    return std::clamp(std::min(byWidth, byHeight), 8.0, 16.0);
}

DateTimeRange currentCalendarPeriod(CalendarType type, const QDateTime &now)
{
    // Converted to local time first, so that near midnight the period is the one of the local day.
    return calendarPeriodHolding(type, now.toLocalTime().date());
}

DateTimeRange calendarPeriodHolding(CalendarType type, const QDate &day)
{
    if (type == CalendarType::Yearly)
        return yearPeriod(day.year());
    return monthPeriod(QDate(day.year(), day.month(), 1));
}

DateTimeRange neighbouringCalendarPeriod(CalendarType type, const DateTimeRange &period, bool forward)
{
    const QDate start = period.start.date();
    if (type == CalendarType::Yearly)
        return yearPeriod(start.year() + (forward ? 1 : -1));
    // Counts from the 1st, so a start late in a long month cannot be shortened by addMonths.
    return monthPeriod(QDate(start.year(), start.month(), 1).addMonths(forward ? 1 : -1));
}

CalendarInput calendarInputForDay(const std::vector<CalendarInput> &inputs, const QDate &day)
{
    // The first input of the day wins; a day without one gets a default input dated at its
    // midnight.
    for (const CalendarInput &input : inputs) {
        if (input.date.date() == day)
            return input;
    }
    CalendarInput empty;
    empty.date = QDateTime(day, QTime(0, 0));
    return empty;
}

std::optional<double> readTargetText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Blank text reads as a target of 0, not as an error.
    if (trimmed.isEmpty())
        return 0.0;
    int points = 0;
    int digits = 0;
    for (const QChar c : trimmed) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else
            return std::nullopt;
    }
    // A lone "." has no digit and is refused, while ".5" passes.
    if (points > 1 || digits == 0)
        return std::nullopt;
    bool ok = false;
    // A trailing point is completed before parsing, so "12." is read as "12.0".
    const double value = QString(trimmed)
                             .append(trimmed.endsWith(QLatin1Char('.')) ? QStringLiteral("0") : QString())
                             .toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace zavoriz
