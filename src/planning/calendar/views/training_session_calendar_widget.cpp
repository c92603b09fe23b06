/*
 * Draws one recorded session as a tinted, bordered block, either straight through a painter or as
 * a small clickable widget. The widget holds its content, its form and a callback, and its paint
 * event hands the first two to the same free function that a larger view can call with a rectangle
 * of its own. Both forms take the detail text from one helper and shorten it to the width at hand.
 */
#include "planning/calendar/views/training_session_calendar_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/session_texts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "planning/calendar/planning_calendar_style.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace zavoriz {

QString sessionBlockDetail(const SessionBlockContent &content)
{
    return sessionBlockDetailLine(content.startTime.time(), content.durationSeconds, content.distance,
                                  content.distanceUnit, content.heartRate);
}

void paintSessionBlock(QPainter &painter, const QRectF &rect, const SessionBlockContent &content, bool isCompact,
                       const QFont &baseFont)
{
    const ThemeColors &theme = currentTheme();
    const QColor color = sportColor(content.type);
    // Saved here and restored at the end, so a caller that paints several blocks in a row gets its
    // own pen, brush, font and render hints back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of the 1 px border on pixel centres, which keeps it
    // sharp and inside rect.
    paintRoundedBox(painter, rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, withOpacity(color, 0.1), withOpacity(color, 0.6), 1);
    const QString detail = sessionBlockDetail(content);
    if (isCompact) {
        const QRectF inner = rect.adjusted(3, 1, -3, -1);
        drawIconGlyph(painter, QRectF(inner.left(), inner.center().y() - 5, 10, 10), materialIcon("fitness_center"), color, 10);
        QFont font = baseFont;
        font.setPixelSize(8);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(color);
        // The text begins 12 px in: 10 for the icon and a gap of 2. The width shrinks by the same
        // 12, so the shortened text ends at the inner edge.
        const QRectF text(inner.left() + 12, inner.top(), inner.width() - 12, inner.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(detail, Qt::ElideRight, text.width()));
    } else {
        const QRectF inner = rect.adjusted(4, 2, -4, -2);
        QFont typeFont = baseFont;
        typeFont.setPixelSize(9);
        typeFont.setWeight(QFont::DemiBold);
        const QFontMetricsF typeMetrics(typeFont);
        const double line = typeMetrics.height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(inner.left(), inner.top() + (line - 4) / 2, 4, 4));
        painter.setFont(typeFont);
        painter.setPen(theme.onSurface);
        const QRectF typeRect(inner.left() + 7, inner.top(), inner.width() - 7, line);
        painter.drawText(typeRect, Qt::AlignLeft | Qt::AlignVCenter, typeMetrics.elidedText(content.type, Qt::ElideRight, typeRect.width()));
        if (inner.height() >= line + 2 + 8) {
            QFont detailFont = baseFont;
            detailFont.setPixelSize(8);
            painter.setFont(detailFont);
            painter.setPen(withOpacity(theme.onSurface, 0.7));
            const QRectF detailRect(inner.left(), inner.top() + line + 2, inner.width(), QFontMetricsF(detailFont).height());
            painter.drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(detailFont).elidedText(detail, Qt::ElideRight, detailRect.width()));
        }
    }
    painter.restore();
}

TrainingSessionCalendarWidget::TrainingSessionCalendarWidget(SessionBlockContent content, bool isCompact,
                                                             std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_content(std::move(content)), m_compact(isCompact), m_onTap(std::move(onTap))
{
    // Without a callback the block ignores clicks, so it keeps the normal cursor.
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

QSize TrainingSessionCalendarWidget::sizeHint() const
{
    return m_compact ? QSize(120, 14) : QSize(140, 30);
}

void TrainingSessionCalendarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSessionBlock(painter, rect(), m_content, m_compact, font());
}

void TrainingSessionCalendarWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must be inside the widget: Qt sends it here even when the pointer has left, so
    // moving off before letting go cancels the tap.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
}

}  // namespace zavoriz

#include "moc_training_session_calendar_widget.cpp"
