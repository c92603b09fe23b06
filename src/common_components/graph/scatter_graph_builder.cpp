/*
 * Plots two variables against each other as scatter points: the second gives y, the x axis type
 * decides x. Their rows are joined by timestamp, then either go through the series processor
 * (time-of-day axes) or are grouped by day, week, month or first-variable value and aggregated per
 * group. The resulting rows feed the series, tooltips and legend. Running sums must exist before
 * aggregation, and groups must be sorted before x positions are read from them.
 */
#include "common_components/graph/graph_model.h"

#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/graph_builder_support.h"
#include "common_components/graph/graph_rows.h"
#include "common_components/graph/tags/tag_display_mode.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/data_utils.h"
#include "utils/util.h"

#include <algorithm>
#include <map>
#include <memory>

namespace zavoriz {

namespace {

// Writes each variable's running total under "<v>.cumulative" into the rows that hold a value of
// it that is neither absent nor text, going through the rows in date order (rows without a date
// last); the rows keep their places.
void addRunningSums(ValueList &rows, const std::vector<ZavorizVariable> &variables)
{
    // Sorts pairs of time and row index instead of the rows, so totals can follow date order while
    // the caller's row order stays untouched.
    std::vector<std::pair<std::optional<qint64>, size_t>> order;
    order.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        order.emplace_back(rowMs(rows[i]), i);
    // Two undated rows compare equal, as do two rows of the same time; the stable sort then leaves
    // them in input order, so their running totals are repeatable.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        if (!a.first || !b.first)
            return a.first.has_value() && !b.first.has_value();
        return *a.first < *b.first;
    });
    for (const ZavorizVariable &variable : variables) {
        const QString key = variable.variable + QStringLiteral(".cumulative");
        // The total restarts for each variable. Values 3, none, 5 in date order store 3, nothing
        // and 8: a row without a number neither gets the key nor resets the sum.
        double total = 0;
        for (const auto &[ms, i] : order) {
            Value &row = rows[i];
            const std::optional<double> value = row[variable.variable].number();
            if (!value)
                continue;
            total += *value;
            row[key] = total;
        }
    }
}

// The order of categories: numbers by value, then date-times by time, then texts by their text,
// then anything else, and the group without a value last.
bool categoryBefore(const Value &a, const Value &b)
{
    // Ranks the kinds so that values of different kinds never reach the comparisons below, each of
    // which suits one kind only. Null has the highest rank, which puts its group last.
    auto rank = [](const Value &v) {
        return v.isNumber() ? 0 : v.isDateTime() ? 1 : v.isString() ? 2 : v.isNull() ? 4 : 3;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb;
    switch (ra) {
    case 0:
        return *a.number() < *b.number();
    case 1:
        return a.toMSecsSinceEpoch().value_or(0) < b.toMSecsSinceEpoch().value_or(0);
    // Two nulls are equal, so neither comes before the other; the sort needs this to have a
    // consistent order.
    case 4:
        return false;
    default:
        return a.toString() < b.toString();
    }
}

} // namespace

