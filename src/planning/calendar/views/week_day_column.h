#pragma once

#include "planning/calendar/calendar_items.h"
#include "planning/calendar/planning_calendar_style.h"
#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace zavoriz {

class TemplateTagCache;

// One day as a column of time slots (the week view's seven columns and the day dialog's one).
// Each slot draws every session that starts in it side by side, accepts a dropped template or
// planned session, answers a click and reports the pointer entering and leaving it. A planned
// block drags its session and opens its menu on a right click. The column draws the lists it
// is given; its owner acts on the signals. UI thread.
class WeekDayColumn final : public QWidget {
    Q_OBJECT
public:
    WeekDayColumn(const QDate &date, const TimeSlotInfo &info, QList<CalendarPlannedSessionItem> planned,
                  QList<CalendarTrainingSessionItem> recorded, QList<TrainingSessionTemplate> templates,
                  QList<PlannedTrainingSession> sessions, QWidget *parent = nullptr);

    const QDate &date() const { return m_date; }
    const TimeSlotInfo &timeSlotInfo() const { return m_info; }
    // The start of the slot at a point of the column.
    QDateTime slotTimeAt(const QPoint &point) const;
    // The rectangle of the n-th block drawn in a slot, for the planned item with that id or the
    // recorded one (none when not drawn).
    std::optional<QRectF> blockRect(const QString &sessionId) const;
    std::optional<int> hoveredSlot() const { return m_hoveredSlot; }
    std::optional<int> dragSlot() const { return m_dragSlot; }

    // New lists to draw (the owner's data changed).
    void setSessions(QList<CalendarPlannedSessionItem> planned, QList<CalendarTrainingSessionItem> recorded,
                     QList<TrainingSessionTemplate> templates, QList<PlannedTrainingSession> sessions);

    // Where the blocks of templates with tags read their chips (none: no chips).
    void setTemplateTags(TemplateTagCache *tags);

    QSize sizeHint() const override;

    // The image a dragged planned block shows: a small card (at most 120 x 40) with the title,
    // bordered in the session's link-status colour.
    static QPixmap plannedDragImage(const QString &title, bool linked, const TimeSlotInfo &info,
                                    const QSizeF &blockSize, const QFont &font);

signals:
    void templateDropped(const zavoriz::TrainingSessionTemplate &t, const QDateTime &slotTime);
    void sessionMoved(const zavoriz::PlannedTrainingSession &session, const QDateTime &slotTime);
    void dayHovered(const QDateTime &slotTime, bool entered);
    void timeSlotTapped(const QDateTime &slotTime);
    void sessionMenuRequested(const zavoriz::PlannedTrainingSession &session, const zavoriz::TrainingSessionTemplate &t,
                              const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Block {
        QRectF rect;
        std::optional<CalendarPlannedSessionItem> planned;
        std::optional<CalendarTrainingSessionItem> recorded;
    };
    void layoutBlocks();
    void updateToolTip();
    int slotAt(const QPoint &point) const;
    QDateTime slotTime(int slot) const;
    const Block *blockAt(const QPoint &point) const;
    void setHoveredSlot(std::optional<int> slot);
    void paintPlanned(QPainter &p, const Block &b, bool hovered) const;
    void paintRecorded(QPainter &p, const Block &b) const;

    QDate m_date;
    TimeSlotInfo m_info;
    QList<CalendarPlannedSessionItem> m_planned;
    QList<CalendarTrainingSessionItem> m_recorded;
    QList<TrainingSessionTemplate> m_templates;
    QList<PlannedTrainingSession> m_sessions;
    QPointer<TemplateTagCache> m_tags;
    QList<Block> m_blocks;
    std::optional<int> m_hoveredSlot;
    std::optional<int> m_dragSlot;
    QString m_hoveredBlockId;
    std::optional<PlannedTrainingSession> m_pressedSession;
    QPoint m_pressPosition;
    bool m_pressedLinked = false;
    bool m_dragStarted = false;
};

}  // namespace zavoriz
