/*
 * Sizes and paints the month headers and session cards of a list straight from its model. sizeHint
 * notes the viewport width, and both the row heights and the chip drawing use it, so the two agree
 * when rows are sized before they are painted. Painting also drives the animation: it compares a
 * row's wanted look with the state kept in mutable members, starts a frame fade, hover or header
 * ramp when that changed, and a shared timer emits repaintNeeded until they have run out. Session
 * rows of a month opening or closing are cut by the share the model reports.
 */
#include "training/session_explorer/views/session_item_delegate.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "tags/tag_color.h"
#include "training/session_explorer/session_explorer_list_model.h"

#include <QAbstractItemView>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zavoriz {

namespace {

constexpr int kMonthHeight = 44;
constexpr int kMargin = 4;
constexpr int kPadding = 10;
constexpr int kFadeMs = 300;
// A tag chip: 18 high, its name 22 narrower than it (the dot and the insets), 6 apart on a line
// and 4 between lines.
constexpr int kChipHeight = 18;
constexpr int kChipInset = 22;
constexpr int kChipGap = 6;
constexpr int kChipLineGap = 4;

// Blends linearly from `a` (t = 0) to `b` (t = 1); callers keep t within 0 to 1. An invalid colour
// counts as the other one at alpha 0, so a fade from nothing to red at t = 0.5 gives red at half
// alpha, not a darkened red.
QColor mix(const QColor &a, const QColor &b, double t)
{
    const QColor from = a.isValid() ? a : QColor(b.red(), b.green(), b.blue(), 0);
    const QColor to = b.isValid() ? b : QColor(from.red(), from.green(), from.blue(), 0);
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

void drawGlyph(QPainter *painter, const QRect &rect, const char *icon, const QColor &color, int size)
{
    painter->setFont(iconFont(size));
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, QString(materialIcon(icon)));
}

} // namespace

SessionItemDelegate::SessionItemDelegate(SessionExplorerListModel &model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
    // The offsets are running sums over the old rows, and new rows would index them with places
    // that no longer fit.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { m_bodyOffsets.clear(); });
    m_fadeTimer.setInterval(16);
    // The signal is emitted even on the tick that stops the timer, so the end state gets painted:
    // a 300 ms fade still runs at 288 ms, and the tick at about 304 ms stops the timer and asks
    // for the last repaint.
    connect(&m_fadeTimer, &QTimer::timeout, this, [this] {
        bool running = false;
        for (const Fade &fade : std::as_const(m_fades))
            running = running || fade.clock.elapsed() < kFadeMs;
        // A QElapsedTimer that was never started has no meaningful elapsed time, so the hover
        // counts only once its clock is valid.
        running = running || (m_hoverClock.isValid() && m_hoverClock.elapsed() < hoverMs) || rampsRunning();
        if (!running)
            m_fadeTimer.stop();
        emit repaintNeeded();
    });
}

const char *SessionItemDelegate::sessionTypeIcon(const QString &type)
{
    // The imports name one sport in many ways (a FIT profile name, Polar's key, TCX's sport): the
    // sport's kind decides, so a road ride from a bike computer gets the bike.
    // The common glyph stands for runs, swims and walks alike, so it is none of their pictures
    // (nor the whistle of "other sports"): a stopwatch, which any session is.
    const SportKind kind = sportKindOf(type);
    if (kind == SportKind::Ride || kind == SportKind::Strength)
        return sportIconName(kind);
    return "timer";
}

QRect SessionItemDelegate::cardRect(const QRect &rowRect)
{
    return rowRect.adjusted(kMargin, 3, -kMargin, -3);
}

QRect SessionItemDelegate::moreButtonRect(const QRect &rowRect)
{
    const QRect card = cardRect(rowRect);
    // The button shares the date line: 6 below the card's top and 24 high, as in paintSession. In
    // a row 280 wide at x 0 the card's right() is 275, so the button covers x 241 to 266, and the
    // date text ends before it at 235.
    return QRect(card.right() - kPadding - 24, card.top() + 6, 26, 24);
}

