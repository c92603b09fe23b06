/*
 * Sorts sessions, planned sessions, tags and metric rows into one record per calendar day, and
 * works out how much of a day fits into its cell. buildBasicCalendarDays() first files each input
 * under a date, then walks the range and looks each day up, so days without data get a record too.
 * The other calendar functions are plain calculations that keep no state. Widths are estimated
 * from the number of characters, not measured with a font.
 */
#include "common_components/calendar/basic_calendar_data.h"

#include "common_components/calendar/session_texts.h"
#include "utils/time_utils.h"
#include "utils/util.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// The value of a row's "<integration>.training.<field>" (or "training.<field>") key; `suffix` is
// "training.<field>".
const Value &trainingField(const Value &row, QLatin1StringView suffix)
{
    // Static, so that the returned reference stays valid when no key matches.
    static const Value none;
    for (const auto &[key, value] : row.asMap()) {
        if (!key.endsWith(suffix))
            continue;
        const qsizetype before = key.size() - suffix.size();
        // The suffix must be the whole key or follow a dot: "training.id" and "x.training.id"
        // match, "pretraining.id" does not.
        if (before == 0 || key[before - 1] == QLatin1Char('.'))
            return value;
    }
    return none;
}

QString textOf(const Value &value)
{
    if (value.isNull())
        return {};
    return value.isString() ? value.toQString() : value.toString();
}

} // namespace

std::optional<CalendarTrainingSession> CalendarTrainingSession::fromRow(const Value &row)
{
    const std::optional<QDateTime> start =
        attemptToParseDateValue(trainingField(row, QLatin1StringView("training.start_time")));
    const QString id = textOf(trainingField(row, QLatin1StringView("training.id")));
    const Value &type = trainingField(row, QLatin1StringView("training.type"));
    // Start, id and type are required, and a row without one of them gives no session. The fields
    // read below are optional.
    if (!start || id.isEmpty() || type.isNull())
        return std::nullopt;
    CalendarTrainingSession session;
    session.id = id;
    session.type = textOf(type);
    session.name = session.type;
    // Local time matters because the day a session is filed under is taken from the date of
    // startTime.
    session.startTime = start->timeSpec() == Qt::LocalTime ? *start : start->toLocalTime();
    const Value &duration = trainingField(row, QLatin1StringView("training.duration"));
    // A whole number is taken as seconds; a duration value is cut to whole seconds, so 90.9 s
    // gives 90.
    if (duration.isInt())
        session.durationSeconds = duration.toInt();
    else if (duration.isDuration())
        session.durationSeconds =
            std::chrono::duration_cast<std::chrono::seconds>(duration.toDuration()).count();
    session.distance = trainingField(row, QLatin1StringView("training.distance")).number();
    if (const Value &notes = trainingField(row, QLatin1StringView("training.notes")); notes.isString())
        session.notes = notes.toQString();
    return session;
}

QStringList basicCalendarSessionVariables()
{
    // These are the fields that fromRow() looks up by suffix; one that is read there in addition
    // has to be requested here.
    return {QStringLiteral("training.id"),         QStringLiteral("training.type"),
            QStringLiteral("training.start_time"), QStringLiteral("training.duration"),
            QStringLiteral("training.distance"),   QStringLiteral("training.notes")};
}

std::vector<BasicCalendarDayData>
buildBasicCalendarDays(const DateTimeRange &range, const std::vector<ZavorizVariable> &variables,
                       const ValueList &sessionRows, const QList<PlannedTrainingSession> &planned,
                       const std::vector<TagModel> &tags, const ValueList &metricRows)
{
    // Without variables, session rows and planned sessions the result is an empty list, not a list
    // of empty days. Tags and metric rows are not asked.
    if (variables.empty() && sessionRows.empty() && planned.isEmpty())
        return {};
    QHash<QDate, std::vector<CalendarTrainingSession>> sessionsByDay;
    for (const Value &row : sessionRows) {
        if (std::optional<CalendarTrainingSession> session = CalendarTrainingSession::fromRow(row))
            sessionsByDay[session->startTime.date()].push_back(std::move(*session));
    }
    for (auto &sessions : sessionsByDay) {
        // Latest session first; the stable sort keeps sessions with the same start in row order.
        std::stable_sort(sessions.begin(), sessions.end(),
                         [](const auto &a, const auto &b) { return a.startTime > b.startTime; });
    }
    QHash<QDate, QList<PlannedTrainingSession>> plannedByDay;
    for (const PlannedTrainingSession &session : planned)
        plannedByDay[session.scheduledDate.toLocalTime().date()].append(session);
    QHash<QDate, std::vector<TagModel>> tagsByDay;
    for (const TagModel &tag : tags)
        tagsByDay[tag.startDay.date()].push_back(tag);
    // Local days through one cache: each QDateTime conversion asks the C library for the zone.
    LocalTimeCache local;
    // Points into metricRows, which outlives this map, so no row is copied. When two rows fall on
    // one local day, the later one replaces the earlier.
    QHash<QDate, const Value *> metricsByDay;
    for (const Value &row : metricRows) {
        if (!row.contains(QStringLiteral("date")))
            continue;
        if (const std::optional<QDateTime> date = attemptToParseDateValue(row["date"]))
            metricsByDay[local.fields(date->toMSecsSinceEpoch()).date()] = &row;
    }

    std::vector<BasicCalendarDayData> days;
    const QTime time = range.start.time();
    // Both end dates are included, and each day carries the time of day of the range's start.
    for (QDate day = range.start.date(); day <= range.end.date(); day = day.addDays(1)) {
        BasicCalendarDayData data;
        data.date = local.localDateTime(day, time.hour(), time.minute(), time.second());
        data.tags = tagsByDay.value(day);
        data.trainingSessions = sessionsByDay.value(day);
        data.plannedSessions = plannedByDay.value(day);
        const Value *metrics = metricsByDay.value(day, nullptr);
        for (const ZavorizVariable &variable : variables) {
            // Each day gets one entry per variable, in the order of the variables, with "N/A"
            // where the day has no row or the row lacks the key.
            const bool has = metrics && metrics->contains(variable.variable);
            data.variables.push_back(Value::map(
                {{"name", variable.name}, {"value", has ? (*metrics)[variable.variable] : Value("N/A")}}));
        }
        days.push_back(std::move(data));
    }
    return days;
}

