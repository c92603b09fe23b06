#pragma once

#include "common_components/graph/chart/chart_spec.h"

#include <qcustomplot.h>

#include <QColor>
#include <QPen>
#include <QVector>

namespace zavoriz {

// Internal to the chart view (the files of chart/views): the pieces its parts share, named so
// that ChartView::Impl may hold them. UI thread.
namespace chart_view_internal {

// The colours, pens and marker shapes the chart draws with, in the current theme.
QColor dividerColor();
// The colour with its alpha scaled by `opacity` (an invalid colour stays invalid).
QColor withAlpha(QColor color, double opacity);
// A pen of `width` pixels with dashes in pixels; no pen for no width or no colour.
QPen linePen(const QColor &color, double width, const QVector<qreal> &dashes);
QPen gridPen(const ChartLineStyle &style);
QCPScatterStyle::ScatterShape scatterShape(MarkerShape shape);
// A point's own colour, else its series'.
QColor pointColor(const ChartSeries &series, const ChartPoint &point);

} // namespace chart_view_internal

} // namespace zavoriz
