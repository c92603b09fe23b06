/*
 * Builds the plot's axes from the chart description and decides which range and margins they get.
 * setUpAxes maps axis names to QCustomPlot axes and gives them tickers; once the series are drawn,
 * fitRanges joins their extents per axis and sets the ranges. Room that is measured in pixels
 * cannot be fixed at that time, so fitRanges notes it in markerRooms and offsetRanges, and
 * applyPlotOffsets works it out again after each layout. reserveRoomForEndLabels widens the side
 * margins so that the outermost labels of horizontal axes are not cut off.
 */
#include "common_components/graph/chart/views/chart_view_impl.h"

#include "common_components/graph/chart/views/chart_tickers.h"
#include "common_components/graph/chart/views/chart_view_style.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QDateTime>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace zavoriz {

using namespace chart_view_internal;

// The name counts only if its axis has the wanted orientation: a vertical axis named as an x axis
// is passed over like an unknown name. The plot's own axis is the last resort, so the result is
// not null.
QCPAxis *ChartView::Impl::axisFor(const QString &name, bool horizontal) const
{
    const auto it = axes.find(name);
    if (it != axes.end() && (it->second->orientation() == Qt::Horizontal) == horizontal)
        return it->second;
    // Unknown name: the first axis of the orientation.
    for (const ChartAxis &axis : spec.axes)
        if (axis.isHorizontal() == horizontal)
            if (auto found = axes.find(axis.name); found != axes.end())
                return found->second;
    return horizontal ? plot->xAxis : plot->yAxis;
}

// Removing an axis deletes it, while markerRooms and offsetRanges may still point to it until
// fitRanges clears them. No layout of the plot may therefore come between this method and
// fitRanges.
void ChartView::Impl::setUpAxes()
{
    QCPAxisRect *rect = plot->axisRect();
    // Drop the extra axes of the previous description; keep the four default ones.
    for (QCPAxis *axis : rect->axes()) {
        if (axis != plot->xAxis && axis != plot->yAxis && axis != plot->xAxis2 && axis != plot->yAxis2)
            rect->removeAxis(axis);
    }
    axes.clear();
    // These four outlive a description, so whatever the previous one set and the next might not
    // set again is put back, the ticker with its old configuration included.
    for (QCPAxis *axis : {plot->xAxis, plot->yAxis, plot->xAxis2, plot->yAxis2}) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        axis->setRangeReversed(false);
        axis->setLabel({});
    }

    // Works on a copy, so that the description stays as given. An orientation without any axis
    // gets a numeric one, because series need both an x and a y axis to be drawn on.
    std::vector<ChartAxis> wanted = spec.axes;
    const bool hasHorizontal =
        std::any_of(wanted.begin(), wanted.end(), [](const ChartAxis &a) { return a.isHorizontal(); });
    const bool hasVertical =
        std::any_of(wanted.begin(), wanted.end(), [](const ChartAxis &a) { return !a.isHorizontal(); });
    if (!hasHorizontal)
        wanted.push_back(ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom));
    if (!hasVertical)
        wanted.push_back(ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left));

    const ThemeColors &theme = currentTheme();
    const QColor labelColor = withOpacity(theme.onSurface, 0.7);
    std::map<ChartAxisSide, int> used;
    for (const ChartAxis &config : wanted) {
        QCPAxis *axis = nullptr;
        // The first axis of a side takes the plot's built-in one and later ones are added: with
        // two left axes, the first is yAxis and the second comes from addAxis.
        const int count = used[config.side]++;
        // Indexed by the value of ChartAxisSide, so the order here must match the enum: bottom,
        // top, left, right.
        QCPAxis *defaults[] = {plot->xAxis, plot->xAxis2, plot->yAxis, plot->yAxis2};
        const QCPAxis::AxisType type = config.side == ChartAxisSide::Bottom ? QCPAxis::atBottom
                                       : config.side == ChartAxisSide::Top  ? QCPAxis::atTop
                                       : config.side == ChartAxisSide::Left ? QCPAxis::atLeft
                                                                            : QCPAxis::atRight;
        axis = count == 0 ? defaults[int(config.side)] : rect->addAxis(type);
        // If two axes share a name, the later one holds the entry.
        axes[config.name] = axis;

        axis->setVisible(config.visible);
        axis->setTickLabels(config.visible);
        axis->setBasePen(config.lineWidth > 0 ? QPen(withOpacity(theme.onSurface, 0.3), config.lineWidth)
                                              : Qt::NoPen);
        const QPen tickPen = config.tickLength > 0 ? QPen(withOpacity(theme.onSurface, 0.3), 1) : Qt::NoPen;
        axis->setTickPen(tickPen);
        // Nothing inside the plot area, the full length outside it.
        axis->setTickLength(0, int(config.tickLength));
        axis->setSubTicks(false);
        axis->setTickLabelFont(textFont(TextStyle::SmallLabel, config.labelPixelSize));
        axis->setTickLabelColor(labelColor);
        axis->setLabelFont(textFont(TextStyle::MediumLabel));
        axis->setLabelColor(labelColor);
        axis->setLabel(config.title);
        axis->setTickLabelRotation(config.labelRotation);
        axis->grid()->setVisible(config.majorGrid.width > 0);
        axis->grid()->setPen(gridPen(config.majorGrid));
        // The same pen as the other grid lines, so that the line at zero does not stand out.
        axis->grid()->setZeroLinePen(gridPen(config.majorGrid));
        axis->grid()->setSubGridVisible(false);
        switch (config.kind) {
        case ChartAxisKind::DateTime:
            // The ticker lives with the axis, which the plot of this view owns.
            axis->setTicker(QSharedPointer<QCPAxisTicker>(
                new KitDateTicker(axis, config, [this, axis]() -> std::optional<QCPRange> {
                    // Looked up when ticks are generated and not when the ticker is made, since
                    // fitRanges fills offsetRanges later. The range returned is the one without
                    // the offset's padding.
                    const auto offset = offsetRanges.find(axis);
                    return offset == offsetRanges.end() ? std::nullopt
                                                        : std::optional<QCPRange>(offset->second.first);
                })));
            break;
        case ChartAxisKind::Category:
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new KitCategoryTicker(axis, config.categories)));
            break;
        case ChartAxisKind::Numeric:
            axis->setTicker(QSharedPointer<QCPAxisTicker>(
                new KitNumberTicker(axis, config.labelFormatter, config.tickSteps)));
            break;
        }
        axis->setRangeReversed(config.inverted);
    }
    // Axes the chart description lacked are part of the layout but not shown.
    for (const ChartAxis &config : wanted)
        if (std::none_of(spec.axes.begin(), spec.axes.end(),
                         [&](const ChartAxis &a) { return a.name == config.name; }))
            axes[config.name]->setVisible(false);
    trackAxis = axisFor(QString::fromLatin1(kPrimaryXAxis), true);
}

