/*
 * Draws one day of the week grid as a stack of equal time slots with session blocks on top, and
 * turns mouse and drag events into signals that carry slot times. The block rectangles are derived
 * data: layoutBlocks works them out from the sessions, the slot layout and the current width, and
 * painting and mouse hit tests run it first so that they agree. The column changes no session
 * itself; taps, drops, moves and menu requests leave as signals, and new data comes in through
 * setSessions.
 */
#include "planning/calendar/views/week_day_column.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "planning/calendar/planning_drag_payload.h"
#include "planning/calendar/views/template_tag_chips.h"
#include "planning/calendar/views/training_session_calendar_widget.h"
#include "planning/templates/template_tag_cache.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zavoriz {

WeekDayColumn::WeekDayColumn(const QDate &date, const TimeSlotInfo &info, QList<CalendarPlannedSessionItem> planned,
                             QList<CalendarTrainingSessionItem> recorded, QList<TrainingSessionTemplate> templates,
                             QList<PlannedTrainingSession> sessions, QWidget *parent)
    : QWidget(parent), m_date(date), m_info(info), m_planned(std::move(planned)), m_recorded(std::move(recorded)),
      m_templates(std::move(templates)), m_sessions(std::move(sessions))
{
    setAcceptDrops(true);
    // Hovering needs move events while no button is down, which Qt sends only with tracking on.
    setMouseTracking(true);
    setMinimumHeight(int(m_info.slotCount * m_info.slotHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateToolTip();
}

QPixmap WeekDayColumn::plannedDragImage(const QString &title, bool linked, const TimeSlotInfo &info,
                                        const QSizeF &blockSize, const QFont &font)
{
    // The image is no larger than the block and at most 120 by 40: a block of 90.6 by 58 gives 90
    // by 40.
    const QSize size(std::min(120, int(blockSize.width())), std::min(40, int(blockSize.height())));
    // At least one pixel each way, because a painter cannot draw on an empty pixmap.
    QPixmap image(size.expandedTo(QSize(1, 1)));
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(p, QRectF(1, 1, size.width() - 2, size.height() - 2), 4,
                    withOpacity(currentTheme().surface, 0.9), linkStatusColor(linked), 2);
    QFont titleFont = font;
    // The same limit of 40 as in paintPlanned, so the title keeps its text size when the block is
    // picked up.
    titleFont.setPixelSize(info.slotHeight >= 40 ? 12 : 10);
    titleFont.setWeight(QFont::Medium);
    p.setFont(titleFont);
    p.setPen(currentTheme().onSurface);
    p.drawText(QRectF(6, 0, size.width() - 12, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, size.width() - 12));
    return image;
}

void WeekDayColumn::updateToolTip()
{
    // A narrow column shortens its blocks' titles: the day's tooltip names each in full.
    QStringList lines;
    for (const CalendarPlannedSessionItem &item : m_planned)
        lines << QStringLiteral("%1 %2").arg(item.scheduledDate.toString(QStringLiteral("HH:mm")),
                                              templateOrPlaceholder(m_templates, item.templateId).title);
    for (const CalendarTrainingSessionItem &item : m_recorded)
        lines << QStringLiteral("%1 %2").arg(item.startTime.toLocalTime().toString(QStringLiteral("HH:mm")), item.type);
    // A day without sessions gives an empty text, for which Qt shows no tooltip.
    setToolTip(lines.join(QLatin1Char('\n')));
}

void WeekDayColumn::setSessions(QList<CalendarPlannedSessionItem> planned, QList<CalendarTrainingSessionItem> recorded,
                                QList<TrainingSessionTemplate> templates, QList<PlannedTrainingSession> sessions)
{
    m_planned = std::move(planned);
    m_recorded = std::move(recorded);
    m_templates = std::move(templates);
    m_sessions = std::move(sessions);
    // Laid out at once, so that blockRect knows the new sessions before the next paint.
    layoutBlocks();
    updateToolTip();
    update();
}

// tags may be null, and planned blocks then do without tag chips. The old cache is disconnected
// first; otherwise it would go on repainting this column, and setting the same cache twice would
// connect it twice.
void WeekDayColumn::setTemplateTags(TemplateTagCache *tags)
{
    if (m_tags)
        disconnect(m_tags, nullptr, this, nullptr);
    m_tags = tags;
    if (m_tags)
        connect(m_tags, &TemplateTagCache::changed, this, qOverload<>(&QWidget::update));
    update();
}

QSize WeekDayColumn::sizeHint() const
{
    return QSize(120, int(m_info.slotCount * m_info.slotHeight));
}

// Slot 15 of 30 minutes each gives 450 minutes, so 07:30 on the column's date. A slot that began
// at 24:00 or later would give an invalid time, so callers must pass an index within the day.
QDateTime WeekDayColumn::slotTime(int slot) const
{
    const int minutes = slot * m_info.minutesPerSlot;
    return QDateTime(m_date, QTime(minutes / 60, minutes % 60));
}

// With slots 40 high, y = 610 gives slot 15. The clamp gives a point above or below the column the
// first or last slot; it needs at least one slot, since its upper bound may not be under the lower
// one.
int WeekDayColumn::slotAt(const QPoint &point) const
{
    return std::clamp(int(point.y() / m_info.slotHeight), 0, m_info.slotCount - 1);
}

QDateTime WeekDayColumn::slotTimeAt(const QPoint &point) const
{
    return slotTime(slotAt(point));
}

// Reads the blocks as they were last laid out and does no layout itself. It gives nothing for an
// unknown id, or before the first layout.
std::optional<QRectF> WeekDayColumn::blockRect(const QString &sessionId) const
{
    for (const Block &b : m_blocks) {
        if ((b.planned && b.planned->id == sessionId) || (b.recorded && b.recorded->id == sessionId))
            return b.rect;
    }
    return std::nullopt;
}

// Puts each session that matches a slot there as a block one slot high, whatever its duration.
// Within a slot the planned sessions come before the recorded ones, an order that also decides the
// slot's tint in paintEvent.
void WeekDayColumn::layoutBlocks()
{
    m_blocks.clear();
    for (int slot = 0; slot < m_info.slotCount; ++slot) {
        const int minutes = slot * m_info.minutesPerSlot;
        QList<Block> inSlot;
        for (const CalendarPlannedSessionItem &item : m_planned) {
            if (liesInSlot(item.scheduledDate, minutes / 60, minutes % 60, m_info.minutesPerSlot))
                inSlot.append(Block{{}, item, std::nullopt});
        }
        for (const CalendarTrainingSessionItem &item : m_recorded) {
            if (liesInSlot(item.startTime, minutes / 60, minutes % 60, m_info.minutesPerSlot))
                inSlot.append(Block{{}, std::nullopt, item});
        }
        if (inSlot.isEmpty())
            continue;
        // Several sessions of one slot share its width, so each can be reached and dragged.
        const double top = slot * m_info.slotHeight + 1;
        // In a column 103 wide, two sessions get (103 - 3) / 2 = 50 each: the first spans 2 to 51
        // and the second 52 to 101, with 1 px between them.
        const double share = (this->width() - 3.0) / double(inSlot.size());
        for (qsizetype i = 0; i < inSlot.size(); ++i) {
            inSlot[i].rect = QRectF(2 + i * share, top, share - 1, m_info.slotHeight - 2);
            m_blocks.append(inSlot[i]);
        }
    }
}

// The result points into m_blocks, so it holds only until the next layoutBlocks, which clears that
// list.
const WeekDayColumn::Block *WeekDayColumn::blockAt(const QPoint &point) const
{
    for (const Block &b : m_blocks) {
        if (b.rect.contains(point))
            return &b;
    }
    return nullptr;
}

void WeekDayColumn::paintEvent(QPaintEvent *)
{
    // The width may have changed since the last layout, and the blocks' shares depend on it.
    layoutBlocks();
    const ThemeColors &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(theme.outlineVariant, 0.3), 0.5));
    p.drawLine(QPointF(0.25, 0), QPointF(0.25, height()));

    for (int slot = 0; slot < m_info.slotCount; ++slot) {
        const QRectF rect(0.5, slot * m_info.slotHeight, width() - 0.5, m_info.slotHeight);
        bool empty = true;
        QColor tint;
        for (const Block &b : m_blocks) {
            // A block belongs to the slot its top edge lies in; layoutBlocks puts that edge 1 px
            // below the slot's own. The first match sets the tint, so a planned session goes
            // before a recorded one in the same slot.
            if (b.rect.top() >= rect.top() && b.rect.top() < rect.bottom()) {
                empty = false;
                tint = b.recorded ? sportColor(b.recorded->type)
                                  : workoutTypeColor(templateOrPlaceholder(m_templates, b.planned->templateId).workoutType);
                break;
            }
        }
        const bool dragOver = m_dragSlot == slot;
        const bool hovered = m_hoveredSlot == slot;
        QColor fill = Qt::transparent;
        // A drag over the slot goes before everything else, so the target shows even on an
        // occupied slot. Hovering marks only an empty slot, and an occupied one otherwise keeps
        // its session's tint.
        if (dragOver)
            fill = withOpacity(theme.primary, 0.3);
        else if (empty && hovered)
            fill = withOpacity(theme.primary, 0.1);
        else if (!empty)
            fill = withOpacity(tint, 0.3);
        p.fillRect(rect, fill);
        p.setPen(QPen(withOpacity(theme.outlineVariant, 0.2), 0.5));
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
        if (empty && (dragOver || hovered))
            drawIconGlyph(p, rect, materialIcon("add"), theme.primary, 16);
    }
    // Drawn after all the slots, so no slot's fill or line covers a block, not even a hovered one
    // that has grown past its rectangle.
    for (const Block &b : m_blocks) {
        if (b.planned)
            paintPlanned(p, b, b.planned->id == m_hoveredBlockId);
        else
            paintRecorded(p, b);
    }
}

