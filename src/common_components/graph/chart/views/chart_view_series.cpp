/*
 * Turns the series of a chart into QCustomPlot graphs, bars and labels, and can restyle plain
 * lines without drawing them anew. Visible series are first sorted into stacks and groups of
 * side-by-side columns, because their values or widths depend on each other. Each series then gets
 * its drawn values, shrunk while it is growing in, followed by its shape, markers, trend lines and
 * data labels. What later steps need, such as the x order, the drawn tops and bottoms, the line
 * and the extents, is left in `drawn` at the index of the series.
 */
#include "common_components/graph/chart/views/chart_view_impl.h"

#include "common_components/graph/chart/chart_math.h"
#include "common_components/graph/chart/views/chart_plottables.h"
#include "common_components/graph/chart/views/chart_view_style.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace zavoriz {

using namespace chart_view_internal;

namespace {

// The limit holds for each series separately.
constexpr int kMaxDataLabels = 400;

// Points of a series by x (only those with a finite x), and the y drawn and the bottom of each
// point, read in one pass over the points.
std::vector<int> orderAndDrawnValues(const ChartSeries &series, std::vector<double> &drawnY,
                                     std::vector<double> &drawnBottom)
{
    const ChartPoints &points = series.points;
    std::vector<int> order;
    order.reserve(points.size());
    // Both lists are indexed by point, not by position in the order, and so cover points without
    // an x too.
    drawnY.resize(points.size());
    drawnBottom.resize(points.size());
    const bool range = series.kind == ChartSeriesKind::RangeArea;
    // Plain columns stand on their low when one is given (floating bars).
    const bool ownBase = series.kind == ChartSeriesKind::Column;
    // Equal neighbours count as sorted and the sort below is stable, so points sharing an x keep
    // their order in the list: 1, 2, 2, 5 stays as it is, while 1, 5, 2 is sorted.
    bool sorted = true;
    double lastX = 0;
    for (int i = 0; i < int(points.size()); ++i) {
        const ChartPoint &p = points[size_t(i)];
        drawnY[size_t(i)] = range ? p.high : p.y;
        // A column with y 8 and low 3 stands on 3, and without a low it stands on 0. A range area
        // takes its low even when that is missing, so the gap can be seen when the area is drawn.
        drawnBottom[size_t(i)] = range || (ownBase && hasValue(p.low)) ? p.low : 0.0;
        if (hasValue(p.x)) {
            sorted = sorted && (order.empty() || lastX <= p.x);
            lastX = p.x;
            order.push_back(i);
        }
    }
    // Samples come in time order; only other series need the sort.
    if (!sorted)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return points[a].x < points[b].x; });
    return order;
}

// Adds (x, y) to a line, breaking it at missing values (Gap) or leaving them out (Drop).
void appendLinePoint(QVector<QCPGraphData> &data, double x, double y, EmptyPointMode mode)
{
    // A run of missing values leaves one break, not one per point: 1, none, none, 4 becomes 1,
    // break, 4 with Gap, and 1, 4 with Drop.
    if (!hasValue(y)) {
        if (mode == EmptyPointMode::Gap && (data.isEmpty() || !std::isnan(data.back().value)))
            data.push_back(QCPGraphData(x, kNoValue));
        return;
    }
    data.push_back(QCPGraphData(x, y));
}

// The data must already ascend in x: the `true` passed to set() tells QCustomPlot to skip its
// sort, and its lookups by key rely on that order. Walking the points by `order` provides it. The
// plot that the axes belong to owns the graph.
QCPGraph *addGraph(QCPAxis *x, QCPAxis *y, const QVector<QCPGraphData> &data)
{
    QCPGraph *graph = new KitGraph(x, y);
    graph->data()->set(data, true);
    graph->setAdaptiveSampling(true);
    return graph;
}

} // namespace

