#include "training/session_explorer/views/session_item_delegate.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "tags/tag_color.h"
#include "training/session_explorer/session_explorer_list_model.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zavoriz {

namespace {

constexpr int kMonthHeight = 44;
constexpr int kMargin = 4;
constexpr int kPadding = 10;
constexpr int kFadeMs = 300;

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
    m_fadeTimer.setInterval(16);
    connect(&m_fadeTimer, &QTimer::timeout, this, [this] {
        bool running = false;
        for (const Fade &fade : std::as_const(m_fades))
            running = running || fade.clock.elapsed() < kFadeMs;
        running = running || (m_hoverClock.isValid() && m_hoverClock.elapsed() < hoverMs);
        if (!running)
            m_fadeTimer.stop();
        emit repaintNeeded();
    });
}

const char *SessionItemDelegate::sessionTypeIcon(const QString &type)
{
    const QString lower = type.toLower();
    if (lower == QLatin1String("cycling"))
        return "directions_bike";
    if (lower == QLatin1String("strength training"))
        return "fitness_center";
    return "directions_run";
}

QRect SessionItemDelegate::cardRect(const QRect &rowRect)
{
    return rowRect.adjusted(kMargin, 3, -kMargin, -3);
}

QRect SessionItemDelegate::moreButtonRect(const QRect &rowRect)
{
    const QRect card = cardRect(rowRect);
    return QRect(card.right() - kPadding - 24, card.top() + 6, 26, 24);
}

QSize SessionItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 280;
    if (index.data(SessionExplorerListModel::KindRole).toInt() == int(SessionExplorerListModel::RowKind::Month))
        return QSize(width, kMonthHeight);
    const TrainingSessionSearchResult &session = m_model.sessionAt(index.row());
    int height = 6 + kPadding + 20 + 22 + kPadding;
    if (session.duration > 0)
        height += 18;
    if (!session.tags.empty())
        height += 26;
    return QSize(width, height);
}

void SessionItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(SessionExplorerListModel::KindRole).toInt() == int(SessionExplorerListModel::RowKind::Month))
        paintMonth(painter, option, index);
    else
        paintSession(painter, option, index);
    painter->restore();
}

void SessionItemDelegate::paintMonth(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &theme = currentTheme();
    const bool expanded = index.data(SessionExplorerListModel::ExpandedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QColor accent = expanded || hovered ? theme.primary : theme.kitMutedForeground;
    const QRect box = option.rect.adjusted(kMargin, 4, -kMargin, expanded ? 0 : -4);
    QPainterPath path;
    const double r = 8;
    if (expanded) {
        path.moveTo(box.left(), box.bottom() + 1);
        path.lineTo(box.left(), box.top() + r);
        path.quadTo(box.left(), box.top(), box.left() + r, box.top());
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.right(), box.top(), box.right(), box.top() + r);
        path.lineTo(box.right(), box.bottom() + 1);
    } else {
        path.addRoundedRect(QRectF(box), r, r);
    }
    painter->setPen(QPen(withOpacity(accent, expanded || hovered ? 0.8 : 0.35), 1));
    painter->setBrush(hovered ? withOpacity(theme.primary, 0.06) : theme.card);
    painter->drawPath(path);

    QRect row = box.adjusted(kPadding, 0, -kPadding, 0);
    drawGlyph(painter, QRect(row.left(), row.top(), 20, row.height()), expanded ? "event" : "calendar_today",
              accent, 16);
    painter->setFont(textFont(TextStyle::MediumBody, 13, 600));
    painter->setPen(expanded || hovered ? theme.primary : theme.onSurface);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QRect titleRect(row.left() + 28, row.top(), row.width() - 80, row.height());
    painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
    const int titleWidth = painter->fontMetrics().horizontalAdvance(title);
    painter->setFont(textFont(TextStyle::SmallBody, 11));
    painter->setPen(accent);
    painter->drawText(QRect(titleRect.left() + titleWidth + 8, row.top(), 60, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      QString::number(index.data(SessionExplorerListModel::SessionCountRole).toInt()));
    // The chevron points right while collapsed and down while expanded.
    drawGlyph(painter, QRect(row.right() - 20, row.top(), 20, row.height()), expanded ? "expand_more" : "chevron_right",
              accent, 18);
}

QColor SessionItemDelegate::frameColor(const QString &sessionId, const QColor &target) const
{
    auto it = m_fades.find(sessionId);
    if (it == m_fades.end()) {
        if (!target.isValid())
            return {};
        // A row first seen in the workbench fades its frame in from transparent.
        it = m_fades.insert(sessionId, Fade{QColor(), target, {}});
        it->clock.start();
        m_fadeTimer.start();
    } else if (it->to != target) {
        const double t = std::min(1.0, it->clock.elapsed() / double(kFadeMs));
        it->from = mix(it->from, it->to, QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t));
        it->to = target;
        it->clock.restart();
        m_fadeTimer.start();
    }
    const double t = std::min(1.0, it->clock.elapsed() / double(kFadeMs));
    const QColor now = mix(it->from, it->to, QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t));
    if (t >= 1.0 && !target.isValid())
        m_fades.erase(it);
    return now;
}

double SessionItemDelegate::hoverScaleAt(bool entering, qint64 elapsedMs)
{
    const double t = std::clamp(double(elapsedMs) / hoverMs, 0.0, 1.0);
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    return entering ? 1.0 + 0.02 * eased : 1.02 - 0.02 * eased;
}

double SessionItemDelegate::hoverScale(const QString &sessionId) const
{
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
    if (sessionId == m_hoveredId)
        return;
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
    const QColor frame = frameColor(session.id, index.data(SessionExplorerListModel::WorkbenchColorRole).value<QColor>());

    painter->setBrush(hovered ? mix(theme.card, theme.primary, 0.06) : theme.card);
    painter->setPen(QPen(withOpacity(theme.kitBorder, 0.9), 1));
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

    if (session.duration > 0) {
        painter->setFont(textFont(TextStyle::SmallBody, 11));
        painter->setPen(theme.kitMutedForeground);
        painter->drawText(QRect(inner.left(), y, inner.width(), 18), Qt::AlignVCenter | Qt::AlignLeft,
                          sessionMetricsLine(session));
        y += 18;
    }
    if (!session.tags.empty()) {
        y += 4;
        int x = inner.left();
        painter->setFont(textFont(TextStyle::SmallBody, 10, 500));
        for (const TrainingSessionSearchTag &tag : session.tags) {
            QString name = tag.name();
            if (name.isEmpty())
                name = QStringLiteral("Unknown");
            const QColor color = readChipColor(tag.color());
            const int width = painter->fontMetrics().horizontalAdvance(name) + 22;
            if (x + width > inner.right() && x > inner.left())
                break;   // one row of chips; the rest stays in the context menu
            const QRectF chip(x, y, width, 18);
            painter->setPen(QPen(withOpacity(color, 0.5), 1));
            painter->setBrush(withOpacity(color, 0.15));
            painter->drawRoundedRect(chip, 4, 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawEllipse(QPointF(x + 8, y + 9), 3, 3);
            painter->setPen(theme.onSurface);
            painter->drawText(chip.adjusted(14, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
            x += width + 6;
        }
    }
    painter->restore();
}

} // namespace zavoriz

#include "moc_session_item_delegate.cpp"
