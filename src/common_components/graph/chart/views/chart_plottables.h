#pragma once

#include <qcustomplot.h>

#include <QLine>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QVector>

#include <vector>

namespace zavoriz {

namespace chart_view_internal {

// A graph that hands its line to the painter as one batch of segments. QCustomPlot's fast
// polyline mode (phFastPolylines) draws the same segments, but one painter call each, which
// cost more than drawing them on a long session.
class KitGraph final : public QCPGraph {
public:
    KitGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {}

protected:
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override;

private:
    // Kept between draws so that a redraw allocates nothing.
    mutable QVector<QLineF> m_segments;
    mutable QVector<QLine> m_pixelSegments;
    mutable QVector<QLine> m_tallSegments;
    mutable QVector<QLineF> m_tallLines;
    mutable QVector<QRect> m_columns;
};

// Columns with explicit bases (for stacks) and rounded corners; QCPBars' own stacking and
// square ends are not used.
class KitBars final : public QCPBars {
public:
    KitBars(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPBars(keyAxis, valueAxis) {}

    void setBases(std::vector<double> bases) { m_bases = std::move(bases); }
    void setCornerRadius(double radius) { m_radius = radius; }

protected:
    void draw(QCPPainter *painter) override;

private:
    std::vector<double> m_bases;
    double m_radius = 0;
};

} // namespace chart_view_internal

} // namespace zavoriz