void ChartView::Impl::drawSeries()
{
    const ThemeColors &theme = currentTheme();
    // Resizing keeps existing entries, and the loop below appends to the tracking lists and only
    // widens the extents. A redraw therefore has to start with `drawn` emptied.
    drawn.resize(spec.series.size());

    // Stacks: series of one kind family, group and axes pile up together.
    std::map<std::tuple<bool, int, QString, QString>, std::vector<int>> stacks;
    // Plain columns on one x axis stand side by side.
    std::map<QString, std::vector<int>> columnGroups;
    // Hidden series join neither a stack nor a column group, so the others close up as if they
    // were not there.
    for (int s = 0; s < int(spec.series.size()); ++s) {
        const ChartSeries &series = spec.series[s];
        if (!series.visible)
            continue;
        // The first part of the key keeps columns and areas apart even when they share a stack
        // group and axes.
        if (isStackedKind(series.kind))
            stacks[{isColumnKind(series.kind), series.stackGroup, series.xAxis, series.yAxis}].push_back(s);
        else if (series.kind == ChartSeriesKind::Column)
            columnGroups[series.xAxis].push_back(s);
    }
    std::vector<StackedSegments> stackResults;
    std::map<int, std::pair<size_t, size_t>> stackSlot; // series -> (stack, position)
    for (auto &[key, members] : stacks) {
        std::vector<const ChartPoints *> lists;
        // One percent series makes its whole stack a percent stack.
        bool percent = false;
        for (int s : members) {
            lists.push_back(&spec.series[s].points);
            percent = percent || isPercentStackedKind(spec.series[s].kind);
        }
        // The results come back in the order of `members`, so a series finds its tops and bottoms
        // again by its position there.
        stackResults.push_back(stackSeries(lists, percent));
        for (size_t i = 0; i < members.size(); ++i)
            stackSlot[members[i]] = {stackResults.size() - 1, i};
    }

    for (int s = 0; s < int(spec.series.size()); ++s) {
        const ChartSeries &series = spec.series[s];
        DrawnSeries &d = drawn[s];
        // Hidden series get their axes as well, and below they get value lists of full length
        // without values. Indexing by point stays valid for them, while their tracking lists stay
        // empty.
        d.xAxis = axisFor(series.xAxis, true);
        d.yAxis = axisFor(series.yAxis, false);
        const ChartPoints &points = series.points;
        if (!series.visible) {
            d.drawnY.assign(points.size(), kNoValue);
            d.drawnBottom.assign(points.size(), kNoValue);
            continue;
        }
        const std::vector<int> order = orderAndDrawnValues(series, d.drawnY, d.drawnBottom);
        const QColor color = withAlpha(series.color, series.opacity);
        // The fill falls back to the series' own colour. The opacity applies to line and fill, but
        // the border keeps the alpha of its own colour.
        const QColor fill = withAlpha(series.fill.isValid() ? series.fill : series.color, series.opacity);
        const QPen border = linePen(series.border, series.borderWidth, {});
        // In a stack the raw values give way to the segment's top and bottom. This comes before
        // the copy for the trend lines and before the growth, so both work on stacked values.
        if (auto slot = stackSlot.find(s); slot != stackSlot.end()) {
            const StackedSegments &segments = stackResults[slot->second.first];
            d.drawnY = segments.top[slot->second.second];
            d.drawnBottom = segments.bottom[slot->second.second];
        }
        // Trend lines follow the series' values, growing in on their own time.
        const std::vector<double> fullY = series.trendLines.empty() ? std::vector<double>{} : d.drawnY;
        // A series growing in: its values (stack tops and bottoms, range ends) move from the
        // axis' base line towards what they are.
        if (const double growth = growthOf(s); growth < 1.0) {
            // With a base of 0 and a growth of 0.25, a value of 80 is drawn at 20; with a base of
            // 50 and a growth of 0.5 it is drawn at 65. Missing values stay missing.
            const double base = animationBase(d.yAxis);
            for (size_t i = 0; i < d.drawnY.size(); ++i) {
                if (hasValue(d.drawnY[i]))
                    d.drawnY[i] = base + (d.drawnY[i] - base) * growth;
                if (hasValue(d.drawnBottom[i]))
                    d.drawnBottom[i] = base + (d.drawnBottom[i] - base) * growth;
            }
        }

        switch (series.kind) {
        case ChartSeriesKind::Line:
        case ChartSeriesKind::StepLine:
        case ChartSeriesKind::Area: {
            QVector<QCPGraphData> data;
            data.reserve(int(order.size()));
            for (int i : order)
                appendLinePoint(data, points[i].x, d.drawnY[i], series.emptyPoints);
            QCPGraph *graph = addGraph(d.xAxis, d.yAxis, data);
            graph->setPen(linePen(color, series.lineWidth, series.dashes));
            // An area leaves `line` null. restyleLines then refuses to change it in place, and
            // lineCrosses passes over it.
            if (series.kind != ChartSeriesKind::Area)
                d.line = graph;
            // With lsStepLeft a value holds from its own point until the next one.
            graph->setLineStyle(series.kind == ChartSeriesKind::StepLine ? QCPGraph::lsStepLeft
                                                                         : QCPGraph::lsLine);
            // Smoothing a line denser than the pixels it crosses shows nothing but costs.
            graph->setAntialiased(double(order.size()) <= std::max(200.0, double(view->width())));
            // Without a border the outline keeps the pen of the line set above.
            if (series.kind == ChartSeriesKind::Area) {
                graph->setBrush(fill);
                if (series.borderWidth > 0)
                    graph->setPen(border);
            }
            break;
        }
        case ChartSeriesKind::Spline: {
            std::vector<QPointF> raw;
            raw.reserve(order.size());
            for (int i : order) {
                // In the other modes the point goes to splinePolyline with its y missing.
                if (!hasValue(d.drawnY[i]) && series.emptyPoints == EmptyPointMode::Drop)
                    continue;
                raw.emplace_back(points[i].x, d.drawnY[i]);
            }
            QVector<QCPGraphData> data;
            for (const QPointF &p : splinePolyline(raw))
                data.push_back(QCPGraphData(p.x(), p.y()));
            QCPGraph *graph = addGraph(d.xAxis, d.yAxis, data);
            graph->setPen(linePen(color, series.lineWidth, series.dashes));
            d.line = graph;
            break;
        }
        case ChartSeriesKind::RangeArea: {
            QVector<QCPGraphData> upper, lower;
            for (int i : order) {
                // If either end is missing, both edges break at this x, so the upper and lower
                // graphs have the same gaps.
                const bool ok = hasValue(d.drawnY[i]) && hasValue(d.drawnBottom[i]);
                appendLinePoint(upper, points[i].x, ok ? d.drawnY[i] : kNoValue, EmptyPointMode::Gap);
                appendLinePoint(lower, points[i].x, ok ? d.drawnBottom[i] : kNoValue, EmptyPointMode::Gap);
            }
            QCPGraph *low = addGraph(d.xAxis, d.yAxis, lower);
            QCPGraph *high = addGraph(d.xAxis, d.yAxis, upper);
            low->setPen(border);
            high->setPen(border);
            high->setBrush(fill);
            // The brush fills between the two graphs. Without the partner graph it would fill
            // towards zero. The lower graph has to exist first, so it is added before the upper
            // one.
            high->setChannelFillGraph(low);
            break;
        }
        case ChartSeriesKind::StackedArea:
        case ChartSeriesKind::StackedArea100: {
            QVector<QCPGraphData> upper, lower;
            for (int i : order) {
                appendLinePoint(upper, points[i].x, d.drawnY[i], EmptyPointMode::Gap);
                appendLinePoint(lower, points[i].x, d.drawnBottom[i], EmptyPointMode::Gap);
            }
            QCPGraph *low = addGraph(d.xAxis, d.yAxis, lower);
            QCPGraph *high = addGraph(d.xAxis, d.yAxis, upper);
            // The lower graph serves only as the floor of the fill; a border is drawn along the
            // top alone.
            low->setPen(Qt::NoPen);
            high->setPen(series.borderWidth > 0 ? border : QPen(Qt::NoPen));
            high->setBrush(fill);
            high->setChannelFillGraph(low);
            break;
        }
        case ChartSeriesKind::Column:
        case ChartSeriesKind::StackedColumn:
        case ChartSeriesKind::StackedColumn100: {
            const bool category = [&] {
                for (const ChartAxis &a : spec.axes)
                    if (a.name == series.xAxis)
                        return a.kind == ChartAxisKind::Category;
                return false;
            }();
            // The step to fall back on, in x units: one category, or else one day in milliseconds.
            const double fallback = category ? 1.0 : kDayMs;
            double slot = smallestXStep(points, fallback);
            int groupSize = 1, position = 0;
            if (series.kind == ChartSeriesKind::Column) {
                // The group includes this series. Taking the smallest step among the members gives
                // them all the same slot, so their offsets line up.
                const std::vector<int> &group = columnGroups[series.xAxis];
                for (int member : group)
                    slot = std::min(slot, smallestXStep(spec.series[member].points, fallback));
                groupSize = int(group.size());
                position = int(std::find(group.begin(), group.end(), s) - group.begin());
            } else {
                // Members of a stack share the smallest step too, as their columns stand at the
                // same x.
                for (const auto &[key, members] : stacks)
                    if (std::find(members.begin(), members.end(), s) != members.end())
                        for (int member : members)
                            slot = std::min(slot, smallestXStep(spec.series[member].points, fallback));
            }
            // Two columns in a slot of 1, with a column width of 0.8 and a spacing of 0.1, get 0.4
            // each. Their offsets are -0.2 and 0.2, and half the drawn width is 0.18. A single
            // column has no offset.
            const double width = slot * std::clamp(series.columnWidth, 0.05, 1.0);
            const double each = width / groupSize;
            d.columnOffset = (position - (groupSize - 1) / 2.0) * each;
            d.columnHalfWidth = std::max(0.0, each * (1 - series.columnSpacing) / 2);
            // One column object per colour, so limits can colour single columns.
            std::map<QRgb, std::pair<QVector<QCPBarsData>, std::vector<double>>> byColour;
            for (int i : order) {
                const double top = d.drawnY[i];
                const double bottom = d.drawnBottom[i];
                if (!hasValue(top))
                    continue;
                auto &[data, bases] =
                    byColour[withAlpha(pointColor(series, points[i]), series.opacity).rgba()];
                // A bar's value is its height above its base, not its top: a column from 3 to 8 is
                // stored as 5 on a base of 3. Data and bases are filled in step, one base for each
                // bar.
                data.push_back(
                    QCPBarsData(points[i].x + d.columnOffset, top - (hasValue(bottom) ? bottom : 0.0)));
                bases.push_back(hasValue(bottom) ? bottom : 0.0);
            }
            for (auto &[rgba, content] : byColour) {
                auto *bars = new KitBars(d.xAxis, d.yAxis);
                // The width is in x units, so columns grow and shrink with the axis range.
                bars->setWidthType(QCPBars::wtPlotCoords);
                bars->setWidth(d.columnHalfWidth * 2);
                // The data count as sorted, which holds because they were added in x order.
                // Another order would no longer match the bases.
                bars->data()->set(content.first, true);
                bars->setBases(content.second);
                bars->setCornerRadius(series.cornerRadius);
                bars->setBrush(QColor::fromRgba(rgba));
                bars->setPen(series.borderWidth > 0 && series.border.alpha() > 0 ? border : QPen(Qt::NoPen));
            }
            break;
        }
        case ChartSeriesKind::Scatter:
            break;
        }

        // Markers: one graph per colour so points can differ (limits, tags).
        ChartMarker marker = series.marker;
        // A scatter series draws nothing but markers, so it gets a circle when no shape is set.
        if (series.kind == ChartSeriesKind::Scatter && marker.shape == MarkerShape::None)
            marker = {MarkerShape::Circle, 6, 1, {}, {}};
        // Markers of a series denser than one point per three pixels would merge into a band
        // (and cost seconds to draw for a day of one-second samples): lines leave them out.
        const bool crowded = series.kind != ChartSeriesKind::Scatter &&
                             double(order.size()) > std::max(200.0, view->width() / 3.0);
        // At a view width of 900 pixels the limit is 300 points, and at 600 pixels or less it is
        // 200. Scatter series keep their markers at any density; columns take none.
        if (marker.shape != MarkerShape::None && !isColumnKind(series.kind) && !crowded) {
            std::map<QRgb, QVector<QCPGraphData>> byColour;
            for (int i : order)
                if (hasValue(d.drawnY[i]))
                    byColour[pointColor(series, points[i]).rgba()].push_back(
                        QCPGraphData(points[i].x, d.drawnY[i]));
            for (auto &[rgba, data] : byColour) {
                const QColor c = withAlpha(QColor::fromRgba(rgba), series.opacity);
                // Adaptive sampling thins markers only where they crowd (thousands of points).
                QCPGraph *graph = addGraph(d.xAxis, d.yAxis, data);
                // No connecting line here: the markers lie over the line drawn above.
                graph->setLineStyle(QCPGraph::lsNone);
                const QColor markerBorder = marker.border.isValid() ? marker.border : c;
                const QColor markerFill = marker.fill.isValid() ? marker.fill : c;
                graph->setScatterStyle(QCPScatterStyle(scatterShape(marker.shape),
                                                       linePen(markerBorder, marker.borderWidth, {}),
                                                       QBrush(markerFill), marker.size));
            }
        }

        // Trend lines over the series' own points.
        std::vector<QPointF> trendInput;
        // The trend is computed from the full values, not the shrunken ones, since it is scaled by
        // its own growth below. For a stacked series these are the stack tops.
        if (!series.trendLines.empty())
            for (int i : order)
                trendInput.emplace_back(points[i].x, fullY[i]);
        for (const ChartTrendLine &trend : series.trendLines) {
            QVector<QCPGraphData> data;
            if (trend.kind == ChartTrendLine::Kind::Linear) {
                // A straight line needs only its two end points. When there is no trend the data
                // stay empty and no graph is added.
                if (auto line = linearTrend(trendInput)) {
                    data.push_back(QCPGraphData(line->first.x(), line->first.y()));
                    data.push_back(QCPGraphData(line->second.x(), line->second.y()));
                }
            } else {
                for (const QPointF &p : movingAverage(trendInput, trend.period))
                    data.push_back(QCPGraphData(p.x(), p.y()));
            }
            if (data.isEmpty())
                continue;
            if (const double growth = growthAfter(trend.animationMs); growth < 1.0) {
                const double base = animationBase(d.yAxis);
                for (QCPGraphData &p : data)
                    p.value = base + (p.value - base) * growth;
            }
            // Trend graphs are not recorded in `drawn`, and the extents below come from the points
            // alone, so a trend line does not widen the axis ranges.
            QCPGraph *graph = addGraph(d.xAxis, d.yAxis, data);
            graph->setPen(linePen(trend.color.isValid() ? trend.color : color, trend.width, trend.dashes));
        }

        // Data labels.
        if (series.dataLabel) {
            // Counts labels actually made; points with an empty text do not use up the limit.
            int placed = 0;
            for (int i : order) {
                if (!hasValue(d.drawnY[i]) || placed >= kMaxDataLabels)
                    continue;
                const QString text = series.dataLabel(i);
                if (text.isEmpty())
                    continue;
                auto *label = new KitDataLabel(plot, &drawnLabels);
                label->position->setAxes(d.xAxis, d.yAxis);
                // A stacked segment carries its label in the middle: one from 3 to 7 is labelled
                // at 5. Other series have it above the drawn value.
                const double y = isStackedKind(series.kind) && hasValue(d.drawnBottom[i])
                                     ? (d.drawnY[i] + d.drawnBottom[i]) / 2
                                     : d.drawnY[i];
                label->position->setCoords(points[i].x + d.columnOffset, y);
                label->setPositionAlignment(isStackedKind(series.kind) ? Qt::AlignCenter
                                                                       : Qt::AlignHCenter | Qt::AlignBottom);
                label->setPadding(QMargins(2, 2, 2, 4));
                label->setFont(textFont(TextStyle::SmallLabel));
                label->setColor(theme.onSurface);
                label->setText(text);
                label->setClipToAxisRect(true);
                ++placed;
            }
        }

        // What the trackball and taps look at, and what the axes must show.
        const bool column = isColumnKind(series.kind);
        // These kinds are filled down to their bottom, so the y extent must include it. For plain
        // areas and columns without a low that brings 0 into the range; lines and scatter series
        // span their values alone.
        const bool withBottom = isStackedKind(series.kind) || column ||
                                series.kind == ChartSeriesKind::Area ||
                                series.kind == ChartSeriesKind::RangeArea;
        d.trackOrder.reserve(order.size());
        d.trackX.reserve(order.size());
        for (int i : order) {
            const double x = points[i].x;
            if (column) {
                // Columns need room for their full width: x 10 with an offset of -0.2 and a half
                // width of 0.18 spans 9.62 to 9.98.
                d.xExtent.add(x + d.columnOffset - d.columnHalfWidth);
                d.xExtent.add(x + d.columnOffset + d.columnHalfWidth);
            } else {
                d.xExtent.add(x);
            }
            // During growth these are the shrunken values, so the extent is smaller than that of
            // the finished drawing.
            d.yExtent.add(d.drawnY[i]);
            if (withBottom)
                d.yExtent.add(d.drawnBottom[i]);
            if (hasValue(d.drawnY[i])) {
                // The two tracking lists stay in step and ascend in x. They hold the point's own x
                // without the column offset, which hitPoint adds itself.
                d.trackOrder.push_back(i);
                d.trackX.push_back(x);
            }
        }
    }
}

