/*
 * Draws a target's progress as a segmented bar or as a ring, and switches between the two as the
 * controller's widget type asks. A change of the controller's state runs ProgressBar::render,
 * which hands the numbers to the bar or the ring; these store them and ask for a repaint, and the
 * ratios, colours and texts are worked out from the stored numbers when needed. The bar's geometry
 * is derived anew from the current width and height, so painting and the public accessors agree.
 * Widths also decide what is dropped on a small card, and the dropped text moves to a tooltip.
 */
#include "common_components/progress/views/progress_bar.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/progress/progress_bar_controller.h"
#include "common_components/progress/progress_bar_rules.h"
#include "common_components/value_formatting.h"

#include <QHBoxLayout>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

const QColor brightGreen = QColor::fromRgba(0xFF69F0AE);

// Works on its own copy of the colour and replaces its opacity rather than multiplying it.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

QColor trackColor()
{
    const ThemeColors &t = currentTheme();
    // An invalid QColor means the theme sets no container colour, so the plain surface stands in.
    return t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface;
}

} // namespace

// --- TargetProgressBar -----------------------------------------------------------------------

TargetProgressBar::TargetProgressBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("targetProgressBar"));
    // At most its whole height, less where the card is short (the track at least).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

namespace {
constexpr int fullTrackTop = 14;
constexpr int trackHeight = 48; // 10 above and below a 28-high row of segments
// paintEvent places the row with a literal 6 below the track; the two must stay equal, or the
// height checks no longer match what is drawn.
constexpr int periodRowGap = 6;
// The track's margins and the space around and between its segments: 8 at its sides, 10 inside
// it and 4 between segments while the segments have room; on a narrow card (a card of one slot
// holds 20 segments in about 75) the spaces shrink first, then the margins, so the segments
// stay visible and the filled part reads as a bar.
constexpr double fullSideMargin = 8;
constexpr double fullInnerPadding = 10;
constexpr double fullGap = 4;
constexpr double compactSideMargin = 2;
constexpr double compactInnerPadding = 4;
constexpr double minimumSegment = 2;

// The space between segments for an inner width: 4, or less so that no segment is narrower
// than the space after it; at least 1.
double segmentGap(double inner, int segments)
{
    if (segments < 2)
        return 0;
    // n segments and the n - 1 spaces between them, all equally wide, make 2n - 1 parts. An inner
    // width of 63 with 20 segments gives 63 / 39, cut to 1; 264 with 30 gives 264 / 59, cut to 4.
    return std::clamp(std::floor(inner / (2.0 * segments - 1)), 1.0, fullGap);
}

double segmentWidth(double inner, int segments, double gap)
{
    // Negative when the spaces alone exceed the inner width; segmentRects raises that to 0.
    return segments > 0 ? (inner - gap * (segments - 1)) / segments : 0;
}

// Whether the segments are too narrow with the full margins.
bool needsCompactTrack(double width, int segments)
{
    // Measured with the full margins whichever layout is then chosen, so trackRect and
    // segmentRects reach the same answer for one width. At 75 wide the inner width is 39, the gap
    // 1 and a segment (39 - 19) / 20 = 1, below 2, so the track turns compact.
    const double inner = width - 2 * fullSideMargin - 2 * fullInnerPadding;
    return segmentWidth(inner, segments, segmentGap(inner, segments)) < minimumSegment;
}
} // namespace

int TargetProgressBar::periodRowHeight() const
{
    // Rounded up so the whole-pixel height sums never leave the text short by a fraction.
    return int(std::ceil(QFontMetricsF(textFont(TextStyle::SmallBody)).height()));
}

QSize TargetProgressBar::sizeHint() const
{
    // The parts come to 68 plus the row of text, so the floor of 84 decides while that row is at
    // most 16 high.
    return {300, std::max(84, fullTrackTop + trackHeight + periodRowGap + periodRowHeight())};
}

QSize TargetProgressBar::minimumSizeHint() const
{
    // The track alone is the least height, as the period row can go to the tooltip; the width may
    // shrink freely.
    return {0, trackHeight};
}

bool TargetProgressBar::showsPeriodRow() const
{
    return height() >= trackHeight + periodRowGap + periodRowHeight();
}