// Returns one place per tag in the order of `tags`; paintSession relies on this to pair a place
// with its tag by index. In a width of 100, chips 60 and 50 wide do not share a line: the second
// would start at 66 and end at 116, so it goes to x 0, y 22.
std::vector<SessionItemDelegate::TagChipPlace>
SessionItemDelegate::layoutTagChips(const std::vector<TrainingSessionSearchTag> &tags, int width)
{
    const QFontMetrics metrics(textFont(TextStyle::SmallBody, 10, 500));
    std::vector<TagChipPlace> places;
    int x = 0;
    int y = 0;
    for (const TrainingSessionSearchTag &tag : tags) {
        QString name = tag.name();
        if (name.isEmpty())
            name = QStringLiteral("Unknown");
        int chipWidth = metrics.horizontalAdvance(name) + kChipInset;
        // The first chip of a line never wraps, however wide it is; otherwise a chip wider than
        // the area would leave an empty line above it.
        if (x > 0 && x + chipWidth > width) {
            x = 0;
            y += kChipHeight + kChipLineGap;
        }
        // Reached after the wrap, so a name is shortened only where its chip already starts a
        // line. The chip then fills that line, and the next one wraps.
        if (chipWidth > width) {
            name = metrics.elidedText(name, Qt::ElideRight, std::max(0, width - kChipInset));
            chipWidth = width;
        }
        places.push_back(TagChipPlace{QRect(x, y, chipWidth, kChipHeight), name});
        x += chipWidth + kChipGap;
    }
    return places;
}

// Must equal the inner width that paintSession draws in, or the chips would wrap differently from
// the measured height. For a row of 280 it is 280 - 8 - 20 = 252.
int SessionItemDelegate::chipsWidth() const
{
    return m_rowWidth - 2 * kMargin - 2 * kPadding;
}

int SessionItemDelegate::fullSessionHeight(int row) const
{
    const TrainingSessionSearchResult &session = m_model.sessionAt(row);
    // Mirrors the vertical steps of paintSession: 3 margin, 6 above the date, 24 for the date, 22
    // for the type, 10 padding and 3 margin make 68. A step changed in one place has to change in
    // the other.
    int height = 6 + kPadding + 20 + 22 + kPadding;
    if (session.duration > 0)
        height += 18;
    if (!session.tags.empty()) {
        const std::vector<TagChipPlace> chips = layoutTagChips(session.tags, chipsWidth());
        // The last chip lies on the lowest line, and QRect::bottom() is one less than top plus
        // height, hence the 1. One line of chips adds 4 + 18 + 4 = 26, two lines add 4 + 40 + 4 =
        // 48.
        height += 4 + chips.back().rect.bottom() + 1 + 4;
    }
    return height;
}

// Shares out the visible part of the month's body from the top. With three cards of 68 the offsets
// are 0, 68, 136, 204; at a share of 0.5, 102 shows, so the cards get 68, 34 and 0.
int SessionItemDelegate::sessionRowHeight(int row) const
{
    const int full = fullSessionHeight(row);
    const double share = m_model.bodyShare(m_model.monthKeyAt(row));
    if (share >= 1.0)
        return full;
    // The body shows from its top edge: the cards above this one take their part first.
    std::vector<int> &offsets = m_bodyOffsets[m_model.monthKeyAt(row)];
    // Built when the first row of the month is asked for, and reused for its other rows and the
    // following animation steps. The leading 0 is the first card's offset and also marks the list
    // as built.
    if (offsets.empty()) {
        offsets.push_back(0);
        for (int r = m_model.firstSessionRow(row);
             r < m_model.rowCount() && m_model.kindAt(r) == SessionExplorerListModel::RowKind::Session; ++r)
            offsets.push_back(offsets.back() + fullSessionHeight(r));
    }
    const int above = offsets[size_t(m_model.placeInMonth(row))];
    const int shown = int(std::lround(share * offsets.back()));
    // Cards wholly inside the visible part keep their full height, and cards below its edge get 0
    // instead of a negative height.
    return std::clamp(shown - above, 0, full);
}

QSize SessionItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 280;
    // The cards are laid out for the width the rows get, so their chips wrap where they are drawn.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int rowWidth = view && view->viewport()->width() > 0 ? view->viewport()->width() : width;
    // Another width can wrap the chips differently and so change card heights, which makes the
    // sums of all months stale.
    if (rowWidth != m_rowWidth) {
        m_rowWidth = rowWidth;
        m_bodyOffsets.clear();
    }
    if (index.data(SessionExplorerListModel::KindRole).toInt() ==
        int(SessionExplorerListModel::RowKind::Month))
        return QSize(width, kMonthHeight);
    return QSize(width, sessionRowHeight(index.row()));
}

void SessionItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(SessionExplorerListModel::KindRole).toInt() ==
        int(SessionExplorerListModel::RowKind::Month)) {
        paintMonth(painter, option, index);
    } else {
        const double share = m_model.bodyShare(m_model.monthKeyAt(index.row()));
        if (share >= 1.0) {
            paintSession(painter, option, index);
        } else {
            // A card of a month opening or closing: whole, cut at the row's edge, fading.
            QStyleOptionViewItem whole = option;
            // The drawing is laid out from the top of this rectangle, so the full height keeps the
            // card's shape; with the row's own height the card would be squeezed rather than cut.
            whole.rect.setHeight(fullSessionHeight(index.row()));
            painter->setClipRect(option.rect);
            painter->setOpacity(share);
            paintSession(painter, whole, index);
        }
    }
    painter->restore();
}

// Reads a ramp without starting or turning it. A key that was never painted gives 0, even for a
// month that is expanded.
double SessionItemDelegate::rampNow(const QString &key) const
{
    const auto it = m_ramps.constFind(key);
    if (it == m_ramps.constEnd())
        return 0.0;
    const double t = std::clamp(double(m_model.animationNow() - it->start) / it->ms, 0.0, 1.0);
    return it->from + (it->to - it->from) * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
}

double SessionItemDelegate::ramp(const QString &key, double target, int ms) const
{
    const qint64 now = m_model.animationNow();
    auto it = m_ramps.find(key);
    if (it == m_ramps.end()) {
        // Dating the start back by `ms` makes the ramp already finished, so a header painted for
        // the first time shows its state at once and needs no timer.
        m_ramps.insert(key, Ramp{target, target, now - ms, ms});
        return target;
    }
    // The new ramp starts from the value on screen, read before the old ramp is overwritten, so
    // turning back midway does not jump. Left 75 ms into a 150 ms hover, the value is 0.5 and
    // eases from there to 0 over a full 150 ms.
    if (it->to != target) {
        *it = Ramp{rampNow(key), target, now, ms};
        if (!m_fadeTimer.isActive())
            m_fadeTimer.start();
    }
    return rampNow(key);
}

bool SessionItemDelegate::rampsRunning() const
{
    const qint64 now = m_model.animationNow();
    for (const Ramp &r : std::as_const(m_ramps)) {
        // Finished ramps stay in the hash because they remember the last target, so running is
        // decided by time, not by presence.
        if (now - r.start < r.ms)
            return true;
    }
    return false;
}

void SessionItemDelegate::paintMonth(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &theme = currentTheme();
    const QString key = index.data(SessionExplorerListModel::MonthKeyRole).toString();
    const bool expanded = index.data(SessionExplorerListModel::ExpandedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Colours, border and shape follow the hover and the expanded flag over 150 ms.
    const double highlight = ramp(QLatin1Char('h') + key, expanded || hovered ? 1.0 : 0.0, headerMs);
    // Drives the background tint alone. An expanded header thus keeps its accent colour when the
    // pointer leaves, but loses the tint.
    const double hover = ramp(QLatin1Char('t') + key, hovered ? 1.0 : 0.0, headerMs);
    const double shape = ramp(QLatin1Char('s') + key, expanded ? 1.0 : 0.0, headerMs);
    const double turn = ramp(QLatin1Char('c') + key, expanded ? 1.0 : 0.0, chevronMs);
    const QColor accent = mix(theme.kitMutedForeground, theme.primary, highlight);
    // The gap below the box closes as the month opens: in a row of 44 the box is 36 high when
    // collapsed and 40 when open, where it reaches the row's lower edge.
    const QRect box = option.rect.adjusted(kMargin, 4, -kMargin, -int(std::lround(4 * (1.0 - shape))));
    QPainterPath path;
    const double r = 8;
    // This path is left open so that the pen draws no line along the bottom; QPainter still fills
    // it as if it were closed.
    if (shape >= 1.0) {
        // Open at the bottom: the month's cards continue the block.
        path.moveTo(box.left(), box.bottom() + 1);
        path.lineTo(box.left(), box.top() + r);
        path.quadTo(box.left(), box.top(), box.left() + r, box.top());
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.right(), box.top(), box.right(), box.top() + r);
        path.lineTo(box.right(), box.bottom() + 1);
    } else {
        // The bottom corners square off as the month opens.
        const double bottom = r * (1.0 - shape);
        const QRectF b(box);
        path.moveTo(b.left(), b.top() + r);
        path.quadTo(b.left(), b.top(), b.left() + r, b.top());
        path.lineTo(b.right() - r, b.top());
        path.quadTo(b.right(), b.top(), b.right(), b.top() + r);
        path.lineTo(b.right(), b.bottom() - bottom);
        path.quadTo(b.right(), b.bottom(), b.right() - bottom, b.bottom());
        path.lineTo(b.left() + bottom, b.bottom());
        path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bottom);
        path.closeSubpath();
    }
    // The border's opacity goes from 0.35 at rest to 0.8 when fully highlighted.
    painter->setPen(QPen(withOpacity(accent, 0.35 + 0.45 * highlight), 1));
    painter->setBrush(mix(theme.card, mix(theme.card, theme.primary, 0.06), hover));
    painter->drawPath(path);

    QRect row = box.adjusted(kPadding, 0, -kPadding, 0);
    drawGlyph(painter, QRect(row.left(), row.top(), 20, row.height()), expanded ? "event" : "calendar_today",
              accent, 16);
    painter->setFont(textFont(TextStyle::MediumBody, 13, 600));
    painter->setPen(mix(theme.onSurface, theme.primary, highlight));
    const QString title = index.data(Qt::DisplayRole).toString();
    const QRect titleRect(row.left() + 28, row.top(), row.width() - 80, row.height());
    painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
    // Measured while the title's font is still set; after the switch to the smaller font the count
    // would be placed too far left.
    const int titleWidth = painter->fontMetrics().horizontalAdvance(title);
    painter->setFont(textFont(TextStyle::SmallBody, 11));
    painter->setPen(accent);
    painter->drawText(QRect(titleRect.left() + titleWidth + 8, row.top(), 60, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      QString::number(index.data(SessionExplorerListModel::SessionCountRole).toInt()));
    // The chevron points down while expanded and is turned a quarter counter-clockwise (pointing
    // right) while collapsed; the turn takes 200 ms.
    const QRect chevron(row.right() - 20, row.top(), 20, row.height());
    painter->save();
    // Moves the origin to the chevron's centre for the turn and back for the drawing; without the
    // pair the glyph would swing around the painter's origin.
    painter->translate(QRectF(chevron).center());
    painter->rotate(-90.0 * (1.0 - turn));
    painter->translate(-QRectF(chevron).center());
    drawGlyph(painter, chevron, "expand_more", accent, 18);
    painter->restore();
}

