#pragma once

#include "home/widgets/calendar/basic_calendar_data.h"
#include "common_components/views/zavoriz_context_menu.h"

#include <QDate>
#include <QFuture>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QAbstractAnimation;
class QPainter;
class QVariantAnimation;

namespace zavoriz {

class BasicCalendarQueryController;

// One day of the basic calendar's month grid: its number, metric values, recorded and planned
// sessions and tags as far as the cell allows; a crowded cell shows everything while hovered.
// A press opens the day's menu. UI thread; the controller outlives it.
class BasicCalendarDay final : public QWidget {
    Q_OBJECT
public:
    BasicCalendarDay(BasicCalendarQueryController &controller, const QDate &date, BasicCalendarDayData day,
                     QWidget *parent = nullptr);
    ~BasicCalendarDay() override;

    const BasicCalendarDayData &day() const { return m_day; }
    bool isHovered() const { return m_hovered; }
    bool isExpanded() const { return m_expanded; }
    // The cell's scale: 1, growing to 1.02 over 200 ms while expanded and back when left.
    double growth() const { return m_growth; }
    QAbstractAnimation *growthAnimation() const;
    // How far the body below the header row is scrolled (0 at its top), and the most it can be.
    double scrollOffset() const { return m_scroll; }
    double maxScroll() const;
    // The texts the cell draws now, top to bottom (for tests and the accessible name).
    QStringList shownTexts() const;
    // The day's menu entries (abstract tags, session tags and templates read now).
    QFuture<QList<ZavorizMenuItem>> dayMenuItems();
    void setHovered(bool hovered);
    // Where the counter of the tags that did not fit was last drawn (empty without one), and the
    // card that lists those tags while the pointer rests on the counter (else nullptr).
    QRectF hiddenTagsArea() const { return m_hiddenTagsArea; }
    QWidget *hiddenTagsCard() const { return m_hiddenTagsCard; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Layout {
        QStringList metricLines; // "name: value"
        QString moreMetrics;
        QStringList sessionChips;
        QString hiddenSessions;
        QList<QPair<QString, QColor>> plannedChips;
        QString hiddenPlanned;
        QStringList tagNames;
        int hiddenTags = 0;
    };
    Layout layoutFor(const QSizeF &inner) const;
    void showDayMenu(const QPoint &position);
    void paintCell(QPainter &painter) const;
    void setGrowth(double growth);
    void showHiddenTags(bool shown);

    BasicCalendarQueryController &m_controller;
    QDate m_date;
    BasicCalendarDayData m_day;
    bool m_hovered = false;
    bool m_expanded = false;
    double m_growth = 1.0;
    double m_scroll = 0;
    // The body's height and the room it has, as last painted.
    mutable double m_bodyHeight = 0;
    mutable double m_bodyViewHeight = 0;
    QVariantAnimation *m_growthAnimation = nullptr;
    // The counter of hidden tags as last painted: its area and how many tags it stands for.
    mutable QRectF m_hiddenTagsArea;
    mutable int m_hiddenTagCount = 0;
    QPointer<QWidget> m_hiddenTagsCard;
};

// The chip text of a planned session's state and its colour.
QString plannedStatusLabel(PlannedSessionStatus status);
QColor plannedStatusColor(PlannedSessionStatus status);

} // namespace zavoriz
