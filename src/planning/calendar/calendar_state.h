#pragma once

#include "planning/calendar/calendar_items.h"

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace zavoriz {

class AbstractPlannedTrainingSessionRepository;
class SessionLinkingService;
class TableChangeWatch;
class ZavorizDatabase;

// The state of the planning calendar: the view mode, the focused date, the range each mode shows
// and, per mode, the planned and recorded sessions of the range it last loaded, by local day.
// It does not follow the planned-session store: views reload it after their changes. With a
// database it follows the links and the recorded sessions (a session unlinked or deleted in a
// details window over the planner), reading the shown range again once the load running when
// a change came has ended. Ranges
// step by calendar days, so a day that changes its clocks keeps midnight bounds. A load started
// later is never overwritten by one started earlier. UI thread; owned by the planning page's
// calendar part.
class CalendarState final : public QObject {
    Q_OBJECT
public:
    struct Services {
        AbstractPlannedTrainingSessionRepository *plannedSessions = nullptr;   // required
        SessionLinkingService *linking = nullptr;   // none: every planned session reads as not linked
        ZavorizDatabase *database = nullptr;        // none: no recorded sessions
    };

    // Starts in month mode on `now` and loads it at once.
    CalendarState(Services services, bool showAllTrainingSessions, QObject *parent = nullptr,
                  const QDateTime &now = QDateTime::currentDateTime());
    ~CalendarState() override;

    CalendarViewMode viewMode() const { return m_viewMode; }
    QDateTime focusedDate() const { return m_focusedDate; }
    bool showAllTrainingSessions() const { return m_showAllTrainingSessions; }
    bool needsDataLoad() const;
    CalendarRange getVisibleDateRange() const { return visibleRange(m_viewMode, m_focusedDate); }
    QDateTime currentWeek() const { return weekStart(m_focusedDate.date()).startOfDay(); }
    QDateTime currentMonth() const { return QDate(m_focusedDate.date().year(), m_focusedDate.date().month(), 1).startOfDay(); }
    QString displayTitle() const { return title(m_viewMode, m_focusedDate); }
    // The day's sessions in the current mode's cache (empty for a day it does not hold).
    QList<CalendarPlannedSessionItem> getPlannedSessionsForDate(const QDateTime &date) const;
    QList<CalendarTrainingSessionItem> getTrainingSessionsForDate(const QDateTime &date) const;

    // Notifies when it differs; loads nothing.
    void setFocusedDate(const QDateTime &date);
    // Loads a mode whose cache does not hold the range it now shows (never loaded, the focus moved
    // while the other mode was current, or the data changed since); else only notifies.
    void setViewMode(CalendarViewMode mode);
    void navigateNext();
    void navigatePrevious();
    void goToToday();
    void removePlannedSession(const QString &id);
    QFuture<void> reloadCurrentView();
    void updateShowAllTrainingSessions(bool show);

    // Week: Monday of the date's week to the next Monday. Month: the Monday on or before the
    // first to 42 days later. Both at local midnight.
    static CalendarRange visibleRange(CalendarViewMode mode, const QDateTime &focused);
    static QDate weekStart(const QDate &day);
    // "March 3-9, 2025", "December 29 - January 4, 2025", "March 2025".
    static QString title(CalendarViewMode mode, const QDateTime &focused);
    // The number of a month row's week button: the ISO 8601 week number of its Monday.
    static int weekButtonNumber(const QDate &weekStart);
    static QString monthName(int month);   // 1..12, English
    static QString weekdayAbbreviation(int weekday);   // 1 (Mon) .. 7 (Sun)

signals:
    void changed();

private:
    struct Cache {
        QMap<QDate, QList<CalendarPlannedSessionItem>> planned;
        QMap<QDate, QList<CalendarTrainingSessionItem>> training;
        std::optional<CalendarRange> range;
        bool loading = false;
        quint64 latestRequest = 0;   // the newest load started for this mode
        CalendarRange requestedRange; // the range of that load
        // The data generation the contents were read at, and the one the newest load reads at.
        quint64 loadedGeneration = 0;
        quint64 requestedGeneration = 0;
    };
    struct LoadResult {
        QMap<QDate, QList<CalendarPlannedSessionItem>> planned;
        QMap<QDate, QList<CalendarTrainingSessionItem>> training;
    };

    Cache &cache(CalendarViewMode mode) { return m_caches[size_t(mode)]; }
    const Cache &cache(CalendarViewMode mode) const { return m_caches[size_t(mode)]; }
    QFuture<void> load();
    // Whether the mode's cache holds (or its running load reads) the range it shows now, read
    // after the latest change of the data or of the recorded-sessions switch.
    bool holdsShownRange(CalendarViewMode mode) const;
    void moveFocus(const QDateTime &focused);
    void followStoreChange();

    Services m_services;
    bool m_showAllTrainingSessions = false;
    CalendarViewMode m_viewMode = CalendarViewMode::Month;
    QDateTime m_focusedDate;
    std::array<Cache, 2> m_caches;
    quint64 m_requests = 0;
    // Goes up whenever what a cache holds may have gone out of date (a reload asked for, a store
    // change, the recorded-sessions switch): the mode that is not current reads again when it
    // becomes current.
    quint64 m_generation = 0;
    TableChangeWatch *m_storeWatch = nullptr;
    bool m_reloadAfterLoad = false; // the store changed while the shown mode was loading
};

}  // namespace zavoriz
