/*
 * Paints one day of the month grid by hand and builds the menu that opens on a click. A single
 * Layout decides which metrics, chips and tags are shown and which are only counted, and both
 * painting and shownTexts read from it. Painting also records what the pointer handlers need
 * later: the area of the hidden-tags counter and the heights that limit scrolling, so those
 * handlers act on the last painted state. Hovering a crowded day expands it: the layout then holds
 * every item, and an animation drives a graphics effect that repaints the cell enlarged. The menu
 * loads its tags and templates asynchronously, so its entries work on copies and guarded pointers.
 */
#include "home/widgets/calendar/views/basic_calendar_day.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "utils/then_in.h"
#include "utils/uuid_generator.h"
#include "home/widgets/calendar/basic_calendar_query_controller.h"
#include "common_components/session_texts.h"
#include "common_components/date_format_helper.h"
#include "common_components/date_format_source.h"
#include "common_components/material_icons.h"
#include "common_components/toast_service.h"
#include "common_components/views/kit_paint.h"
#include "data/database.h"
#include "planning/templates/abstract_training_session_template_repository.h"
#include "tags/abstract_tag_model.h"
#include "tags/tag_color.h"
#include "tags/tag_entity.h"
#include "tags/tag_queries.h"
#include "tags/tag_remove.h"
#include "tags/views/create_abstract_tag_dialog.h" // AddTagView, used inline by the assign dialog
#include "tags/views/assign_tag_dialog.h"
#include "tags/views/tag_chips.h"
#include "training/details_view/views/training_session_details_view.h"
#include "utils/future_chain.h"
#include "utils/when_done.h"

#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUuid>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace zavoriz {

namespace {

// Shared by the room test, shownTexts and paintCell, which have to agree on the padding for the
// same items to be reported and drawn.
constexpr double kPadding = 4;
constexpr double kHeaderLine = 14;       // the day number and the menu button
constexpr int kSmallestNumberSize = 7;   // pixels: the day number is not drawn smaller
constexpr double kSmallestItemLine = 10; // the lowest line of the body (a metric's label)

// Whether a cell of that frame height has room for a line of items below its header row; a
// lower one shows its day number alone, and its items are in the day's menu.
bool hasRoomForItems(double frameHeight)
{
    // The sum is 8 + 14 + 2 + 10, so a frame of 34 still shows items and one of 33 does not. The 2
    // is the gap that puts the body 16 below the top of the inner area in paintCell.
    return frameHeight - 2 * kPadding >= kHeaderLine + 2 + kSmallestItemLine;
}
// The end value of the animation, and also the measure for the effect's margin and the shadow's
// fade, so all three change together.
constexpr double kExpandedGrowth = 1.02;
constexpr int kGrowthMs = 200;
constexpr double kShadowDrop = 2;
constexpr double kShadowBlur = 4;

// Draws a growing cell: its shadow (primary at 20 %, 2 down, blurred by 4) fading in with the
// growth, then the cell itself painted anew at its scale about its centre, so its text stays sharp.
// Both reach past the cell; the cell is raised above its neighbours while it grows.
class CellGrowthEffect final : public QGraphicsEffect {
public:
    CellGrowthEffect(std::function<void(QPainter &)> paintCell, QObject *parent)
        : QGraphicsEffect(parent), m_paintCell(std::move(paintCell))
    {
    }

