#pragma once

#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "core/clock_graph_configuration.h"

#include <QColor>
#include <QSizeF>

#include <vector>

class QPainter;

namespace zavoriz {

// One line of the clock: the points of one variable (its index among the variables that have
// points) at one whole degree of the dial.
struct ClockDensityLine {
    int variableIndex = 0;
    int degree = 0;
    int count = 0;
    QColor color;
    bool operator==(const ClockDensityLine &) const = default;
};

// The lines of the points: variables in order of first occurrence, within each the degrees in
// order of first occurrence. On the 12-hour dial a point sits at (hour mod 12) x 30 + minute x
// 0.5 degrees, on the 24-hour dial at hour x 15 + minute x 0.25, rounded to whole degrees (so
// 23:59 on the 12-hour dial is 360, beside 0).
std::vector<ClockDensityLine> clockDensityLines(const std::vector<TimePoint> &points, ClockFormat format);
// A line of n points: min(6, 1.5 + (n - 1)) wide, opacity min(1, 0.4 + 0.6 n / 5) x animation.
double clockLineWidth(int count);
double clockLineOpacity(int count, double animation);

// Draws the clock into a w x h area: the dial in `settings.clockColor` (circle, hour ticks and
// numbers, minute ticks, as the settings ask) and the density lines grown to `animation` (0..1).
class ClockGraphPainter {
public:
    ClockGraphPainter(const ClockGraphConfiguration &settings, const std::vector<ClockDensityLine> &lines, double animation)
        : m_settings(settings), m_lines(lines), m_animation(animation)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const;

private:
    void drawClockFace(QPainter &painter, const QPointF &centre, double radius) const;
    void drawDensityLines(QPainter &painter, const QPointF &centre, double radius) const;

    const ClockGraphConfiguration &m_settings;
    const std::vector<ClockDensityLine> &m_lines;
    double m_animation;
};

}  // namespace zavoriz