QDate basicCalendarGridStart(const QDate &month, bool startOnMonday)
{
    const QDate first(month.year(), month.month(), 1);
    // Days back to the start of the week. 1 May 2024 is a Wednesday, day 3: weeks from Monday give
    // 2 and so 29 April, weeks from Sunday give 3 and so 28 April.
    const int offset = ((first.dayOfWeek() - (startOnMonday ? 1 : 0)) % 7 + 7) % 7;
    return first.addDays(-offset);
}

QString basicCalendarWeekLabel(const QDate &rowStart)
{
    // QDate counts ISO weeks, and the row's first day decides: Monday 29 April 2024 gives "W18".
    return QStringLiteral("W%1").arg(rowStart.weekNumber());
}

DateTimeRange basicCalendarNeighbourMonth(const DateTimeRange &range, bool forward)
{
    const QDate start = range.start.date();
    // Only the month of the range's start counts. From 31 January 2024 forward gives 1 to 29
    // February, both at midnight.
    const QDate first = QDate(start.year(), start.month(), 1).addMonths(forward ? 1 : -1);
    return {QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0))};
}

bool isBasicCalendarDayCrowded(const BasicCalendarDayData &day, const CalendarConfiguration &configuration)
{
    size_t count = day.variables.size() + day.tags.size();
    if (configuration.showCompletedSessions)
        count += day.trainingSessions.size();
    if (configuration.showPlannedSessions)
        count += size_t(day.plannedSessions.size());
    // Variables and tags count whatever the configuration says. One variable, one tag and one
    // completed session make 3 and are crowded; with completed sessions switched off they make 2
    // and are not.
    return count > 2;
}

int basicCalendarShownMetricCount(double h, int entries, bool hasTags, bool hasSessions, bool hasPlanned)
{
    // What is left of the height after the fixed parts. With h = 150 and tags alone, r is 106, and
    // (106 - 12) / 32 rounds down to 2, so 2 of 5 entries are shown.
    double r = h - 24 - (hasTags ? 20 : 0) - (hasSessions ? 24 : 0) - (hasPlanned ? 24 : 0);
    if (r > 32) {
        const int k = int(std::floor((r - 12) / 32));
        if (k > 0 && k < entries)
            return k;
        return entries;
    }
    if (r > 0 && entries > 0)
        return 1;
    return entries;
}

int basicCalendarFittingChips(const std::vector<double> &chipWidths, double w)
{
    double used = 0;
    int shown = 0;
    for (size_t i = 0; i < chipWidths.size(); ++i) {
        const double c = chipWidths[i];
        // The first chip needs just its own width; each later one must leave 30 spare. Widths 100
        // and 80 need 210, so w = 200 shows one chip. Counting stops at the first that does not
        // fit, even if a narrower one follows.
        const bool fits = i == 0 ? c <= w : used + c + 30 <= w;
        if (!fits)
            break;
        used += c;
        ++shown;
    }
    return shown;
}

double basicCalendarSessionChipWidth(const CalendarTrainingSession &session)
{
    const QString start = session.startTime.toString(QStringLiteral("HH:mm"));
    // For the type "Run" this is 14.7 + 18 + 35 + 20 = 87.7, plus 7 for each character of the
    // duration text.
    return session.type.size() * 7 * 0.7 + 18 + start.size() * 7 +
           formatSessionDuration(session.durationSeconds).size() * 7 + 20;
}

double basicCalendarPlannedChipWidth()
{
    return 5 * 7 + 52.3 + 20;
}

int basicCalendarFittingTags(const std::vector<TagModel> &tags, double w)
{
    double used = 0;
    int shown = 0;
    for (size_t i = 0; i < tags.size(); ++i) {
        // The running total with this tag included. Tags before the last must leave 24 spare. Two
        // names of 5 characters take 48 each, so w = 96 shows both and w = 95 shows one.
        const double c = used + tags[i].displayName().size() * 6 + 16 + 2;
        const bool last = i + 1 == tags.size();
        if (!(last ? c <= w : c + 24 <= w))
            break;
        used = c;
        ++shown;
    }
    return shown;
}

QString basicCalendarValueText(const Value &value)
{
    if (value.isNull())
        return QStringLiteral("N/A");
    // Doubles get two decimals, so 3.14159 reads "3.14".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 2);
    return value.isString() ? value.toQString() : value.toString();
}

} // namespace zavoriz