    void setGrowth(double growth)
    {
        m_growth = growth;
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        // The margin is that of full growth at every step. A cell 120 wide and 90 high gains 1.2
        // on each side at 1.02; with the blur that is 5.2, rounded up to 6, and the bottom gets 8
        // for the shadow's drop. With less, the edge of the shadow would be cut off or left behind
        // on the parent.
        const double grow = std::max(rect.width(), rect.height()) * (kExpandedGrowth - 1.0) / 2;
        const double reach = std::ceil(grow + kShadowBlur);
        return rect.adjusted(-reach, -reach, reach, reach + kShadowDrop);
    }

protected:
    void draw(QPainter *painter) override
    {
        const QRectF cell = sourceBoundingRect(Qt::LogicalCoordinates);
        // Turns the growth into a fade from 0 to 1: 1.01 lies halfway between 1.0 and 1.02 and
        // gives about 0.5.
        const double shown = std::clamp((m_growth - 1.0) / (kExpandedGrowth - 1.0), 0.0, 1.0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF centre = cell.center();
        // Moving the centre to the origin before scaling, and back after it, makes the cell grow
        // evenly to all sides instead of away from its top left corner.
        painter->translate(centre);
        painter->scale(m_growth, m_growth);
        painter->translate(-centre);
        // The blur is imitated by four boxes on top of each other with spreads of -1, 0, 1 and 2.
        // Each gets a quarter of the opacity, 0.05 at full growth, so the middle adds up to nearly
        // 0.2 and the rim, covered by fewer boxes, fades out.
        const QColor shadow = withOpacity(currentTheme().primary, 0.2 * shown / kShadowBlur);
        for (int i = 1; i <= int(kShadowBlur); ++i) {
            const double spread = i - kShadowBlur / 2;
            paintRoundedBox(*painter,
                            cell.translated(0, kShadowDrop).adjusted(-spread, -spread, spread, spread),
                            4 + std::max(0.0, spread), shadow, Qt::transparent, 0);
        }
        m_paintCell(*painter);
        painter->restore();
    }

private:
    std::function<void(QPainter &)> m_paintCell;
    double m_growth = 1.0;
};

QString startText(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString newUuid()
{
    // A registered generator takes precedence; without one Qt supplies the id, written without
    // braces.
    if (UuidGenerator *generator = ServiceRegistry::instance().find<UuidGenerator>())
        return generator->v4();
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void notifySuccess(const QString &message)
{
    // Without a registered toast service the message is dropped and the action itself still counts
    // as done.
    if (ToastService *toasts = ServiceRegistry::instance().find<ToastService>())
        toasts->show(QStringLiteral("Success"), message, SnackbarType::Success);
}

QChar plannedIcon(PlannedSessionStatus status)
{
    // A rescheduled session shares the calendar icon with a scheduled one; the two are told apart
    // by colour in the cell and by the status word in the menu.
    switch (status) {
    case PlannedSessionStatus::Completed:
        return materialIcon("check_circle");
    case PlannedSessionStatus::Skipped:
        return materialIcon("cancel");
    default:
        return materialIcon("event");
    }
}

QString statusName(PlannedSessionStatus status)
{
    // The words for the menu's text in brackets; the chips in the cell use the shorter
    // plannedStatusLabel, where completed reads "Done" and rescheduled "Moved".
    switch (status) {
    case PlannedSessionStatus::Completed:
        return QStringLiteral("completed");
    case PlannedSessionStatus::Skipped:
        return QStringLiteral("skipped");
    case PlannedSessionStatus::Rescheduled:
        return QStringLiteral("rescheduled");
    default:
        return QStringLiteral("scheduled");
    }
}

// What the day menu reads when it opens.
struct DayMenuData {
    std::vector<AbstractTagModel> abstractTags;
    std::vector<std::vector<TagModel>> sessionTags; // per recorded session, in order
    QList<TrainingSessionTemplate> templates;
};

} // namespace

QString plannedStatusLabel(PlannedSessionStatus status)
{
    switch (status) {
    case PlannedSessionStatus::Completed:
        return QStringLiteral("Done");
    case PlannedSessionStatus::Skipped:
        return QStringLiteral("Skipped");
    case PlannedSessionStatus::Rescheduled:
        return QStringLiteral("Moved");
    default:
        return QStringLiteral("Planned");
    }
}

QColor plannedStatusColor(PlannedSessionStatus status)
{
    // One colour per status serves the chip's icon and text, and at 10 and 30 percent opacity its
    // fill and border.
    switch (status) {
    case PlannedSessionStatus::Completed:
        return QColor::fromRgba(0xFF43A047);
    case PlannedSessionStatus::Skipped:
        return QColor::fromRgba(0xFF757575);
    case PlannedSessionStatus::Rescheduled:
        return QColor::fromRgba(0xFFFB8C00);
    default:
        return QColor::fromRgba(0xFF1E88E5);
    }
}

BasicCalendarDay::BasicCalendarDay(BasicCalendarQueryController &controller, const QDate &date,
                                   BasicCalendarDayData day, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_date(date), m_day(std::move(day))
{
    // Without tracking, move events would come only while a button is held, and the hidden-tags
    // card could not open on mere pointing.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_growthAnimation = new QVariantAnimation(this);
    m_growthAnimation->setDuration(kGrowthMs);
    connect(m_growthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setGrowth(value.toDouble()); });
}

BasicCalendarDay::~BasicCalendarDay()
{
    // The card is deleted here explicitly, so it cannot outlive the cell whose tags it lists. With
    // no card open the pointer is null and the delete does nothing.
    delete m_hiddenTagsCard.data();
}

QAbstractAnimation *BasicCalendarDay::growthAnimation() const
{
    return m_growthAnimation;
}

void BasicCalendarDay::setGrowth(double growth)
{
    m_growth = growth;
    auto *effect = dynamic_cast<CellGrowthEffect *>(graphicsEffect());
    // At rest the effect is switched off but kept for the next hover; Qt then paints the cell
    // through paintEvent as usual.
    if (growth <= 1.0) {
        if (effect)
            effect->setEnabled(false);
        return;
    }
    if (!effect) {
        // The effect calls back into paintCell, so the enlarged cell comes from the same code as
        // the resting one. setGraphicsEffect takes ownership of it.
        effect = new CellGrowthEffect([this](QPainter &painter) { paintCell(painter); }, this);
        setGraphicsEffect(effect);
    }
    effect->setEnabled(true);
    effect->setGrowth(growth);
}

void BasicCalendarDay::setHovered(bool hovered)
{
    m_hovered = hovered;
    // Only a crowded day grows, as a day that already shows everything has nothing to add. A day
    // that is not crowded still gets the hover border through m_hovered.
    const bool expanded = hovered && isBasicCalendarDayCrowded(m_day, m_controller.configuration());
    if (expanded != m_expanded)
        m_scroll = 0; // the body shows other items now
    m_expanded = expanded;
    if (m_expanded) {
        showHiddenTags(false); // an expanded cell shows every tag
        // The enlarged cell reaches over its neighbours and would be partly covered by those
        // stacked above it.
        raise();
    }
    const double target = m_expanded ? kExpandedGrowth : 1.0;
    // A run already heading for the same size goes on undisturbed; restarting it would stretch the
    // 200 ms with each repeated call.
    if (m_growthAnimation->state() == QAbstractAnimation::Running &&
        m_growthAnimation->endValue().toDouble() == target) {
        update();
        return;
    }
    m_growthAnimation->stop();
    if (m_growth != target) {
        // Starts from the size reached so far. If the pointer leaves at 1.01, the cell shrinks
        // from 1.01 and does not jump to 1.02 first.
        m_growthAnimation->setStartValue(m_growth);
        m_growthAnimation->setEndValue(target);
        m_growthAnimation->start();
    }
    update();
}

void BasicCalendarDay::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void BasicCalendarDay::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    showHiddenTags(false);
    setHovered(false);
}

void BasicCalendarDay::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // Runs on every move, which is cheap because showHiddenTags returns at once when nothing
    // changes. The area comes from the last paint and is empty when no counter was drawn, so the
    // card then closes.
    showHiddenTags(!m_expanded && m_hiddenTagsArea.contains(event->position()));
}

void BasicCalendarDay::showHiddenTags(bool shown)
{
    // The pointer itself is the state: set means the card is open. That makes repeated calls
    // harmless.
    if (shown == bool(m_hiddenTagsCard))
        return;
    if (!shown) {
        // Hidden at once, but deleted only when control is back in the event loop, since this can
        // run inside event handling. Clearing the pointer lets the next call open a new card
        // straight away.
        m_hiddenTagsCard->hide();
        m_hiddenTagsCard->deleteLater();
        m_hiddenTagsCard = nullptr;
        return;
    }
    // The count stems from the last paint, so it is limited to the tags there are before it is
    // used as an offset from the end.
    const int count = std::clamp(m_hiddenTagCount, 0, int(m_day.tags.size()));
    if (count == 0)
        return;
    // The layout shows tags from the front, so the hidden ones are the last: with 5 tags and a
    // count of 2 these are the fourth and fifth.
    const std::vector<TagModel> hidden(m_day.tags.end() - count, m_day.tags.end());
    m_hiddenTagsCard = showHiddenTagsCard(this, m_hiddenTagsArea.toAlignedRect(), hidden);
}

void BasicCalendarDay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        showDayMenu(mapTo(window(), event->position().toPoint()));
}