void WeekDayColumn::paintPlanned(QPainter &p, const Block &b, bool hovered) const
{
    const ThemeColors &theme = currentTheme();
    const TrainingSessionTemplate t = templateOrPlaceholder(m_templates, b.planned->templateId);
    // The slot height decides how much a block shows: from 30 the coloured dot, from 40 larger
    // text and padding, and from 60 a second line with tags or the time.
    const bool roomy = m_info.slotHeight >= 40;
    const double padX = roomy ? 4 : 2;
    const double padY = roomy ? 2 : 1;
    QRectF box = b.rect.adjusted(1, 1, -1, -1);
    if (hovered) {
        const QPointF c = box.center();
        // Grows the box by 3 % around its centre: a box 100 wide becomes 103, reaching 51.5 to
        // each side.
        box = QRectF(c.x() - box.width() * 0.515, c.y() - box.height() * 0.515, box.width() * 1.03, box.height() * 1.03);
    }
    paintRoundedBox(p, box, 4, hovered ? withOpacity(theme.primary, 0.1) : withOpacity(theme.surface, 0.9),
                    linkStatusColor(b.planned->isLinked), 2);
    QRectF content = box.adjusted(padX + 1, padY + 1, -padX - 1, -padY - 1);
    QFont font = this->font();
    font.setPixelSize(roomy ? 12 : 10);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height();
    double x = content.left();
    if (m_info.slotHeight >= 30) {
        p.setPen(Qt::NoPen);
        p.setBrush(workoutTypeColor(t.workoutType));
        p.drawEllipse(QRectF(x, content.top() + (lineHeight - 6) / 2, 6, 6));
        // The title moves right by the dot's 6 px and a gap of 4; in lower slots it starts at the
        // edge and gains that room.
        x += 10;
    }
    p.setPen(theme.onSurface);
    const QRectF titleRect(x, content.top(), content.right() - x, lineHeight);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(t.title, Qt::ElideRight, titleRect.width()));
    // The cache is asked only if the slot is high enough, the template has tags and a cache is
    // set. Otherwise tags stays null and the time line below gets its chance, as it does when the
    // cache gives an empty list.
    const std::vector<TemplateTagWithAbstractTag> *tags =
        m_info.slotHeight >= 60 && !t.tagIds.isEmpty() && m_tags ? m_tags->tagsOf(t.id) : nullptr;
    if (tags && !tags->empty()) {
        // The first two tags, under the title.
        const QRectF area(content.left(), content.top() + lineHeight + 2, content.width(), content.bottom() - content.top() - lineHeight - 2);
        paintTemplateTagChips(p, area, *tags, 2, this->font(), weekBlockChipStyle);
    } else if (m_info.slotHeight >= 60 && content.height() > lineHeight * 2) {
        QFont small = font;
        small.setPixelSize(10);
        small.setWeight(QFont::Normal);
        p.setFont(small);
        p.setPen(withOpacity(theme.onSurface, 0.6));
        const QRectF second(content.left(), content.top() + lineHeight + 2, content.width(), QFontMetricsF(small).height());
        const QString when = formatTimeSlot(b.planned->scheduledDate.toLocalTime().time()) +
                             (b.planned->isLinked ? QStringLiteral(" · linked") : QString());
        // A narrow day column shows the title alone: a cut time would mislead.
        if (QFontMetricsF(small).horizontalAdvance(when) <= second.width())
            p.drawText(second, Qt::AlignLeft | Qt::AlignVCenter, when);
    }
}