// Returns early with a message when there is nothing to compare. Otherwise it works in stages:
// join, running sums, bucketing, x positions, series, axes and legend, each reading the rows the
// stage before it left.
GraphBuild buildScatterGraph(const GraphInputs &in)
{
    using namespace graph_builders;
    GraphBuild build;
    const GraphConfiguration &config = in.configuration;
    const GraphXAxisType xType = config.xAxisType;
    int named = 0;
    for (const ZavorizVariableWithData &record : in.variablesWithData)
        named += record.variable.variable.isEmpty() ? 0 : 1;
    const ValueList combined = combinedRawRows(in.variablesWithData);
    // Records without a variable name count towards the size but not towards the named ones, so
    // both tests are needed. The legend is still filled, with no rows, before returning.
    if (combined.empty() || in.variablesWithData.size() < 2 || named < 2) {
        build.message = QStringLiteral("Please select two variables to compare");
        fillLegend(build, in, {}, false, true);
        return build;
    }
    // The first two records are the ones compared; their order matters, since the first supplies
    // categories, base colour and trend setting and the second supplies y.
    const ZavorizVariable &first = in.variablesWithData[0].variable;
    const ZavorizVariable &second = in.variablesWithData[1].variable;
    const ValueList &firstRows = in.variablesWithData[0].rawData;
    const ValueList &secondRows = in.variablesWithData[1].rawData;

    // Join by date.
    ValueList working;
    if (!firstRows.empty() && !secondRows.empty()) {
        // The maps hold one row per timestamp, a later duplicate replacing an earlier one, while
        // order remembers when each timestamp was first seen. Rows without a date cannot be joined
        // and are left out.
        std::map<qint64, Value> a, b;
        std::vector<qint64> order;
        for (const Value &row : firstRows)
            if (const auto ms = rowMs(row)) {
                // Must be checked before the row is stored, or the timestamp would count as
                // already seen and never enter the order.
                if (!a.count(*ms))
                    order.push_back(*ms);
                a[*ms] = row;
            }
        for (const Value &row : secondRows)
            if (const auto ms = rowMs(row)) {
                if (!a.count(*ms) && !b.count(*ms))
                    order.push_back(*ms);
                b[*ms] = row;
            }
        // Keeps timestamps found on either side. With the first variable at t1 and t2 and the
        // second at t2 and t3, three rows result: only t2 carries both values, and the others lack
        // the missing variable's key.
        for (qint64 ms : order) {
            const Value *fa = a.count(ms) ? &a[ms] : nullptr;
            const Value *fb = b.count(ms) ? &b[ms] : nullptr;
            // Every timestamp in the order came from one of the maps, so one pointer is set. Where
            // both are, the date key and tag fields come from the first variable's row.
            const Value &source = fa ? *fa : *fb;
            ValueMap joined;
            if (const auto key = findDateKey(source.asMap()))
                joined.insert(*key, source[*key]);
            if (fa && fa->contains(first.variable))
                joined.insert(first.variable, (*fa)[first.variable]);
            if (fb && fb->contains(second.variable))
                joined.insert(second.variable, (*fb)[second.variable]);
            // The joined row is a fresh map, so a field not copied here is gone for the later
            // stages; these two are read again when tags are grouped and coloured.
            for (const char *tagKey : {"tag.color", "tag.abstractTagId"})
                if (!source[tagKey].isNull())
                    joined.insert(QString::fromLatin1(tagKey), source[tagKey]);
            working.push_back(Value(std::move(joined)));
        }
    } else {
        // With rows on one side only there is nothing to join, so the combined rows are used as
        // they are.
        working = combined;
    }

    // Running sums of cumulative variables over the working rows in date order (joined rows are
    // new maps and carry none of their own).
    if (first.calculationType == CalculationType::Cumulative ||
        second.calculationType == CalculationType::Cumulative)
        addRunningSums(working, {first, second});

    // A cumulative variable takes the highest running total in the group rather than adding totals
    // up: totals of 3, 8 and 6 give 8. Starting from 0 means a group with only negative totals, or
    // none, gives 0.
    auto aggregate = [](const ZavorizVariable &v, const ValueList &rows) -> Value {
        if (v.calculationType == CalculationType::Cumulative) {
            double best = 0;
            for (const Value &row : rows)
                if (const auto d = row[v.variable + QStringLiteral(".cumulative")].number())
                    best = std::max(best, *d);
            return best;
        }
        return aggregateRows(v.variable, v.calculationType, rows);
    };
    const int year = in.now.date().year();
    // A list searched by equality rather than a map: keys may be of mixed kinds, and groups keep
    // the order of their first row until they are sorted.
    std::vector<std::pair<Value, ValueList>> groups;
    auto addTo = [&](const Value &key, const Value &row) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == key; });
        if (it == groups.end())
            groups.push_back({key, {row}});
        else
            it->second.push_back(row);
    };
    QString xKey = getXKey(xType);
    ValueList scatterRows;
    if (xType == GraphXAxisType::IntraDay || xType == GraphXAxisType::Minute ||
        xType == GraphXAxisType::Hour) {
        // The first variable's own time range, where it has one, bounds its points.
        std::optional<QDateTime> start = in.queryStartDate;
        std::optional<QDateTime> end = in.queryEndDate;
        if (first.timeRange) {
            const DateTimeRange range = toDateTimeRange(*first.timeRange, false, in.now);
            // The variable's own range replaces both query bounds, even if one of its ends is
            // open.
            start = range.start;
            end = range.end;
        }
        scatterRows =
            SeriesDataProcessor::processRawDataToSeriesData(working, config.periodOverPeriodComparison, first,
                                                            config.xAxis, xType, start, end, false, in.now)
                .toValueList();
    } else {
        for (const Value &row : working) {
            if (xType == GraphXAxisType::Category) {
                // A row lacking the first variable is grouped under a null key here, whereas the
                // date axes below drop rows that have no day.
                addTo(row[first.variable], row);
                continue;
            }
            const std::optional<QDate> day = rowDay(row);
            if (!day)
                continue;
            // With period comparison on, the year is replaced so that equal periods of different
            // years share a bucket. On the month axis 2023-03-17 becomes 2025-03-01 if the current
            // year is 2025, and 2023-03-01 without the comparison.
            QDate bucket;
            if (xType == GraphXAxisType::Date)
                bucket = config.periodOverPeriodComparison ? inYear(*day, year) : *day;
            else if (xType == GraphXAxisType::Week)
                bucket = config.periodOverPeriodComparison
                             ? normalizeWeekToReferenceYear(localMidnight(*day), year).date()
                             : mondayOf(*day);
            else
                bucket = QDate(config.periodOverPeriodComparison ? year : day->year(), day->month(), 1);
            addTo(localMidnight(bucket), row);
        }
        // Categories (the first variable's values) in the order of their values: numbers by
        // size, dates by time, texts by their text; the rows without a value last.
        if (xType != GraphXAxisType::Date)
            std::stable_sort(groups.begin(), groups.end(),
                             [](const auto &a, const auto &b) { return categoryBefore(a.first, b.first); });
        // Each group becomes one row, and so one point position. Tag fields come from the group's
        // first row alone, which exists because a group is created together with a row.
        for (const auto &[key, rows] : groups) {
            ValueMap row;
            row.insert(xKey, key);
            row.insert(first.variable, aggregate(first, rows));
            row.insert(second.variable, aggregate(second, rows));
            if (!rows.front()["tag.color"].isNull())
                row.insert(QStringLiteral("tag.color"), rows.front()["tag.color"]);
            // The abstract tag id is stored under the key "tag.tag", which is what the series code
            // below uses to tell tagged rows from untagged ones.
            if (!rows.front()["tag.abstractTagId"].isNull())
                row.insert(QStringLiteral("tag.tag"), rows.front()["tag.abstractTagId"]);
            scatterRows.push_back(Value(std::move(row)));
        }
    }

    // On the category axis each scatter row is one category, at its index.
    QStringList categories;
    // Runs parallel to scatterRows: xs[i] is the position of row i. On the category axis that is
    // also the index of its group, since rows were made one per group in sorted order.
    std::vector<double> xs;
    for (size_t i = 0; i < scatterRows.size(); ++i) {
        if (xType == GraphXAxisType::Category) {
            const Value &category = scatterRows[i]["category"];
            categories << (category.isNull() ? QStringLiteral("none") : category.toString());
            xs.push_back(double(i));
        } else {
            xs.push_back(chartRowX(scatterRows[i], xType));
        }
    }
    // Tags in order of first appearance, which becomes the order of their series. If a tag occurs
    // with several readable colours, the last one is kept.
    std::vector<std::pair<QString, QColor>> tagColors;
    for (const Value &row : scatterRows) {
        if (row["tag.tag"].isNull() || row["tag.color"].isNull())
            continue;
        const auto color = parseTagColorStrict(row["tag.color"].toString());
        if (!color)
            continue;
        const QString id = row["tag.tag"].toString();
        auto it =
            std::find_if(tagColors.begin(), tagColors.end(), [&](const auto &e) { return e.first == id; });
        if (it == tagColors.end())
            tagColors.emplace_back(id, *color);
        else
            it->second = *color;
    }
    auto scatterSeries = [&](const QString &name, const QColor &color) {
        ChartSeries s = ChartSeries::ofKind(ChartSeriesKind::Scatter, name, color);
        s.marker = {MarkerShape::Circle, 8, 2, {}, {}};
        s.tooltip = true;
        s.animationMs = in.animate ? 150 : 0;
        return s;
    };
    // Source rows of each series, by the same series and point index as the chart. Whatever adds a
    // series or a point must add its rows here too, or tooltips would show another point's values.
    // Shared because the tooltip callback outlives this function.
    auto rowsOfSeries = std::make_shared<std::vector<ValueList>>();
    ChartSpec &spec = build.chart;
    ChartSeries untagged = scatterSeries(QStringLiteral("Untagged"), argbColor(first.color));
    ValueList untaggedRows;
    for (size_t i = 0; i < scatterRows.size(); ++i)
        if (scatterRows[i]["tag.tag"].isNull()) {
            untagged.points.push_back({xs[i], finiteNumber(scatterRows[i][second.variable])});
            untaggedRows.push_back(scatterRows[i]);
        }
    // The trend belongs to the untagged series, so it disappears with it when every row is tagged.
    if (first.showLinearTrend)
        untagged.trendLines.push_back(
            {ChartTrendLine::Kind::Linear, 2, faded(argbColor(first.color), 0.9), 2, {5, 5}});
    // An empty series is skipped in both lists together, which keeps their indexes aligned.
    if (!untagged.points.empty()) {
        spec.series.push_back(untagged);
        rowsOfSeries->push_back(untaggedRows);
    }
    for (const auto &[id, color] : tagColors) {
        ChartSeries tagged = scatterSeries(id, color);
        ValueList taggedRows;
        for (size_t i = 0; i < scatterRows.size(); ++i) {
            const Value &row = scatterRows[i];
            // Either key may match, so a row whose two keys hold different ids from the list
            // appears in both series.
            if (row["tag.tag"].toString() == id || row["tag.abstractTagId"].toString() == id) {
                tagged.points.push_back({xs[i], finiteNumber(row[second.variable])});
                taggedRows.push_back(row);
            }
        }
        if (!tagged.points.empty()) {
            spec.series.push_back(tagged);
            rowsOfSeries->push_back(taggedRows);
        }
    }
    // A category field that is a tag: one more series per abstract tag over the working rows
    // that carry it, each row at the category of its first variable's value.
    if (xType == GraphXAxisType::Category && config.xAxis &&
        config.xAxis->startsWith(QLatin1String("tag."))) {
        // Collected from the working rows, not the aggregated ones, so these series show one point
        // per source row on top of the aggregated points.
        std::vector<std::pair<QString, ValueList>> byTag;
        for (const Value &row : working) {
            if (row["tag.abstractTagId"].isNull())
                continue;
            const QString id = row["tag.abstractTagId"].toString();
            auto it = std::find_if(byTag.begin(), byTag.end(), [&](const auto &e) { return e.first == id; });
            if (it == byTag.end())
                byTag.emplace_back(id, ValueList{row});
            else
                it->second.push_back(row);
        }
        for (const auto &[id, tagRows] : byTag) {
            // The last readable colour among the tag's rows is used; with none, the series is
            // given an invalid QColor.
            std::optional<QColor> color;
            for (const Value &row : tagRows)
                if (!row["tag.color"].isNull())
                    if (const auto parsed = parseTagColorStrict(row["tag.color"].toString()))
                        color = parsed;
            ChartSeries series = ChartSeries::ofKind(ChartSeriesKind::Scatter, id, color.value_or(QColor()));
            series.tooltip = true;
            series.animationMs = 1500;
            ValueList shownRows;
            for (const Value &row : tagRows) {
                // Looks the value up with the same equality that formed the groups. The group's
                // index is the x position, so a value in the third sorted group is drawn at x = 2,
                // above that category's label.
                const auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) {
                    return g.first == row[first.variable];
                });
                if (group == groups.end())
                    continue;
                series.points.push_back({double(group - groups.begin()), finiteNumber(row[second.variable])});
                shownRows.push_back(row);
            }
            if (series.points.empty())
                continue;
            spec.series.push_back(std::move(series));
            rowsOfSeries->push_back(std::move(shownRows));
        }
    }
    // Copied because first and second refer into the inputs, while the callback stays in the
    // returned chart.
    const QString firstName = first.variable;
    const QString secondName = second.variable;
    spec.tooltipBuilder = [rowsOfSeries, firstName, secondName](int s, int p) {
        // Indexes outside the stored rows give an empty text instead of reading past the lists.
        if (s < 0 || s >= int(rowsOfSeries->size()) || p < 0 || p >= int((*rowsOfSeries)[s].size()))
            return QString();
        const Value &row = (*rowsOfSeries)[s][p];
        QString text = firstName + QStringLiteral(": ") + row[firstName].toString() + QLatin1Char('\n') +
                       secondName + QStringLiteral(": ") + row[secondName].toString();
        if (!row["tag.tag"].isNull())
            text += QStringLiteral("\nTag: ") + row["tag.tag"].toString();
        return text;
    };

    ChartAxis x = getXAxis(xType, in.queryStartDate, in.queryEndDate, QString(), false, false);
    // Drops any bounds that came with the axis, so the query range does not fix its extent.
    x.minimum.reset();
    x.maximum.reset();
    x.categories = categories;
    x.visible = chartLabelRoom(in.chartSize).xLabels;
    ChartAxis y = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis));
    y.title = secondName;
    y.lineWidth = 0;
    y.tickLength = 0;
    y.majorGrid = dashedGrid();
    y.visible = chartLabelRoom(in.chartSize).yLabels;
    spec.axes = {x, y};
    // Looks at all records, including those beyond the two compared.
    if (std::any_of(in.variablesWithData.begin(), in.variablesWithData.end(),
                    [](const auto &r) { return r.variable.yAxisSide == YAxisSide::Right; })) {
        ChartAxis right = ChartAxis::numeric(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right);
        // Leaves the dashed lines of the left axis as the only grid.
        right.majorGrid = noGrid();
        right.visible = y.visible;
        spec.axes.push_back(right);
    }

    // Legend: the processed rows of both variables.
    LegendSeriesData legend;
    // Works on a copy, since the rows are relabelled twice. The first entry must be added before
    // the second loop overwrites the "variable" field; both entries otherwise hold the same rows,
    // each with the values of both variables.
    ValueList processed = scatterRows;
    for (Value &row : processed)
        row["variable"] = firstName;
    legend.emplace_back(first, processed);
    for (Value &row : processed)
        row["variable"] = secondName;
    legend.emplace_back(second, processed);
    fillLegend(build, in, legend, false, true);
    return build;
}

} // namespace zavoriz