BasicCalendarDay::Layout BasicCalendarDay::layoutFor(const QSizeF &inner) const
{
    // An item kind takes part only if the configuration shows it and the day has some. The same
    // two flags go into the metric count, since chips and tags take height away from the metrics.
    const CalendarConfiguration &configuration = m_controller.configuration();
    const bool showSessions = configuration.showCompletedSessions && !m_day.trainingSessions.empty();
    const bool showPlanned = configuration.showPlannedSessions && !m_day.plannedSessions.isEmpty();
    const int entries = int(m_day.variables.size());
    Layout layout;
    const int shown = m_expanded ? entries
                                 : basicCalendarShownMetricCount(inner.height(), entries, !m_day.tags.empty(),
                                                                 showSessions, showPlanned);
    for (int i = 0; i < shown && i < entries; ++i) {
        const Value &entry = m_day.variables[size_t(i)];
        // Name and value are joined into one text for shownTexts; paintCell separates them again
        // at the first ": " to draw them in two fonts.
        layout.metricLines << entry["name"].toQString() + QStringLiteral(": ") +
                                  basicCalendarValueText(entry["value"]);
    }
    // With 5 metrics of which 2 fit, this reads "+3 more". An expanded cell lists all of them and
    // relies on scrolling instead.
    if (!m_expanded && shown < entries)
        layout.moreMetrics = QStringLiteral("+%1 more").arg(entries - shown);
    const double w = inner.width() - 8;
    if (showSessions) {
        std::vector<double> widths;
        for (const CalendarTrainingSession &session : m_day.trainingSessions)
            widths.push_back(basicCalendarSessionChipWidth(session));
        // The number of leading chips that fit the width; the rest are only counted. With 4
        // sessions and room for 3 the counter is " +1", and paintCell trims the space in front.
        const int fit = m_expanded ? int(widths.size()) : basicCalendarFittingChips(widths, w);
        for (int i = 0; i < fit; ++i) {
            const CalendarTrainingSession &s = m_day.trainingSessions[size_t(i)];
            layout.sessionChips << s.type + QLatin1Char(' ') + startText(s.startTime) + QStringLiteral(" (") +
                                       formatSessionDuration(s.durationSeconds) + QLatin1Char(')');
        }
        if (fit < int(widths.size()))
            layout.hiddenSessions = QStringLiteral(" +%1").arg(int(widths.size()) - fit);
    }
    if (showPlanned) {
        // Planned chips have one common width, so the list repeats it for each session and the
        // same fitting function can be used.
        const std::vector<double> widths(size_t(m_day.plannedSessions.size()),
                                         basicCalendarPlannedChipWidth());
        const int fit = m_expanded ? int(widths.size()) : basicCalendarFittingChips(widths, w);
        for (int i = 0; i < fit; ++i) {
            // A planned time is converted to local time before it is printed, while a recorded
            // session's start is printed as its own time zone has it.
            const PlannedTrainingSession &p = m_day.plannedSessions[i];
            layout.plannedChips << qMakePair(plannedStatusLabel(p.status) + QLatin1Char(' ') +
                                                 startText(p.scheduledDate.toLocalTime()),
                                             plannedStatusColor(p.status));
        }
        if (fit < int(widths.size()))
            layout.hiddenPlanned = QStringLiteral(" +%1").arg(int(widths.size()) - fit);
    }
    const int tags = m_expanded ? int(m_day.tags.size()) : basicCalendarFittingTags(m_day.tags, w);
    for (int i = 0; i < tags; ++i)
        layout.tagNames << m_day.tags[size_t(i)].displayName();
    // Zero when expanded, so neither a counter nor a hover area for it appears then.
    layout.hiddenTags = int(m_day.tags.size()) - tags;
    return layout;
}