void WeekDayColumn::paintRecorded(QPainter &p, const Block &b) const
{
    SessionBlockContent content;
    content.type = b.recorded->type;
    content.startTime = b.recorded->startTime.toLocalTime();
    content.durationSeconds = b.recorded->durationSeconds;
    content.heartRate = b.recorded->hrAverage;
    // Dividing by 1000 matches the content's default unit of km: 12300 becomes 12.3. A session
    // without a distance leaves the field empty instead of showing zero.
    if (b.recorded->distance)
        content.distance = *b.recorded->distance / 1000.0;
    paintSessionBlock(p, b.rect.adjusted(1, 1, -1, -1), content, false, font());
}

// The leave signal for the old slot goes out before the enter signal for the new one, so a
// listener that clears on leave ends with the new value. The early return keeps moves within one
// slot from emitting or repainting.
void WeekDayColumn::setHoveredSlot(std::optional<int> slot)
{
    if (slot == m_hoveredSlot)
        return;
    if (m_hoveredSlot)
        emit dayHovered(slotTime(*m_hoveredSlot), false);
    m_hoveredSlot = slot;
    if (slot)
        emit dayHovered(slotTime(*slot), true);
    update();
}

void WeekDayColumn::mousePressEvent(QMouseEvent *event)
{
    layoutBlocks();
    const Block *block = blockAt(event->position().toPoint());
    // Cleared on every press, so that a press on an empty slot cannot start a drag of the session
    // pressed before.
    m_pressedSession.reset();
    m_dragStarted = false;
    if (block && block->planned) {
        // The menu request and the drag both carry a PlannedTrainingSession, so the block's
        // calendar item is turned into one first.
        const PlannedTrainingSession session = plannedSessionOrFallback(m_sessions, *block->planned);
        if (event->button() == Qt::RightButton) {
            emit sessionMenuRequested(session, templateOrPlaceholder(m_templates, session.templateId),
                                      event->globalPosition().toPoint());
            return;
        }
        if (event->button() == Qt::LeftButton) {
            // Kept as a copy, because the block pointer does not survive the next layout. The drag
            // itself starts only in mouseMoveEvent, once the pointer has moved far enough.
            m_pressedSession = session;
            m_pressedLinked = block->planned->isLinked;
            m_pressPosition = event->position().toPoint();
        }
    }
    event->accept();
}