double TargetProgressBar::trackTop() const
{
    if (!showsPeriodRow())
        return std::max(0, (height() - trackHeight) / 2);
    // The spare height goes above the track, up to 14. With a row 16 high the track and row need
    // 70, so a height of 76 puts the top at 6 and 84 or more puts it at 14.
    return std::clamp(height() - (trackHeight + periodRowGap + periodRowHeight()), 0, fullTrackTop);
}

void TargetProgressBar::updatePeriodTooltip()
{
    // Depends on both the height and the stored times, so resizeEvent and setProgress each call
    // it. An empty string removes a tooltip left from a shorter bar.
    setToolTip(showsPeriodRow() ? QString() : relativeText() + QStringLiteral(" \u2013 now"));
}

void TargetProgressBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updatePeriodTooltip();
}

void TargetProgressBar::setProgress(double target, double value,
                                    std::optional<ProgressTargetGranularity> granularity,
                                    const QDateTime &now)
{
    m_target = target;
    m_value = value;
    m_granularity = granularity;
    m_now = now;
    // Must follow the assignments, because the tooltip text is computed from the granularity and
    // time just stored.
    updatePeriodTooltip();
    update();
}

double TargetProgressBar::ratio() const
{
    return targetBarRatio(m_value, m_target);
}
int TargetProgressBar::segmentCount() const
{
    return progressSegmentCount(width());
}
int TargetProgressBar::filledCount() const
{
    return filledSegmentCount(segmentCount(), ratio());
}
QString TargetProgressBar::badgeText() const
{
    return progressBadgeText(ratio());
}

QString TargetProgressBar::relativeText() const
{
    // An invalid time means the current clock, read once so that the period and the distance from
    // its start use the same moment. Without a granularity the period is the month.
    const QDateTime now = m_now.isValid() ? m_now : QDateTime::currentDateTime();
    const DateTimeRange period =
        getDateRangeForGranularity(m_granularity.value_or(ProgressTargetGranularity::Monthly), now);
    return formatRelativeFromStart(period.start, now);
}

QRectF TargetProgressBar::trackRect() const
{
    // 10 above and below a 28-high row of segments.
    const double side = needsCompactTrack(width(), segmentCount()) ? compactSideMargin : fullSideMargin;
    return QRectF(side, trackTop(), std::max(0.0, width() - 2 * side), trackHeight);
}

QList<QRectF> TargetProgressBar::segmentRects() const
{
    const QRectF track = trackRect();
    const int segments = segmentCount();
    const double padding = needsCompactTrack(width(), segments) ? compactInnerPadding : fullInnerPadding;
    const double inner = std::max(0.0, track.width() - 2 * padding);
    const double gap = segmentGap(inner, segments);
    // Kept from going negative, so a very narrow bar yields empty rectangles instead of inverted
    // ones; the list still has one entry for each segment.
    const double cell = std::max(0.0, segmentWidth(inner, segments, gap));
    QList<QRectF> rects;
    rects.reserve(segments);
    for (int i = 0; i < segments; ++i)
        rects.append(QRectF(track.left() + padding + i * (cell + gap), track.top() + 10, cell, 28));
    return rects;
}

void TargetProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor track = trackColor();
    const QRectF trackRect = this->trackRect();
    p.setPen(Qt::NoPen);
    // A faint black copy 1.5 lower, painted first so that it reads as the track's shadow.
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawRoundedRect(trackRect.translated(0, 1.5), 10, 10);
    p.setBrush(withAlpha(track, 0.35));
    p.drawRoundedRect(trackRect, 10, 10);

    // The filled count and the rectangles both come from segmentCount at the current width, so the
    // index below can be compared with the count directly.
    const int filled = filledCount();
    const QList<QRectF> cells = segmentRects();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QRectF &r = cells.at(i);
        // At most half the width, so the corners of a narrow segment do not overlap.
        const double radius = std::min(6.0, r.width() / 2);
        p.setBrush(i < filled ? brightGreen : withAlpha(track, 0.18));
        p.drawRoundedRect(r, radius, radius);
    }

    // The badge, centred, its bottom 2 below the track's.
    const QString badge = badgeText();
    const QFont badgeFont = textFont(TextStyle::MediumLabel, 0, 700);
    const QFontMetricsF fm(badgeFont);
    // 10 of space at each side of the text, less where the bar is narrower than that.
    const double text = fm.horizontalAdvance(badge);
    // A text 50 wide gets 20 extra on a bar 300 wide, but 10 on one 60 wide; at least 4 is added
    // even if the text is wider than the bar.
    const QSizeF badgeSize(text + std::clamp(width() - text, 4.0, 20.0), fm.height() + 8);
    const QRectF badgeRect(width() / 2.0 - badgeSize.width() / 2, trackRect.bottom() + 2 - badgeSize.height(),
                           badgeSize.width(), badgeSize.height());
    // Painted after the segments because the badge lies over them.
    p.setBrush(withAlpha(brightGreen, 0.9));
    p.drawRoundedRect(badgeRect, 14, 14);
    p.setFont(badgeFont);
    p.setPen(Qt::black);
    p.drawText(badgeRect, Qt::AlignCenter, badge);

    // 6 below the track: the period's start at the left, "now" at the right (in the tooltip
    // where the row would be cut by the card's edge).
    if (!showsPeriodRow())
        return;
    const QFont small = textFont(TextStyle::SmallBody);
    p.setFont(small);
    // White at 70 % on the dark theme; on the light theme's white page and pale track white
    // would vanish, so there the theme's text colour at the same opacity.
    p.setPen(isDarkTheme() ? withAlpha(Qt::white, 0.7) : withAlpha(currentTheme().onSurface, 0.7));
    const QRectF textRow(trackRect.left(), trackRect.bottom() + 6, trackRect.width(),
                         QFontMetricsF(small).height());
    p.drawText(textRow, Qt::AlignLeft | Qt::AlignVCenter, relativeText());
    p.drawText(textRow, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("now"));
}

// --- ProgressRing ----------------------------------------------------------------------------

ProgressRing::ProgressRing(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("progressRing"));
}

void ProgressRing::setProgress(double progress)
{
    m_progress = progress;
    update();
}

QColor ProgressRing::ringColor() const
{
    return progressRingColor(m_progress);
}
QString ProgressRing::centreText() const
{
    return progressRingText(m_progress);
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = std::min(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    const double radius = 0.4 * a;
    const double line = 0.08 * a;
    const QColor colour = ringColor();
    const QRectF circle(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 14));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, 0), 8, 8);
    p.setBrush(withAlpha(colour, 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 8, 8);

    QPen back(withAlpha(colour, 0.2), line);
    p.setPen(back);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    // Beyond the target the arc stays one full turn, while the text still shows the real
    // percentage.
    const double fraction = std::clamp(m_progress, 0.0, 1.0);
    if (fraction > 0) {
        QPen front(colour, line, Qt::SolidLine, Qt::FlatCap);
        p.setPen(front);
        // Qt counts angles in sixteenths of a degree from three o'clock, anticlockwise. Starting
        // at 90 degrees puts the start at the top, and the negative span runs clockwise: 0.25
        // gives -1440, a quarter turn.
        p.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }

    const QString text = centreText();
    // A long percentage ("489.19%") is drawn smaller until its box fits inside the ring.
    QFont font = textFont(TextStyle::MediumTitle, 0, 600);
    // The inner diameter, after half the line's width is taken off at each side.
    const double room = std::max(1.0, 2 * radius - line);
    // pixelSize is -1 for a font sized in points, so QFontInfo supplies the resolved size. The
    // font shrinks a pixel at a time and stops at 7, even if the text is still too wide.
    for (int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
         size > 7 && QFontMetricsF(font).horizontalAdvance(text) + 10 > room; --size)
        font.setPixelSize(size - 1);
    const QFontMetricsF fm(font);
    const QSizeF box(fm.horizontalAdvance(text) + 10, fm.height() + 4);
    const QRectF boxRect(c.x() - box.width() / 2, c.y() - box.height() / 2, box.width(), box.height());
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(currentTheme().surface, 0.9));
    p.drawRoundedRect(boxRect, 4, 4);
    p.setFont(font);
    p.setPen(currentTheme().onSurface);
    p.drawText(boxRect, Qt::AlignCenter, text);
}

// --- ProgressBar -----------------------------------------------------------------------------

