#include "common_components/graph/graph_model.h"

#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/data_processors/stacked_data_processor.h"
#include "common_components/graph/graph_builder_support.h"
#include "common_components/graph/graph_rows.h"
#include "common_components/graph/tags/tag_positioning.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/data_utils.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace zavoriz {

namespace graph_builders {

namespace {

QString stackedFieldName(const GraphConfiguration &configuration)
{
    if (!configuration.stackedColumn || configuration.stackedColumn->isEmpty())
        return {};
    return getVariableFieldName(*configuration.stackedColumn);
}

bool isTimeOfDayAxis(GraphXAxisType type)
{
    return type == GraphXAxisType::IntraDay || type == GraphXAxisType::Minute || type == GraphXAxisType::Hour;
}

// The category of a row on the category axis: the value of the first key that holds the
// configuration's category field, as text ("none" when no key does).
QString rowCategory(const Value &row, const std::optional<QString> &xAxis)
{
    const std::optional<Value> found =
        findValueFromMap(row.asMap(), xAxis.value_or(QString()), Value::Type::String);
    return found ? found->toQString() : QStringLiteral("none");
}

// One series of a stacked graph while it is built: its points' values, before the 100% graphs
// turn them into shares of their x position.
struct StackedSeries {
    QString name;
    QColor color;
    const ZavorizVariable *variable = nullptr;
    std::vector<double> xs;
    std::vector<double> values;
    // Every value is a whole number by type (a sum of counts), not a real that happens to be
    // whole: the label prints such a series without decimals.
    bool wholeNumbers = true;
};

} // namespace

} // namespace graph_builders

LegendSeriesData dailyTotalsByVariable(const ValueList &rows, const std::vector<ZavorizVariable> &variables,
                                       const QDateTime &now)
{
    LegendSeriesData out;
    const Value undated(now);
    for (const ZavorizVariable &variable : variables) {
        // Days in order of their first row; the undated rows share one group.
        std::vector<std::pair<std::optional<QDate>, ValueList>> days;
        std::map<std::optional<QDate>, size_t> index;
        for (const Value &row : rows) {
            if (row[variable.variable].isNull())
                continue;
            const std::optional<QDate> day = rowDay(row);
            const auto [found, added] = index.try_emplace(day, days.size());
            if (added)
                days.emplace_back(day, ValueList());
            days[found->second].second.push_back(row);
        }
        ValueList legendRows;
        legendRows.reserve(days.size());
        for (const auto &[day, dayRows] : days) {
            const Value total = getSumForVariable(variable.variable, dayRows);
            legendRows.push_back(Value::map({{"date", day ? localMidnightValue(*day) : undated},
                                             {variable.variable + QStringLiteral(".sum"), total},
                                             {variable.variable, total},
                                             {"variable", variable.variable}}));
        }
        std::stable_sort(legendRows.begin(), legendRows.end(), [](const Value &a, const Value &b) {
            return isEarlierDateTime(a["date"], b["date"]);
        });
        out.emplace_back(variable, std::move(legendRows));
    }
    return out;
}

