/*
 * Paints the focused month as six weeks of day cells beside a column of week buttons, and turns
 * clicks, hovering and template drops into signals or changes of the calendar state. No layout is
 * stored: painting and hit testing both work it out from gridRect and blocksOf when they run, so
 * the pointer meets what is drawn. Sessions come from CalendarState, titles and tags from
 * PlanningState, and a change in these asks for a repaint. Days outside the month keep an empty
 * cell and take no input.
 */
#include "planning/calendar/views/month_calendar_view.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/planning_calendar_style.h"
#include "planning/calendar/planning_drag_payload.h"
#include "planning/calendar/planning_hover_state.h"
#include "planning/calendar/views/template_tag_chips.h"
#include "planning/calendar/views/training_session_calendar_widget.h"
#include "planning/templates/template_tag_cache.h"
#include "planning/state/planning_state.h"

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace zavoriz {
namespace {

constexpr double kMonthMargin = 16;
constexpr double kMonthHeaderHeight = 32;
// The lead is 4 px wider than the week button, which leaves a gap before the first day column.
constexpr double kMonthLead = 50;
constexpr double kMonthWeekButton = 46;
constexpr double kMonthPlannedBlock = 19;
constexpr double kMonthRecordedBlock = 16;
// The marker's text is 11 px high, so 2 px stay free under it.
constexpr double kMonthMoreMarkerLine = 13;   // the "+N more" line at the foot of a day cell

}  // namespace

MonthCalendarView::MonthCalendarView(PlanningState &planning, CalendarState &calendar, PlanningPageHoverState *hover,
                                     QWidget *parent)
    : QWidget(parent), m_planning(planning), m_calendar(calendar), m_hover(hover)
{
    setAcceptDrops(true);
    // Without tracking, move events come only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    // Seven columns of day cells beside the week buttons still fit the page in an 800-wide
    // window with the sidebar open (800 less the 250 of the sidebar and the 250 the templates
    // narrow to); the blocks shorten their titles.
    setMinimumSize(kMinimumWidth, 420);
    // What the pointer is over gives the text (a block its whole title, a day the hint).
    setToolTip(QStringLiteral("Left-click: Open day • Right-click: Context menu • Drag template here"));
    // A repaint is enough after a change, because cells and blocks are laid out afresh each time
    // they are painted.
    connect(&calendar, &CalendarState::changed, this, qOverload<>(&QWidget::update));
    connect(&planning, &PlanningState::changed, this, qOverload<>(&QWidget::update));
    connect(&planning.templateTags(), &TemplateTagCache::changed, this, qOverload<>(&QWidget::update));
}

// The Monday on or before the first of the month. For March 2025, whose first is a Saturday, this
// is February 24, and the 42 cells run to April 6.
QDate MonthCalendarView::firstShownDay() const
{
    return CalendarState::weekStart(m_calendar.currentMonth().date());
}

QRectF MonthCalendarView::gridRect() const
{
    // What is left inside the margins after the lead and the weekday row. A widget 800 px wide has
    // a grid of 800 - 32 - 50 = 718 px, so a column is about 102.6 px.
    return QRectF(kMonthMargin + kMonthLead, kMonthMargin + kMonthHeaderHeight, width() - 2 * kMonthMargin - kMonthLead,
                  height() - 2 * kMonthMargin - kMonthHeaderHeight);
}

// There are six rows for every month, even one that spans fewer weeks, so cells keep their height
// when the month changes.
double MonthCalendarView::rowHeight() const
{
    return gridRect().height() / 6.0;
}

double MonthCalendarView::cellWidth() const
{
    return gridRect().width() / 7.0;
}

bool MonthCalendarView::inShownMonth(const QDate &day) const
{
    const QDate month = m_calendar.currentMonth().date();
    return day.year() == month.year() && day.month() == month.month();
}

// The cell is found by counting days from the first shown one: March 5, 2025 is 9 days after
// February 24, so it lies in row 1, column 2. Days outside the 42 have no cell.
std::optional<QRectF> MonthCalendarView::dayRect(const QDate &day) const
{
    const qint64 index = firstShownDay().daysTo(day);
    // This has to come before the division and remainder, which would give a negative row or
    // column for an earlier day.
    if (index < 0 || index >= 42)
        return std::nullopt;
    const QRectF grid = gridRect();
    return QRectF(grid.left() + (index % 7) * cellWidth(), grid.top() + (index / 7) * rowHeight(), cellWidth(), rowHeight())
        .adjusted(0.5, 0.5, -0.5, -0.5);
}

// Row must be 0 to 5; it is not checked here. The button is fixed in height and sits at the top of
// its row, however tall the row is.
QRectF MonthCalendarView::weekButtonRect(int row) const
{
    const QRectF grid = gridRect();
    return QRectF(kMonthMargin, grid.top() + row * rowHeight() + 4, kMonthWeekButton, 24);
}

QString MonthCalendarView::weekButtonLabel(int row) const
{
    return QStringLiteral("W%1").arg(CalendarState::weekButtonNumber(firstShownDay().addDays(7 * row)));
}

// The reverse of dayRect, except that the thin gaps between cells count as part of a day. It also
// returns days of the neighbouring months, so callers test inShownMonth before acting on the
// result.
std::optional<QDate> MonthCalendarView::dayAt(const QPointF &point) const
{
    const QRectF grid = gridRect();
    if (!grid.contains(point))
        return std::nullopt;
    // A point on the grid's right or bottom edge still counts as inside and would give column 7 or
    // row 6; the clamp puts it in the last cell.
    const int column = std::clamp(int((point.x() - grid.left()) / cellWidth()), 0, 6);
    const int row = std::clamp(int((point.y() - grid.top()) / rowHeight()), 0, 5);
    return firstShownDay().addDays(row * 7 + column);
}

// The single source of a day's layout: painting, hit testing, the hidden count and the marker all
// use it. A change here moves them together, while a block drawn by other means could not be
// clicked. Each block holds either a planned or a recorded session.
QList<MonthCalendarView::CellBlock> MonthCalendarView::blocksOf(const QDate &day) const
{
    QList<CellBlock> blocks;
    const std::optional<QRectF> cell = dayRect(day);
    if (!cell || !inShownMonth(day))
        return blocks;
    const QDateTime midnight = day.startOfDay();
    const QList<CalendarPlannedSessionItem> planned = m_calendar.getPlannedSessionsForDate(midnight);
    const QList<CalendarTrainingSessionItem> recorded =
        m_calendar.showAllTrainingSessions() ? m_calendar.getTrainingSessionsForDate(midnight) : QList<CalendarTrainingSessionItem>{};
    const double left = cell->left() + 4;
    const double width = cell->width() - 8;
    // The blocks that fit above limit, in order: two planned, then two recorded.
    auto layOut = [&](double limit) {
        QList<CellBlock> laid;
        // Blocks start 22 px below the cell's top: 4 px of padding, 16 for the day number and 2 of
        // space.
        double y = cell->top() + 4 + 16 + 2;
        for (qsizetype i = 0; i < std::min<qsizetype>(2, planned.size()); ++i) {
            // A template with tags shows them in a line under its title.
            const double height = kMonthPlannedBlock + (plannedTags(planned[i]) ? tagChipLineHeight(font(), monthBlockChipStyle) + 2 : 0);
            // The first block that does not fit ends the layout, even if a lower one after it
            // would fit. What is shown is therefore an unbroken run from the start, and a recorded
            // session does not take the place of a planned one.
            if (y + height > limit)
                return laid;
            laid.append(CellBlock{QRectF(left, y, width, height), planned[i], std::nullopt});
            y += height + 2;
        }
        for (qsizetype i = 0; i < std::min<qsizetype>(2, recorded.size()); ++i) {
            if (y + kMonthRecordedBlock > limit)
                return laid;
            laid.append(CellBlock{QRectF(left, y, width, kMonthRecordedBlock), std::nullopt, recorded[i]});
            y += kMonthRecordedBlock + 2;
        }
        return laid;
    };
    // The marker's line is given up only when needed. In a 70 px cell two planned blocks without
    // tags end at 41 and 62, within the limit of 68. A recorded session would end at 80, so the
    // layout runs again with the limit 57: one block stays and the marker reads "+2 more".
    blocks = layOut(cell->bottom() - 2);
    // A day with sessions left over shows "+N more" on its last line: the blocks stay above it.
    if (blocks.size() < planned.size() + recorded.size())
        blocks = layOut(cell->bottom() - kMonthMoreMarkerLine);
    return blocks;
}

// Null means that the block gets no tag line, whether the template has no tags or the cache holds
// none for it. The list belongs to the cache, so use the pointer at once and do not keep it.
const std::vector<TemplateTagWithAbstractTag> *MonthCalendarView::plannedTags(const CalendarPlannedSessionItem &item) const
{
    const TrainingSessionTemplate t = templateOrPlaceholder(m_planning.templates(), item.templateId);
    if (t.tagIds.isEmpty())
        return nullptr;
    const std::vector<TemplateTagWithAbstractTag> *tags = m_planning.templateTags().tagsOf(t.id);
    return tags && !tags->empty() ? tags : nullptr;
}

// Counts sessions beyond the two of each kind as well as those that did not fit. With 5 planned
// and 1 recorded, and room for three blocks, it gives 3. Recorded sessions count only while they
// are switched on, in step with blocksOf.
int MonthCalendarView::hiddenCount(const QDate &day) const
{
    const QDateTime midnight = day.startOfDay();
    const qsizetype planned = m_calendar.getPlannedSessionsForDate(midnight).size();
    const qsizetype recorded = m_calendar.showAllTrainingSessions() ? m_calendar.getTrainingSessionsForDate(midnight).size() : 0;
    return int(planned + recorded - blocksOf(day).size());
}

QStringList MonthCalendarView::dayBlockTitles(const QDate &day) const
{
    QStringList titles;
    // A block without a planned session has a recorded one, so the other branch may read it
    // directly.
    for (const CellBlock &b : blocksOf(day))
        titles << (b.planned ? templateOrPlaceholder(m_planning.templates(), b.planned->templateId).title : b.recorded->type);
    return titles;
}

QString MonthCalendarView::moreMarker(const QDate &day) const
{
    const int hidden = hiddenCount(day);
    return hidden > 0 ? QStringLiteral("+%1 more").arg(hidden) : QString();
}

QList<QRectF> MonthCalendarView::dayBlockRects(const QDate &day) const
{
    QList<QRectF> rects;
    for (const CellBlock &b : blocksOf(day))
        rects << b.rect;
    return rects;
}

std::optional<QRectF> MonthCalendarView::moreMarkerRect(const QDate &day) const
{
    const std::optional<QRectF> cell = dayRect(day);
    if (!cell || moreMarker(day).isEmpty())
        return std::nullopt;
    return QRectF(cell->left() + 5, cell->bottom() - kMonthMoreMarkerLine, cell->width() - 10, 11);
}

// The result points into the list passed in. Callers keep that list in a local variable for as
// long as they use the block; passing the result of blocksOf directly would leave the pointer
// dangling.
const MonthCalendarView::CellBlock *MonthCalendarView::blockAt(const QList<CellBlock> &blocks, const QPointF &point) const
{
    for (const CellBlock &b : blocks) {
        if (b.rect.contains(point))
            return &b;
    }
    return nullptr;
}

// Draws the weekday row, the week buttons and then the cells one by one. Within a cell the
// background comes first, then the number, the blocks and the marker, so the later ones lie on
// top.
void MonthCalendarView::paintEvent(QPaintEvent *)
{
    const ThemeColors &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF grid = gridRect();

    QFont header = font();
    header.setPixelSize(12);
    header.setWeight(QFont::DemiBold);
    p.setFont(header);
    p.setPen(withOpacity(theme.onSurface, 0.75));
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(grid.left() + i * cellWidth(), kMonthMargin, cellWidth(), kMonthHeaderHeight), Qt::AlignCenter,
                   CalendarState::weekdayAbbreviation(i + 1));

    QFont weekFont = font();
    weekFont.setPixelSize(10);
    weekFont.setWeight(QFont::Medium);
    for (int row = 0; row < 6; ++row) {
        const QRectF button = weekButtonRect(row);
        // The buttons have no hover field of their own; the pointer's position is read while
        // painting, which is why mouse moves ask for a repaint.
        const bool hovered = button.contains(mapFromGlobal(QCursor::pos()));
        paintRoundedBox(p, button, 6, hovered ? withOpacity(theme.primary, 0.12) : withOpacity(theme.onSurface, 0.04),
                        Qt::transparent, 0);
        p.setFont(weekFont);
        p.setPen(withOpacity(theme.primary, 0.9));
        p.drawText(button, Qt::AlignCenter, weekButtonLabel(row));
    }

    const QDate today = QDate::currentDate();
    QFont number = font();
    number.setPixelSize(11);
    QFont blockFont = font();
    blockFont.setPixelSize(10);
    blockFont.setWeight(QFont::DemiBold);
    QFont recordedFont = font();
    recordedFont.setPixelSize(9);
    QFont moreFont = font();
    moreFont.setPixelSize(8);
    moreFont.setItalic(true);
    for (int index = 0; index < 42; ++index) {
        const QDate day = firstShownDay().addDays(index);
        // The index stays within 0 to 41, so dayRect has a value here.
        const QRectF cell = *dayRect(day);
        if (!inShownMonth(day)) {
            paintRoundedBox(p, cell, 4, withOpacity(theme.surface, 0.3), withOpacity(theme.outlineVariant, 0.2), 0.5);
            continue;
        }
        const bool isToday = day == today;
        const bool future = day > today;
        // The first match wins: the day under a drag, then today, then the hovered day, then a
        // future one. Today therefore does not change its fill when hovered, but it does as a drop
        // target.
        QColor fill = Qt::transparent;
        if (m_dragDay == day)
            fill = withOpacity(theme.primary, 0.2);
        else if (isToday)
            fill = withOpacity(theme.primary, 0.1);
        else if (m_hoveredDay == day)
            fill = withOpacity(theme.primary, 0.06);
        else if (future)
            fill = withOpacity(theme.onSurface, 0.02);
        paintRoundedBox(p, cell, 4, fill, isToday ? theme.primary : withOpacity(theme.outlineVariant, 0.3), isToday ? 1.5 : 0.5);

        number.setWeight(isToday ? QFont::Bold : QFont::Normal);
        p.setFont(number);
        // A past day's number keeps the label colour at full strength: the days already done are
        // the ones read back; only the days still ahead are softened.
        p.setPen(isToday ? theme.primary : future ? withOpacity(theme.onSurface, 0.7) : theme.onSurface);
        p.drawText(QRectF(cell.left() + 5, cell.top() + 3, cell.width() - 10, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(day.day()));

        for (const CellBlock &b : blocksOf(day)) {
            if (b.planned) {
                const TrainingSessionTemplate t = templateOrPlaceholder(m_planning.templates(), b.planned->templateId);
                const bool hovered = m_hoveredBlockId == b.planned->id;
                QRectF box = b.rect;
                // The box grows by 3% around its centre, half of it on each side (0.515 of the
                // size). Only the drawing grows: hit testing keeps using b.rect, so the lift does
                // not change what the pointer is over.
                if (hovered) {   // lifted a little under the pointer
                    const QPointF c = box.center();
                    box = QRectF(c.x() - box.width() * 0.515, c.y() - box.height() * 0.515, box.width() * 1.03, box.height() * 1.03);
                }
                paintRoundedBox(p, box, 3, hovered ? withOpacity(theme.primary, 0.1) : withOpacity(theme.surface, 0.9),
                                linkStatusColor(b.planned->isLinked), 2);
                // A block with tags is taller than its title line. Limiting the line to 19 px
                // keeps the dot and title at the top and leaves the rest for the chips.
                const QRectF titleLine(box.left(), box.top(), box.width(), std::min(box.height(), kMonthPlannedBlock));
                p.setPen(Qt::NoPen);
                p.setBrush(workoutTypeColor(t.workoutType));
                p.drawEllipse(QRectF(titleLine.left() + 5, titleLine.center().y() - 2.5, 5, 5));
                p.setFont(blockFont);
                p.setPen(theme.onSurface);
                // The text starts 13 px in, past the dot that ends at 10, and stops 4 px before
                // the right edge. The title is shortened to this width.
                const QRectF text(titleLine.left() + 13, titleLine.top(), titleLine.width() - 17, titleLine.height());
                p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetricsF(blockFont).elidedText(t.title, Qt::ElideRight, text.width()));
                if (const std::vector<TemplateTagWithAbstractTag> *tags = plannedTags(*b.planned)) {
                    const QRectF area(box.left() + 4, titleLine.bottom() - 2, box.width() - 8, box.bottom() - titleLine.bottom());
                    paintTemplateTagChips(p, area, *tags, 3, font(), monthBlockChipStyle);
                }
            } else {
                SessionBlockContent content;
                content.type = b.recorded->type;
                content.startTime = b.recorded->startTime.toLocalTime();
                content.durationSeconds = b.recorded->durationSeconds;
                paintSessionBlock(p, b.rect, content, true, recordedFont);
            }
        }
        if (const std::optional<QRectF> marker = moreMarkerRect(day)) {
            p.setFont(moreFont);
            p.setPen(withOpacity(theme.onSurface, 0.7));
            p.drawText(*marker, Qt::AlignLeft | Qt::AlignVCenter, moreMarker(day));
        }
    }
}

