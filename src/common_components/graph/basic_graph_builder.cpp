/*
 * Turns fetched records and a graph configuration into one chart description with its legend,
 * correlation table and tags. buildBasicGraph lays out the axes, then has createSeries read each
 * drawn variable's chart rows into points while the same pass feeds the extremes of its y axis.
 * The y minimums can therefore be set only after the variable loop has ended. On a date axis
 * addTagMarkers adds its scatter series next, and the average lines collected during the loop go
 * in last. On a category axis the texts from sortedCategories give the positions that the axes,
 * series and trackball share.
 */
#include "common_components/graph/graph_model.h"

#include "common_components/graph/graph_builder_support.h"
#include "common_components/graph/graph_rows.h"
#include "common_components/graph/tags/tag_positioning.h"
#include "utils/data_utils.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace zavoriz {

namespace graph_builders {

namespace {

// The series of one variable, in the kind of its graph type; it grows in over 150 ms where the
// graph animates.
ChartSeries createSeries(const ZavorizVariable &variable, const ChartRows &rows, GraphXAxisType xType,
                         const QStringList &categories, bool showMissingPoints, bool animate,
                         AxisExtremes *axis)
{
    // The extremes are null when the axis is pinned to zero, since nothing then needs the lowest
    // value. Range variables pass here too, because this comes before their early return.
    if (axis)
        axis->add(rows);
    const QColor color = argbColor(variable.color);
    const QString xAxis =
        QString::fromLatin1(variable.xAxisSide == XAxisSide::Top ? kSecondaryXAxis : kPrimaryXAxis);
    const QString yAxis =
        QString::fromLatin1(variable.yAxisSide == YAxisSide::Right ? kSecondaryYAxis : kPrimaryYAxis);
    const QString key = valueKey(variable);
    const ChartRowX xReader(xType);
    const ChartRows::Cells xCells = rows.cells(getXKey(xType));
    const ChartRows::Cells categoryCells = rows.cells(QStringLiteral("category"));
    // A category row sits at the index of its text in the shared list: with [a, b, c], a row of b
    // gets x 1. A text outside the list gets kNoValue instead of -1, which would otherwise be a
    // real position left of the first category.
    auto xOf = [&](size_t row) {
        if (xType == GraphXAxisType::Category) {
            const int index = categories.indexOf(categoryCells.at(row).toQString());
            return index < 0 ? kNoValue : double(index);
        }
        return xReader(rows, xCells, row);
    };
    ChartSeries series;
    series.color = color;
    series.xAxis = xAxis;
    series.yAxis = yAxis;
    series.tooltip = true;
    if (variable.type == GraphType::Range) {
        series.animationMs = animate ? 150 : 0;
        if (variable.rangeVariables.size() == 2) {
            std::vector<ZavorizVariable> ordered = variable.rangeVariables;
            // The sort is stable, so two metrics with equal positions keep their configured order.
            // The one with the lower position is then read as the high edge and the other as the
            // low edge.
            std::stable_sort(
                ordered.begin(), ordered.end(),
                [](const ZavorizVariable &a, const ZavorizVariable &b) { return a.position < b.position; });
            auto side = [](const ZavorizVariable &v) {
                return (v.name.isEmpty() ? v.variable : v.name) + QLatin1Char('.') +
                       calculationName(v.calculationType);
            };
            series.kind = ChartSeriesKind::RangeArea;
            // The low edge is named first: metrics A at position 0 and B at position 1 give a name
            // of the form "B.… <-> A.…", each side with its calculation name.
            series.name = side(ordered[1]) + QStringLiteral(" <-> ") + side(ordered[0]);
            series.fill = faded(color, 0.3);
            series.border = color;
            series.borderWidth = 1;
            const ChartRows::Cells high = rows.cells(valueKey(ordered[0]));
            const ChartRows::Cells low = rows.cells(valueKey(ordered[1]));
            series.points.reserve(rows.size());
            // Holds until a number that is not an integer turns up on either edge. Missing cells
            // do not count against it, so a series without numbers stays marked as whole.
            series.wholeNumbers = true;
            for (size_t i = 0; i < rows.size(); ++i) {
                series.points.push_back(
                    {xOf(i), kNoValue, finiteNumber(high.number(i)), finiteNumber(low.number(i))});
                if ((high.number(i) && !high.integer(i)) || (low.number(i) && !low.integer(i)))
                    series.wholeNumbers = false;
            }
        } else {
            // Invisible: nothing to grow in.
            series.animationMs = 0;
            // A range needs exactly two metrics. With any other count the series keeps its x
            // positions but has no values and zero opacity, and the early return below leaves it
            // without trend lines, limits and labels.
            series.kind = ChartSeriesKind::Line;
            series.name =
                (variable.name.isEmpty() ? variable.variable : variable.name) + QStringLiteral(" (invalid)");
            series.opacity = 0;
            series.points.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                series.points.push_back({xOf(i), kNoValue});
        }
        return series;
    }
    series.name = seriesName(variable);
    series.trendLines = getTrendLines(variable);
    series.animationMs = animate ? 150 : 0;
    switch (variable.type) {
    case GraphType::Line:
        series.kind = ChartSeriesKind::Line;
        series.marker = {MarkerShape::Circle, 4, 2, {}, {}};
        series.emptyPoints = showMissingPoints ? EmptyPointMode::Gap : EmptyPointMode::Drop;
        break;
    case GraphType::SmoothLine:
        series.kind = ChartSeriesKind::Spline;
        series.lineWidth = 2.4;
        series.marker = {MarkerShape::Circle, 5, 2, {}, {}};
        series.emptyPoints = showMissingPoints ? EmptyPointMode::Gap : EmptyPointMode::Drop;
        break;
    case GraphType::Bar:
        series.kind = ChartSeriesKind::Column;
        series.cornerRadius = 4;
        series.columnWidth = 1.0;
        series.columnSpacing = 0.05;
        break;
    case GraphType::Point:
        series.kind = ChartSeriesKind::Scatter;
        series.marker = {MarkerShape::Circle, 6, 1, color, color};
        break;
    case GraphType::Range:
        break;
    }
    // One point is pushed for each row, also for rows without a value, so a point's index is its
    // row's index. The label callback below depends on this; skipping empty rows here would shift
    // the labels.
    series.points.reserve(rows.size());
    const ChartRows::Cells values = rows.cells(key);
    // Read once for the series, since the limits belong to the variable and not to a row.
    const std::vector<GraphLimit> limits = limitsByValue(variable);
    series.wholeNumbers = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::optional<double> value = values.number(i);
        if (value && !values.integer(i))
            series.wholeNumbers = false;
        ChartPoint p{xOf(i), finiteNumber(value)};
        if (!limits.empty()) {
            // A point gets its own colour only where a limit changes it, so the others keep
            // following the colour of the series.
            const QColor pointColor = limitColor(limits, value, color);
            if (pointColor != color)
                p.color = pointColor;
        }
        series.points.push_back(p);
    }
    if (variable.showLabel) {
        // The callback lives on in the chart after the caller's rows may be gone, so it owns a
        // copy. The shared pointer lets copies of the callback share that one set of rows.
        auto labels = std::make_shared<const ChartRows>(rows);
        const QString labelKey = key;
        series.dataLabel = [labels, labelKey](int i) {
            // An index outside the copied rows gives an empty label, as does a null cell.
            if (i < 0 || i >= int(labels->size()))
                return QString();
            const Value v = labels->cells(labelKey).at(size_t(i));
            return v.isNull() ? QString() : formatted(labelKey, v);
        };
    }
    return series;
}

// The tag markers of a date axis: rows that carry a tag, at their day, stacked upwards per day
// from just above the lowest query value (0 when none is below it).
void addTagMarkers(ChartSpec &spec, const GraphInputs &in, const ValueList &tagRows, bool left)
{
    const int animationMs = in.animate ? 150 : 0;
    double base = 0;
    bool baseSet = false;
    for (const ZavorizVariableWithData &record : in.variablesWithData) {
        if (record.rawData.empty())
            continue;
        const double minimum = getMinForVariable(record.variable.variable, record.rawData).toDouble();
        // A minimum that is not finite is passed over, as it would make each marker height below
        // unusable.
        if (std::isfinite(minimum)) {
            base = minimum;
            baseSet = true;
        }
    }
    // Markers start at zero unless the minimum is negative: 12 becomes 0, while -5 stays -5.
    if (!baseSet || base >= 0)
        base = 0;
    // The height for stacking comes from the first record alone, and is 100 when there is no
    // record or the first one has no raw rows.
    const double top = in.variablesWithData.empty() || in.variablesWithData.front().rawData.empty()
                           ? 100
                           : getMaxForVariable(in.variablesWithData.front().variable.variable,
                                               in.variablesWithData.front().rawData)
                                 .toDouble();
    const double span = top - base;
    // Counts markers per day over all tags, which is why it stands outside the tag loop. Counting
    // per tag would put different tags of one day on the same spot.
    std::map<qint64, int> perDay;
    for (const auto &[tagId, color] : getUniqueTags(tagRows)) {
        ChartSeries markers =
            ChartSeries::ofKind(ChartSeriesKind::Scatter, QStringLiteral("Tag: ") + tagId, color);
        markers.marker = {MarkerShape::Circle, 10, 2, color, color};
        // Tags are looked for only when there is at least one record, so if no variable is on the
        // left, one is on the right and the secondary axis named here exists.
        markers.yAxis = QString::fromLatin1(left ? kPrimaryYAxis : kSecondaryYAxis);
        // Markers stay out of the trackball and the legend, where their stacking heights would
        // read as measured values.
        markers.inTrackball = false;
        markers.inLegend = false;
        markers.animationMs = animationMs;
        for (const Value &row : tagRows) {
            const auto tag = findValueFromMap(row.asMap(), QStringLiteral("tag.tag"), Value::Type::String);
            const auto abstractId =
                findValueFromMap(row.asMap(), QStringLiteral("tag.abstract_tag_id"), Value::Type::String);
            // A row belongs to this series when either its tag text or its abstract tag id equals
            // the id being drawn.
            if (!((tag && tag->toQString() == tagId) || (abstractId && abstractId->toQString() == tagId)))
                continue;
            // A row without a readable day has no place on the date axis. It is skipped before the
            // day's count goes up, so it leaves no hole in the stack.
            const std::optional<QDate> day = rowDay(row);
            if (!day)
                continue;
            const qint64 dayMs = localMidnightMs(*day);
            const int n = ++perDay[dayMs];
            // With base 0 and top 100 the first marker of a day stands at 1, the second at 1.7 and
            // the third at 2.4. Where the span is zero or negative, each marker stands on the
            // base.
            const double y = span <= 0 ? base : base + 0.01 * span + 0.007 * span * (n - 1);
            markers.points.push_back({double(dayMs), y});
        }
        // A tag whose rows all lack a day adds no empty series.
        if (!markers.points.empty())
            spec.series.push_back(markers);
    }
}

// Gathers the category texts of all records in a set, which drops duplicates and sorts them: rows
// b, a, b give [a, b]. Rows without a category are left out. The order matters beyond display,
// because createSeries uses a text's index as its x.
QStringList sortedCategories(const std::vector<ZavorizVariableWithData> &records)
{
    std::set<QString> set;
    for (const ZavorizVariableWithData &record : records) {
        const ChartRows::Cells categories = record.seriesData.cells(QStringLiteral("category"));
        for (size_t i = 0; i < record.seriesData.size(); ++i)
            if (categories.has(i))
                set.insert(categories.at(i).toQString());
    }
    return QStringList(set.begin(), set.end());
}

} // namespace

} // namespace graph_builders