QStringList BasicCalendarDay::shownTexts() const
{
    // The texts follow the order in which paintCell draws them, the day number first.
    QStringList texts{QString::number(m_date.day())};
    // 1.5 is twice the 0.75 by which paintCell insets the frame, so both use the same height for
    // the room test.
    if (!hasRoomForItems(height() - 1.5))
        return texts;
    const Layout layout = layoutFor(QSizeF(width() - 2 * kPadding, height() - 2 * kPadding));
    texts << layout.metricLines;
    if (!layout.moreMetrics.isEmpty())
        texts << layout.moreMetrics;
    texts << layout.sessionChips;
    if (!layout.hiddenSessions.isEmpty())
        texts << layout.hiddenSessions;
    for (const auto &[text, color] : layout.plannedChips)
        texts << text;
    if (!layout.hiddenPlanned.isEmpty())
        texts << layout.hiddenPlanned;
    texts << layout.tagNames;
    if (layout.hiddenTags > 0)
        texts << QStringLiteral("+%1").arg(layout.hiddenTags);
    return texts;
}

void BasicCalendarDay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCell(painter);
}

void BasicCalendarDay::paintCell(QPainter &painter) const
{
    // Cleared first because a low cell returns early and a day may have no hidden tags; otherwise
    // the pointer would still react to a counter that is gone. The method is const, so these
    // records of the last paint are kept in members it may write.
    m_hiddenTagsArea = QRectF();
    m_hiddenTagCount = 0;
    const ThemeColors &theme = currentTheme();
    const QDate today = QDate::currentDate();
    const bool isToday = m_date == today;
    const bool future = m_date > today;
    const double dim = future ? 0.6 : 1.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the widest border of 1.5, so the stroke stays within the widget's edge.
    QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor fill = Qt::transparent;
    // The order decides when several hold: an expanded today gets the stronger hover fill. For the
    // border, likewise, hovering comes before today.
    if (m_expanded)
        fill = withOpacity(theme.primary, 0.15);
    else if (isToday)
        fill = withOpacity(theme.primary, 0.10);
    else if (future)
        fill = withOpacity(theme.onSurface, 0.05);
    QColor border = withOpacity(theme.outline, 0.3);
    if (m_hovered)
        border = theme.primary;
    else if (isToday)
        border = theme.secondary;
    paintRoundedBox(painter, frame, 4, fill, border, (m_hovered || isToday) ? 1.5 : 0.5);
    painter.setClipRect(frame, Qt::IntersectClip);

    // A cell lower than the header row and its padding (the month at its least size) gives the
    // day number the room it has: less padding above and below, then a smaller number, so the
    // number stays whole.
    const double vertical = std::clamp((frame.height() - kHeaderLine) / 2, 0.0, kPadding);
    const QRectF inner = frame.adjusted(kPadding, vertical, -kPadding, -vertical);
    const double numberHeight = std::min(kHeaderLine, inner.height());
    QFont number = textFont(TextStyle::SmallLabel, 10, isToday ? QFont::Bold : QFont::Normal);
    // Begins at 10 and tries 9, 8 and 7 until the line fits. At 7 it stops even if the text is
    // still too high.
    for (int size = 9; size >= kSmallestNumberSize && QFontMetricsF(number).height() > numberHeight; --size)
        number.setPixelSize(size);
    painter.setFont(number);
    painter.setPen(isToday ? theme.primary : (future ? withOpacity(theme.onSurface, 0.5) : theme.onSurface));
    painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), numberHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_date.day()));
    const double glyph = std::min(12.0, numberHeight);
    drawIconGlyph(painter,
                  QRectF(inner.right() - glyph, inner.top() + (numberHeight - glyph) / 2, glyph, glyph),
                  materialIcon("more_horiz"), withOpacity(theme.onSurface, 0.6), int(glyph));
    // The save above must be undone on this way out too, because during growth the painter belongs
    // to the effect, which goes on using it.
    if (!hasRoomForItems(frame.height())) {
        painter.restore();
        return;
    }

    const Layout layout = layoutFor(inner.size());
    // The body below the header row, moved up by what the wheel scrolled of it.
    const QRectF body(inner.left(), inner.top() + 16, inner.width(),
                      std::max(0.0, inner.bottom() - inner.top() - 16));
    m_bodyViewHeight = body.height();
    // Scrolled items would otherwise run into the header row. The clip is intersected, so the
    // frame's clip still applies.
    painter.setClipRect(body, Qt::IntersectClip);
    double y = body.top() - m_scroll;
    // Set only after the header is drawn, so it fades the items of a future day and not the day
    // number, which has its own paler colour.
    painter.setOpacity(dim);
    QFont label = textFont(TextStyle::SmallLabel, 8);
    QFont value = textFont(TextStyle::SmallBody, 10, QFont::Medium);
    for (const QString &line : layout.metricLines) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        painter.setFont(label);
        painter.setPen(withOpacity(theme.onSurface, 0.7));
        painter.drawText(QRectF(inner.left(), y, inner.width(), 10), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(label).elidedText(line.left(colon), Qt::ElideRight, inner.width()));
        painter.setFont(value);
        painter.setPen(theme.onSurface);
        painter.drawText(QRectF(inner.left(), y + 10, inner.width(), 13), Qt::AlignLeft | Qt::AlignVCenter,
                         line.mid(colon + 2));
        // 10 for the label, 13 for the value and 2 of space.
        y += 25;
    }
    if (!layout.moreMetrics.isEmpty()) {
        QFont more = textFont(TextStyle::SmallLabel, 8);
        more.setItalic(true);
        painter.setFont(more);
        painter.setPen(withOpacity(theme.onSurface, 0.7));
        painter.drawText(QRectF(inner.left(), y, inner.width(), 11), Qt::AlignLeft | Qt::AlignVCenter,
                         layout.moreMetrics);
        y += 12;
    }
    QFont chip = textFont(TextStyle::SmallLabel, 9);
    const QFontMetricsF chipMetrics(chip);
    // Draws one chip per line, each 15 high plus 2 of space, then the counter. Two chips with a
    // counter use 4 + 34 + 13 = 51. Advancing y here keeps the measured body height right, so
    // anything added to the row has to move y as well.
    auto chipRow = [&](const QStringList &texts, const QList<QColor> &colors, const QList<QChar> &icons,
                       const QString &hidden) {
        y += 4;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QColor color = colors.value(i, theme.secondary);
            const QRectF box(inner.left(), y, inner.width(), 15);
            // The size of the colour list selects the style: session rows pass none and get plain
            // text without a box, planned rows pass one colour per chip.
            if (i < colors.size())
                paintRoundedBox(painter, box, 4, withOpacity(color, 0.1), withOpacity(color, 0.3), 1);
            // A missing icon falls back to the first, so the session row can pass a single icon
            // for all its chips.
            drawIconGlyph(painter, QRectF(box.left() + 2, box.top() + 1.5, 12, 12),
                          icons.value(i, icons.value(0)), color, 12);
            painter.setFont(chip);
            painter.setPen(i < colors.size() ? color : theme.onSurface);
            const QRectF text = box.adjusted(16, 0, -2, 0);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                             chipMetrics.elidedText(texts[i], Qt::ElideRight, text.width()));
            y += 17;
        }
        if (!hidden.isEmpty()) {
            QFont italic = chip;
            italic.setItalic(true);
            painter.setFont(italic);
            painter.setPen(withOpacity(theme.onSurface, 0.7));
            painter.drawText(QRectF(inner.left(), y, inner.width(), 12), Qt::AlignLeft | Qt::AlignVCenter,
                             hidden.trimmed());
            y += 13;
        }
    };
    if (!layout.sessionChips.isEmpty() || !layout.hiddenSessions.isEmpty())
        chipRow(layout.sessionChips, {}, {materialIcon("fitness_center")}, layout.hiddenSessions);
    if (!layout.plannedChips.isEmpty() || !layout.hiddenPlanned.isEmpty()) {
        QStringList texts;
        QList<QColor> colors;
        QList<QChar> icons;
        for (qsizetype i = 0; i < layout.plannedChips.size(); ++i) {
            texts << layout.plannedChips[i].first;
            colors << layout.plannedChips[i].second;
            // The index fits both lists because the layout takes planned sessions from the front
            // in their own order.
            icons << plannedIcon(m_day.plannedSessions[i].status);
        }
        chipRow(texts, colors, icons, layout.hiddenPlanned);
    }
    if (!layout.tagNames.isEmpty() || layout.hiddenTags > 0) {
        y += 4;
        double x = inner.left();
        QFont tagFont = textFont(TextStyle::SmallLabel, 8);
        painter.setFont(tagFont);
        for (qsizetype i = 0; i < layout.tagNames.size(); ++i) {
            // Read as the tag chip reads it: the "#" forms of the tag editor and templates too.
            const QColor color = readChipColor(m_day.tags[size_t(i)].color);
            // The 14 covers the dot with its margin on the left and the space on the right of the
            // name.
            const double w = QFontMetricsF(tagFont).horizontalAdvance(layout.tagNames[i]) + 14;
            // Tags that do not fit beside the ones before them start a new line.
            if (x > inner.left() && x + w > inner.right()) {
                x = inner.left();
                y += 16;
            }
            const QRectF box(x, y, std::min(w, inner.right() - x), 14);
            paintRoundedBox(painter, box, 2, withOpacity(color, 0.15), withOpacity(color, 0.5), 0.7);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QRectF(box.left() + 3, box.center().y() - 2.5, 5, 5));
            painter.setPen(theme.onSurface);
            painter.drawText(box.adjusted(10, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             layout.tagNames[i]);
            x += w + 2;
        }
        // The hover area is the counter's box cut to the visible body, so a counter that is partly
        // scrolled away reacts only where it can be seen.
        if (layout.hiddenTags > 0) {
            const QString counter = QStringLiteral("+%1").arg(layout.hiddenTags);
            painter.setPen(withOpacity(theme.onSurface, 0.7));
            painter.drawText(QRectF(x, y, inner.right() - x, 14), Qt::AlignLeft | Qt::AlignVCenter, counter);
            // The pointer on the counter lists the tags it stands for.
            m_hiddenTagsArea =
                QRectF(x, y, QFontMetricsF(tagFont).horizontalAdvance(counter) + 4, 14).intersected(body);
            m_hiddenTagCount = layout.hiddenTags;
        }
        y += 14;
    }
    // Adding the scroll back gives the full height wherever the body stands: 90 of content
    // scrolled by 30 ends 60 below the top, and 60 + 30 is 90 again. Every block above must
    // therefore have moved y past itself.
    m_bodyHeight = y + m_scroll - body.top();
    painter.restore();
}

