#pragma once

#include "core/calendar_configuration.h"
#include "core/value.h"
#include "planning/sessions/planned_training_session.h"
#include "tags/tag_model.h"
#include "utils/time_utils.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

namespace zavoriz {

// A recorded session as the basic calendar shows it. Immutable value; any thread.
struct CalendarTrainingSession {
    QString id;
    QString type;
    QDateTime startTime;
    qint64 durationSeconds = 0;
    QString name; // the type text
    std::optional<double> distance;
    std::optional<QString> notes;

    // From a row of the session range query ("<integration>.training.<field>" keys); none
    // without a start time, an id or a type.
    static std::optional<CalendarTrainingSession> fromRow(const Value &row);
    bool operator==(const CalendarTrainingSession &) const = default;
};

// One day of the basic calendar: its metric entries ({"name", "value"}, the value "N/A" when
// the day has none), tags, recorded sessions (latest first) and planned sessions.
struct BasicCalendarDayData {
    QDate day;
    QTime timeOfDay; // the time of day of the range's start
    ValueList variables;
    std::vector<TagModel> tags;
    std::vector<CalendarTrainingSession> trainingSessions;
    QList<PlannedTrainingSession> plannedSessions;

    // The day at that time, in local time. Made when asked, not for every day of a range: each
    // local date-time asks the C library for the zone.
    QDateTime date() const { return QDateTime(day, timeOfDay); }
    bool operator==(const BasicCalendarDayData &) const = default;
};

// The session variables the calendar reads of each recorded session.
QStringList basicCalendarSessionVariables();

// The days of the range from what was loaded for it. Empty when no metric is configured and
// the range has neither recorded nor planned sessions (its tags alone show nothing). Pure.
std::vector<BasicCalendarDayData>
buildBasicCalendarDays(const DateTimeRange &range, const std::vector<ZavorizVariable> &variables,
                       const ValueList &sessionRows, const QList<PlannedTrainingSession> &planned,
                       const std::vector<TagModel> &tags, const ValueList &metricRows);

// The first cell of the month grid: the Monday or Sunday on or before the 1st.
QDate basicCalendarGridStart(const QDate &month, bool startOnMonday);
// The label of a grid row: "W" and the ISO week number of the row's first day.
QString basicCalendarWeekLabel(const QDate &rowStart);
// The month before or after the one holding the range's start, from its first day to its last,
// both at midnight.
DateTimeRange basicCalendarNeighbourMonth(const DateTimeRange &range, bool forward);

// The crowded rule and the fit rules of a day cell.
bool isBasicCalendarDayCrowded(const BasicCalendarDayData &day, const CalendarConfiguration &configuration);
// How many metric entries a cell of inner height h shows when not expanded.
int basicCalendarShownMetricCount(double h, int entries, bool hasTags, bool hasSessions, bool hasPlanned);
// How many chips of the given estimated widths fit a row of width w (room for the counter
// after the first).
int basicCalendarFittingChips(const std::vector<double> &chipWidths, double w);
double basicCalendarSessionChipWidth(const CalendarTrainingSession &session);
double basicCalendarPlannedChipWidth();
// How many tags the tag row shows in width w (the rest go to the overflow counter).
int basicCalendarFittingTags(const std::vector<TagModel> &tags, double w);
// A metric value as a cell shows it: reals with two decimals, "N/A" when missing.
QString basicCalendarValueText(const Value &value);

} // namespace zavoriz