// The stacked bar, stacked area and 100% stacked column and area graphs. Without a stacked
// column every variable is one series; with one, every variable is split into one series per
// category of that column. On the category axis the x positions are the values of the
// configuration's category field, and each variable's values are aggregated per category (and,
// with a split, per category of the split as well).
GraphBuild buildStackedGraph(const GraphInputs &in, SeriesType type)
{
    using namespace graph_builders;
    GraphBuild build;
    const GraphConfiguration &config = in.configuration;
    const GraphXAxisType xType = config.xAxisType;
    const QString field = stackedFieldName(config);
    const bool split = !field.isEmpty() && field != QLatin1String("none");
    const bool columns = type == SeriesType::StackedColumn || type == SeriesType::StackedColumn100;
    const bool percent = type == SeriesType::StackedColumn100 || type == SeriesType::StackedArea100;
    const ChartSeriesKind kind = type == SeriesType::StackedColumn      ? ChartSeriesKind::StackedColumn
                                 : type == SeriesType::StackedColumn100 ? ChartSeriesKind::StackedColumn100
                                 : type == SeriesType::StackedArea      ? ChartSeriesKind::StackedArea
                                                                        : ChartSeriesKind::StackedArea100;
    // The 100% graphs always grow in; the others only where the graph animates (the metrics
    // explorer, not a dashboard).
    const int seriesMs = percent || in.animate ? 100 : 0;
    const int markerMs = percent || in.animate ? 150 : 0;
    std::vector<ZavorizVariable> variables;
    for (const ZavorizVariableWithData &record : in.variablesWithData)
        variables.push_back(record.variable);
    ValueList rows = combinedRawRows(in.variablesWithData);
    if (xType == GraphXAxisType::Date || xType == GraphXAxisType::Week || xType == GraphXAxisType::Month)
        rows = sortedByDate(rows);
    if (!split)
        rows = createAdditionalCumulativeDataPoints(rows, variables);

    LegendSeriesData legend;
    QStringList xCategories; // the category axis' labels by index
    auto categoryX = [&](const QString &text) {
        int index = int(xCategories.indexOf(text));
        if (index < 0) {
            xCategories << text;
            index = int(xCategories.size()) - 1;
        }
        return double(index);
    };
    std::vector<StackedSeries> drafts;

    if (!rows.empty() && !split) {
        // The category axis lists the categories of every variable in text order.
        std::map<const ZavorizVariable *, ValueList> categoryRows;
        if (xType == GraphXAxisType::Category) {
            std::set<QString> all;
            for (const ZavorizVariable &variable : variables) {
                ValueList chart = SeriesDataProcessor::processRawDataToSeriesData(
                                      rows, config.periodOverPeriodComparison, variable, config.xAxis, xType)
                                      .toValueList();
                for (const Value &row : chart)
                    all.insert(row["category"].toQString());
                categoryRows[&variable] = std::move(chart);
            }
            for (const QString &category : all)
                categoryX(category);
        }
        for (const ZavorizVariable &variable : variables) {
            ValueList seriesRows;
            const QString key = valueKey(variable);
            if (xType == GraphXAxisType::Category) {
                seriesRows = std::move(categoryRows[&variable]);
            } else if (isTimeOfDayAxis(xType)) {
                std::optional<QDateTime> start =
                    type == SeriesType::StackedColumn ? in.queryStartDate : std::nullopt;
                std::optional<QDateTime> end =
                    type == SeriesType::StackedColumn ? in.queryEndDate : std::nullopt;
                if (variable.timeRange) {
                    const DateTimeRange r = toDateTimeRange(*variable.timeRange);
                    start = r.start;
                    end = r.end;
                }
                try {
                    seriesRows = SeriesDataProcessor::processRawDataToSeriesData(
                                     rows, config.periodOverPeriodComparison, variable, config.xAxis, xType,
                                     start, end, false, in.now)
                                     .toValueList();
                } catch (const std::exception &error) {
                    getLogger().error(QStringLiteral("Error processing series data for variable ") +
                                          variable.variable,
                                      QString::fromUtf8(error.what()));
                }
            } else {
                // The stacked bar keeps real days, weeks and months apart: its editor offers no
                // period comparison, and a flag left from another graph type must not fold years.
                const bool foldYears = type != SeriesType::StackedColumn && config.periodOverPeriodComparison;
                const TimeBuckets buckets =
                    StackedDataProcessor::groupByTimePeriod(rows, foldYears, xType, in.now);
                const QString cumulativeKey = variable.variable + QStringLiteral(".cumulative");
                for (const auto &[bucket, bucketRows] : buckets) {
                    ValueMap row;
                    row.insert(getXKey(xType), bucket);
                    bool any = false;
                    for (const Value &r : bucketRows)
                        any = any || r[variable.variable].isNumber();
                    Value value;
                    if (variable.calculationType == CalculationType::Cumulative) {
                        // The greatest running total, never below 0, as it was stored.
                        value = 0;
                        double best = 0;
                        for (const Value &r : bucketRows)
                            if (const auto d = r[cumulativeKey].number(); d && *d > best) {
                                best = *d;
                                value = r[cumulativeKey];
                            }
                    } else {
                        value = aggregateRows(variable.variable, variable.calculationType, bucketRows);
                    }
                    // A stacked bar bucket always has its aggregate (0 where none of its rows
                    // holds a number of the variable); the stacked areas leave a gap there.
                    row.insert(key, any || type == SeriesType::StackedColumn ? value : Value());
                    row.insert(QStringLiteral("variable"), variable.variable);
                    seriesRows.push_back(Value(std::move(row)));
                }
                std::stable_sort(seriesRows.begin(), seriesRows.end(), [&](const Value &a, const Value &b) {
                    return a[getXKey(xType)].toDateTime() < b[getXKey(xType)].toDateTime();
                });
            }
            legend.emplace_back(variable, seriesRows);
            StackedSeries draft;
            draft.name = type == SeriesType::StackedArea ? variable.variable : key;
            draft.color = argbColor(variable.color);
            draft.variable = &variable;
            ChartRowX xReader(xType);
            RowColumn column(key);
            for (const Value &row : seriesRows) {
                draft.xs.push_back(xType == GraphXAxisType::Category ? categoryX(row["category"].toQString())
                                                                     : xReader(row));
                const Value &value = column(row);
                draft.values.push_back(finiteNumber(value));
                draft.wholeNumbers = draft.wholeNumbers && (value.isNull() || value.isInt());
            }
            drafts.push_back(std::move(draft));
        }
    } else if (!rows.empty()) {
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
        // The stacked bar and stacked area graphs split real days, weeks and months; the 100%
        // graphs lay years over one another as the configuration asks.
        const bool fold = percent && config.periodOverPeriodComparison;
        std::vector<std::pair<QString, ValueList>> byCategory; // category axis: x categories in text order
        if (xType == GraphXAxisType::Category) {
            std::map<QString, ValueList> grouped;
            for (const Value &row : rows)
                grouped[rowCategory(row, config.xAxis)].push_back(row);
            for (auto &[category, categoryRowsOf] : grouped) {
                categoryX(category);
                byCategory.emplace_back(category, std::move(categoryRowsOf));
            }
        }
        for (const ZavorizVariable &variable : variables) {
            ValueList stacked;
            if (xType == GraphXAxisType::Category) {
                for (const auto &[category, categoryRowsOf] : byCategory) {
                    ValueMap row = StackedDataProcessor::aggregateGroupByCategories(
                        categories, categoryRowsOf, stackKeys, variable);
                    row.insert(QStringLiteral("category"), category);
                    stacked.push_back(Value(std::move(row)));
                }
            } else {
                const TimeBuckets buckets =
                    StackedDataProcessor::groupByTimePeriod(rows, fold, xType, in.now);
                stacked = StackedDataProcessor::prepareTimeSeriesData(buckets, variable, xType, categories,
                                                                      stackKeys);
            }
            const QString xKey = getXKey(xType);
            ValueList legendRows;
            for (const Value &row : stacked) {
                double total = 0;
                for (const QString &c : categories)
                    total += row[c].toDouble();
                legendRows.push_back(Value::map(
                    {{"date", row[xKey]}, {valueKey(variable), total}, {"variable", variable.variable}}));
            }
            legend.emplace_back(variable, legendRows);
            for (int c = 0; c < categories.size(); ++c) {
                StackedSeries draft;
                draft.name = categories[c] + QLatin1Char('.') + valueKey(variable);
                draft.color = categoryColor(c);
                draft.variable = &variable;
                for (const Value &row : stacked) {
                    draft.xs.push_back(xType == GraphXAxisType::Category
                                           ? categoryX(row["category"].toQString())
                                           : chartRowX(row, xType));
                    const Value &value = row[categories[c]];
                    draft.values.push_back(value.toDouble(0));
                    draft.wholeNumbers = draft.wholeNumbers && (value.isNull() || value.isInt());
                }
                drafts.push_back(std::move(draft));
            }
        }
    }

    // The 100% graphs hand the chart each value's share of its x position: of all variables
    // there, or, with a split, of its variable's categories there. A share is 0 where the
    // value is missing or the total is 0.
    if (percent) {
        const size_t group = split && !variables.empty() ? drafts.size() / variables.size() : drafts.size();
        for (size_t first = 0; group > 0 && first < drafts.size(); first += group) {
            std::map<double, double> totals;
            for (size_t s = first; s < first + group; ++s)
                for (size_t i = 0; i < drafts[s].xs.size(); ++i)
                    if (hasValue(drafts[s].values[i]))
                        totals[drafts[s].xs[i]] += drafts[s].values[i];
            for (size_t s = first; s < first + group; ++s)
                for (size_t i = 0; i < drafts[s].xs.size(); ++i) {
                    const double total = totals[drafts[s].xs[i]];
                    const double value = drafts[s].values[i];
                    drafts[s].values[i] = hasValue(value) && total != 0 ? value / total : 0;
                }
        }
    }

    ChartSpec &spec = build.chart;
    for (StackedSeries &draft : drafts) {
        const ZavorizVariable &variable = *draft.variable;
        ChartSeries s = ChartSeries::ofKind(kind, draft.name, draft.color);
        s.columnWidth = 0.7;
        s.cornerRadius =
            type == SeriesType::StackedColumn || (type == SeriesType::StackedColumn100 && split) ? 8 : 0;
        s.yAxis =
            QString::fromLatin1(variable.yAxisSide == YAxisSide::Right ? kSecondaryYAxis : kPrimaryYAxis);
        s.tooltip = true;
        s.fill = draft.color;
        s.animationMs = seriesMs;
        s.wholeNumbers = draft.wholeNumbers && !percent;
        s.points.reserve(draft.xs.size());
        for (size_t i = 0; i < draft.xs.size(); ++i)
            s.points.push_back({draft.xs[i], draft.values[i]});
        if (variable.showLabel) {
            // A 100% graph labels each segment with its share of the column.
            auto texts = std::make_shared<std::vector<QString>>();
            for (double value : draft.values)
                texts->push_back(!hasValue(value) ? QString()
                                 : percent        ? QString::number(value * 100, 'f', 0) + QLatin1Char('%')
                                                  : formatted(variable.variable, numberValue(value)));
            s.dataLabel = [texts](int i) {
                return i >= 0 && i < int(texts->size()) ? (*texts)[size_t(i)] : QString();
            };
        }
        spec.series.push_back(std::move(s));
    }
    // Tag markers on the x axis (date axis).
    if (!rows.empty() && xType == GraphXAxisType::Date) {
        const double size = calculateMarkerSize(in.screenWidth);
        for (const auto &[tagId, color] : getUniqueTags(rows)) {
            ChartSeries markers = ChartSeries::ofKind(ChartSeriesKind::Scatter, tagId, color);
            // With a split, and always on the stacked areas, the diamonds are filled at full
            // opacity so that a faint tag colour still stands out against the bands; the
            // columns and 100% graphs without a split fill them in the tag's own colour.
            QColor fill = color;
            if (split || type == SeriesType::StackedArea)
                fill.setAlpha(255);
            markers.marker = {MarkerShape::Diamond, size, 2, fill, color};
            markers.inTrackball = false;
            markers.inLegend = false;
            markers.animationMs = markerMs;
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

    ChartAxis x = xType == GraphXAxisType::Category
                      ? ChartAxis::category(QString::fromLatin1(kPrimaryXAxis), xCategories)
                      : getXAxis(xType, std::nullopt, std::nullopt, QString(), false, true);
    showRangeWithoutData(x, in);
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
    // Only the 100% area graph gives its axes up where the chart is small.
    const bool areaOfSmallRoom = type == SeriesType::StackedArea100;
    x.visible = !areaOfSmallRoom || chartLabelRoom(in.chartSize).xLabels;
    ChartAxis y = numericYAxis(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left, in.variablesWithData);
    y.lineWidth = 0;
    y.tickLength = 0;
    y.majorGrid.width = 0.7;
    y.rangePadding = false;
    if (percent) {
        y.minimum = 0;
        y.maximum = 100;
    }
    y.visible = !areaOfSmallRoom || chartLabelRoom(in.chartSize).yLabels;
    spec.axes = {x, y};
    if (std::any_of(variables.begin(), variables.end(),
                    [](const auto &v) { return v.yAxisSide == YAxisSide::Right; })) {
        ChartAxis right =
            numericYAxis(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right, in.variablesWithData);
        right.majorGrid = noGrid();
        right.rangePadding = false;
        right.visible = y.visible;
        // The stacked area draws the right axis like the left one, without an axis line (it
        // keeps its ticks); the column graphs show the line.
        if (type == SeriesType::StackedArea)
            right.lineWidth = 0;
        spec.axes.push_back(right);
    }
    attachPointTrackball(spec, xType, xCategories);

    // Legend rows by graph kind.
    const bool correlations = type == SeriesType::StackedColumn || type == SeriesType::StackedColumn100;
    if (type == SeriesType::StackedArea100) {
        LegendSeriesData all;
        for (const ZavorizVariable &v : variables)
            all.emplace_back(v, rows);
        legend = all;
    }
    // The 100% columns total each variable per calendar day for the legend and the correlation,
    // on every axis and with or without a split.
    if (type == SeriesType::StackedColumn100)
        legend = dailyTotalsByVariable(rows, variables, in.now);
    fillLegend(build, in, legend, split, true);
    if (correlations && config.showCorrelations)
        build.correlation =
            buildCorrelationDisplay(legend, config.correlationMode, config.selectedCorrelationMetrics);
    return build;
}

} // namespace zavoriz