ProgressBar::ProgressBar(ProgressBarController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("progressBar"));
    auto *linearPage = new QWidget;
    auto *linearLayout = new QVBoxLayout(linearPage);
    linearLayout->setContentsMargins(0, 0, 0, 0);
    linearLayout->addStretch(1);
    m_linear = new TargetProgressBar;
    linearLayout->addWidget(m_linear);
    linearLayout->addStretch(1);

    m_circular = new QWidget;
    auto *row = new QHBoxLayout(m_circular);
    row->setContentsMargins(0, 0, 0, 0);
    // fitValue counts this spacing as a literal 16; change both together.
    row->setSpacing(16);
    row->addStretch(1);
    m_ring = new ProgressRing;
    row->addWidget(m_ring);
    m_value = new QLabel;
    m_value->setObjectName(QStringLiteral("progressValue"));
    m_value->setMargin(10);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    m_prompt = new QLabel;
    m_prompt->setObjectName(QStringLiteral("progressPrompt"));
    m_prompt->setWordWrap(true);
    m_prompt->setMargin(10);
    row->addWidget(m_prompt, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_stack = new QStackedLayout(this);
    // The order matters: isCircular and render take index 0 as the linear page and 1 as the
    // ring's.
    m_stack->addWidget(linearPage);
    m_stack->addWidget(m_circular);
    if (m_controller)
        connect(m_controller, &ProgressBarController::stateChanged, this, &ProgressBar::render);
    // The signal reports later changes only, so the first state is drawn here, once the child
    // widgets that render uses exist.
    render();
}

bool ProgressBar::isCircular() const
{
    return m_stack->currentIndex() == 1;
}
QString ProgressBar::valueText() const
{
    return m_value->text();
}
QString ProgressBar::promptText() const
{
    // isVisibleTo ignores whether the window itself is shown, so this also works before the first
    // show. The text is empty on the linear page too, because the stack hides the ring's page.
    return m_prompt->isVisibleTo(this) ? m_prompt->text() : QString();
}

void ProgressBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A widget of 300 by 100 gets a ring of 100, one of 150 by 100 gets 75, and none goes below
    // 60. The size is fixed before fitValue, which reads the ring's width.
    const int side = std::max(60, std::min(width() / 2, height()));
    m_ring->setFixedSize(side, side);
    fitValue();
}

void ProgressBar::fitValue()
{
    // Beside the ring where there is room for it; a widget of one slot shows the ring alone (its
    // percentage), the value and target then in its tooltip.
    const bool shown = m_showsValue && m_ring->width() + 16 + m_value->sizeHint().width() <= width();
    // m_showsValue says whether the value is wanted, apart from whether it fits, so widening the
    // widget can bring the label back.
    m_value->setVisible(shown);
    setToolTip(m_showsValue && !shown ? m_value->text() : QString());
}

void ProgressBar::render()
{
    if (!m_controller)
        return;
    const ProgressBarController &c = *m_controller;
    // An unset target counts as 0, which the bar shows as empty.
    const double target = c.target().value_or(0);
    const bool circular = c.widgetType() == ProgressWidgetType::Circular;
    m_stack->setCurrentIndex(circular ? 1 : 0);
    // The bar derives its own ratio from value and target; the labels below belong to the ring's
    // page and are left as they were.
    if (!circular) {
        m_linear->setProgress(target, c.value(), c.granularity(), c.now());
        return;
    }
    const ThemeColors &t = currentTheme();
    const bool hasType = c.calculationType().has_value();
    m_ring->setVisible(hasType);
    m_showsValue = hasType;
    m_prompt->setVisible(!hasType);
    m_ring->setProgress(c.progress());
    m_value->setText(toStringAsFixed(c.value(), 2) + QStringLiteral(" / ") + toStringAsFixed(target, 2));
    m_value->setFont(textFont(TextStyle::MediumLabel, 0, 500));
    const QColor box = t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface;
    // HexArgb keeps the opacity in the colour's text; the default name() would drop it.
    m_value->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; color: %2;")
                               .arg(withAlpha(box, 0.7).name(QColor::HexArgb), t.onSurface.name()));
    m_prompt->setText(QStringLiteral("Select a type, variable, and time type to see a progress bar"));
    // Comes after the value's text, font and style, since its size hint depends on them.
    fitValue();
    m_prompt->setFont(textFont(TextStyle::MediumLabel));
    m_prompt->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; color: #D32F2F;")
                                .arg(withAlpha(QColor::fromRgba(0xFFFFCDD2), 0.3).name(QColor::HexArgb)));
}

} // namespace zavoriz

#include "moc_progress_bar.cpp"