QColor SessionItemDelegate::frameColor(const QString &sessionId, const QColor &target) const
{
    auto it = m_fades.find(sessionId);
    if (it == m_fades.end()) {
        // A session with no colour and no running fade gets no entry.
        if (!target.isValid())
            return {};
        // A row first seen in the workbench fades its frame in from transparent.
        it = m_fades.insert(sessionId, Fade{QColor(), target, {}});
        it->clock.start();
        m_fadeTimer.start();
    } else if (it->to != target) {
        // The colour on screen becomes the new start before `to` is replaced. A session whose
        // colour goes away 150 ms into its fade-in is at half alpha, and fades out from there.
        const double t = std::min(1.0, it->clock.elapsed() / double(kFadeMs));
        it->from = mix(it->from, it->to, QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t));
        it->to = target;
        it->clock.restart();
        m_fadeTimer.start();
    }
    const double t = std::min(1.0, it->clock.elapsed() / double(kFadeMs));
    const QColor now = mix(it->from, it->to, QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t));
    // Once a frame has faded out its entry is dropped, and later paints take the early return
    // above.
    if (t >= 1.0 && !target.isValid())
        m_fades.erase(it);
    return now;
}

// Times outside 0 to 150 ms are clamped, so the scale rests at its end value. At 75 ms the eased
// part is 0.875, which gives 1.0175 on entering and 1.0025 on leaving.
double SessionItemDelegate::hoverScaleAt(bool entering, qint64 elapsedMs)
{
    const double t = std::clamp(double(elapsedMs) / hoverMs, 0.0, 1.0);
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    return entering ? 1.0 + 0.02 * eased : 1.02 - 0.02 * eased;
}

double SessionItemDelegate::hoverScale(const QString &sessionId) const
{
    // "No card" is stored as an empty id, so an empty argument would otherwise match it below.
    if (sessionId.isEmpty() || !m_hoverClock.isValid())
        return 1.0;
    if (sessionId == m_hoveredId)
        return hoverScaleAt(true, m_hoverClock.elapsed());
    if (sessionId == m_leavingId)
        return hoverScaleAt(false, m_hoverClock.elapsed());
    return 1.0;
}

void SessionItemDelegate::setHoveredSession(const QString &sessionId) const
{
    // paint calls this on every repaint of the hovered card; without this return the clock would
    // restart each time and the card would never finish growing.
    if (sessionId == m_hoveredId)
        return;
    // One clock serves both the card that grows and the one that shrinks, so they start together.
    m_leavingId = m_hoveredId;
    m_hoveredId = sessionId;
    m_hoverClock.start();
    if (!m_fadeTimer.isActive())
        m_fadeTimer.start();
}

