#pragma once

#include "planning/calendar/planning_calendar_style.h"
#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace zavoriz {

class CalendarState;
class PlanningPageHoverState;
class PlanningState;
class WeekDayColumn;

// The week mode of the planning calendar: day headers, then a scrolling grid of time labels and
// seven day columns of the calendar state's current week. A planned session dropped on a slot
// is moved there at once; a dropped template or a tap on a slot asks for the scheduling dialog
// (scheduleRequested), which the page opens. Rebuilt whenever the calendar or planning state
// changes. UI thread.
class WeekCalendarView final : public QWidget {
    Q_OBJECT
public:
    WeekCalendarView(PlanningState &planning, CalendarState &calendar, PlanningPageHoverState *hover = nullptr,
                     QWidget *parent = nullptr);

    const TimeSlotInfo &timeSlotInfo() const { return m_info; }
    QList<WeekDayColumn *> columns() const { return m_columns; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Where the header of day index (0 for Monday) is drawn, in this view's coordinates.
    QRectF dayHeaderRect(int index) const;

signals:
    void scheduleRequested(const QDateTime &when, const std::optional<zavoriz::TrainingSessionTemplate> &t);
    void sessionMenuRequested(const zavoriz::PlannedTrainingSession &session, const zavoriz::TrainingSessionTemplate &t,
                              const QPoint &globalPosition);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    PlanningState &m_planning;
    CalendarState &m_calendar;
    PlanningPageHoverState *m_hover;
    TimeSlotInfo m_info;
    QWidget *m_headers = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<WeekDayColumn *> m_columns;
    QDate m_builtWeek;
    // The place a redraw restores once the new grid is laid out; until then the grid shown is
    // at its top, so a second redraw in the same turn keeps this place, not the top.
    std::optional<int> m_pendingScroll;
};

}  // namespace zavoriz
