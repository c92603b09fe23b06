/*
 * Sorts series kinds into stacked, percent-stacked and column groups, and builds axes and series
 * with a few fields set, the rest keeping their member defaults. It also looks up a spec's axes by
 * name and switches its animations off.
 */
#include "common_components/graph/chart/chart_spec.h"

#include <utility>

namespace zavoriz {

// The groups overlap: StackedColumn100 passes this test, isPercentStackedKind and isColumnKind, so
// code that branches on them must test the narrower group first.
bool isStackedKind(ChartSeriesKind kind)
{
    return kind == ChartSeriesKind::StackedColumn || kind == ChartSeriesKind::StackedColumn100 ||
           kind == ChartSeriesKind::StackedArea || kind == ChartSeriesKind::StackedArea100;
}

bool isPercentStackedKind(ChartSeriesKind kind)
{
    return kind == ChartSeriesKind::StackedColumn100 || kind == ChartSeriesKind::StackedArea100;
}

bool isColumnKind(ChartSeriesKind kind)
{
    return kind == ChartSeriesKind::Column || kind == ChartSeriesKind::StackedColumn ||
           kind == ChartSeriesKind::StackedColumn100;
}

ChartAxis ChartAxis::numeric(const QString &name, ChartAxisSide side)
{
    ChartAxis axis;
    axis.name = name;
    axis.kind = ChartAxisKind::Numeric;
    axis.side = side;
    return axis;
}

ChartAxis ChartAxis::dateTime(const QString &name, const QString &labelFormat, ChartAxisSide side)
{
    ChartAxis axis;
    axis.name = name;
    axis.kind = ChartAxisKind::DateTime;
    axis.side = side;
    axis.labelFormat = labelFormat;
    return axis;
}

ChartAxis ChartAxis::category(const QString &name, QStringList categories, ChartAxisSide side)
{
    ChartAxis axis;
    axis.name = name;
    axis.kind = ChartAxisKind::Category;
    axis.side = side;
    axis.categories = std::move(categories);
    return axis;
}

ChartSeries ChartSeries::ofKind(ChartSeriesKind kind, const QString &name, const QColor &color)
{
    ChartSeries series;
    series.kind = kind;
    series.name = name;
    series.color = color;
    return series;
}

// A linear search in which the first of several axes with the same name wins; nullptr means none
// matches. The pointer refers into `axes`, so adding or removing axes can invalidate it.
const ChartAxis *ChartSpec::axis(const QString &name) const
{
    for (const ChartAxis &a : axes)
        if (a.name == name)
            return &a;
    return nullptr;
}

void ChartSpec::clearAnimations()
{
    for (ChartSeries &series : this->series) {
        series.animationMs = 0;
        // Trend lines carry their own duration, so clearing only the series would leave them
        // growing in.
        for (ChartTrendLine &trend : series.trendLines)
            trend.animationMs = 0;
    }
}

}  // namespace zavoriz
