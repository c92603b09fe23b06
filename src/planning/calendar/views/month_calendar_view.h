#pragma once

#include "planning/calendar/calendar_items.h"
#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"
#include "tags/template_tag_entity.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace zavoriz {

class CalendarState;
class PlanningPageHoverState;
class PlanningState;

// The month mode of the planning calendar: weekday headers and six week rows from the Monday on
// or before the first, each row led by its week button. A day of the month shows its number, up
// to two planned and two recorded sessions and "+N more"; it takes a dropped template
// (scheduleRequested at 09:00), opens the day on a click (dayOpened) and a small menu on a right
// click. Days outside the month are empty and inert. Rebuilt whenever the calendar state
// changes. UI thread.
class MonthCalendarView final : public QWidget {
    Q_OBJECT
public:
    // Seven days of at least 36 beside the week buttons.
    static constexpr int kMinimumWidth = 300;

    MonthCalendarView(PlanningState &planning, CalendarState &calendar, PlanningPageHoverState *hover = nullptr,
                      QWidget *parent = nullptr);

    // Where things are drawn (for the owner's menus and for tests).
    QDate firstShownDay() const;
    std::optional<QRectF> dayRect(const QDate &day) const;
    QRectF weekButtonRect(int row) const;
    QString weekButtonLabel(int row) const;
    // The texts of a day's cell: its session blocks and the "+N more" marker (empty when none).
    QStringList dayBlockTitles(const QDate &day) const;
    QString moreMarker(const QDate &day) const;
    // Where a day's blocks and its "+N more" marker stand.
    QList<QRectF> dayBlockRects(const QDate &day) const;
    std::optional<QRectF> moreMarkerRect(const QDate &day) const;
    std::optional<QDate> dragOverDay() const { return m_dragDay; }
    std::optional<QDate> hoveredDay() const { return m_hoveredDay; }

signals:
    void scheduleRequested(const QDateTime &when, const std::optional<zavoriz::TrainingSessionTemplate> &t);
    void dayOpened(const QDate &day);
    void sessionLinkRequested(const zavoriz::PlannedTrainingSession &session);
    void sessionMenuRequested(const zavoriz::PlannedTrainingSession &session, const zavoriz::TrainingSessionTemplate &t,
                              const QPoint &globalPosition);
    void trainingSessionOpened(const QString &trainingSessionId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct CellBlock {
        QRectF rect;
        std::optional<CalendarPlannedSessionItem> planned;
        std::optional<CalendarTrainingSessionItem> recorded;
    };
    QRectF gridRect() const;
    double rowHeight() const;
    double cellWidth() const;
    std::optional<QDate> dayAt(const QPointF &point) const;
    bool inShownMonth(const QDate &day) const;
    QList<CellBlock> blocksOf(const QDate &day) const;
    int hiddenCount(const QDate &day) const;
    // The tags a planned block shows (none while they load or when its template has none).
    const std::vector<TemplateTagWithAbstractTag> *plannedTags(const CalendarPlannedSessionItem &item) const;
    const CellBlock *blockAt(const QList<CellBlock> &blocks, const QPointF &point) const;
    void setHoveredDay(std::optional<QDate> day);
    void showDayMenu(const QDate &day, const QPoint &globalPosition);

    PlanningState &m_planning;
    CalendarState &m_calendar;
    PlanningPageHoverState *m_hover;
    std::optional<QDate> m_hoveredDay;
    std::optional<QDate> m_dragDay;
    QString m_hoveredBlockId;
};

}  // namespace zavoriz