void WeekDayColumn::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // A small shake during a click must not become a drag. The distance is the sum of both
    // directions: 6 px right and 5 down make 11, which passes Qt's usual limit of 10.
    if (m_pressedSession && (event->buttons() & Qt::LeftButton) && !m_dragStarted &&
        (point - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragStarted = true;
        const PlannedTrainingSession session = *m_pressedSession;
        const TrainingSessionTemplate t = templateOrPlaceholder(m_templates, session.templateId);
        auto *drag = new QDrag(this);
        drag->setMimeData(plannedSessionDragData(session));
        // The image: a small raised card with the title, grabbed where the pointer took it.
        const std::optional<QRectF> rect = blockRect(session.id);
        const QPixmap image =
            plannedDragImage(t.title, m_pressedLinked, m_info, rect ? rect->size() : QSizeF(120, 40), font());
        drag->setPixmap(image);
        // Both points are in the column's coordinates, so their difference is the spot within the
        // block where it was grabbed. Without a known rectangle the drag keeps Qt's default spot.
        if (rect)
            drag->setHotSpot(m_pressPosition - rect->topLeft().toPoint());
        m_pressedSession.reset();
        // exec handles events until the drag ends, among them a drop that may lead to a rebuild of
        // the week. No member is touched after it, and m_pressedSession is cleared beforehand. Qt
        // deletes the drag object itself.
        drag->exec(Qt::MoveAction);
        return;
    }
    layoutBlocks();
    const Block *block = blockAt(point);
    // Only planned blocks have a hover look, so a recorded block or an empty slot gives an empty
    // id.
    const QString hoveredId = block && block->planned ? block->planned->id : QString();
    if (hoveredId != m_hoveredBlockId) {
        m_hoveredBlockId = hoveredId;
        update();
    }
    // A recorded block gets the arrow because a click on it does nothing here; empty slots and
    // planned blocks get the hand.
    setCursor(block ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (block && block->planned)
        setCursor(Qt::PointingHandCursor);
    setHoveredSlot(slotAt(point));
}

void WeekDayColumn::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before the reset below, since a release that ends a drag must not count as a tap as
    // well.
    const bool wasDrag = m_dragStarted;
    m_pressedSession.reset();
    m_dragStarted = false;
    if (event->button() != Qt::LeftButton || wasDrag)
        return;
    layoutBlocks();
    const Block *block = blockAt(event->position().toPoint());
    if (block && block->recorded)
        return;   // a recorded block keeps its clicks
    // Reached for an empty slot and for a planned block alike; the signal carries the slot's
    // start, not the exact height of the click.
    emit timeSlotTapped(slotTimeAt(event->position().toPoint()));
}