// Turns pixel distances into axis units for the rect's present size. It starts from the stored
// fitted ranges and not from the current ones, so repeated calls do not widen an axis further and
// further. An axis is in one of the two maps at most.
void ChartView::Impl::applyPlotOffsets()
{
    for (auto room = markerRooms.begin(); room != markerRooms.end();) {
        QCPAxis *axis = room->first;
        if (axis->range() != room->second.applied) { // zoomed, panned or set by its owner
            room = markerRooms.erase(room);
            continue;
        }
        const QCPRange &fitted = room->second.fitted;
        const int length =
            axis->orientation() == Qt::Vertical ? axis->axisRect()->height() : axis->axisRect()->width();
        // Leaves 8 pixels above the highest value: 0 to 100 on an axis 208 pixels long becomes 0
        // to 104, which puts 100 at pixel 200. A length of 16 or less, as before the first layout,
        // is reckoned as 200.
        room->second.applied = QCPRange(
            fitted.lower, fitted.upper + fitted.size() * 8.0 / std::max(length > 16 ? length - 8 : 200, 1));
        axis->setRange(room->second.applied);
        ++room;
    }
    for (const auto &[axis, fitted] : offsetRanges) {
        const auto &[range, offset] = fitted;
        const int length =
            axis->orientation() == Qt::Vertical ? axis->axisRect()->height() : axis->axisRect()->width();
        const double inner = double(length) - 2 * offset;
        // Offsets that use up the axis leave no width to scale by; the plain range avoids a
        // division by zero or a negative pad.
        if (inner <= 1) {
            axis->setRange(range);
            continue;
        }
        // For 0 to 100 on 220 pixels with an offset of 10, inner is 200 and pad is 5. The axis
        // then shows -5 to 105 at half a unit per pixel, so the data starts 10 pixels in.
        const double pad = range.size() * offset / inner;
        axis->setRange(range.lower - pad, range.upper + pad);
    }
}

