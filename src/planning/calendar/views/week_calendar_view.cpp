/*
 * Builds a week as a fixed row of day headers over a scroll area that holds the time labels and
 * seven day columns. A change of the calendar or planning state, or a resize that alters the slot
 * layout, runs rebuild, which replaces headers and grid with new ones for the current week. The
 * columns' signals become scheduling and menu requests, moves of a session, or hover news. The
 * scroll position crosses a rebuild in m_pendingScroll and is applied on a later turn of the event
 * loop.
 */
#include "planning/calendar/views/week_calendar_view.h"

#include "common_components/theme/theme_colors.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/planning_hover_state.h"
#include "planning/calendar/views/planning_calendar_actions.h"
#include "planning/calendar/views/week_day_column.h"
#include "planning/state/planning_state.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace zavoriz {
namespace {

// The margin and the header height are also subtracted from the view's height to find the room for
// the slots, so the layout and that sum must use the same values.
constexpr int kWeekMargin = 16;
constexpr int kWeekLabelWidth = 60;
constexpr int kWeekHeaderHeight = 60;

// The weekday and day number above each column; today on a light primary box.
class WeekDayHeaders final : public QWidget {
public:
    // rectOf gives the box of day i in this widget's coordinates.
    WeekDayHeaders(QDate monday, std::function<QRectF(int)> rectOf, QWidget *parent)
        : QWidget(parent), m_monday(monday), m_rectOf(std::move(rectOf))
    {
        setFixedHeight(kWeekHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 7; ++i) {
            const QDate day = m_monday.addDays(i);
            const QRectF rect = m_rectOf(i);
            const bool isToday = day == today;
            if (isToday)
                paintToday(p, rect, theme);
            QFont weekday = font();
            weekday.setPixelSize(12);
            weekday.setWeight(QFont::DemiBold);
            p.setFont(weekday);
            p.setPen(isToday ? theme.primary : withOpacity(theme.onSurface, 0.75));
            // Within the box the weekday takes the offsets 4 to 22 and the number 22 to 48, so the
            // two don't overlap; the box is 52 high, the header's 60 less 4 above and below.
            p.drawText(QRectF(rect.left(), rect.top() + 4, rect.width(), 18), Qt::AlignCenter,
                       CalendarState::weekdayAbbreviation(day.dayOfWeek()));
            QFont number = font();
            number.setPixelSize(18);
            number.setWeight(isToday ? QFont::Bold : QFont::Normal);
            p.setFont(number);
            p.setPen(isToday ? theme.primary : theme.onSurface);
            p.drawText(QRectF(rect.left(), rect.top() + 22, rect.width(), 26), Qt::AlignCenter, QString::number(day.day()));
        }
    }

private:
    static void paintToday(QPainter &p, const QRectF &rect, const ThemeColors &theme)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(theme.primary, 0.1));
        p.drawRoundedRect(rect, 8, 8);
    }

    QDate m_monday;
    std::function<QRectF(int)> m_rectOf;
};

// The slot start times, right-aligned beside the grid.
class WeekTimeLabels final : public QWidget {
public:
    WeekTimeLabels(const TimeSlotInfo &info, QWidget *parent) : QWidget(parent), m_info(info)
    {
        setFixedWidth(kWeekLabelWidth);
        // The same truncated product sets the height of the columns and of the whole grid, so the
        // labels end level with them.
        setFixedHeight(int(info.slotCount * info.slotHeight));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(withOpacity(currentTheme().onSurface, 0.6));
        for (int i = 0; i < m_info.slotCount; ++i) {
            // Minutes since midnight: with 30-minute slots, slot 15 gives 450, which is shown as
            // 07:30.
            const int m = i * m_info.minutesPerSlot;
            p.drawText(QRectF(0, i * m_info.slotHeight, kWeekLabelWidth - 8, m_info.slotHeight), Qt::AlignRight | Qt::AlignVCenter,
                       formatTimeSlot(QTime(m / 60, m % 60)));
        }
    }

private:
    TimeSlotInfo m_info;
};

}  // namespace

// planning and calendar are kept by reference and must outlive the view; hover may be null, and
// then hovering is not passed on. The first rebuild uses the size the view has at construction,
// and resizeEvent builds again if the real size gives another slot layout.
WeekCalendarView::WeekCalendarView(PlanningState &planning, CalendarState &calendar, PlanningPageHoverState *hover,
                                   QWidget *parent)
    : QWidget(parent), m_planning(planning), m_calendar(calendar), m_hover(hover)
{
    // Seven day columns of at least 29 beside the time labels.
    setMinimumWidth(2 * kWeekMargin + kWeekLabelWidth + 7 * 29);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWeekMargin, kWeekMargin, kWeekMargin, kWeekMargin);
    layout->setSpacing(8);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The grid takes the viewport's width while its height stays fixed, so the days share the
    // width and only vertical scrolling is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    m_scroll->viewport()->installEventFilter(this);   // the headers follow the columns' width
    connect(&calendar, &CalendarState::changed, this, &WeekCalendarView::rebuild);
    connect(&planning, &PlanningState::changed, this, &WeekCalendarView::rebuild);
    rebuild();
}

// The even split serves where there is no column to align with. With headers 760 wide, a day gets
// (760 - 60) / 7 = 100, so day 2 starts 260 from their left edge. The box is then drawn 2 px in on
// both sides.
QRectF WeekCalendarView::dayHeaderRect(int index) const
{
    const QRect headers = m_headers ? m_headers->geometry() : QRect();
    double width = (headers.width() - kWeekLabelWidth) / 7.0;
    double left = headers.left() + kWeekLabelWidth + index * width;
    // Over the day's column once the grid is laid out: the grid's scroll bar narrows the
    // columns, not the headers.
    if (index >= 0 && index < m_columns.size() && m_columns[index]->width() > 0) {
        left = m_columns[index]->mapTo(this, QPoint(0, 0)).x();
        width = m_columns[index]->width();
    }
    return QRectF(left + 2, headers.top() + 4, width - 4, headers.height() - 8);
}

void WeekCalendarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The room for the slots is the height less both margins, the header and the layout's spacing
    // of 8: a view 700 high leaves 700 - 32 - 60 - 8 = 600. rebuild uses the same sum; if the two
    // differed, the comparison below would ask for needless rebuilds or miss needed ones.
    const TimeSlotInfo info = weekTimeSlotInfo(height() - 2 * kWeekMargin - kWeekHeaderHeight - 8);
    if (!(info == m_info))
        rebuild();
}

bool WeekCalendarView::eventFilter(QObject *watched, QEvent *event)
{
    // When the grid's scroll bar comes or goes the columns change width but the headers don't, so
    // Qt would not repaint them by itself. The event is only watched, and still goes on to the
    // viewport.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_headers)
        m_headers->update();
    return QWidget::eventFilter(watched, event);
}

// The view draws nothing of its own; its child widgets paint the headers, labels and columns.
void WeekCalendarView::paintEvent(QPaintEvent *)
{
}

// Replaces the headers and the grid as a whole, so pointers to columns from before the call must
// not be kept. A week other than the one last built opens at 06:00: with 30-minute slots 40 high
// that is 12 slots, or 480 px down.
void WeekCalendarView::rebuild()
{
    m_info = weekTimeSlotInfo(height() - 2 * kWeekMargin - kWeekHeaderHeight - 8);
    const QDate monday = m_calendar.currentWeek().date();
    const int scrollValue = m_pendingScroll.value_or(m_scroll->verticalScrollBar()->value());
    // Compared before m_builtWeek is overwritten. On the first run that date is null, so the view
    // opens as for a new week.
    const bool sameWeek = monday == m_builtWeek;
    m_builtWeek = monday;

    // Deleting the widget also takes it out of the layout, so the new headers can go in at index
    // 0, above the scroll area.
    delete m_headers;
    // dayHeaderRect answers in this view's coordinates, and subtracting the headers' position
    // turns them into the headers' own. The lambda reads m_headers when it is called, during
    // painting, by which time the member points to the new widget.
    m_headers = new WeekDayHeaders(monday, [this](int i) { return dayHeaderRect(i).translated(-QPointF(m_headers->pos())); }, this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_headers);
    m_headers->show(); // now, not on the layout's later turn: the grid's height counts it

    // Made without a parent because the scroll area takes ownership in setWidget.
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new WeekTimeLabels(m_info, content), 0, Qt::AlignTop);
    // Only the pointers go here. The old columns live until setWidget drops their grid, and by
    // then the list holds just the new ones.
    m_columns.clear();
    for (int i = 0; i < 7; ++i) {
        const QDate day = monday.addDays(i);
        // startOfDay gives the first moment that exists on that day, which is not 00:00 where the
        // clocks change at midnight.
        const QDateTime midnight = day.startOfDay();
        auto *column = new WeekDayColumn(day, m_info, m_calendar.getPlannedSessionsForDate(midnight),
                                         m_calendar.getTrainingSessionsForDate(midnight), m_planning.templates(),
                                         m_planning.plannedSessions(), content);
        column->setTemplateTags(&m_planning.templateTags());
        row->addWidget(column, 1, Qt::AlignTop);
        m_columns.append(column);
        connect(column, &WeekDayColumn::templateDropped, this,
                [this](const TrainingSessionTemplate &t, const QDateTime &when) { emit scheduleRequested(when, t); });
        connect(column, &WeekDayColumn::timeSlotTapped, this,
                [this](const QDateTime &when) { emit scheduleRequested(when, std::nullopt); });
        // The returned future is not needed here, since movePlannedSession reports the outcome to
        // the user itself.
        connect(column, &WeekDayColumn::sessionMoved, this, [this](const PlannedTrainingSession &s, const QDateTime &when) {
            movePlannedSession(this, m_planning, &m_calendar, s, when);
        });
        // Moving between two slots of one day arrives as a leave and then an enter, so the hover
        // state is emptied and set to the same day again.
        connect(column, &WeekDayColumn::dayHovered, this, [this](const QDateTime &when, bool entered) {
            if (m_hover)
                m_hover->onCalendarDayHover(entered ? std::optional<QDateTime>(when.date().startOfDay()) : std::nullopt);
        });
        connect(column, &WeekDayColumn::sessionMenuRequested, this, &WeekCalendarView::sessionMenuRequested);
    }
    // Without a fixed height the resizable scroll area could stretch the content beyond the slots.
    content->setFixedHeight(int(m_info.slotCount * m_info.slotHeight));
    m_scroll->setWidget(content);   // deletes the previous grid
    // A new week opens at the morning; a rebuild of the same week keeps its place.
    m_pendingScroll = sameWeek ? scrollValue : int(6 * 60 / m_info.minutesPerSlot * m_info.slotHeight);
    // Two rebuilds in one turn queue two calls: the first applies the latest place and clears it,
    // and the second finds nothing pending and returns.
    QMetaObject::invokeMethod(
        m_scroll,
        [this] {
            if (!m_pendingScroll)
                return;
            // The new headers take their room first: with the grid's height of the moment, a
            // place near the end of the day would be cut to a shorter scroll range.
            layout()->activate();
            m_scroll->verticalScrollBar()->setValue(*m_pendingScroll);
            m_pendingScroll.reset();
        },
        Qt::QueuedConnection);
}

}  // namespace zavoriz

#include "moc_week_calendar_view.cpp"