// Applies new widths and opacities to the lines already drawn. False means the styles cannot be
// applied this way and nothing has been altered; true means they are in place, including when none
// differed.
bool ChartView::restyleLines(const std::vector<ChartLineRestyle> &styles)
{
    std::vector<ChartSeries> &series = m->spec.series;
    // The styles are matched to the series by index, so the counts must agree, both with the spec
    // and with what was drawn.
    if (styles.size() != series.size() || m->drawn.size() != series.size() || m->spec.heatmap)
        return false;
    const auto changes = [&](size_t s) {
        return styles[s].lineWidth != series[s].lineWidth || styles[s].opacity != series[s].opacity;
    };
    // Only a plain line takes the style alone; a hidden series has nothing drawn to restyle.
    for (size_t s = 0; s < series.size(); ++s)
        if (changes(s) && series[s].visible &&
            (!m->drawn[s].line || series[s].marker.shape != MarkerShape::None ||
             !series[s].trendLines.empty()))
            return false;
    // The loop above has checked every series before the first write here. That keeps a refusal
    // from leaving some series restyled, and it guarantees a line for each visible series that
    // changes.
    bool changed = false;
    for (size_t s = 0; s < series.size(); ++s) {
        if (!changes(s))
            continue;
        // Hidden series are updated as well, so the new style is in the spec when they are next
        // drawn.
        series[s].lineWidth = styles[s].lineWidth;
        series[s].opacity = styles[s].opacity;
        if (series[s].visible)
            m->drawn[s].line->setPen(linePen(withAlpha(series[s].color, series[s].opacity),
                                             series[s].lineWidth, series[s].dashes));
        changed = true;
    }
    // With nothing changed, the legend update and the replot are spared.
    if (!changed)
        return true;
    if (m->spec.legend != ChartLegendPosition::None)
        m->legend->setContent(m->spec);
    m->plot->replot();
    return true;
}

} // namespace zavoriz