// Builds the whole result for one set of inputs without changing them. Axes must exist before the
// series that name them, and the trackball and legend steps come once the series list is complete.
// With no records it still returns a chart with its x axis and left y axis.
GraphBuild buildBasicGraph(const GraphInputs &in)
{
    using namespace graph_builders;
    GraphBuild build;
    const GraphConfiguration &config = in.configuration;
    const GraphXAxisType xType = config.xAxisType;
    const bool normalize = config.periodOverPeriodComparison;
    // Labels need both the user's setting and enough room in the chart's size; either one can hide
    // them.
    const ChartLabelRoom room = chartLabelRoom(in.chartSize);
    const bool showY = config.showYLabels && room.yLabels;
    const bool showX = config.showXLabels && room.xLabels;
    const QStringList categories =
        xType == GraphXAxisType::Category ? sortedCategories(in.variablesWithData) : QStringList();

    ChartSpec &spec = build.chart;
    ChartAxis x = getXAxis(xType, in.queryStartDate, in.queryEndDate, in.userDateFormat, normalize,
                           !config.showMissingPoints);
    // The bounds are cleared before showRangeWithoutData gets the axis. In the other order the
    // resets would wipe out any bounds it sets.
    x.minimum.reset();
    x.maximum.reset();
    showRangeWithoutData(x, in);
    x.visible = showX;
    x.categories = categories;
    spec.axes.push_back(x);

    // Each side's y axis starts below its variables' values over their chart rows, which the
    // series read as they go (calculateYAxisMinimumOverLists over each side's rows).
    std::vector<ZavorizVariable> leftVariables, rightVariables;
    bool anyTop = false;
    // Only variables with a record decide which sides and which top axis are needed. Configured
    // variables without one draw nothing, so they ask for no axis.
    for (const ZavorizVariableWithData &record : in.variablesWithData) {
        const ZavorizVariable &v = record.variable;
        (v.yAxisSide == YAxisSide::Left ? leftVariables : rightVariables).push_back(v);
        anyTop = anyTop || v.xAxisSide == XAxisSide::Top;
    }
    // The keys must be in place before the first createSeries call, which hands its rows to these
    // objects.
    AxisExtremes leftExtremes, rightExtremes;
    leftExtremes.keys = yAxisKeys(leftVariables);
    rightExtremes.keys = yAxisKeys(rightVariables);
    // The left axis is made even when no variable uses it, while the right one appears only with a
    // variable of its own.
    ChartAxis y = numericYAxis(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left, in.variablesWithData);
    y.visible = showY;
    y.majorGrid = dashedGrid();
    if (config.startYAxisFromZero)
        y.minimum = 0;
    // Positions are kept, not references, because a later push_back may move the axes to new
    // memory.
    const size_t leftAxis = spec.axes.size();
    spec.axes.push_back(y);
    std::optional<size_t> rightAxis;
    if (!rightVariables.empty()) {
        ChartAxis right =
            numericYAxis(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right, in.variablesWithData);
        right.visible = showY;
        // Only the left axis draws grid lines; a second set on another scale would fall between
        // them.
        right.majorGrid = noGrid();
        if (config.startYAxisFromZero)
            right.minimum = 0;
        rightAxis = spec.axes.size();
        spec.axes.push_back(right);
    }
    // The top axis gets the same category list as the bottom one, so an index means the same text
    // on both.
    if (anyTop) {
        ChartAxis top = getSecondaryXAxis(xType, !config.showMissingPoints, normalize, in.queryEndDate,
                                          in.queryStartDate, in.userDateFormat);
        top.visible = showX;
        top.categories = categories;
        spec.axes.push_back(top);
    }

    // Variable series, then tag markers, then average lines. A variable of the configuration
    // whose data has not arrived (or whose fetch gave no record) draws nothing.
    std::vector<ZavorizVariable> toGraph;
    for (const ZavorizVariableWithData &entry : in.variablesWithData)
        toGraph.push_back(entry.variable);
    // Configured variables without a record are added only so that the loop below can give the
    // range hint for them; they are skipped right after it.
    for (const ZavorizVariable &configured : config.variables)
        if (!recordFor(in.variablesWithData, configured.key))
            toGraph.push_back(configured);
    std::vector<ChartSeries> averages;
    for (const ZavorizVariable &variable : toGraph) {
        // A range metric without its two metrics asks for them, whether or not it has data.
        if (variable.type == GraphType::Range && variable.rangeVariables.empty())
            build.hint = QStringLiteral("Select range metrics");
        const ZavorizVariableWithData *record = recordFor(in.variablesWithData, variable.key);
        if (!record) {
            getLogger().debug(QStringLiteral("Skipping variable %1 - no data available for key %2")
                                  .arg(variable.variable, variable.key));
            continue;
        }
        // A record without chart rows gets no series and no entry in variableSeries.
        if (record->seriesData.empty())
            continue;
        AxisExtremes *extremes = config.startYAxisFromZero               ? nullptr
                                 : variable.yAxisSide == YAxisSide::Left ? &leftExtremes
                                                                         : &rightExtremes;
        spec.series.push_back(createSeries(variable, record->seriesData, xType, categories,
                                           config.showMissingPoints, in.animate, extremes));
        // Stores the record's position by pointer distance, so recordFor must return an element of
        // this very vector. Entries are added in step with the series: if the second of three
        // records has no rows, the list is 0, 2 for series 0 and 1. Tag markers and averages join
        // the series later and have no entry here.
        build.variableSeries.push_back(int(record - in.variablesWithData.data()));
        // A range has two values at each x, so it gets no single average line.
        if (variable.showAverage && variable.type != GraphType::Range) {
            const std::optional<double> stored = record->statistics.average.number();
            // The stored statistic is preferred. The chart rows are turned into maps only when it
            // holds no number.
            const double average =
                stored ? *stored : getAverage(valueKey(variable), record->seriesData.toValueList());
            ChartSeries line =
                ChartSeries::ofKind(ChartSeriesKind::Line, seriesName(variable) + QStringLiteral(".average"),
                                    faded(argbColor(variable.color), 0.8));
            // A name given by the user replaces the one from seriesName, so the line reads as that
            // name plus ".average".
            if (!variable.name.isEmpty())
                line.name = variable.name + QStringLiteral(".average");
            line.dashes = {5, 5};
            // The last series is the one just pushed for this variable, so the line takes over its
            // axes. This holds because average lines wait in their own list and do not enter the
            // series during the loop.
            line.xAxis = spec.series.back().xAxis;
            line.yAxis = spec.series.back().yAxis;
            line.inTrackball = false;
            line.tappable = false;
            line.animationMs = in.animate ? 220 : 0;
            line.points.reserve(spec.series.back().points.size());
            // The same height is repeated at the x of each point, including points without a
            // value, so the line runs through gaps in the data.
            for (const ChartPoint &p : spec.series.back().points)
                line.points.push_back({p.x, average});
            averages.push_back(line);
        }
    }
    // This has to wait until here, since the extremes were filled by the createSeries calls above.
    // Axes that start from zero already have their minimum.
    if (!config.startYAxisFromZero) {
        auto setMinimum = [](ChartAxis &axis, const AxisExtremes &side) {
            // Without any rows the side has no extremes, and the axis keeps its own choice of
            // range.
            if (!side.anyRows)
                return;
            // Padding is turned off together with setting the minimum, so that the axis starts at
            // the computed value and not somewhere below it.
            if (const auto minimum = yAxisMinimumOf(side.extremes.rounded())) {
                axis.minimum = *minimum;
                axis.rangePadding = false;
            }
        };
        if (!leftVariables.empty())
            setMinimum(spec.axes[leftAxis], leftExtremes);
        if (rightAxis)
            setMinimum(spec.axes[*rightAxis], rightExtremes);
    }
    // Markers are placed at the milliseconds of local midnight, which are meaningful positions
    // only on a date axis.
    if (xType == GraphXAxisType::Date) {
        // Most graphs carry no tag: the rows are looked through for a tag key before any list of
        // them is made.
        const auto hasTagKey = [](const Value &row) {
            // In a raw row the key alone is enough, whatever its value.
            for (const auto &[key, value] : row.asMap())
                if (key.contains(QLatin1String("tag.")))
                    return true;
            return false;
        };
        // Chart rows list their keys for the whole set, so a tag key alone proves nothing; at
        // least one row must have a cell under it.
        const auto chartRowHasTagKey = [](const ChartRows &rows) {
            for (const QString &key : rows.keys()) {
                if (!key.contains(QLatin1String("tag.")))
                    continue;
                const ChartRows::Cells cells = rows.cells(key);
                for (size_t i = 0; i < rows.size(); ++i)
                    if (cells.has(i))
                        return true;
            }
            return false;
        };
        const bool anyTag =
            std::any_of(in.variablesWithData.begin(), in.variablesWithData.end(),
                        [&](const ZavorizVariableWithData &record) {
                            return std::any_of(record.rawData.begin(), record.rawData.end(), hasTagKey) ||
                                   chartRowHasTagKey(record.seriesData);
                        });
        if (anyTag) {
            // Both kinds of rows can carry tags, so raw rows and chart rows go into one list.
            ValueList tagRows = combinedRawRows(in.variablesWithData);
            const ValueList chartRows = combinedChartRows(in.variablesWithData);
            tagRows.insert(tagRows.end(), chartRows.begin(), chartRows.end());
            addTagMarkers(spec, in, tagRows, !leftVariables.empty());
        }
    }
    // The averages go in after the markers, which keeps the variable series at the front, where
    // variableSeries counts them.
    spec.series.insert(spec.series.end(), averages.begin(), averages.end());
    attachTrackball(spec, xType, normalize, in.userDateFormat, categories);

    // Each variable's legend reads the chart rows of the last record with its key, made into maps
    // only where its statistics do not say it.
    std::deque<ValueList> legendMaps;
    // The callback returns pointers into legendMaps. A deque keeps earlier elements in place when
    // one is added at the end, where a vector could move them and leave those pointers dangling.
    // The lists end with this function, so the pointers must not be kept beyond it.
    fillLegendFrom(
        build, in,
        [&](const QString &key) -> const ValueList * {
            const ChartRows *found = nullptr;
            // The search runs on after a match, so with duplicate keys the last record wins.
            for (const ZavorizVariableWithData &record : in.variablesWithData)
                if (record.variable.key == key)
                    found = &record.seriesData;
            // A key without a record gives null, not an empty list.
            return found ? &legendMaps.emplace_back(found->toValueList()) : nullptr;
        },
        false, true);
    if (config.showCorrelations) {
        // Each key's first variable with the chart rows of its last record.
        std::vector<std::pair<ZavorizVariable, const ChartRows *>> sources;
        for (const ZavorizVariableWithData &record : in.variablesWithData) {
            // The linear search keeps the keys in the order they first appear, which a map sorted
            // by key would lose.
            auto it = std::find_if(sources.begin(), sources.end(),
                                   [&](const auto &e) { return e.first.key == record.variable.key; });
            if (it != sources.end())
                it->second = &record.seriesData;
            else
                sources.emplace_back(record.variable, &record.seriesData);
        }
        LegendSeriesData legendRows;
        for (const auto &[variable, rows] : sources)
            legendRows.emplace_back(variable, rows->toValueList());
        build.correlation =
            buildCorrelationDisplay(legendRows, config.correlationMode, config.selectedCorrelationMetrics);
    }

    // Tags.
    build.showTags = config.showTags && config.tagDisplayConfig.mode != TagDisplayMode::None;
    // The configuration is passed on even when tags are hidden.
    build.tagConfig = config.tagDisplayConfig;
    if (build.showTags) {
        ValueList rows = combinedChartRows(in.variablesWithData);
        const ValueList raw = combinedRawRows(in.variablesWithData);
        rows.insert(rows.end(), raw.begin(), raw.end());
        build.tags = extractTagData(rows, in.now);
        // The point of each day: the first variable with a number there.
        std::vector<QString> keys;
        // The keys follow the order of the records, and that order decides which variable a tag is
        // anchored to. A range stands in with its first listed metric, as its own key is not what
        // its points are read from.
        for (const ZavorizVariableWithData &record : in.variablesWithData) {
            const ZavorizVariable &v = record.variable;
            keys.push_back(v.type == GraphType::Range && !v.rangeVariables.empty()
                               ? valueKey(v.rangeVariables.front())
                               : valueKey(v));
        }
        // Each dated row with a number adds an anchor, so a day found in several records gets
        // several entries, in record order.
        for (const ZavorizVariableWithData &owner : in.variablesWithData) {
            for (size_t i = 0; i < owner.seriesData.size(); ++i) {
                const Value row = owner.seriesData.row(i);
                const std::optional<QDate> day = rowDay(row);
                if (!day)
                    continue;
                // Stops at the first key that has a number. If the first variable is empty in this
                // row and the second holds 7, the anchor stands at 7; a row without any number
                // adds none.
                for (const QString &key : keys) {
                    if (row[key].isNumber()) {
                        // The day is stored as local midnight, as for the tag markers, while the x
                        // follows the graph's own axis type.
                        build.tagAnchors.emplace_back(localMidnightMs(*day),
                                                      QPointF(chartRowX(row, xType), row[key].toDouble()));
                        break;
                    }
                }
            }
        }
    }
    return build;
}

} // namespace zavoriz
