/*
 * Draws a month or a whole year as a grid of day cells coloured by value, with a header, two
 * arrows, tooltips and a menu for each day. setInputs() stores the data, and layoutCells() turns
 * it into rectangles for cells, labels and header, which painting and hit testing both read, so
 * what is drawn and what can be clicked agree. The geometry is worked out again when inputs, size,
 * scroll position or the buttons' layout change. The arrows do not change the period themselves:
 * they hand the neighbouring one to the handler, and the grid moves when setInputs() brings the
 * new range.
 */
#include "home/widgets/calendar/views/progress_calendar.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/date_format_source.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "utils/when_done.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

#include <cmath>

namespace zavoriz {

namespace {

// The height of the header row above the grid; where the widget is wider than high, the header
// stands at the left instead and this does not apply.
constexpr double kHeaderHeight = 32;
constexpr double kMonthGap = 2;
// Caps the month grid on large widgets: at 260 a cell is (260 - 6 * 2) / 7, about 35.4.
constexpr double kMonthMaxSide = 260;
constexpr QRgb kTodayBlue = 0xFF2196F3;

QString defaultNumber(double value)
{
    return formatDouble(value);
}

} // namespace

ProgressCalendar::ProgressCalendar(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // neither highlight nor tooltip.
    setMouseTracking(true);
    m_previous = new ZavorizIconButton(
        materialIcon("chevron_left"), [this] { navigatePrevious(); }, 16, this);
    m_next = new ZavorizIconButton(
        materialIcon("chevron_right"), [this] { navigateNext(); }, 16, this);
    m_previous->setObjectName(QStringLiteral("previousPeriod"));
    m_next->setObjectName(QStringLiteral("nextPeriod"));
    m_yearScroll = new QScrollBar(Qt::Horizontal, this);
    m_yearScroll->setObjectName(QStringLiteral("yearScroll"));
    m_yearScroll->hide();
    // The scroll offset is part of every year cell's rectangle, so a scroll needs a new layout and
    // not just a repaint.
    connect(m_yearScroll, &QScrollBar::valueChanged, this, [this] {
        layoutCells();
        update();
    });
    setMinimumSize(120, 120);
}

// Replaces data, settings, range and handler together. The largest and smallest values are taken
// over all the inputs, so a day's colour can change when another day's value does.
void ProgressCalendar::setInputs(std::vector<CalendarInput> inputs,
                                 const CalendarConfiguration &configuration, const DateTimeRange &dateRange,
                                 PeriodHandler onDateRangeChanged)
{
    m_inputs = std::move(inputs);
    m_configuration = configuration;
    m_dateRange = dateRange;
    m_onDateRangeChanged = std::move(onDateRangeChanged);
    m_maxValue = progressCalendarMaxValue(m_inputs);
    m_minValue = progressCalendarMinValue(m_inputs);
    layoutCells();
    update();
}

// Only the start of the range counts: its year in the yearly calendar, its month and year
// otherwise.
QString ProgressCalendar::headerText() const
{
    if (isYearly())
        return QString::number(m_dateRange.start.date().year());
    return DateFormatHelper::formatMonthYear(m_dateRange.start);
}

// The pointer leads into m_cells and is good only until the next layoutCells(). A point in the gap
// between two cells gives nullptr.
const ProgressCalendar::DayCell *ProgressCalendar::cellAt(const QPointF &point) const
{
    // Year cells scrolled out of the band keep their rectangles, which can lie under the buttons
    // or the header, so a point outside the band must not find them. The month has no band and
    // skips this test.
    if (!m_bandView.isNull() && !m_bandView.contains(point))
        return nullptr;
    for (const DayCell &cell : m_cells) {
        if (cell.rect.contains(point))
            return &cell;
    }
    return nullptr;
}

// The lines are date, label, target, value, the word "Tags" and then one line for each tag. A
// missing label leaves an empty line, and a missing target leaves nothing after "Target: ", so the
// order stays the same.
QString ProgressCalendar::tooltipText(const CalendarInput &input, const QString &datePattern)
{
    QStringList lines{DateFormatHelper::formatDateWithoutListening(datePattern, input.date),
                      input.label.value_or(QString())};
    lines << QStringLiteral("Target: ") + (input.target ? defaultNumber(*input.target) : QString());
    lines << QStringLiteral("Value: ") + defaultNumber(input.value);
    lines << QStringLiteral("Tags");
    // Each tag as its one-line label: the name, and the comment behind a divider when it has one.
    for (const TagModel &tag : input.tags)
        lines << (tag.comment ? tag.displayName() + QStringLiteral(" | ") + *tag.comment : tag.displayName());
    return lines.join(QLatin1Char('\n'));
}

// Asks the handler for the following month or year, by the calendar type; without a handler the
// arrow does nothing. m_dateRange stays as it is until setInputs() is called.
void ProgressCalendar::navigateNext()
{
    if (m_onDateRangeChanged)
        m_onDateRangeChanged(neighbouringCalendarPeriod(m_configuration.calendarType, m_dateRange, true));
}

void ProgressCalendar::navigatePrevious()
{
    if (m_onDateRangeChanged)
        m_onDateRangeChanged(neighbouringCalendarPeriod(m_configuration.calendarType, m_dateRange, false));
}

// Starts from empty lists, since both layouts only append to them.
void ProgressCalendar::layoutCells()
{
    m_cells.clear();
    m_labels.clear();
    // A null band means no clipping and no limit on hit testing. Only layoutYear() sets one, so it
    // has to be cleared here when the calendar goes back to a month.
    m_bandView = QRectF();
    m_yearScroll->setVisible(isYearly());
    // Placed by hand, outside a layout: at their own size (a phone-size window's is larger),
    // which the layouts reckon with.
    m_previous->resize(m_previous->sizeHint());
    m_next->resize(m_next->sizeHint());
    if (isYearly())
        layoutYear();
    else
        layoutMonth();
}

// Places a square area for the month, centred in the room left by buttons and header. A widget
// wider than high has the buttons and the turned header at the sides; otherwise they form a row on
// top.
void ProgressCalendar::layoutMonth()
{
    const double w = width();
    const double h = height();
    const bool wide = w > h;
    m_headerVertical = wide;
    const QDate month = m_dateRange.start.date();
    const bool monday = m_configuration.startOnMonday;
    const int count = progressMonthCellCount(month, monday);
    const int rows = count / 7;
    const QSize button = m_previous->sizeHint();
    double side;
    QPointF origin;
    if (wide) {
        // Previous button and the upward header on the left, the next button on the right.
        const double room = w - 2 * (button.width() + 16) - 16;
        // With a widget of 400 by 200 and buttons 32 wide, room is 400 - 96 - 16 = 288 and the
        // height allows 184, so side is 184. The total is then 280, left is 60, and the grid
        // starts at x 108 and y 8.
        side = std::min({room, h - 16, kMonthMaxSide});
        const double total = button.width() + 16 + side + 16 + button.width();
        const double left = std::max(0.0, (w - total) / 2);
        origin = QPointF(left + button.width() + 16, (h - side) / 2);
        // The button ends 4 above the middle and the header begins 4 below it, so the two never
        // overlap. The header stops 4 above the lower edge or after 160, whichever comes first.
        m_previous->move(int(left), int(h / 2 - button.height() - 4));
        m_headerRect = QRectF(left, h / 2 + 4, button.width(), std::min(h / 2 - 8, 160.0));
        m_next->move(int(origin.x() + side + 16), int((h - button.height()) / 2));
    } else {
        // A widget of 200 by 300 allows 184 by its width and 252 by its height, so side is 184;
        // the grid starts at x 8 and y 32 + (268 - 184) / 2 = 74.
        side = std::min({w - 16, h - kHeaderHeight - 16, kMonthMaxSide});
        origin = QPointF((w - side) / 2, kHeaderHeight + (h - kHeaderHeight - side) / 2);
        const QFontMetricsF metrics(textFont(TextStyle::MediumTitle));
        // Measured in the font paintEvent() uses for the header, plus 16 on each side.
        const double textWidth = metrics.horizontalAdvance(headerText()) + 32;
        const double rowWidth = button.width() * 2 + textWidth;
        const double left = (w - rowWidth) / 2;
        // Buttons taller than the header row start at its top, inside the calendar.
        const int buttonTop = std::max(0, int((kHeaderHeight - button.height()) / 2));
        m_previous->move(int(left), buttonTop);
        m_headerRect = QRectF(left + button.width(), 0, textWidth, kHeaderHeight);
        m_next->move(int(left + button.width() + textWidth), buttonTop);
    }
    // Keeps the cells from shrinking to nothing: at 40 a cell is (40 - 12) / 7 = 4, while a side
    // below 12 would make it negative.
    side = std::max(side, 40.0);
    const double cell = (side - 6 * kMonthGap) / 7;
    // Rows of a five-week month stay square and the grid keeps its width.
    for (int index = 0; index < count; ++index) {
        // An index without a day of this month leaves its place blank, but still counts for row
        // and column, so each day stays under its weekday. Index 9 is row 1, column 2.
        const std::optional<QDate> day = progressMonthDateForIndex(month, monday, index);
        if (!day)
            continue;
        const int row = index / 7;
        const int column = index % 7;
        const QRectF rect(origin.x() + column * (cell + kMonthGap), origin.y() + row * (cell + kMonthGap),
                          cell, cell);
        // Each day of the month gets a cell, with or without a value; the date in its input is
        // what hover, today's border and the menu go by.
        m_cells.push_back({rect, calendarInputForDay(m_inputs, *day), false});
    }
    Q_UNUSED(rows);
}

// Lays the year out as one column per week with seven days downwards, month names above and
// weekday initials at the left. Where the columns do not fit, the band shows a part of them and
// the scroll bar moves it.
void ProgressCalendar::layoutYear()
{
    const double w = width();
    const double h = height();
    const bool wide = w > h;
    m_headerVertical = wide;
    const int year = m_dateRange.start.date().year();
    const bool monday = m_configuration.startOnMonday;
    const std::vector<QDate> columns = progressYearColumns(year, monday);
    const QSize button = m_previous->sizeHint();
    const double s = progressYearCellSide(w, h, int(columns.size()));
    // The band is 10 for the initials, a gap of 8 and s + 2 per week. With s at 10 and 53 columns
    // that is 18 + 636 = 654 wide, and the grid is 18 + 84 = 102 high.
    const double bandWidth = 10 + 8 + columns.size() * (s + 2);
    const double gridHeight = (s + 8) + 7 * (s + 2);
    // The band scrolls sideways where it is wider than the room beside the buttons (wide) or
    // the whole width, less 2 of padding at each side.
    const double room = std::max(0.0, w - (wide ? 2 * button.width() + 16 : 0) - 4);
    // A band of 654 in an upright widget 400 wide is cut to 396, which leaves 258 to scroll. A
    // band that fits keeps its own width, and the scroll range is then 0.
    const double gridWidth = std::min(bandWidth, room);
    QPointF origin;
    if (wide) {
        const double total = button.width() + 8 + gridWidth + 8 + button.width();
        const double left = std::max(0.0, (w - total) / 2);
        origin = QPointF(left + button.width() + 8, std::max(2.0, (h - gridHeight) / 2));
        m_previous->move(int(left), int(h / 2 - button.height() - 4));
        m_headerRect = QRectF(left, h / 2 + 4, button.width(), 60);
        m_next->move(int(origin.x() + gridWidth + 8), int((h - button.height()) / 2));
    } else {
        const QFontMetricsF metrics(textFont(TextStyle::MediumTitle));
        const double textWidth = metrics.horizontalAdvance(headerText()) + 32;
        const double left = (w - (button.width() * 2 + textWidth)) / 2;
        // Buttons taller than the header row start at its top, inside the calendar.
        const int buttonTop = std::max(0, int((kHeaderHeight - button.height()) / 2));
        m_previous->move(int(left), buttonTop);
        m_headerRect = QRectF(left + button.width(), 0, textWidth, kHeaderHeight);
        m_next->move(int(left + button.width() + textWidth), buttonTop);
        origin = QPointF(std::max(2.0, (w - gridWidth) / 2), kHeaderHeight + 8);
    }
    const int barHeight = m_yearScroll->sizeHint().height();
    m_yearScroll->setGeometry(int(origin.x()), int(std::ceil(origin.y() + gridHeight)), int(gridWidth),
                              barHeight);
    {
        // A smaller range can pull the bar's value down and emit valueChanged, which would run
        // layoutCells() inside this one; the inner run would fill the lists and this one would
        // then add every cell a second time.
        const QSignalBlocker blocker(m_yearScroll);
        // Rounded up, so that the last fraction of a pixel can still be scrolled into view.
        m_yearScroll->setRange(0, int(std::ceil(bandWidth - gridWidth)));
        m_yearScroll->setPageStep(std::max(1, int(gridWidth)));
        m_yearScroll->setSingleStep(int(s + 2));
    }
    // Set before the scroll offset is taken off: the visible window stays in place while labels
    // and cells move beneath it.
    m_bandView = QRectF(origin.x(), origin.y(), gridWidth, gridHeight);
    // Read only after setRange(), which may have lowered the value: a value of 258 with a new
    // range of 100 becomes 100.
    origin.rx() -= m_yearScroll->value();
    static const char *const kMondayInitials[] = {"M", "T", "W", "T", "F", "S", "S"};
    static const char *const kSundayInitials[] = {"S", "M", "T", "W", "T", "F", "S"};
    for (int i = 0; i < 7; ++i) {
        // The initials start from the shifted origin too, so they scroll away with the weeks.
        m_labels.push_back({QRectF(origin.x(), origin.y() + s + 8 + i * (s + 2), 10, s + 2),
                            QLatin1String(monday ? kMondayInitials[i] : kSundayInitials[i])});
    }
    const double gridLeft = origin.x() + 10 + 8;
    for (size_t c = 0; c < columns.size(); ++c) {
        const double x = gridLeft + c * (s + 2);
        const QDate first = columns[c];
        // A month's name stands over the first column that starts within it, which is the one
        // starting on day 1 to 7. If the 1st is a Wednesday and weeks start on Monday, that is the
        // column of the 6th; days 1 to 5 are in the column before.
        if (first.day() <= 7 && first.year() == year)
            m_labels.push_back({QRectF(x, origin.y(), s * 3, s + 8),
                                DateFormatHelper::formatAbbreviatedMonth(QDateTime(first, QTime(0, 0)))});
        for (int i = 0; i < 7; ++i) {
            const QDate day = first.addDays(i);
            // The first and last weeks can reach into the neighbouring years; those days get no
            // cell, and their places stay blank.
            if (day.year() != year)
                continue;
            // Each day has a place of s + 2, and the added 1 centres the cell in it.
            const QRectF rect(x + 1, origin.y() + s + 8 + i * (s + 2) + 1, s, s);
            m_cells.push_back({rect, calendarInputForDay(m_inputs, day), true});
        }
    }
}

// Draws only from the rectangles of the last layout. The header comes first, before the clip is
// set, because it lies outside the year's band.
void ProgressCalendar::paintEvent(QPaintEvent *)
{
    const ThemeColors &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(theme.onSurface);
    painter.setFont(textFont(TextStyle::MediumTitle));
    if (m_headerVertical) {
        painter.save();
        painter.translate(m_headerRect.center());
        painter.rotate(-90);
        const QRectF turned(-m_headerRect.height() / 2, -m_headerRect.width() / 2, m_headerRect.height(),
                            m_headerRect.width());
        painter.drawText(turned, Qt::AlignCenter, headerText());
        painter.restore();
    } else {
        painter.drawText(m_headerRect, Qt::AlignCenter, headerText());
    }
    // Cuts off weeks scrolled out at the sides. The 2 extra above and below leave room for the
    // hovered cell, which grows past its place.
    if (!m_bandView.isNull())
        painter.setClipRect(m_bandView.adjusted(0, -2, 0, 2));
    painter.setPen(withOpacity(theme.onSurface, 0.6));
    for (const auto &[rect, text] : m_labels) {
        // The length tells the two kinds of label apart: a single letter is a weekday initial and
        // is centred, and anything longer is a month name aligned left.
        const bool initial = text.size() == 1;
        painter.setFont(textFont(TextStyle::SmallBody, initial ? 10 : 9));
        painter.drawText(rect, (initial ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter), text);
    }
    // With no hovered day the optional is empty and equals no date, so no cell is highlighted.
    for (const DayCell &cell : m_cells)
        paintDay(painter, cell, m_hoveredDay == cell.input.date.date());
}

void ProgressCalendar::paintDay(QPainter &painter, const DayCell &cell, bool hovered) const
{
    const ThemeColors &theme = currentTheme();
    const bool today = cell.input.date.date() == QDate::currentDate();
    QRectF rect = cell.rect;
    if (hovered) {
        const QPointF centre = rect.center();
        // The cell grows by a tenth around its centre, 20 to 22 for example. Only the drawing
        // grows; cellAt() still tests the original rectangle, so the highlight does not change
        // which day is hit.
        rect = QRectF(centre.x() - rect.width() * 0.55, centre.y() - rect.height() * 0.55, rect.width() * 1.1,
                      rect.height() * 1.1);
    }
    QColor border = withOpacity(theme.onSurface, 0.5);
    // Hover goes before today: the current day shows its blue border only while the pointer is
    // elsewhere.
    if (hovered)
        border = theme.onPrimary;
    else if (today)
        border = QColor::fromRgba(kTodayBlue);
    const double width = (hovered || today) ? (cell.isCompact ? 1.8 : 2.8) : 0.8;
    // The fill depends on the largest and smallest values of all inputs, so they must be the ones
    // setInputs() worked out for this data.
    paintRoundedBox(painter, rect, cell.isCompact ? 2 : 4,
                    progressCalendarColor(cell.input, m_maxValue, m_minValue), border, width);
    // A dot in the middle marks a day with at least one tag; their number does not show.
    if (!cell.input.tags.empty()) {
        const double mark = cell.isCompact ? 4 : 8;
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.primary);
        painter.drawEllipse(QRectF(rect.center().x() - mark / 2, rect.center().y() - mark / 2, mark, mark));
    }
}

