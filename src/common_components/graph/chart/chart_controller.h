#pragma once

#include "common_components/graph/chart/chart_spec.h"

#include <QMetaType>
#include <QPointF>
#include <QString>

#include <optional>

namespace zavoriz {

// What a drawn chart offers to code outside it, without widgets: turning chart coordinates
// into pixels of the chart (the series controller) and showing its trackball from code.
// ChartView implements both; GraphTrackballSync and the graphs hold them. UI thread.

class ChartSeriesController {
public:
    virtual ~ChartSeriesController() = default;

    // The pixel (in the chart widget's coordinates) of a point given in the coordinates of
    // the named axes; nullopt when such an axis does not exist, the chart is not laid out,
    // or a coordinate is not finite.
    virtual std::optional<QPointF> pointToPixel(double x, double y,
                                                const QString &xAxis = QString::fromLatin1(kPrimaryXAxis),
                                                const QString &yAxis = QString::fromLatin1(kPrimaryYAxis)) const = 0;
    virtual std::optional<QPointF> pixelToPoint(QPointF pixel,
                                                const QString &xAxis = QString::fromLatin1(kPrimaryXAxis),
                                                const QString &yAxis = QString::fromLatin1(kPrimaryYAxis)) const = 0;
    // The pixel of the plotted point whose x is nearest to `x` (any series the trackball
    // lists); nullopt when the chart has no point.
    virtual std::optional<QPointF> nearestPointPixel(double x) const = 0;
};

class ChartTrackball {
public:
    virtual ~ChartTrackball() = default;

    // Shows the trackball at the x position nearest to the pixel's x, as if the pointer
    // stood there; does nothing when the trackball is off or the chart has no point.
    virtual void showTrackballAt(QPointF pixel) = 0;
    virtual void hideTrackball() = 0;
};

// One move of a trackball: the chart point it stands on (the first listed point at its x
// position) and that point's pixel.
struct ChartTrackballMove {
    bool hasPoint = false;
    double x = kNoValue;
    double y = kNoValue;
    QPointF pixel;
    TrackballInfo info;
};

}  // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::ChartTrackballMove)
