#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QRectF>

#include <functional>
#include <utility>
#include <vector>

namespace zavoriz {

namespace chart_view_internal {

// A line across the plot at one value of an axis (a band of no width, such as a lap start),
// filled as a rectangle of whole pixels. Qt's raster engine hands every fill of 96 rows or more
// to its thread pool and waits for it, which costs a thin line far more than its pixels: a
// vertical line is filled in strips of fewer rows.
class KitInstantLine final : public QCPAbstractItem {
public:
    KitInstantLine(QCustomPlot *plot, QCPAxis *axis, double value, const QColor &color, double width);

    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

protected:
    void draw(QCPPainter *painter) override;

private:
    QCPAxis *m_axis;
    double m_value;
    QColor m_color;
    int m_width;
};

// The boxes of the labels drawn in one pass of a chart, so that a label which would fall on one
// drawn before it is left out (the laps of a swim of 99 lengths, the values over a month of
// columns): the first in the list keeps its place. Cleared before every replot.
struct DrawnLabels {
    std::vector<std::pair<const void *, QRectF>> boxes;

    // True when the box is free (or already this label's): it is then taken.
    bool take(const void *label, const QRectF &box);
};

// A text item that is left out where a label drawn before it already stands.
class KitDataLabel : public QCPItemText {
public:
    KitDataLabel(QCustomPlot *plot, DrawnLabels *drawn) : QCPItemText(plot), m_drawn(drawn) {}

protected:
    void draw(QCPPainter *painter) override;

    DrawnLabels *m_drawn;
};

// The name of a band (a heart-rate or pace zone) at its left edge; left out where it would
// cover the name of a band drawn before it (narrow bands of one axis lie close together).
// A band of a value axis offers several places along it (its start, its end, its middle): the
// name takes the first where no drawn line runs through it, the first place when a line runs
// through all of them.
class KitBandLabel final : public QCPItemText {
public:
    struct Place {
        double value;
        Qt::Alignment alignment;
    };
    KitBandLabel(QCustomPlot *plot, DrawnLabels *drawn) : QCPItemText(plot), m_drawn(drawn) {}

    void setPlaces(std::vector<Place> places, std::function<bool(const QRectF &)> crossesLine)
    {
        m_places = std::move(places);
        m_crossesLine = std::move(crossesLine);
    }

protected:
    void draw(QCPPainter *painter) override;

private:
    DrawnLabels *m_drawn;
    std::vector<Place> m_places;
    std::function<bool(const QRectF &)> m_crossesLine;
};

// A mark's label at the top of the plot, centred on its instant but moved sideways as far as
// needed to stay whole inside the plot: a mark at the first or last instant would otherwise
// lose half its text to the clip.
class KitEdgeLabel final : public QCPItemText {
public:
    KitEdgeLabel(QCustomPlot *plot, DrawnLabels *drawn) : QCPItemText(plot), m_drawn(drawn) {}

protected:
    void draw(QCPPainter *painter) override;

private:
    DrawnLabels *m_drawn;
};

} // namespace chart_view_internal

} // namespace zavoriz
