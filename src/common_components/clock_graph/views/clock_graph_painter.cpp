/*
 * Turns points in time into counted lines on a dial and paints them over a clock face.
 * clockDensityLines does the grouping ahead of painting, so a repaint only walks the finished
 * lines. The painter keeps references to the settings and the lines, not copies, so both must
 * outlive it. paint derives centre and radius from the area, then draws the face before the lines,
 * which therefore lie on top. Angles are degrees clockwise from the top until onDial converts
 * them.
 */
#include "common_components/clock_graph/views/clock_graph_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zavoriz {

namespace {

// Screen y grows downwards, so taking off 90 puts 0 degrees at the top and lets angles run
// clockwise: 0 gives (0, -length), 90 gives (length, 0).
QPointF onDial(const QPointF &centre, double degrees, double length)
{
    const double theta = (degrees - 90) * std::numbers::pi / 180;
    return centre + QPointF(std::cos(theta) * length, std::sin(theta) * length);
}

} // namespace

// One pass over the points, with a table per variable that maps a degree to its index in `lines`
// (-1 while unused). minuteOfDay must lie in 0..1439: 23:59 rounds up to 360, the last of the 361
// slots. The indices no longer hold after the final sort.
std::vector<ClockDensityLine> clockDensityLines(const std::vector<TimePoint> &points, ClockFormat format)
{
    std::vector<QString> variables;
    std::vector<ClockDensityLine> lines;
    // Index of each (variable, degree) line; degrees run 0..360.
    std::vector<std::vector<int>> lineOf;
    for (const TimePoint &p : points) {
        auto v = std::find(variables.begin(), variables.end(), p.variable);
        int k = int(v - variables.begin());
        if (v == variables.end()) {
            variables.push_back(p.variable);
            lineOf.emplace_back(361, -1);
        }
        const int hour = p.minuteOfDay / 60, minute = p.minuteOfDay % 60;
        // 15:20 is 3 x 30 + 10 = 100 degrees on the 12-hour dial and 225 + 5 = 230 on the 24-hour
        // dial.
        const double d = format == ClockFormat::Hour12 ? (hour % 12) * 30 + minute * 0.5 : hour * 15 + minute * 0.25;
        const int degree = int(std::round(d));
        int &index = lineOf[size_t(k)][size_t(degree)];
        if (index < 0) {
            index = int(lines.size());
            // The first point of a line decides its colour. The count starts at 0 because the
            // increment below also counts this point.
            lines.push_back(ClockDensityLine{k, degree, 0, p.color});
        }
        ++lines[size_t(index)].count;
    }
    // Groups of a variable stay together, in the order of the variables.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.variableIndex < b.variableIndex; });
    return lines;
}

// One point gives 1.5, five give 5.5, and from six on the cap of 6 holds.
double clockLineWidth(int count)
{
    return std::min(6.0, 1.5 + (count - 1));
}

double clockLineOpacity(int count, double animation)
{
    // One point gives 0.52 and five reach 1. The animation factor stays outside the cap, so full
    // lines fade in too.
    return std::min(1.0, 0.4 + 0.6 * count / 5.0) * animation;
}

void ClockGraphPainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size.width() / 2, size.height() / 2);
    const double radius = std::min(size.width(), size.height()) / 2 * 0.96;
    drawClockFace(painter, centre, radius);
    drawDensityLines(painter, centre, radius);
    painter.restore();
}

void ClockGraphPainter::drawClockFace(QPainter &painter, const QPointF &centre, double radius) const
{
    const QColor dial = QColor::fromRgba(m_settings.clockColor);
    painter.setPen(QPen(dial, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);

    const int hours = m_settings.clockFormat == ClockFormat::Hour12 ? 12 : 24;
    // A fraction of the radius, not a length: radius 144 gives 0.1, a tick of 14.4.
    const double hourTick = std::clamp(radius / 150, 0.04, 0.1);
    QFont numberFont = painter.font();
    numberFont.setPixelSize(12);
    painter.setFont(numberFont);
    const QFontMetricsF metrics(numberFont);
    for (int i = 0; i < hours; ++i) {
        const double d = 360.0 / hours * i;
        if (m_settings.showTicks) {
            // Set again in each round, because drawing a number replaces the pen.
            painter.setPen(QPen(dial, 2.0));
            painter.drawLine(onDial(centre, d, radius - hourTick * radius), onDial(centre, d, radius));
        }
        if (m_settings.showNumbers) {
            // The top of the 12-hour dial reads 12, that of the 24-hour dial 0.
            const QString text = QString::number(i == 0 && hours == 12 ? 12 : i);
            const QPointF at = onDial(centre, d, 0.8 * radius);
            const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
            painter.setPen(dial);
            painter.drawText(QRectF(at - QPointF(textSize.width() / 2, textSize.height() / 2), textSize), Qt::AlignCenter, text);
        }
    }
    if (m_settings.showTicks) {
        QColor faint = dial;
        faint.setAlphaF(faint.alphaF() * 0.5f);
        painter.setPen(QPen(faint, 1.0));
        const double minuteTick = std::clamp(radius / 300, 0.02, 0.05);
        // Multiples of 5 fall on multiples of 30 degrees, where both dials already have an hour
        // tick.
        for (int k = 0; k < 60; ++k)
            if (k % 5 != 0)
                painter.drawLine(onDial(centre, 6.0 * k, radius - minuteTick * radius), onDial(centre, 6.0 * k, radius));
    }
}

void ClockGraphPainter::drawDensityLines(QPainter &painter, const QPointF &centre, double radius) const
{
    for (const ClockDensityLine &line : m_lines) {
        // Each further variable reaches 0.005 of the radius farther: index 0 ends at 0.65, index 4
        // at 0.67.
        const double length = radius * (0.65 + 0.05 * (line.variableIndex * 0.1)) * m_animation;
        QColor colour = line.color;
        // Replaces the alpha of the line's own colour. The animation thus drives both length and
        // opacity.
        colour.setAlphaF(float(clockLineOpacity(line.count, m_animation)));
        painter.setPen(QPen(colour, clockLineWidth(line.count), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, onDial(centre, line.degree, length));
    }
}

}  // namespace zavoriz