void SessionItemDelegate::paintSession(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &theme = currentTheme();
    const TrainingSessionSearchResult &session = m_model.sessionAt(index.row());
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The hover state is learned from painting. A card that is not under the pointer clears it
    // only if it was the hovered one, so painting other cards leaves it alone.
    if (hovered)
        setHoveredSession(session.id);
    else if (session.id == m_hoveredId)
        setHoveredSession(QString());
    const QRect card = cardRect(option.rect);
    // The card grows from its centre while hovered.
    const double scale = hoverScale(session.id);
    painter->save();
    if (scale != 1.0) {
        const QPointF centre = QRectF(card).center();
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
    }
    // Asked for even when the session has no colour, because this call is what starts and advances
    // the fade-out.
    const QColor frame = frameColor(session.id, index.data(SessionExplorerListModel::WorkbenchColorRole).value<QColor>());

    painter->setBrush(hovered ? mix(theme.card, theme.primary, 0.06) : theme.card);
    painter->setPen(QPen(withOpacity(theme.kitBorder, 0.9), 1));
    // Half the pen's width is taken off on each side here and for the frame (0.5 of 1, 1.25 of
    // 2.5), which keeps the strokes inside the card.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (frame.isValid() && frame.alpha() > 0) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(frame, 2.5));
        painter->drawRoundedRect(QRectF(card).adjusted(1.25, 1.25, -1.25, -1.25), 8, 8);
    }

    const QRect inner = card.adjusted(kPadding, 6, -kPadding, -kPadding);
    int y = inner.top();
    painter->setFont(textFont(TextStyle::SmallBody, 11));
    painter->setPen(theme.kitMutedForeground);
    // Without a start time the text is empty, but the line keeps its 24 so the height still
    // matches.
    const QString date = session.startTime ? DateFormatHelper::formatDate(m_datePattern, *session.startTime) : QString();
    painter->drawText(QRect(inner.left(), y, inner.width() - 30, 24), Qt::AlignVCenter | Qt::AlignLeft, date);
    drawGlyph(painter, moreButtonRect(option.rect), "more_horiz", theme.kitMutedForeground, 18);
    y += 24;

    drawGlyph(painter, QRect(inner.left(), y, 20, 20), sessionTypeIcon(session.type), theme.primary, 16);
    painter->setFont(textFont(TextStyle::MediumBody, 13, 600));
    painter->setPen(theme.onSurface);
    const QString type = session.type.isEmpty() ? QStringLiteral("Training Session") : session.type;
    const QRect typeRect(inner.left() + 26, y, inner.width() - 26, 20);
    painter->drawText(typeRect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(type, Qt::ElideRight, typeRect.width()));
    y += 22;

    // The same conditions as in fullSessionHeight, here and for the tags, decide whether a line
    // takes up room.
    if (session.duration > 0) {
        painter->setFont(textFont(TextStyle::SmallBody, 11));
        painter->setPen(theme.kitMutedForeground);
        painter->drawText(QRect(inner.left(), y, inner.width(), 18), Qt::AlignVCenter | Qt::AlignLeft,
                          sessionMetricsLine(session));
        y += 18;
    }
    if (!session.tags.empty()) {
        y += 4;
        painter->setFont(textFont(TextStyle::SmallBody, 10, 500));
        const std::vector<TagChipPlace> places = layoutTagChips(session.tags, chipsWidth());
        for (size_t i = 0; i < places.size(); ++i) {
            const TrainingSessionSearchTag &tag = session.tags[i];
            const QString &name = places[i].name;
            // A tag without a colour shows black.
            const QColor color =
                tag.color().isEmpty() ? QColor::fromRgba(0xFF000000) : readChipColor(tag.color());
            const QRectF chip = QRectF(places[i].rect).translated(inner.left(), y);
            painter->setPen(QPen(withOpacity(color, 0.5), 1));
            painter->setBrush(withOpacity(color, 0.15));
            painter->drawRoundedRect(chip, 4, 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            // The centre is at half the chip's height of 18, and the dot covers 5 to 11 from the
            // left, clear of the name that starts at 14.
            painter->drawEllipse(QPointF(chip.left() + 8, chip.top() + 9), 3, 3);
            painter->setPen(theme.onSurface);
            painter->drawText(chip.adjusted(14, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
        }
    }
    painter->restore();
}

} // namespace zavoriz

#include "moc_session_item_delegate.cpp"