// Pointer moves within one day stop at the comparison, so the shared hover state hears only of
// changes. It is told the day's local midnight, or none, and may be absent.
void MonthCalendarView::setHoveredDay(std::optional<QDate> day)
{
    if (day == m_hoveredDay)
        return;
    m_hoveredDay = day;
    if (m_hover)
        m_hover->onCalendarDayHover(day ? std::optional<QDateTime>(day->startOfDay()) : std::nullopt);
    update();
}

void MonthCalendarView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    // Days of the neighbouring months count as no day, so they neither light up nor show the hand
    // cursor.
    std::optional<QDate> day = dayAt(point);
    if (day && !inShownMonth(*day))
        day.reset();
    setHoveredDay(day);
    QString blockId;
    bool overBlock = false;
    if (day) {
        const QList<CellBlock> blocks = blocksOf(*day);
        if (const CellBlock *b = blockAt(blocks, point)) {
            overBlock = true;
            // Only planned blocks are lifted. Over a recorded one the id stays empty, which also
            // ends the lift of the block left before.
            if (b->planned)
                blockId = b->planned->id;
        }
    }
    if (blockId != m_hoveredBlockId)
        m_hoveredBlockId = blockId;
    bool overButton = false;
    for (int row = 0; row < 6; ++row)
        overButton = overButton || weekButtonRect(row).contains(point);
    setCursor(day || overButton || overBlock ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Needed on each move, as moving on or off a week button or a block within the same day does
    // not go through the update in setHoveredDay.
    update();
}