double BasicCalendarDay::maxScroll() const
{
    // A body of 90 in a view of 50 can move by 40; one that fits gives 0, never a negative limit.
    return std::max(0.0, m_bodyHeight - m_bodyViewHeight);
}

void BasicCalendarDay::wheelEvent(QWheelEvent *event)
{
    // The body scrolls when it does not fit; at its ends (or when it fits) the page behind scrolls.
    const double step =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 20;
    // A touchpad's pixels count as they are and a wheel notch of 120 as 20. Turning down gives a
    // negative step and so raises the offset: from 30 with a limit of 40, one notch reaches 50 and
    // is held at 40.
    const double scrolled = std::clamp(m_scroll - step, 0.0, maxScroll());
    // An ignored wheel event is passed on by Qt to the parent widget, which lets the page take
    // over at either end.
    if (scrolled == m_scroll) {
        event->ignore();
        return;
    }
    m_scroll = scrolled;
    event->accept();
    update();
}

QFuture<QList<ZavorizMenuItem>> BasicCalendarDay::dayMenuItems()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    ZavorizDatabase *database = registry.find<ZavorizDatabase>();
    AbstractTrainingSessionTemplateRepository *templates =
        registry.find<AbstractTrainingSessionTemplateRepository>();
    // Filled step by step by the loading chain and read by the last step, so it is shared between
    // them instead of belonging to this call.
    auto data = std::make_shared<DayMenuData>();
    QFuture<void> loaded = QtFuture::makeReadyFuture();
    if (database) {
        loaded = andThen(getAbstractTags(*database), [data](std::vector<AbstractTagModel> tags) {
            data->abstractTags = std::move(tags);
        });
        // Each session's query is hung on the one before it, so the results are appended in
        // session order. The remove menu pairs them with the sessions by index and depends on
        // that.
        for (const CalendarTrainingSession &session : m_day.trainingSessions) {
            loaded = andThen(
                unwrapped(andThen(loaded, [database, data,
                                           id = session.id] { return getTagsForSessions(*database, {id}); })),
                [data](std::vector<TagModel> tags) { data->sessionTags.push_back(std::move(tags)); });
        }
    }
    // Templates only supply titles for planned sessions, so a day without any skips the query.
    if (templates && !m_day.plannedSessions.isEmpty()) {
        loaded = andThen(unwrapped(andThen(loaded, [templates] { return templates->getTemplates(); })),
                         [data](QList<TrainingSessionTemplate> list) { data->templates = std::move(list); });
    }
    // The cell can be destroyed while the data loads or the menu is open. The day is therefore
    // copied, and cell and controller are held by guarded pointers that are tested before use.
    QPointer<BasicCalendarDay> self(this);
    const BasicCalendarDayData day = m_day;
    QPointer<BasicCalendarQueryController> controller(&m_controller);
    return thenIn(loaded, uiThread(), [self, controller, day, data, database]() {
        // Asks for the controller's range as it is when the action finishes, not as it was when
        // the menu opened, so the grid stays where the user has moved it.
        auto reload = [controller] {
            if (controller)
                controller->fetchDataForRange(controller->dateRange());
        };
        QList<ZavorizMenuItem> items;
        ZavorizMenuItem header;
        header.label = DateFormatHelper::formatDateWithoutListening(registeredDateFormat(), day.date());
        // A disabled entry serves as a heading: the date is readable but cannot be chosen.
        header.enabled = false;
        items << header;
        for (const CalendarTrainingSession &s : day.trainingSessions) {
            items << ZavorizMenuItem{materialIcon("fitness_center"),
                                     s.name + QStringLiteral(" - ") + startText(s.startTime) +
                                         QStringLiteral(" (") + formatSessionDuration(s.durationSeconds) +
                                         QLatin1Char(')'),
                                     [id = s.id] { openTrainingSessionDetailsById(id); }};
        }
        if (!day.trainingSessions.empty()) {
            ZavorizMenuItem add{materialIcon("sell"), QStringLiteral("Add Tag to Session"), {}};
            for (const CalendarTrainingSession &s : day.trainingSessions) {
                ZavorizMenuItem perSession{
                    QChar(), s.name + QStringLiteral(" (") + startText(s.startTime) + QLatin1Char(')'), {}};
                perSession.subItems << ZavorizMenuItem{
                    materialIcon("open_in_new"), QStringLiteral("Open tag dialog..."), [self, s, reload] {
                        // The dialog needs the cell as its parent, so without the cell nothing
                        // opens.
                        if (!self)
                            return;
                        AssignTagDialogOptions options;
                        options.sessionId = s.id;
                        options.onSave = [self, reload](const std::vector<TagModel> &) {
                            // The reload stands outside the test: the tags have been saved even if
                            // this cell has been replaced meanwhile, and the grid has to show
                            // them.
                            if (self)
                                notifySuccess(QStringLiteral("Tag(s) assigned."));
                            reload();
                        };
                        AssignTagDialog::show(self, s.startTime, options);
                    }};
                // The kinds were read from the database, so without one this list is empty and no
                // entry exists that would dereference the null pointer. The same goes for the
                // remove entries below.
                for (const AbstractTagModel &kind : data->abstractTags) {
                    ZavorizMenuItem entry{
                        materialIcon("circle"), kind.displayName(), [database, kind, s, reload] {
                            Tag tag;
                            tag.id = newUuid();
                            tag.abstractTagId = kind.id;
                            // All four times are the session's start, which makes the tag a point
                            // in time; the session id is what ties it to the session.
                            tag.startTime = tag.endTime = tag.startDay = tag.endDay = s.startTime;
                            tag.sessionId = s.id;
                            tag.integration = QStringLiteral("zavoriz");
                            whenDone(insertTag(*database, tag), uiThread(),
                                     [name = kind.displayName(), reload] {
                                         notifySuccess(QStringLiteral("Tag '%1' added.").arg(name));
                                         reload();
                                     });
                        }};
                    entry.iconColor = kind.safeParseColor();
                    perSession.subItems << entry;
                }
                add.subItems << perSession;
            }
            items << add;
            ZavorizMenuItem remove{materialIcon("delete"), QStringLiteral("Remove Tag from Session"), {}};
            // Bounded by both lists, because without a database no tag lists were loaded. Sessions
            // without tags are skipped, and the whole submenu is left out when none has any.
            for (size_t i = 0; i < day.trainingSessions.size() && i < data->sessionTags.size(); ++i) {
                if (data->sessionTags[i].empty())
                    continue;
                const CalendarTrainingSession &s = day.trainingSessions[i];
                ZavorizMenuItem perSession{
                    QChar(), s.name + QStringLiteral(" (") + startText(s.startTime) + QLatin1Char(')'), {}};
                for (const TagModel &tag : data->sessionTags[i]) {
                    ZavorizMenuItem entry{
                        materialIcon("circle"), tag.displayName(), [self, database, tag, reload] {
                            whenDone(removeTag(*database, tag.id), uiThread(),
                                     [self, name = tag.displayName(), reload] {
                                         if (self)
                                             notifySuccess(QStringLiteral("Tag '%1' removed.").arg(name));
                                         reload();
                                     });
                        }};
                    // The dot in the tag's colour; grey when its text does not read.
                    entry.iconColor = tag.colorAsColor().value_or(QColor::fromRgba(0xFF9E9E9E));
                    perSession.subItems << entry;
                }
                remove.subItems << perSession;
            }
            if (!remove.subItems.isEmpty())
                items << remove;
        }
        if (!day.plannedSessions.isEmpty()) {
            ZavorizMenuItem plannedHeader;
            plannedHeader.label = QStringLiteral("Planned Sessions (%1)").arg(day.plannedSessions.size());
            plannedHeader.enabled = false;
            items << plannedHeader;
            for (const PlannedTrainingSession &p : day.plannedSessions) {
                // The template's id stands in as the title when no loaded template matches, for
                // instance when no repository is registered.
                QString title = p.templateId;
                for (const TrainingSessionTemplate &t : data->templates) {
                    if (t.id == p.templateId)
                        title = t.title;
                }
                items << ZavorizMenuItem{plannedIcon(p.status),
                                         title + QStringLiteral(" - ") +
                                             startText(p.scheduledDate.toLocalTime()) + QStringLiteral(" (") +
                                             statusName(p.status) + QLatin1Char(')'),
                                         [] {}};
            }
        }
        return items;
    });
}

void BasicCalendarDay::showDayMenu(const QPoint &position)
{
    // The menu appears once everything is loaded, at the point of the click that was passed in.
    whenDone(dayMenuItems(), this, [this, position](QList<ZavorizMenuItem> items) {
        showZavorizContextMenu(this, items, position);
    });
}

} // namespace zavoriz

#include "moc_basic_calendar_day.cpp"
