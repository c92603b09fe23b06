#pragma once

#include "home/widgets/calendar/progress_calendar_data.h"

#include <QDate>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollBar;

namespace zavoriz {

class ZavorizIconButton;

// One month as a grid of days, or one year as a band of week columns, each day a square in the
// colour of its value against the target. It draws the entries it is given and hands navigated
// periods to onDateRangeChanged; the period itself is the caller's. UI thread.
class ProgressCalendar final : public QWidget {
    Q_OBJECT
public:
    using PeriodHandler = std::function<void(const DateTimeRange &range)>;

    explicit ProgressCalendar(QWidget *parent = nullptr);

    // One drawn day: its square and entry (value 0 for a day without one).
    struct DayCell {
        QRectF rect;
        CalendarInput input;
        bool isCompact = false;
    };

    void setInputs(std::vector<CalendarInput> inputs, const CalendarConfiguration &configuration,
                   const DateTimeRange &dateRange, PeriodHandler onDateRangeChanged);

    const std::vector<DayCell> &cells() const { return m_cells; }
    double maxValue() const { return m_maxValue; }
    double minValue() const { return m_minValue; }
    QString headerText() const;
    // The day under a point, for the tooltip and the day menu.
    const DayCell *cellAt(const QPointF &point) const;
    // "07.03.2025\noura.sleep.score\nTarget: 100.0\nValue: 95.0\nTags\nsick".
    static QString tooltipText(const CalendarInput &input, const QString &datePattern);

    void navigateNext();
    void navigatePrevious();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool isYearly() const { return m_configuration.calendarType == CalendarType::Yearly; }
    void layoutCells();
    void layoutMonth();
    void layoutYear();
    void paintDay(QPainter &painter, const DayCell &cell, bool hovered) const;
    void showDayMenu(const CalendarInput &input, const QPoint &position);

    std::vector<CalendarInput> m_inputs;
    CalendarConfiguration m_configuration;
    DateTimeRange m_dateRange;
    PeriodHandler m_onDateRangeChanged;
    double m_maxValue = 0;
    double m_minValue = 0;
    std::vector<DayCell> m_cells;
    // Year layout labels: weekday initials and month names with their boxes.
    std::vector<std::pair<QRectF, QString>> m_labels;
    QRectF m_headerRect;
    // The year band's part in view (the weekday column, the month names and the days scroll
    // sideways together under it); null in the month layout, which does not scroll.
    QRectF m_bandView;
    QScrollBar *m_yearScroll = nullptr;
    bool m_headerVertical = false;
    std::optional<QDate> m_hoveredDay;
    ZavorizIconButton *m_previous = nullptr;
    ZavorizIconButton *m_next = nullptr;
};

} // namespace zavoriz
