/*
 * Holds what the planning calendar shows: a focused date, a view mode and, per mode, a cache of
 * sessions grouped by day. Navigation and store changes lead to load(), which reads planned
 * sessions, their link status and, if wanted, recorded sessions in one asynchronous chain, then
 * fills the cache and emits changed. Two counters keep the caches right: a request number lets
 * only the latest load of a mode deliver, and a generation number marks data read before a change
 * as stale.
 */
#include "planning/calendar/calendar_state.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/training_session_entity.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "tags/tag_watch.h"
#include "utils/future_chain.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QPromise>

#include <cmath>
#include <memory>

namespace zavoriz {
namespace {

Logger calendarStateLogger()
{
    return getLogger(QStringLiteral("CalendarState"));
}

constexpr std::array<const char *, 12> kCalendarMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                                           "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char *, 7> kCalendarWeekdayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The recorded sessions starting in [from, to), newest first, as rows of the flat range form.
// The recorded sessions starting in [from, to), newest first, read as calendar items straight
// from the seven columns an item shows (a month can hold thousands). A row without start or end
// time is left out with a warning.
std::vector<CalendarTrainingSessionItem> calendarTrainingItems(Connection &c, const QDateTime &from, const QDateTime &to)
{
    const SqlRows rows = c.query(QStringLiteral("SELECT id, type, start_time, end_time, duration_seconds, hr_average, "
                                                "total_distance FROM training_sessions WHERE start_time >= ? AND "
                                                "start_time < ? ORDER BY start_time DESC"),
                                 {Value(from), Value(to)});
    std::vector<CalendarTrainingSessionItem> items;
    items.reserve(rows.size());
    for (const ValueMap &row : rows) {
        const Value &start = row.value(QStringLiteral("start_time"));
        const Value &end = row.value(QStringLiteral("end_time"));
        // The query returns the raw columns, in which times are whole seconds, so the check is for
        // an integer and not for a date.
        if (!start.isInt() || !end.isInt()) {
            calendarStateLogger().warning(QStringLiteral("Failed to parse training session: ") +
                                          (start.isInt() ? QStringLiteral("missing end_time") : QStringLiteral("missing start_time")));
            continue;
        }
        CalendarTrainingSessionItem item;
        item.id = row.value(QStringLiteral("id")).toQString();
        item.startTime = dateTimeFromSeconds(start.toInt());
        item.endTime = dateTimeFromSeconds(end.toInt());
        // An empty type is treated like a missing one, so the item keeps its default of "Unknown".
        if (const Value &type = row.value(QStringLiteral("type")); type.isString() && !type.toQString().isEmpty())
            item.type = type.toQString();
        if (const Value &duration = row.value(QStringLiteral("duration_seconds")); duration.isInt())
            item.durationSeconds = duration.toInt();
        if (const Value &hr = row.value(QStringLiteral("hr_average")); hr.isInt())
            item.hrAverage = hr.toInt();
        if (const Value &distance = row.value(QStringLiteral("total_distance")); distance.isNumber())
            item.distance = distance.toDouble();
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

// Loads at once, so plannedSessions must be set. The database and the linking service may be null:
// without the first there are no recorded sessions and no watch on the store, without the second
// no link status is looked up.
CalendarState::CalendarState(Services services, bool showAllTrainingSessions, QObject *parent, const QDateTime &now)
    : QObject(parent), m_services(services), m_showAllTrainingSessions(showAllTrainingSessions), m_focusedDate(now)
{
    if (m_services.database) {
        m_storeWatch = new TableChangeWatch(
            *m_services.database, {QStringLiteral("session_links"), QStringLiteral("training_sessions")},
            this);
        connect(m_storeWatch, &TableChangeWatch::changed, this, &CalendarState::followStoreChange);
    }
    load();
}

CalendarState::~CalendarState() = default;

// True only while the current mode has never been loaded successfully and no load is running, as
// after a failed first load. Stale data does not count; holdsShownRange() judges that.
bool CalendarState::needsDataLoad() const
{
    const Cache &c = cache(m_viewMode);
    return !c.loading && !c.range;
}

// The day is taken from the date as it stands, while the cache is keyed by local days, so the
// caller should pass local time. A day without sessions gives an empty list.
QList<CalendarPlannedSessionItem> CalendarState::getPlannedSessionsForDate(const QDateTime &date) const
{
    return cache(m_viewMode).planned.value(date.date());
}

QList<CalendarTrainingSessionItem> CalendarState::getTrainingSessionsForDate(const QDateTime &date) const
{
    return cache(m_viewMode).training.value(date.date());
}

// Changes the focus without comparing visible ranges or starting a load; moveFocus() is the way to
// move that also fetches data.
void CalendarState::setFocusedDate(const QDateTime &date)
{
    if (date == m_focusedDate)
        return;
    m_focusedDate = date;
    emit changed();
}

void CalendarState::setViewMode(CalendarViewMode mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    // Each mode has its own cache, so going back to a mode whose range and generation still fit
    // needs no read, only a redraw.
    if (!holdsShownRange(mode))
        load();
    else
        emit changed();
}

// Reads the store only if the visible range changes. Going from the 5th to the 20th in month mode
// keeps the range and just emits changed; going to another month starts a load, which emits it on
// success.
void CalendarState::moveFocus(const QDateTime &focused)
{
    const CalendarRange before = getVisibleDateRange();
    m_focusedDate = focused;
    if (getVisibleDateRange() == before)
        emit changed();
    else
        load();
}

void CalendarState::navigateNext()
{
    // A week step keeps the time of day of the focus, while a month step lands at the start of a
    // day.
    if (m_viewMode == CalendarViewMode::Week) {
        moveFocus(QDateTime(m_focusedDate.date().addDays(7), m_focusedDate.time()));
    } else {
        moveFocus(currentMonth().date().addMonths(1).startOfDay());
    }
}

void CalendarState::navigatePrevious()
{
    if (m_viewMode == CalendarViewMode::Week) {
        moveFocus(QDateTime(m_focusedDate.date().addDays(-7), m_focusedDate.time()));
    } else {
        moveFocus(currentMonth().date().addMonths(-1).startOfDay());
    }
}

void CalendarState::goToToday()
{
    moveFocus(QDateTime::currentDateTime());
}

// Takes the session out of the caches only and leaves the store alone. Every mode's cache is
// searched, since the same session can lie in both the month and the week.
void CalendarState::removePlannedSession(const QString &id)
{
    for (Cache &c : m_caches) {
        for (auto day = c.planned.begin(); day != c.planned.end();) {
            day->removeIf([&](const CalendarPlannedSessionItem &item) { return item.id == id; });
            // Days left empty are dropped from the map. erase() returns the next position, so the
            // loop must not advance a second time.
            day = day->isEmpty() ? c.planned.erase(day) : std::next(day);
        }
    }
    emit changed();
}

bool CalendarState::holdsShownRange(CalendarViewMode mode) const
{
    const Cache &c = cache(mode);
    const CalendarRange shown = visibleRange(mode, m_focusedDate);
    // While a load runs, what counts is what it was asked for, so the same range is not requested
    // twice. Otherwise the loaded data must match in both range and generation.
    if (c.loading)
        return c.requestedRange == shown && c.requestedGeneration == m_generation;
    return c.range && *c.range == shown && c.loadedGeneration == m_generation;
}

QFuture<void> CalendarState::reloadCurrentView()
{
    // A new generation makes the caches of all modes stale, so the mode not shown is read again
    // when the user switches to it.
    ++m_generation;
    return load();
}

void CalendarState::updateShowAllTrainingSessions(bool show)
{
    if (show == m_showAllTrainingSessions)
        return;
    m_showAllTrainingSessions = show;
    // Cached days were read with the old setting, so they are marked stale in every mode before
    // the shown one is loaded.
    ++m_generation;
    load();
}

void CalendarState::followStoreChange()
{
    ++m_generation;
    // A burst of commits (an import) reads the range once per load, not once per commit.
    if (cache(m_viewMode).loading) {
        // The running load may have read the store before this commit. The flag makes it start one
        // more load when it finishes, however many commits arrive meanwhile.
        m_reloadAfterLoad = true;
        return;
    }
    load();
}

// Starts a load of the shown range and returns a future that finishes when this load ends, whether
// it succeeded, failed or was overtaken. Mode, range, request and generation are fixed here,
// because the user may move on before the answer arrives.
QFuture<void> CalendarState::load()
{
    // This load starts after any change noted so far, so it already covers a pending reload.
    m_reloadAfterLoad = false;
    const CalendarViewMode mode = m_viewMode;
    const CalendarRange range = getVisibleDateRange();
    // Suppose request 3 asks for March and request 4 for April in the same mode. If 3 ends last or
    // first, it no longer equals latestRequest and its result is dropped, and loading stays set
    // until 4 ends.
    const quint64 request = ++m_requests;
    Cache &target = cache(mode);
    target.loading = true;
    target.latestRequest = request;
    target.requestedRange = range;
    const quint64 generation = m_generation;
    target.requestedGeneration = generation;

    // QPromise can only be moved, so it is shared to let the callback that holds it be copied.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const auto finish = [this, mode, request, generation, promise](std::optional<LoadResult> result,
                                                                   const CalendarRange &range) {
        Cache &c = cache(mode);
        if (request == c.latestRequest) {
            // Reset after a failure too, while the previous range and sessions are kept. Were it
            // left set, followStoreChange() would only note changes and not load them.
            c.loading = false;
            if (result) {
                c.planned = std::move(result->planned);
                c.training = std::move(result->training);
                c.range = range;
                // Stores the generation from the start of the load, not the present one. A change
                // that came in between thus leaves this data stale.
                c.loadedGeneration = generation;
                emit changed();
            }
            // A mode no longer shown is not reloaded here; its older generation makes
            // setViewMode() load it on return.
            if (m_reloadAfterLoad && mode == m_viewMode)
                load();
        }
        promise->finish();
    };

    // Read once at the start. Switching the setting during the load begins a new request, which
    // replaces this one.
    const bool showAll = m_showAllTrainingSessions && m_services.database;
    ZavorizDatabase *database = m_services.database;
    SessionLinkingService *linking = m_services.linking;
    // The steps run in this state's context: a state that is gone (its planning page and
    // services with it) takes no further step, so no pointer below outlives what it names.
    QFuture<LoadResult> planned =
        thenIn(m_services.plannedSessions->getPlannedSessionsForDateRange(range.start, range.end), this,
               [linking, range](QList<PlannedTrainingSession> sessions) {
                   // The store's range holds whole days up to the end's day; the range ends before it.
                   sessions.removeIf([&](const PlannedTrainingSession &s) {
                       return s.scheduledDate < range.start || s.scheduledDate >= range.end;
                   });
                   // Without a linking service the map is empty, and the lookup below gives each
                   // session a default status.
                   QFuture<QHash<QString, SessionLinkStatus>> statuses =
                       linking ? linking->getSessionLinkingStatus(sessions)
                               : readyFuture(QHash<QString, SessionLinkStatus>{});
                   return andThen(statuses, [sessions](QHash<QString, SessionLinkStatus> status) {
                       LoadResult result;
                       for (const PlannedTrainingSession &s : sessions) {
                           // Sessions are grouped by local day, so one scheduled in another time
                           // zone appears on the day the user sees.
                           result.planned[s.scheduledDate.toLocalTime().date()].append(CalendarPlannedSessionItem{
                               s.id, s.templateId, s.scheduledDate, status.value(s.id).isLinked});
                       }
                       return result;
                   });
               });
    QFuture<LoadResult> loaded =
        thenIn(planned, this,
               [database, showAll, range](LoadResult result) -> QFuture<LoadResult> {
                   if (!showAll)
                       return readyFuture(std::move(result));
                   return andThen(
                       database->read<std::vector<CalendarTrainingSessionItem>>([range](Connection &c) {
                           return calendarTrainingItems(c, range.start, range.end);
                       }),
                       [result = std::move(result)](std::vector<CalendarTrainingSessionItem> items) mutable {
                           // Rows arrive newest first and are appended in that order, so each
                           // day's list is newest first as well.
                           for (CalendarTrainingSessionItem &item : items)
                               result.training[item.startTime.date()].append(std::move(item));
                           return std::move(result);
                       });
               });
    // settle() turns success and failure alike into an outcome, so finish always runs. A failure
    // is logged and passes on no result.
    whenDone(settle(loaded), this, [finish, range](Outcome<LoadResult> outcome) {
        if (!outcome.ok())
            calendarStateLogger().error(QStringLiteral("Error loading calendar sessions: ") + outcome.error);
        finish(std::move(outcome.value), range);
    });
    return promise->future();
}

// The month view always spans six whole weeks: at most 6 leading days plus 31 fit into 42. For 15
// May 2024 the month's first is a Wednesday, so the range runs from 29 April up to, but not
// including, 10 June. Days are added before startOfDay(), so a change to or from daylight saving
// time does not shift the end.
CalendarRange CalendarState::visibleRange(CalendarViewMode mode, const QDateTime &focused)
{
    const QDate day = focused.toLocalTime().date();
    if (mode == CalendarViewMode::Week) {
        const QDate start = weekStart(day);
        return {start.startOfDay(), start.addDays(7).startOfDay()};
    }
    const QDate start = weekStart(QDate(day.year(), day.month(), 1));
    return {start.startOfDay(), start.addDays(42).startOfDay()};
}

// Goes back to Monday, since dayOfWeek() counts from 1 for Monday to 7 for Sunday. Wednesday 1 May
// 2024 adds 1 - 3 = -2 days and gives 29 April; a Monday stays as it is.
QDate CalendarState::weekStart(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}

QString CalendarState::title(CalendarViewMode mode, const QDateTime &focused)
{
    const QDate day = focused.toLocalTime().date();
    if (mode == CalendarViewMode::Month)
        return QStringLiteral("%1 %2").arg(monthName(day.month())).arg(day.year());
    const QDate first = weekStart(day);
    const QDate last = first.addDays(6);
    // A week inside one month names it once, as in "May 6-12, 2024"; one that crosses into the
    // next names both, as in "April 29 - May 5, 2024".
    if (first.month() == last.month())
        return QStringLiteral("%1 %2-%3, %4").arg(monthName(first.month())).arg(first.day()).arg(last.day()).arg(first.year());
    return QStringLiteral("%1 %2 - %3 %4, %5")
        .arg(monthName(first.month()))
        .arg(first.day())
        .arg(monthName(last.month()))
        .arg(last.day())
        .arg(first.year());
}

// Monday 30 December 2024 gives 1, because the Thursday of that week is 2 January 2025.
int CalendarState::weekButtonNumber(const QDate &weekStart)
{
    // ISO 8601: the week that holds the year's first Thursday is week 1, so the days at the turn
    // of the year may belong to the other year's first or last week.
    return weekStart.weekNumber();
}

QString CalendarState::monthName(int month)
{
    // Months count from 1 and the table from 0. A number outside 1 to 12 gives an empty string
    // instead of reading past the table.
    return month >= 1 && month <= 12 ? QString::fromLatin1(kCalendarMonthNames[size_t(month - 1)]) : QString();
}

QString CalendarState::weekdayAbbreviation(int weekday)
{
    // Uses the numbering of QDate::dayOfWeek(), so 1 gives "Mon" and 7 gives "Sun"; anything else
    // gives an empty string.
    return weekday >= 1 && weekday <= 7 ? QString::fromLatin1(kCalendarWeekdayNames[size_t(weekday - 1)]) : QString();
}

}  // namespace zavoriz

#include "moc_calendar_state.cpp"