// Clearing the slot also tells listeners that the day is no longer hovered, and its repaint
// removes the block's highlight too.
void WeekDayColumn::leaveEvent(QEvent *)
{
    m_hoveredBlockId.clear();
    setHoveredSlot(std::nullopt);
}

void WeekDayColumn::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Other kinds of data are not accepted, and Qt then sends this widget no move or drop events
    // for that drag. This is why dragMoveEvent can accept without looking at the data again.
    if (data->hasFormat(QString::fromLatin1(kTemplateDragMime)) || data->hasFormat(QString::fromLatin1(kPlannedSessionDragMime))) {
        m_dragSlot = slotAt(event->position().toPoint());
        event->acceptProposedAction();
        update();
    }
}

void WeekDayColumn::dragMoveEvent(QDragMoveEvent *event)
{
    const int slot = slotAt(event->position().toPoint());
    // Move events come far more often than the slot changes, so only a new slot causes a repaint.
    if (m_dragSlot != slot) {
        m_dragSlot = slot;
        update();
    }
    event->acceptProposedAction();
}

void WeekDayColumn::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dragSlot.reset();
    update();
}

void WeekDayColumn::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the target mark has to be cleared here.
    m_dragSlot.reset();
    update();
    const QDateTime time = slotTimeAt(event->position().toPoint());
    // The data is tried as a template first and then as a planned session. If neither can be read,
    // the drop is not accepted and no signal goes out. The event is accepted before the signal, so
    // it is settled by the time listeners run.
    if (std::optional<TrainingSessionTemplate> t = templateFromDrag(event->mimeData())) {
        event->acceptProposedAction();
        emit templateDropped(*t, time);
    } else if (std::optional<PlannedTrainingSession> s = plannedSessionFromDrag(event->mimeData())) {
        event->acceptProposedAction();
        emit sessionMoved(*s, time);
    }
}

}  // namespace zavoriz

#include "moc_week_day_column.cpp"