bool ProgressCalendar::event(QEvent *event)
{
    // A button's size changes with the kit's metrics (a phone-size window, say): place it anew.
    if (event->type() == QEvent::LayoutRequest) {
        // Done before the event goes on to QWidget, as no layout places these buttons for us.
        layoutCells();
        update();
    }
    return QWidget::event(event);
}

void ProgressCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt repaints a resized widget, so the new cells need no update() here.
    layoutCells();
}

void ProgressCalendar::mouseMoveEvent(QMouseEvent *event)
{
    const DayCell *cell = cellAt(event->position());
    // Takes a copy of the date, since the cell itself does not outlive the next layout.
    const std::optional<QDate> day = cell ? std::optional<QDate>(cell->input.date.date()) : std::nullopt;
    // Repaints and moves the tooltip only when the pointer reaches another day. Moving from a cell
    // into a gap counts as a change too: it removes the highlight and hides the tooltip.
    if (day != m_hoveredDay) {
        m_hoveredDay = day;
        update();
        if (cell)
            QToolTip::showText(event->globalPosition().toPoint(),
                               tooltipText(cell->input, registeredDateFormat()), this);
        else
            QToolTip::hideText();
    }
}

void ProgressCalendar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // With the day forgotten, coming back onto the same cell counts as a change and shows its
    // tooltip again.
    m_hoveredDay.reset();
    update();
}

// Left and right button both open the menu of the day under the pointer; a press beside the cells
// does nothing. The position is handed over in the window's coordinates.
void ProgressCalendar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    if (const DayCell *cell = cellAt(event->position()))
        showDayMenu(cell->input, mapTo(window(), event->position().toPoint()));
}

void ProgressCalendar::showDayMenu(const CalendarInput &input, const QPoint &position)
{
    // The day is copied out at once: input belongs to a cell, and a new layout may clear that cell
    // before the menu's items are ready. The position is captured by value for the same reason.
    const QDate day = input.date.date();
    whenDone(getZavorizContextMenuItemsDefault(day, this), this,
             [this, position](const QList<ZavorizMenuItem> &items) {
                 // An empty list opens no menu.
                 if (!items.isEmpty())
                     showZavorizContextMenu(this, items, position);
             });
}

} // namespace zavoriz

#include "moc_progress_calendar.cpp"