// Finds the left and right margins that the first and last labels of the visible horizontal axes
// need, and returns true if the minimum margins changed. The caller must then run the margin and
// layout phases again for them to take effect.
bool ChartView::Impl::reserveRoomForEndLabels()
{
    QCPAxisRect *rect = plot->axisRect();
    const double width = plot->viewport().width();
    const QMargins margins = rect->margins();
    double left = 0;
    double right = 0;
    for (QCPAxis *axis : rect->axes(QCPAxis::atBottom | QCPAxis::atTop)) {
        if (!axis->visible() || !axis->tickLabels() || axis->range().size() <= 0)
            continue;
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> labels = axis->tickVectorLabels();
        int first = -1;
        int last = -1;
        // Finds the outermost labels that are really drawn; ticks outside the range or without
        // text take no room.
        for (int i = 0; i < std::min(ticks.size(), labels.size()); ++i) {
            if (labels[i].isEmpty() || !axis->range().contains(ticks[i]))
                continue;
            if (first < 0)
                first = i;
            last = i;
        }
        if (first < 0)
            continue;
        // How far a label reaches left and right of its tick: a level label is centred on it,
        // a label turned anticlockwise ends at it, one turned clockwise starts at it.
        const QFontMetricsF metrics(axis->tickLabelFont());
        const double turn = std::abs(axis->tickLabelRotation()) * M_PI / 180.0;
        const bool level = turn * 180.0 / M_PI <= 1;
        // On a top axis the labels stand above the line, so the same rotation reaches to the other
        // side than on a bottom axis.
        const bool anticlockwise = (axis->tickLabelRotation() < 0) == (axis->axisType() == QCPAxis::atBottom);
        auto reach = [&](int i) {
            const QRectF text = metrics.boundingRect(labels[i]);
            // A text of 60 by 12 pixels turned by 45 degrees reaches about 47 pixels on the side
            // it runs to and about 4 on the other.
            const double along = std::cos(turn) * text.width() + std::sin(turn) * text.height() / 2;
            const double across = std::sin(turn) * text.height() / 2;
            if (level)
                return std::pair(text.width() / 2, text.width() / 2);
            return anticlockwise ? std::pair(along, across) : std::pair(across, along);
        };
        // Where a tick stands along the axis, 0 at its left end and 1 at its right.
        auto share = [&](int i) {
            const double f = (ticks[i] - axis->range().lower) / axis->range().size();
            return axis->rangeReversed() ? 1 - f : f;
        };
        // A margin m leaves a tick at share f this far from the widget's edge:
        // m + f * (width - m - other margin); the room it needs is its reach and 2 pixels.
        const double firstShare = std::min(share(first), share(last));
        const double lastShare = std::max(share(first), share(last));
        // On a reversed axis the first tick stands at the right, so left and right are told by
        // position and not by index.
        const int leftmost = share(first) <= share(last) ? first : last;
        const int rightmost = leftmost == first ? last : first;
        const double leftReach = reach(leftmost).first + 2;
        const double rightReach = reach(rightmost).second + 2;
        // The formula above solved for m. With a width of 300, a right margin of 10, a share of
        // 0.1 and a reach of 62, m is (62 - 29) / 0.9, about 36.7, rounded up to 37 below. A tick
        // at share 1 does not move with the left margin, and the check also keeps the divisor from
        // being zero.
        if (firstShare < 1)
            left = std::max(left, (leftReach - firstShare * (width - margins.right())) / (1 - firstShare));
        if (lastShare > 0)
            right = std::max(right, (rightReach - (1 - lastShare) * (width - margins.left())) / lastShare);
    }
    // Never more than a third of the widget for labels: the plot keeps its room.
    const int cap = int(width / 3);
    // Starts from the margins the plot had at construction and not from the current ones, so the
    // room shrinks again when labels get shorter.
    QMargins wanted = baseMinimumMargins;
    wanted.setLeft(std::max(wanted.left(), std::min(cap, int(std::ceil(left)))));
    wanted.setRight(std::max(wanted.right(), std::min(cap, int(std::ceil(right)))));
    // Unchanged margins spare the caller a second layout.
    if (wanted == rect->minimumMargins())
        return false;
    rect->setMinimumMargins(wanted);
    return true;
}