void MonthCalendarView::leaveEvent(QEvent *)
{
    m_hoveredBlockId.clear();
    setHoveredDay(std::nullopt);
}

// Chooses the tooltip by what lies under the pointer: a week button, then a block, then the day.
// Returning true keeps QWidget from showing the widget's fixed text instead, and a place with
// nothing to tell hides a tooltip still on screen.
bool MonthCalendarView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int row = 0; row < 6; ++row) {
            if (weekButtonRect(row).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("Go to week view"), this);
                return true;
            }
        }
        const std::optional<QDate> day = dayAt(help->pos());
        if (day && inShownMonth(*day)) {
            const QList<CellBlock> blocks = blocksOf(*day);
            if (const CellBlock *block = blockAt(blocks, help->pos())) {
                QToolTip::showText(help->globalPos(),
                                   block->planned ? templateOrPlaceholder(m_planning.templates(), block->planned->templateId).title
                                                  : block->recorded->type,
                                   this);
                return true;
            }
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Left-click: Open day • Right-click: Context menu • Drag template here"), this);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// Tries the most specific target first: a week button, a block, then the day. A press on a block
// ends there whichever button was used, so it does not open the day beneath; a right-click on a
// recorded session does nothing.
void MonthCalendarView::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    for (int row = 0; row < 6; ++row) {
        if (event->button() == Qt::LeftButton && weekButtonRect(row).contains(point)) {
            // The focus is set before the mode, because setViewMode loads the range around the
            // focused date. In the other order it would load the old focus's week. The row's
            // Monday may lie in the month before: row 0 of March 2025 focuses February 24.
            m_calendar.setFocusedDate(firstShownDay().addDays(7 * row).startOfDay());
            m_calendar.setViewMode(CalendarViewMode::Week);
            return;
        }
    }
    const std::optional<QDate> day = dayAt(point);
    if (!day || !inShownMonth(*day))
        return;
    const QList<CellBlock> blocks = blocksOf(*day);
    const CellBlock *block = blockAt(blocks, point);
    if (block && block->planned) {
        // The calendar item holds only part of the record, so the full session is looked up. If
        // the planning state does not have it, one built from the item is sent.
        const PlannedTrainingSession session = plannedSessionOrFallback(m_planning.plannedSessions(), *block->planned);
        if (event->button() == Qt::LeftButton)
            emit sessionLinkRequested(session);
        else if (event->button() == Qt::RightButton)
            emit sessionMenuRequested(session, templateOrPlaceholder(m_planning.templates(), session.templateId),
                                      event->globalPosition().toPoint());
        return;
    }
    if (block && block->recorded) {
        if (event->button() == Qt::LeftButton)
            emit trainingSessionOpened(block->recorded->id);
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit dayOpened(*day);
    else if (event->button() == Qt::RightButton)
        showDayMenu(*day, event->globalPosition().toPoint());
}

// The entries copy the day, since the reference belongs to the press handler and an entry may be
// chosen after that has returned. Planning from here names no template.
void MonthCalendarView::showDayMenu(const QDate &day, const QPoint &globalPosition)
{
    const QList<ZavorizMenuItem> items{
        ZavorizMenuItem{materialIcon("add"), QStringLiteral("Plan Session"),
                        [this, day] { emit scheduleRequested(day.startOfDay(), std::nullopt); }},
        ZavorizMenuItem{materialIcon("date_range"), QStringLiteral("Go to Week View"),
                        [this, day] {
                            m_calendar.setFocusedDate(day.startOfDay());
                            m_calendar.setViewMode(CalendarViewMode::Week);
                        }},
    };
    // The press gives a screen position, while the menu is placed in the coordinates of the
    // top-level window.
    QWidget *top = window();
    showMenu(this, items, top->mapFromGlobal(globalPosition));
}

void MonthCalendarView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only templates are taken; a planned session dragged over the month is left alone.
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kTemplateDragMime)))
        return;
    // Taken wherever it enters: a drag from the template sidebar crosses the week buttons or
    // the weekday row first, and a refused entry gets no moves and no drop afterwards. The
    // moves then say which days take it, and a drop elsewhere does nothing.
    event->acceptProposedAction();
    std::optional<QDate> day = dayAt(event->position());
    if (day && !inShownMonth(*day))
        day.reset();
    m_dragDay = day;
    update();
}

// Accepting or ignoring each move tells the drag whether this spot takes a drop. Ignoring does not
// end the drag, so the next valid day can accept again. The repaint is limited to moves that
// change the day.
void MonthCalendarView::dragMoveEvent(QDragMoveEvent *event)
{
    std::optional<QDate> day = dayAt(event->position());
    if (day && !inShownMonth(*day))
        day.reset();
    if (day != m_dragDay) {
        m_dragDay = day;
        update();
    }
    if (day)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MonthCalendarView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dragDay.reset();
    update();
}

void MonthCalendarView::dropEvent(QDropEvent *event)
{
    // The highlight goes first, so that it also disappears when the drop is turned down below.
    m_dragDay.reset();
    update();
    const std::optional<QDate> day = dayAt(event->position());
    if (!day || !inShownMonth(*day))
        return;
    if (std::optional<TrainingSessionTemplate> t = templateFromDrag(event->mimeData())) {
        event->acceptProposedAction();
        // A month cell gives a day but no hour, so the session is proposed for 9:00 local time.
        // Nothing is stored here; the signal passes the time and template on.
        emit scheduleRequested(QDateTime(*day, QTime(9, 0)), *t);
    }
}

}  // namespace zavoriz

#include "moc_month_calendar_view.cpp"
