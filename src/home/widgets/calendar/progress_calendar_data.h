#pragma once

#include "core/calendar_configuration.h"
#include "core/graph_limit.h"
#include "core/value.h"
#include "core/zavoriz_widget.h"
#include "tags/tag_model.h"
#include "utils/time_utils.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// One day of the progress calendar: the metric's value of that day against the widget's target.
// Immutable value; any thread.
struct CalendarInput {
    QDateTime date;
    double value = 0;
    std::optional<double> target;
    std::optional<QString> label;
    std::optional<LimitType> limitType;
    std::vector<TagModel> tags;

    // "CalendarInput(date: ..., value: ..., target: ..., label: ..., limitType: ..., tags: [...])".
    QString toString() const;
    bool operator==(const CalendarInput &) const = default;
};

// The day entries of the query rows: one per row, in row order, with the record's target and
// limit direction and the tags that start on the row's day. Empty when the record has no query
// variable. Throws std::runtime_error for a row without a date or with a value that is not a
// number (a missing value is 0). Pure; any thread.
std::vector<CalendarInput> convertToCalendarInputs(const ZavorizWidget &record, const ValueList &rows,
                                                   const std::vector<TagModel> &tags);

// The largest finite value, and the smallest finite value other than 0; 0 when there is none.
double progressCalendarMaxValue(const std::vector<CalendarInput> &inputs);
double progressCalendarMinValue(const std::vector<CalendarInput> &inputs);

// A day's fill: none for 0; against the target by the ratio bands (more-than unless the limit
// is less-than); without a target a hue from red (minValue) to green (maxValue).
QColor progressCalendarColor(const CalendarInput &input, double maxValue, double minValue);

// The month layout: cells before the 1st (Monday or Sunday weeks), then the days, rounded up
// to whole weeks.
int progressMonthLeadingCells(const QDate &month, bool startOnMonday);
int progressMonthCellCount(const QDate &month, bool startOnMonday);
// The day of cell `index` of the month's grid; none for the blank cells.
std::optional<QDate> progressMonthDateForIndex(const QDate &month, bool startOnMonday, int index);
// The year layout: the first day of each week column, from the week holding 1 January to the
// week holding 31 December.
std::vector<QDate> progressYearColumns(int year, bool startOnMonday);
// The side of a year cell for the available size, 8 to 16.
double progressYearCellSide(double width, double height, int columns);

// The current month or year at `now`, from its first day 00:00:00 to its last day 23:59:59.
DateTimeRange currentCalendarPeriod(CalendarType type, const QDateTime &now = QDateTime::currentDateTime());
// The month or year that holds `day`, from its first day 00:00:00 to its last day 23:59:59.
DateTimeRange calendarPeriodHolding(CalendarType type, const QDate &day);
// The month or year before or after the one that holds the start of `period`.
DateTimeRange neighbouringCalendarPeriod(CalendarType type, const DateTimeRange &period, bool forward);

// The entry of a day among `inputs`, or a value-0 entry for that day.
CalendarInput calendarInputForDay(const std::vector<CalendarInput> &inputs, const QDate &day);

// The Target field's text as a number: "" is 0, digits with at most one point ("12." is 12);
// none for anything else (a lone point, a sign, an exponent).
std::optional<double> readTargetText(const QString &text);

} // namespace zavoriz
