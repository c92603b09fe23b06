#include "common_components/graph/chart/views/chart_view_style.h"

#include "common_components/theme/theme_colors.h"

#include <algorithm>

namespace zavoriz {

namespace chart_view_internal {

QColor dividerColor()
{
    return currentTheme().onSurface;
}

QColor withAlpha(QColor color, double opacity)
{
    if (!color.isValid())
        return color;
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

QPen linePen(const QColor &color, double width, const QVector<qreal> &dashes)
{
    if (width <= 0 || !color.isValid())
        return Qt::NoPen;
    QPen pen(color, width);
    // Square caps close the joints of lines drawn as separate segments (phFastPolylines), and
    // keep wide segments on the raster engine's line rasterizer: round caps send each segment
    // through the path stroker, which made the line plots most of a chart's drawing time.
    pen.setCapStyle(dashes.isEmpty() ? Qt::SquareCap : Qt::FlatCap);
    if (!dashes.isEmpty()) {
        // Qt measures dashes in pen widths.
        QVector<qreal> pattern;
        for (qreal d : dashes)
            pattern.push_back(std::max<qreal>(d / width, 0.1));
        if (pattern.size() % 2)
            pattern.push_back(pattern.back());
        pen.setDashPattern(pattern);
    }
    return pen;
}

QPen gridPen(const ChartLineStyle &style)
{
    const QColor color = style.color.isValid() ? style.color : withOpacity(dividerColor(), 0.2);
    return linePen(color, style.width, style.dashes);
}

QCPScatterStyle::ScatterShape scatterShape(MarkerShape shape)
{
    switch (shape) {
    case MarkerShape::Circle:
        return QCPScatterStyle::ssDisc;
    case MarkerShape::Diamond:
        return QCPScatterStyle::ssDiamond;
    case MarkerShape::Square:
        return QCPScatterStyle::ssSquare;
    case MarkerShape::None:
        break;
    }
    return QCPScatterStyle::ssNone;
}

QColor pointColor(const ChartSeries &series, const ChartPoint &point)
{
    return point.color.isValid() ? point.color : series.color;
}

} // namespace chart_view_internal

} // namespace zavoriz
