#include "common_components/graph/graph_model.h"

#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/data_processors/stacked_data_processor.h"
#include "common_components/graph/graph_builder_support.h"
#include "common_components/graph/graph_rows.h"
#include "common_components/graph/tags/tag_positioning.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include <algorithm>

namespace zavoriz {

namespace graph_builders {

namespace {

bool hasStackedColumn(const GraphConfiguration &configuration)
{
    const QString field =
        configuration.stackedColumn ? getVariableFieldName(*configuration.stackedColumn) : QString();
    return !configuration.stackedColumn.value_or(QString()).isEmpty() && !field.isEmpty() &&
           field != QLatin1String("none");
}

QString stackedFieldName(const GraphConfiguration &configuration)
{
    if (!configuration.stackedColumn || configuration.stackedColumn->isEmpty())
        return {};
    return getVariableFieldName(*configuration.stackedColumn);
}

} // namespace

} // namespace graph_builders

GraphBuild buildStackedGraph(const GraphInputs &in, SeriesType type)
{
    using namespace graph_builders;
    GraphBuild build;
    const GraphConfiguration &config = in.configuration;
    const GraphXAxisType xType = config.xAxisType;
    const bool split = hasStackedColumn(config);
    const QString field = stackedFieldName(config);
    const bool columns = type == SeriesType::StackedColumn || type == SeriesType::StackedColumn100;
    const bool percent = type == SeriesType::StackedColumn100 || type == SeriesType::StackedArea100;
    const ChartSeriesKind kind = type == SeriesType::StackedColumn      ? ChartSeriesKind::StackedColumn
                                 : type == SeriesType::StackedColumn100 ? ChartSeriesKind::StackedColumn100
                                 : type == SeriesType::StackedArea      ? ChartSeriesKind::StackedArea
                                                                        : ChartSeriesKind::StackedArea100;
    std::vector<ZavorizVariable> variables;
    for (const ZavorizVariableWithData &record : in.variablesWithData)
        variables.push_back(record.variable);
    ValueList rows = combinedRawRows(in.variablesWithData);
    if (xType == GraphXAxisType::Date || xType == GraphXAxisType::Week || xType == GraphXAxisType::Month)
        rows = sortedByDate(rows);
    rows = createAdditionalCumulativeDataPoints(rows, variables);

    ChartSpec &spec = build.chart;
    LegendSeriesData legend;
    QStringList categoryAxis; // category axis labels by index
    auto categoryIndex = [&](const QString &text) {
        int index = categoryAxis.indexOf(text);
        if (index < 0) {
            categoryAxis << text;
            index = int(categoryAxis.size()) - 1;
        }
        return double(index);
    };
    auto baseSeries = [&](const QString &name, const QColor &color, const ZavorizVariable &variable) {
        ChartSeries s = ChartSeries::ofKind(kind, name, color);
        s.columnWidth = 0.7;
        s.cornerRadius = columns && type == SeriesType::StackedColumn ? 8 : 0;
        s.yAxis =
            QString::fromLatin1(variable.yAxisSide == YAxisSide::Right ? kSecondaryYAxis : kPrimaryYAxis);
        s.tooltip = true;
        s.fill = color;
        return s;
    };

    if (!rows.empty()) {
        if (!split) {
            for (const ZavorizVariable &variable : variables) {
                ValueList seriesRows;
                const QString key = valueKey(variable);
                switch (xType) {
                case GraphXAxisType::Category:
                    seriesRows = rows;
                    break;
                case GraphXAxisType::IntraDay:
                case GraphXAxisType::Minute:
                case GraphXAxisType::Hour: {
                    std::optional<QDateTime> start, end;
                    if (variable.timeRange) {
                        const DateTimeRange r = toDateTimeRange(*variable.timeRange);
                        start = r.start;
                        end = r.end;
                    }
                    try {
                        seriesRows = SeriesDataProcessor::processRawDataToSeriesData(
                            rows, config.periodOverPeriodComparison, variable, config.xAxis, xType, start,
                            end, false, in.now);
                    } catch (const std::exception &error) {
                        getLogger().error(QStringLiteral("Error processing series data for variable ") +
                                              variable.variable,
                                          QString::fromUtf8(error.what()));
                    }
                    break;
                }
                default: {
                    const TimeBuckets buckets = StackedDataProcessor::groupByTimePeriod(
                        rows, config.periodOverPeriodComparison, xType, in.now);
                    for (const auto &entry : buckets) {
                        const auto &bucket = entry.first;
                        const auto &bucketRows = entry.second;
                        ValueMap row;
                        row.insert(getXKey(xType), bucket);
                        Value value = variable.calculationType == CalculationType::Cumulative
                                          ? [&] {
                                                double best = 0;
                                                for (const Value &r : bucketRows)
                                                    if (auto d = r[variable.variable + QStringLiteral(".cumulative")].number())
                                                        best = std::max(best, *d);
                                                return Value(best);
                                            }()
                                          : aggregateRows(variable.variable, variable.calculationType, bucketRows);
                        bool any = false;
                        for (const Value &r : bucketRows)
                            any = any || r[variable.variable].isNumber();
                        row.insert(key, any ? value : Value());
                        row.insert(QStringLiteral("variable"), variable.variable);
                        seriesRows.push_back(Value(std::move(row)));
                    }
                    std::stable_sort(
                        seriesRows.begin(), seriesRows.end(), [&](const Value &a, const Value &b) {
                            return a[getXKey(xType)].toDateTime() < b[getXKey(xType)].toDateTime();
                        });
                    break;
                }
                }
                legend.emplace_back(variable, seriesRows);
                ChartSeries s = baseSeries(type == SeriesType::StackedArea ? variable.variable : key,
                                           argbColor(variable.color), variable);
                ChartRowX xReader(xType);
                RowColumn column(key);
                s.points.reserve(seriesRows.size());
                for (const Value &row : seriesRows) {
                    const double xValue =
                        xType == GraphXAxisType::Category
                            ? categoryIndex(row[config.xAxis.value_or(QString())].toString())
                            : xReader(row);
                    s.points.push_back({xValue, finiteNumber(column(row))});
                }
                spec.series.push_back(s);
            }
        } else {
            // Stack keys, categories and their colours over the rows.
            QStringList stackKeys, categories;
            for (const Value &row : rows) {
                for (const auto &[key, value] : row.asMap())
                    if (key.contains(field) && !stackKeys.contains(key))
                        stackKeys << key;
                for (const QString &key : stackKeys) {
                    if (key.contains(QLatin1String("tag")))
                        continue;
                    const Value &v = row[key];
                    if (v.isString() && !v.toQString().isEmpty() && !categories.contains(v.toQString()))
                        categories << v.toQString();
                }
            }
            for (const ZavorizVariable &variable : variables) {
                if (xType == GraphXAxisType::Category)
                    continue; // categories of a split need time buckets
                const TimeBuckets buckets = StackedDataProcessor::groupByTimePeriod(
                    rows, config.periodOverPeriodComparison, xType, in.now);
                const ValueList stacked = StackedDataProcessor::prepareTimeSeriesData(
                    buckets, variable, xType, categories, stackKeys);
                ValueList legendRows;
                for (const Value &row : stacked) {
                    double total = 0;
                    for (const QString &c : categories)
                        total += row[c].toDouble();
                    legendRows.push_back(Value::map({{"date", row[getXKey(xType)]},
                                                     {valueKey(variable), total},
                                                     {"variable", variable.variable}}));
                }
                legend.emplace_back(variable, legendRows);
                for (int c = 0; c < categories.size(); ++c) {
                    ChartSeries s = baseSeries(categories[c] + QLatin1Char('.') + valueKey(variable),
                                               categoryColor(c), variable);
                    s.stackGroup = 0;
                    for (const Value &row : stacked)
                        s.points.push_back({chartRowX(row, xType), row[categories[c]].toDouble(0)});
                    spec.series.push_back(s);
                }
            }
        }
        // Tag markers on the x axis (date axis).
        if (xType == GraphXAxisType::Date) {
            const double size = calculateMarkerSize(in.screenWidth);
            for (const auto &[tagId, color] : getUniqueTags(rows)) {
                ChartSeries markers = ChartSeries::ofKind(ChartSeriesKind::Scatter, tagId, color);
                markers.marker = {MarkerShape::Diamond, size, 2, color, color};
                markers.inTrackball = false;
                for (const Value &row : rows) {
                    const QString tag = row["tag.tag"].toString();
                    const QString abstractId = row["tag.abstractTagId"].toString();
                    if (tag != tagId && abstractId != tagId)
                        continue;
                    if (const auto day = rowDay(row))
                        markers.points.push_back({double(localMidnightMs(*day)), 0});
                }
                if (!markers.points.empty())
                    spec.series.push_back(markers);
            }
        }
    }

    ChartAxis x = xType == GraphXAxisType::Category
                      ? ChartAxis::category(QString::fromLatin1(kPrimaryXAxis), categoryAxis)
                      : getXAxis(xType, std::nullopt, std::nullopt, QString(), false, true);
    x.labelRotation = -45;
    if (columns || percent) {
        // Columns label days as "yMMMd" and weeks and months by their number.
        if (xType == GraphXAxisType::Date)
            x.labelFormat = QStringLiteral("MMM d, yyyy");
        if (xType == GraphXAxisType::Month)
            x.labelFormat = QStringLiteral("M");
        if (xType == GraphXAxisType::Week)
            x.labelFormatter = [](double ms) { return weekAxisLabel(ms, true); };
    }
    x.visible = chartLabelRoom(in.chartSize).xLabels || !percent;
    ChartAxis y = numericYAxis(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left, in.variablesWithData);
    y.lineWidth = 0;
    y.tickLength = 0;
    y.majorGrid.width = 0.7;
    y.rangePadding = false;
    if (percent) {
        y.minimum = 0;
        y.maximum = 100;
    }
    y.visible = chartLabelRoom(in.chartSize).yLabels || !percent;
    spec.axes = {x, y};
    if (std::any_of(variables.begin(), variables.end(),
                    [](const auto &v) { return v.yAxisSide == YAxisSide::Right; })) {
        ChartAxis right =
            numericYAxis(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right, in.variablesWithData);
        right.majorGrid = noGrid();
        right.rangePadding = false;
        right.visible = y.visible;
        spec.axes.push_back(right);
    }
    attachTrackball(spec, xType, false, QString(), categoryAxis);
    spec.trackball.marker = {};

    // Legend rows by graph kind.
    const bool correlations = type == SeriesType::StackedColumn || type == SeriesType::StackedColumn100;
    if (type == SeriesType::StackedArea100) {
        LegendSeriesData all;
        for (const ZavorizVariable &v : variables)
            all.emplace_back(v, rows);
        legend = all;
    }
    fillLegend(build, in, legend, split, true);
    if (correlations && config.showCorrelations)
        build.correlation =
            buildCorrelationDisplay(legend, config.correlationMode, config.selectedCorrelationMetrics);
    return build;
}

} // namespace zavoriz