// Gives each axis in the map a range, from the data, the fixed ends of its configuration or a
// default. Needs drawn to hold one entry per series in the description's order, so it runs after
// drawSeries.
void ChartView::Impl::fitRanges()
{
    // Cleared before the heatmap leaves the method, because the entries belong to axes of the
    // previous description.
    offsetRanges.clear();
    markerRooms.clear();
    if (spec.heatmap)
        return;
    std::map<QCPAxis *, Extent> extents;
    for (int s = 0; s < int(spec.series.size()); ++s) {
        const DrawnSeries &d = drawn[s];
        if (!spec.series[s].visible || !d.xAxis)
            continue;
        // Series on the same axis are joined into one extent, so the axis covers them together.
        extents[d.xAxis].add(d.xExtent);
        extents[d.yAxis].add(d.yExtent);
    }
    for (const auto &[name, axis] : axes) {
        const ChartAxis *config = spec.axis(name);
        Extent e = extents.count(axis) ? extents[axis] : Extent{};
        const bool category = config && config->kind == ChartAxisKind::Category;
        const bool date = config && config->kind == ChartAxisKind::DateTime;
        // A category axis spans its whole list even where no series has a value: four names give 0
        // to 3. An empty list gives 0 to 0, which is widened below.
        if (category && config) {
            e.add(0);
            e.add(std::max<double>(0, config->categories.size() - 1));
        }
        // No data on this axis: the configured fallback range comes first, then the last seven
        // days for dates, then 0 to 1.
        if (!e.valid()) {
            if (config && config->rangeWithoutData) {
                e.add(config->rangeWithoutData->first);
                e.add(config->rangeWithoutData->second);
            } else if (date) {
                const double now = double(QDateTime::currentMSecsSinceEpoch());
                e.add(now - 7 * kDayMs);
                e.add(now);
            } else {
                e.add(0);
                e.add(1);
            }
        }
        // A fixed end replaces the one found in the data.
        double low = config && config->minimum ? *config->minimum : e.low;
        double high = config && config->maximum ? *config->maximum : e.high;
        // A fixed minimum of 50 over data that ends at 30 would turn the range upside down;
        // swapped, it runs from 30 to 50.
        if (high < low)
            std::swap(low, high);
        // A single value has no span to draw on, so the ends that are not fixed move apart, with
        // or without rangePadding. A value of 200 gives 180 to 220, 0 gives -1 to 1, and a date
        // gets half a day on either side.
        if (high == low) {
            const double pad = date ? kDayMs / 2 : category ? 0.5 : std::max(std::abs(low) * 0.1, 1.0);
            if (!(config && config->minimum))
                low -= pad;
            if (!(config && config->maximum))
                high += pad;
            // Reached when both ends are fixed at the same value: one unit on top keeps the range
            // from being empty.
            if (high == low)
                high = low + 1;
        } else if (!config || config->rangePadding) {
            // Five percent at either free end, so 0 to 100 becomes -5 to 105. Categories get half
            // a step, which leaves the first and last the same room as those between them.
            const double pad = category ? 0.5 : (high - low) * 0.05;
            if (!(config && config->minimum))
                low -= pad;
            if (!(config && config->maximum))
                high += pad;
        } else if (!date && !category && !(config && config->maximum)) {
            // Without padding the highest point still keeps room for its marker: 8 pixels.
            const int length =
                axis->orientation() == Qt::Vertical ? axis->axisRect()->height() : axis->axisRect()->width();
            // The range before the marker room is kept, so that applyPlotOffsets can work the 8
            // pixels out again once the layout has given the axis its real length.
            const QCPRange fitted(low, high);
            high += (high - low) * 8.0 / std::max(length > 16 ? length - 8 : 200, 1);
            // An axis with a plot offset stays out of this map; its range, marker room included,
            // goes into offsetRanges below.
            if (!(config && config->plotOffset > 0))
                markerRooms[axis] = {fitted, QCPRange(low, high)};
        }
        axis->setRange(low, high);
        if (config && config->plotOffset > 0)
            offsetRanges[axis] = {QCPRange(low, high), config->plotOffset};
    }
    // Applies the offsets for the present size, so that bands and labels drawn before the next
    // layout already find padded ranges.
    applyPlotOffsets();
}

} // namespace zavoriz
