#include "common_components/graph/graph_model.h"

#include "common_components/date_format_helper.h"
#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/data_processors/stacked_data_processor.h"
#include "common_components/graph/graph_rows.h"
#include "common_components/graph/tags/tag_positioning.h"
#include "common_components/material_icons.h"
#include "common_components/value_formatting.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/data_utils.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <set>

namespace zavoriz {

namespace {

QColor argbColor(quint32 argb) { return QColor::fromRgba(QRgb(argb)); }

QColor faded(const QColor &color, double opacity)
{
    QColor c = color;
    c.setAlphaF(opacity);
    return c;
}

ChartLineStyle dashedGrid()
{
    ChartLineStyle style;
    style.width = 1;
    style.dashes = {5, 5};
    return style;
}

ChartLineStyle noGrid()
{
    ChartLineStyle style;
    style.width = 0;
    return style;
}

QString getXKey(GraphXAxisType type)
{
    switch (type) {
    case GraphXAxisType::IntraDay:
    case GraphXAxisType::Minute:
    case GraphXAxisType::Hour: return QStringLiteral("time");
    case GraphXAxisType::Date: return QStringLiteral("date");
    case GraphXAxisType::Month: return QStringLiteral("month");
    case GraphXAxisType::Week: return QStringLiteral("week");
    case GraphXAxisType::Category: return QStringLiteral("category");
    }
    return QStringLiteral("date");
}

// The instant of a date-time (read without a QDateTime where the value keeps it), or integer
// milliseconds.
std::optional<double> msOf(const Value &v)
{
    if (const std::optional<qint64> ms = v.toMSecsSinceEpoch())
        return double(*ms);
    if (v.isInt())
        return double(v.toInt());
    return std::nullopt;
}

// The x of chart rows on a date-time axis (the value mapper of each axis type). One reader
// walks the rows of one series.
class ChartRowX {
public:
    explicit ChartRowX(GraphXAxisType type) : m_type(type), m_column(getXKey(type)) {}

    double operator()(const Value &row)
    {
        const Value &x = m_column(row);
        switch (m_type) {
        case GraphXAxisType::Date: {
            if (auto ms = msOf(x))
                return *ms;
            const std::optional<qint64> ms = rowMs(row);
            return ms ? double(*ms) : kNoValue;
        }
        case GraphXAxisType::Week: {
            if (const std::optional<qint64> ms = x.toMSecsSinceEpoch())
                return double(*ms);
            return x.isDateTime() ? double(x.toDateTime().toMSecsSinceEpoch()) : kNoValue;
        }
        default: {
            const std::optional<double> ms = msOf(x);
            return ms ? *ms : kNoValue;
        }
        }
    }

private:
    GraphXAxisType m_type;
    RowColumn m_column;
};

double chartRowX(const Value &row, GraphXAxisType type) { return ChartRowX(type)(row); }

double finiteNumber(const Value &v)
{
    const std::optional<double> d = v.number();
    return d && std::isfinite(*d) ? *d : kNoValue;
}

const ZavorizVariableWithData *recordFor(const std::vector<ZavorizVariableWithData> &records, const QString &key)
{
    for (const ZavorizVariableWithData &record : records)
        if (record.variable.key == key)
            return &record;
    return nullptr;
}

// The chart rows of all variables, each row once (rows are shared copy-on-write; equal maps
// that are separate rows all count).
ValueList combinedChartRows(const std::vector<ZavorizVariableWithData> &records)
{
    ValueList out;
    for (const ZavorizVariableWithData &record : records)
        out.insert(out.end(), record.seriesData.begin(), record.seriesData.end());
    return out;
}

// The query rows of all variables, each row once: variables of one joint query share its rows
// (copies of one map), which would otherwise count once per variable, doubling a stacked column.
// Separate rows with equal contents all count.
ValueList combinedRawRows(const std::vector<ZavorizVariableWithData> &records)
{
    ValueList out;
    std::set<const ValueMap *> seen;
    for (const ZavorizVariableWithData &record : records)
        for (const Value &row : record.rawData)
            if (!row.isMap() || seen.insert(&row.asMap()).second)
                out.push_back(row);
    return out;
}

QString formatted(const QString &variable, const Value &value) { return attemptToFormatVariableData(variable, value); }

std::function<QString(double)> yLabelFormatter(const std::vector<ZavorizVariableWithData> &records)
{
    const QString first = records.empty() ? QString() : records.front().variable.variable;
    return [first](double v) {
        if (first.isEmpty())
            return QString::number(v);
        const double rounded = std::round(v);
        return formatted(first, std::abs(v - rounded) < 1e-9 ? Value(qint64(rounded)) : Value(v));
    };
}

} // namespace

TrackballLabel getLabelForTrackball(const TrackballInfo &info, const std::vector<ChartSeries> &series,
                                    const QStringList &categories, GraphXAxisType type, bool normalizeYearsToSameYear,
                                    const QString &userDateFormat)
{
    TrackballLabel label;
    if (type == GraphXAxisType::Category) {
        const int index = int(std::lround(info.x));
        if (index >= 0 && index < categories.size())
            label.header = categories.at(index);
    } else if (hasValue(info.x)) {
        label.header = getDateTextForTrackball(QDateTime::fromMSecsSinceEpoch(qint64(info.x)), type,
                                               normalizeYearsToSameYear, userDateFormat);
    }
    for (const TrackballPoint &p : info.points) {
        if (p.series < 0 || p.series >= int(series.size()))
            continue;
        const ChartSeries &s = series[p.series];
        TrackballLabelRow row;
        row.icon = getIconForSeries(s.kind);
        row.iconColor = s.color.isValid() ? s.color : QColor::fromRgba(0xFF9E9E9E);
        if (s.kind == ChartSeriesKind::RangeArea) {
            const QStringList parts = s.name.split(QStringLiteral(" <-> "));
            row.name = s.name;
            row.value = formatted(parts.value(0), Value(p.high));
            row.secondValue = formatted(parts.value(1), Value(p.low));
            if (!hasValue(p.high))
                continue;
        } else {
            if (!hasValue(p.y) || p.y == 0)
                continue;
            row.name = s.name;
            row.value = formatted(s.name, Value(p.y));
        }
        label.rows.push_back(row);
    }
    return label;
}

namespace {

// The builders keep the chart's series and categories alive for the trackball label.
struct SharedLabelData {
    std::vector<ChartSeries> series;
    QStringList categories;
};

void attachTrackball(ChartSpec &spec, GraphXAxisType type, bool normalize, const QString &userDateFormat,
                     const QStringList &categories)
{
    auto shared = std::make_shared<SharedLabelData>();
    shared->categories = categories;
    for (const ChartSeries &s : spec.series) {
        ChartSeries light = ChartSeries::ofKind(s.kind, s.name, s.color);
        shared->series.push_back(light);
    }
    ChartTrackballSpec trackball;
    trackball.enabled = true;
    trackball.marker = {MarkerShape::Circle, 12, 2, {}, {}};
    trackball.hideDelayMs = 1000;
    trackball.labelBuilder = [shared, type, normalize, userDateFormat](const TrackballInfo &info) {
        return getLabelForTrackball(info, shared->series, shared->categories, type, normalize, userDateFormat);
    };
    spec.trackball = trackball;
}

LegendLabel legendFor(const ZavorizVariable &variable, const ValueList &rows, const ZavorizVariableWithData *record,
                      const QColor &color)
{
    LegendLabel label;
    label.color = color;
    label.name = getVariableDisplayName(variable);
    if (variable.type == GraphType::Range && !variable.rangeVariables.empty()) {
        label.isRange = true;
        for (const ZavorizVariable &range : variable.rangeVariables) {
            const QString key = valueKey(range);
            LegendBlock block;
            block.name = getVariableDisplayName(range);
            const MetricStatistics *stats = nullptr;
            if (record && record->rangeStatistics) {
                const auto it = record->rangeStatistics->find(key);
                if (it != record->rangeStatistics->end())
                    stats = &it->second;
            }
            const Value max = stats ? stats->max : getMaxForVariable(key, rows);
            const Value avg = stats ? stats->average : getAverageForVariable(key, rows);
            const Value min = stats ? stats->min : getMinForVariable(key, rows);
            block.max = formatted(range.variable, max);
            block.average = formatted(range.variable, avg);
            block.min = formatted(range.variable, min);
            label.blocks.push_back(block);
        }
        return label;
    }
    const QString key = valueKey(variable);
    LegendBlock block;
    block.max = formatted(variable.variable, record ? record->statistics.max : getMaxForVariable(key, rows));
    block.average = formatted(variable.variable, record ? record->statistics.average : getAverageForVariable(key, rows));
    block.min = formatted(variable.variable, record ? record->statistics.min : getMinForVariable(key, rows));
    label.blocks.push_back(block);
    return label;
}

// The colour of the legend square at `position`: the variable's own colour, or the palette's
// colour of that position when the graph splits its series by a stacked column.
QColor decideLabelColor(int position, const ZavorizVariable &variable, bool stackedColumn)
{
    return stackedColumn ? defaultColors()[size_t(position) % defaultColors().size()] : argbColor(variable.color);
}

// The legend of every variable over the rows `rowsOf` gives for its key (none: no rows); the rows
// are read where they are.
void fillLegendFrom(GraphBuild &build, const GraphInputs &in,
                    const std::function<const ValueList *(const QString &)> &rowsOf, bool stackedColumn,
                    bool withStatistics)
{
    static const ValueList noRows;
    build.showLegend = in.configuration.showLegend;
    for (size_t i = 0; i < in.variablesWithData.size(); ++i) {
        const ZavorizVariable &variable = in.variablesWithData[i].variable;
        const ValueList *legendRows = rowsOf(variable.key);
        const QColor color = decideLabelColor(int(i), variable, stackedColumn);
        build.legend.push_back(legendFor(variable, legendRows ? *legendRows : noRows,
                                         withStatistics ? recordFor(in.variablesWithData, variable.key) : nullptr, color));
    }
}

// With the rows of the last entry of `rows` that has the variable's key.
void fillLegend(GraphBuild &build, const GraphInputs &in, const LegendSeriesData &rows, bool stackedColumn,
                bool withStatistics)
{
    fillLegendFrom(
        build, in,
        [&rows](const QString &key) -> const ValueList * {
            const ValueList *found = nullptr;
            for (const auto &[v, r] : rows)
                if (v.key == key)
                    found = &r;
            return found;
        },
        stackedColumn, withStatistics);
}

bool hasStackedColumn(const GraphConfiguration &configuration)
{
    const QString field = configuration.stackedColumn ? getVariableFieldName(*configuration.stackedColumn) : QString();
    return !configuration.stackedColumn.value_or(QString()).isEmpty() && !field.isEmpty() && field != QLatin1String("none");
}

QString stackedFieldName(const GraphConfiguration &configuration)
{
    if (!configuration.stackedColumn || configuration.stackedColumn->isEmpty())
        return {};
    return getVariableFieldName(*configuration.stackedColumn);
}

ChartAxis numericYAxis(const QString &name, ChartAxisSide side, const std::vector<ZavorizVariableWithData> &records)
{
    ChartAxis axis = ChartAxis::numeric(name, side);
    axis.labelFormatter = yLabelFormatter(records);
    axis.hideOverlappingLabels = true;
    return axis;
}

}  // namespace

// --- Palettes and frame -----------------------------------------------------------------------

const std::vector<QColor> &defaultColors()
{
    static const std::vector<QColor> colors = [] {
        std::vector<QColor> out;
        for (quint32 argb : {0xFF5B8FF9u, 0xFFCDDDFDu, 0xFF5AD8A6u, 0xFFCDF3E4u, 0xFF5D7092u, 0xFFCED4DEu, 0xFFF6BD16u,
                             0xFFFCEBB9u, 0xFF6F5EF9u, 0xFFD3CEFDu, 0xFF6DC8ECu, 0xFFD3EEF9u, 0xFF945FB9u, 0xFFDECFEAu,
                             0xFFFF9845u, 0xFFFFE0C7u, 0xFF1E9493u, 0xFFBBDEDEu, 0xFFFF99C3u, 0xFFFFE0EDu})
            out.push_back(argbColor(argb));
        return out;
    }();
    return colors;
}

QColor categoryColor(int index)
{
    static const quint32 palette[18] = {0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3,
                                        0xFF03A9F4, 0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39,
                                        0xFFFFEB3B, 0xFFFFC107, 0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF607D8B};
    return argbColor(palette[((index % 18) + 18) % 18]);
}

ChartLabelRoom chartLabelRoom(QSizeF chartSize)
{
    return {chartSize.height() >= 150, chartSize.width() >= 200};
}

GraphFrameLayout graphFrameLayout(double height, bool showLegend)
{
    GraphFrameLayout layout;
    layout.legend = showLegend && height >= 200;
    layout.available = std::max(0.0, height - (layout.legend ? 50 : 0));
    layout.minimumChartHeight = layout.available >= 120 ? 120 : 0.8 * layout.available;
    return layout;
}

// --- Shared operations --------------------------------------------------------------------------

double getAverage(const QString &key, const ValueList &rows)
{
    double sum = 0;
    int count = 0;
    for (const Value &row : rows) {
        const Value &v = row[key];
        if (!v.isNumber() || std::isnan(v.toDouble()))
            continue;
        sum += v.toDouble();
        ++count;
    }
    if (count == 0)
        return 0;
    return QString::number(sum / count, 'f', 3).toDouble();
}

std::vector<ChartTrendLine> getTrendLines(const ZavorizVariable &variable)
{
    std::vector<ChartTrendLine> lines;
    const QColor color = faded(argbColor(variable.color), 0.8);
    if (variable.showLinearTrend)
        lines.push_back({ChartTrendLine::Kind::Linear, 2, color, 2, {8, 8}});
    if (variable.showMovingAverage)
        lines.push_back({ChartTrendLine::Kind::MovingAverage, 2, color, 2, {2, 3}});
    return lines;
}

ValueList createAdditionalCumulativeDataPoints(const ValueList &rows, const std::vector<ZavorizVariable> &variables)
{
    const bool any = std::any_of(variables.begin(), variables.end(),
                                 [](const ZavorizVariable &v) { return v.calculationType == CalculationType::Cumulative; });
    if (!any)
        return rows;
    ValueList sorted = sortedByDate(rows);
    for (const ZavorizVariable &variable : variables) {
        const QString key = variable.variable + QStringLiteral(".cumulative");
        double total = 0;
        bool integral = true;
        for (Value &row : sorted) {
            const Value &v = row[variable.variable];
            if (v.isNull() || v.isString() || !v.isNumber())
                continue;
            total += v.toDouble();
            integral = integral && v.isInt();
            row.asMap().insert(key, integral ? Value(qint64(total)) : Value(total));
        }
    }
    return sorted;
}

Value calculateIntermediateGroupedByValue(const ValueList &values, CalculationType type)
{
    ValueList numbers;
    for (const Value &v : values)
        if (v.isNumber())
            numbers.push_back(v);
    if (numbers.empty())
        return Value(0);
    return aggregateNumbers(type, numbers);
}

double calculateMarkerSize(double screenWidth) { return std::clamp(screenWidth * 0.008, 12.0, 24.0); }

namespace {

// The values of one y axis' variables, read in the series' own walk over their rows (one walk
// where a separate pass for the axis' minimum missed the caches a second time).
struct AxisExtremes {
    std::vector<RowColumn> columns;
    MinAndMax extremes;
    bool anyRows = false;

    void add(const Value &row)
    {
        anyRows = true;
        for (RowColumn &column : columns)
            if (const Value *v = column.find(row))
                extremes.addRowValue(*v);
    }
};

QStringList yAxisKeys(const std::vector<ZavorizVariable> &variables)
{
    QStringList keys;
    for (const ZavorizVariable &v : variables) {
        if (v.type == GraphType::Range) {
            for (const ZavorizVariable &r : v.rangeVariables)
                keys << valueKey(r);
        } else {
            keys << valueKey(v);
        }
    }
    return keys;
}

std::optional<double> yAxisMinimumOf(const std::pair<Value, Value> &extremes)
{
    const double low = extremes.first.toDouble();
    const double high = extremes.second.toDouble();
    if (!std::isfinite(low) || !std::isfinite(high))
        return std::nullopt;
    if (!(high > low))
        return low;
    return low - 0.1 * (high - low);
}

}  // namespace

std::optional<double> calculateYAxisMinimum(const ValueList &rows, const std::vector<ZavorizVariable> &variables)
{
    return calculateYAxisMinimumOverLists({&rows}, variables);
}

std::optional<double> calculateYAxisMinimumOverLists(const std::vector<const ValueList *> &rowLists,
                                                     const std::vector<ZavorizVariable> &variables)
{
    const bool noRows =
        std::all_of(rowLists.begin(), rowLists.end(), [](const ValueList *rows) { return rows->empty(); });
    if (noRows || variables.empty())
        return std::nullopt;
    return yAxisMinimumOf(getMinAndMaxForVariables(yAxisKeys(variables), rowLists));
}

namespace {

std::vector<GraphLimit> limitsByValue(const ZavorizVariable &variable)
{
    std::vector<GraphLimit> limits = variable.limits;
    std::stable_sort(limits.begin(), limits.end(), [](const GraphLimit &a, const GraphLimit &b) { return a.value < b.value; });
    return limits;
}

// The colour of a point of `value` under limits sorted by limitsByValue.
QColor limitColor(const std::vector<GraphLimit> &sortedLimits, const Value &value, const QColor &base)
{
    if (sortedLimits.empty() || !value.isNumber())
        return base;
    const double v = value.toDouble();
    QColor color = base;
    for (const GraphLimit &limit : sortedLimits) {
        const bool matches = limit.type == LimitType::LessThan ? v < limit.value : v > limit.value;
        if (matches)
            color = argbColor(limit.color);
    }
    return color;
}

}  // namespace

QColor getPointColor(const ZavorizVariable &variable, const Value &row, const QColor &base)
{
    if (variable.limits.empty())
        return base;
    return limitColor(limitsByValue(variable), row[valueKey(variable)], base);
}

QString seriesName(const ZavorizVariable &variable) { return variable.name.isEmpty() ? valueKey(variable) : variable.name; }

// --- Axes -------------------------------------------------------------------------------------

QString weekAxisLabel(double ms, bool normalize)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(ms));
    const int week = weekOfYear(date);
    return normalize ? QString::number(week) : QStringLiteral("%1 %2").arg(week).arg(date.date().year());
}

int calculateWeekInterval(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    if (!start || !end)
        return 7;
    const double months = double(start->daysTo(*end)) / 30.44;
    if (months < 3)
        return 7;
    if (months >= 6)
        return 28;
    return 14;
}

namespace {

QString dateOnlyPattern(const QString &userDateFormat)
{
    return userDateFormat.isEmpty() ? QString() : getDateOnlyFormat(userDateFormat);
}

ChartAxis timeAxis(const QString &name, const QString &format, DateIntervalType type, double interval)
{
    ChartAxis axis = ChartAxis::dateTime(name, format);
    axis.intervalType = type;
    axis.interval = interval;
    axis.labelRotation = -45;
    axis.majorGrid = dashedGrid();
    return axis;
}

void rangeFromQuery(ChartAxis &axis, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    if (start)
        axis.minimum = double(start->toMSecsSinceEpoch());
    if (end)
        axis.maximum = double(end->toMSecsSinceEpoch());
}

}  // namespace

ChartAxis getXAxis(GraphXAxisType type, const std::optional<QDateTime> &queryStartDate,
                   const std::optional<QDateTime> &queryEndDate, const QString &userDateFormat,
                   bool normalizeYearsToSameYear, bool compressTimeline)
{
    const QString name = QString::fromLatin1(kPrimaryXAxis);
    ChartAxis axis;
    switch (type) {
    case GraphXAxisType::IntraDay:
        axis = timeAxis(name, QStringLiteral("HH:mm"), DateIntervalType::Hours, 2);
        rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    case GraphXAxisType::Minute:
        axis = timeAxis(name, QStringLiteral("dd.MM HH:mm"), DateIntervalType::Minutes, 0);
        rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    case GraphXAxisType::Hour:
        axis = timeAxis(name, QStringLiteral("dd.MM HH:mm"), DateIntervalType::Hours, 0);
        rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    case GraphXAxisType::Date: {
        const QString format = normalizeYearsToSameYear ? QStringLiteral("MMM dd")
                               : userDateFormat.isEmpty() ? QStringLiteral("MMM dd yyyy")
                                                          : dateOnlyPattern(userDateFormat);
        axis = timeAxis(name, format, DateIntervalType::Days, 0);
        if (!compressTimeline)
            rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    }
    case GraphXAxisType::Month:
        axis = timeAxis(name, QStringLiteral("M yyyy"), DateIntervalType::Months, 0);
        axis.majorGrid = noGrid();
        if (!compressTimeline)
            rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    case GraphXAxisType::Week:
        // Weeks stand on Mondays, like the week buckets; the step follows the axis' length.
        axis = timeAxis(name, QStringLiteral("w yyyy"), DateIntervalType::Weeks, 0);
        axis.majorGrid = noGrid();
        axis.labelFormatter = [normalizeYearsToSameYear](double ms) { return weekAxisLabel(ms, normalizeYearsToSameYear); };
        if (!compressTimeline)
            rangeFromQuery(axis, queryStartDate, queryEndDate);
        break;
    case GraphXAxisType::Category:
        axis = ChartAxis::category(name, {});
        axis.labelRotation = -45;
        axis.majorGrid = dashedGrid();
        break;
    }
    return axis;
}

ChartAxis getSecondaryXAxis(GraphXAxisType type, bool compressTimeline, bool normalizeYearsToSameYear,
                            const std::optional<QDateTime> &queryEndDate,
                            const std::optional<QDateTime> &queryStartDate, const QString &userDateFormat)
{
    ChartAxis axis = getXAxis(type, queryStartDate, queryEndDate, userDateFormat, normalizeYearsToSameYear, compressTimeline);
    axis.name = QString::fromLatin1(kSecondaryXAxis);
    axis.side = ChartAxisSide::Top;
    if (type == GraphXAxisType::Date && !normalizeYearsToSameYear)
        axis.labelFormat = getDateOnlyFormat(userDateFormat);
    if (type == GraphXAxisType::Month && normalizeYearsToSameYear)
        axis.labelFormat = QStringLiteral("M");
    if (type == GraphXAxisType::Week) {
        // Over more than a year even 28 days overlap into a band: the axis then picks its
        // own step of weeks, as the primary one does.
        const bool overAYear = queryStartDate && queryEndDate && queryStartDate->daysTo(*queryEndDate) > 366;
        axis.intervalType = overAYear ? DateIntervalType::Weeks : DateIntervalType::Days;
        axis.interval = overAYear ? 0 : calculateWeekInterval(queryStartDate, queryEndDate);
    }
    return axis;
}

// --- Trackball texts --------------------------------------------------------------------------

QString formatWeekLabel(const QDateTime &date, const QString &userDateFormat)
{
    const QDate monday = mondayOf(date.date());
    const QDate sunday = monday.addDays(6);
    DateFormatter formatter{userDateFormat.isEmpty() ? QStringLiteral("MMM dd yyyy") : getDateOnlyFormat(userDateFormat),
                            QLocale()};
    return formatter.format(monday) + QStringLiteral(" - ") + formatter.format(sunday);
}

QString getDateTextForTrackball(const QDateTime &date, GraphXAxisType type, bool normalize, const QString &userDateFormat)
{
    const QString userDateOnly = userDateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : getDateOnlyFormat(userDateFormat);
    switch (type) {
    case GraphXAxisType::IntraDay: return DateFormatHelper::getIntraDayDateFormat().format(date);
    case GraphXAxisType::Minute:
    case GraphXAxisType::Hour: return DateFormatHelper::getTimeFormat().format(date);
    case GraphXAxisType::Date:
        return normalize ? DateFormatter{QStringLiteral("MMM dd"), QLocale()}.format(date)
                         : DateFormatter{userDateOnly, QLocale()}.format(date);
    case GraphXAxisType::Month:
        return normalize ? QString::number(date.date().month())
                         : QStringLiteral("%1 %2").arg(date.date().month()).arg(date.date().year(), 4, 10, QLatin1Char('0'));
    case GraphXAxisType::Week: return normalize ? QString::number(weekOfYear(date)) : formatWeekLabel(date, userDateFormat);
    case GraphXAxisType::Category: return DateFormatter{userDateOnly, QLocale()}.format(dateOnly(date));
    }
    return {};
}

QString formatTrackballValue(double value, bool isInteger)
{
    if (!std::isfinite(value))
        return QStringLiteral("N/A");
    return isInteger ? QString::number(qint64(value)) : toStringAsFixed(value, 2);
}

QChar getIconForSeries(ChartSeriesKind kind)
{
    // Code points of the outline icon set, drawn with their Material equivalents.
    char16_t code = 0xE2A5;
    switch (kind) {
    case ChartSeriesKind::RangeArea:
    case ChartSeriesKind::StackedArea100: code = 0xE4D8; break;
    case ChartSeriesKind::Column: code = 0xE2A3; break;
    case ChartSeriesKind::StackedColumn:
    case ChartSeriesKind::StackedColumn100: code = 0xE60F; break;
    case ChartSeriesKind::Scatter: code = 0xE48F; break;
    default: break;
    }
    return outlineIcon(code);
}

// --- Correlation display ----------------------------------------------------------------------

CorrelationDisplay buildCorrelationDisplay(const LegendSeriesData &rows, CorrelationMode mode,
                                           const QStringList &selectedMetrics)
{
    CorrelationDisplay display;
    if (mode == CorrelationMode::None)
        return display;
    const PreparedCorrelationData prepared = CorrelationService::prepareDataForCorrelation(rows);
    auto message = [&](const char *text) {
        display.kind = CorrelationDisplay::Kind::Message;
        display.message = QString::fromUtf8(text);
        return display;
    };
    if (prepared.size() < 2)
        return message("Need at least 2 metrics for correlation analysis");
    if (mode == CorrelationMode::TwoMetric) {
        if (selectedMetrics.size() != 2)
            return message("Select exactly 2 metrics for correlation");
        auto find = [&](const QString &name) -> const std::vector<double> * {
            for (const auto &[n, list] : prepared)
                if (n == name)
                    return &list;
            return nullptr;
        };
        const auto *xs = find(selectedMetrics[0]);
        const auto *ys = find(selectedMetrics[1]);
        if (!xs || !ys)
            return message("Selected metrics not available in current data");
        const double r = CorrelationService::calculatePearsonCorrelation(*xs, *ys);
        display.kind = CorrelationDisplay::Kind::TwoMetric;
        display.title = QStringLiteral("Correlation Analysis");
        display.pairText = selectedMetrics[0] + QStringLiteral(" ↔ ") + selectedMetrics[1] + QStringLiteral(": ");
        display.coefficient = QStringLiteral("r = ") + CorrelationService::formatCorrelation(r);
        const QString strength = std::isnan(r) ? QString() : CorrelationService::getCorrelationStrength(r);
        const QString direction = CorrelationService::correlationDirection(r);
        if (!strength.isEmpty() && !direction.isEmpty())
            display.words = QStringLiteral(" (") + strength + QLatin1Char(' ') + direction + QLatin1Char(')');
        return display;
    }
    const CorrelationMatrix matrix = CorrelationService::calculateCorrelationMatrix(prepared);
    display.kind = CorrelationDisplay::Kind::Heatmap;
    display.title = QStringLiteral("Correlation");
    for (const auto &[name, row] : matrix) {
        display.heatmap.rowNames << name;
        display.heatmap.columnNames << name;
        std::vector<QString> texts;
        std::vector<QColor> colors;
        std::vector<bool> bold;
        for (const auto &[other, r] : row) {
            texts.push_back(CorrelationService::formatCorrelation(r));
            colors.push_back(faded(CorrelationService::correlationColor(r), 0.2));
            bold.push_back(!std::isnan(r) && std::abs(r) > 0.5);
        }
        display.heatmap.texts.push_back(texts);
        display.heatmap.colors.push_back(colors);
        display.heatmap.bold.push_back(bold);
    }
    display.heatmap.columnNames = display.heatmap.rowNames;
    return display;
}

// --- Basic graph ------------------------------------------------------------------------------

namespace {

ChartSeries createSeries(const ZavorizVariable &variable, const ValueList &rows, GraphXAxisType xType,
                         const QStringList &categories, bool showMissingPoints, AxisExtremes *axis)
{
    auto read = [axis](const Value &row) {
        if (axis)
            axis->add(row);
    };
    const QColor color = argbColor(variable.color);
    const QString xAxis = QString::fromLatin1(variable.xAxisSide == XAxisSide::Top ? kSecondaryXAxis : kPrimaryXAxis);
    const QString yAxis = QString::fromLatin1(variable.yAxisSide == YAxisSide::Right ? kSecondaryYAxis : kPrimaryYAxis);
    const QString key = valueKey(variable);
    // Each column is found once a series: the rows of a series are made alike.
    ChartRowX xReader(xType);
    RowColumn categoryColumn(QStringLiteral("category"));
    auto xOf = [&](const Value &row) {
        if (xType == GraphXAxisType::Category) {
            const int index = categories.indexOf(categoryColumn(row).toQString());
            return index < 0 ? kNoValue : double(index);
        }
        return xReader(row);
    };
    ChartSeries series;
    series.color = color;
    series.xAxis = xAxis;
    series.yAxis = yAxis;
    series.tooltip = true;
    if (variable.type == GraphType::Range) {
        if (variable.rangeVariables.size() == 2) {
            std::vector<ZavorizVariable> ordered = variable.rangeVariables;
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const ZavorizVariable &a, const ZavorizVariable &b) { return a.position < b.position; });
            auto side = [](const ZavorizVariable &v) {
                return (v.name.isEmpty() ? v.variable : v.name) + QLatin1Char('.') + calculationName(v.calculationType);
            };
            series.kind = ChartSeriesKind::RangeArea;
            series.name = side(ordered[1]) + QStringLiteral(" <-> ") + side(ordered[0]);
            series.fill = faded(color, 0.3);
            series.border = color;
            series.borderWidth = 1;
            RowColumn high(valueKey(ordered[0]));
            RowColumn low(valueKey(ordered[1]));
            series.points.reserve(rows.size());
            for (const Value &row : rows) {
                read(row);
                series.points.push_back({xOf(row), kNoValue, finiteNumber(high(row)), finiteNumber(low(row))});
            }
        } else {
            series.kind = ChartSeriesKind::Line;
            series.name = (variable.name.isEmpty() ? variable.variable : variable.name) + QStringLiteral(" (invalid)");
            series.opacity = 0;
            series.points.reserve(rows.size());
            for (const Value &row : rows) {
                read(row);
                series.points.push_back({xOf(row), kNoValue});
            }
        }
        return series;
    }
    series.name = seriesName(variable);
    series.trendLines = getTrendLines(variable);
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
    case GraphType::Range: break;
    }
    series.points.reserve(rows.size());
    RowColumn column(key);
    const std::vector<GraphLimit> limits = limitsByValue(variable);
    for (const Value &row : rows) {
        read(row);
        const Value &value = column(row);
        ChartPoint p{xOf(row), finiteNumber(value)};
        if (!limits.empty()) {
            const QColor pointColor = limitColor(limits, value, color);
            if (pointColor != color)
                p.color = pointColor;
        }
        series.points.push_back(p);
    }
    if (variable.showLabel) {
        auto labels = std::make_shared<ValueList>(rows);
        const QString labelKey = key;
        series.dataLabel = [labels, labelKey](int i) {
            if (i < 0 || i >= int(labels->size()))
                return QString();
            const Value &v = (*labels)[i][labelKey];
            return v.isNull() ? QString() : formatted(labelKey, v);
        };
    }
    return series;
}

// The tag markers of a date axis: rows that carry a tag, at their day, stacked upwards per day
// from just above the lowest query value (0 when none is below it).
void addTagMarkers(ChartSpec &spec, const GraphInputs &in, const ValueList &tagRows, bool left)
{
    double base = 0;
    bool baseSet = false;
    for (const ZavorizVariableWithData &record : in.variablesWithData) {
        if (record.rawData.empty())
            continue;
        const double minimum = getMinForVariable(record.variable.variable, record.rawData).toDouble();
        if (std::isfinite(minimum)) {
            base = minimum;
            baseSet = true;
        }
    }
    if (!baseSet || base >= 0)
        base = 0;
    const double top = in.variablesWithData.empty() || in.variablesWithData.front().rawData.empty()
                           ? 100
                           : getMaxForVariable(in.variablesWithData.front().variable.variable,
                                               in.variablesWithData.front().rawData)
                                 .toDouble();
    const double span = top - base;
    std::map<qint64, int> perDay;
    for (const auto &[tagId, color] : getUniqueTags(tagRows)) {
        ChartSeries markers =
            ChartSeries::ofKind(ChartSeriesKind::Scatter, QStringLiteral("Tag: ") + tagId, color);
        markers.marker = {MarkerShape::Circle, 10, 2, color, color};
        markers.yAxis = QString::fromLatin1(left ? kPrimaryYAxis : kSecondaryYAxis);
        markers.inTrackball = false;
        for (const Value &row : tagRows) {
            const auto tag = findValueFromMap(row.asMap(), QStringLiteral("tag.tag"), Value::Type::String);
            const auto abstractId =
                findValueFromMap(row.asMap(), QStringLiteral("tag.abstract_tag_id"), Value::Type::String);
            if (!((tag && tag->toQString() == tagId) || (abstractId && abstractId->toQString() == tagId)))
                continue;
            const std::optional<QDate> day = rowDay(row);
            if (!day)
                continue;
            const qint64 dayMs = localMidnightMs(*day);
            const int n = ++perDay[dayMs];
            const double y = span <= 0 ? base : base + 0.01 * span + 0.007 * span * (n - 1);
            markers.points.push_back({double(dayMs), y});
        }
        if (!markers.points.empty())
            spec.series.push_back(markers);
    }
}

QStringList sortedCategories(const std::vector<ZavorizVariableWithData> &records)
{
    std::set<QString> set;
    for (const ZavorizVariableWithData &record : records)
        for (const Value &row : record.seriesData)
            if (row.contains(QStringLiteral("category")))
                set.insert(row["category"].toQString());
    return QStringList(set.begin(), set.end());
}

}  // namespace

GraphBuild buildBasicGraph(const GraphInputs &in)
{
    GraphBuild build;
    const GraphConfiguration &config = in.configuration;
    const GraphXAxisType xType = config.xAxisType;
    const bool normalize = config.periodOverPeriodComparison;
    const ChartLabelRoom room = chartLabelRoom(in.chartSize);
    const bool showY = config.showYLabels && room.yLabels;
    const bool showX = config.showXLabels && room.xLabels;
    const QStringList categories = xType == GraphXAxisType::Category ? sortedCategories(in.variablesWithData) : QStringList();

    ChartSpec &spec = build.chart;
    ChartAxis x = getXAxis(xType, in.queryStartDate, in.queryEndDate, in.userDateFormat, normalize, !config.showMissingPoints);
    x.minimum.reset();
    x.maximum.reset();
    x.visible = showX;
    x.categories = categories;
    spec.axes.push_back(x);

    // Each side's y axis starts below its variables' values over their chart rows, which the
    // series read as they go (calculateYAxisMinimumOverLists over each side's rows).
    std::vector<ZavorizVariable> leftVariables, rightVariables;
    bool anyTop = false;
    for (const ZavorizVariableWithData &record : in.variablesWithData) {
        const ZavorizVariable &v = record.variable;
        (v.yAxisSide == YAxisSide::Left ? leftVariables : rightVariables).push_back(v);
        anyTop = anyTop || v.xAxisSide == XAxisSide::Top;
    }
    AxisExtremes leftExtremes, rightExtremes;
    for (const QString &key : yAxisKeys(leftVariables))
        leftExtremes.columns.emplace_back(key);
    for (const QString &key : yAxisKeys(rightVariables))
        rightExtremes.columns.emplace_back(key);
    ChartAxis y = numericYAxis(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left, in.variablesWithData);
    y.visible = showY;
    y.majorGrid = dashedGrid();
    if (config.startYAxisFromZero)
        y.minimum = 0;
    const size_t leftAxis = spec.axes.size();
    spec.axes.push_back(y);
    std::optional<size_t> rightAxis;
    if (!rightVariables.empty()) {
        ChartAxis right = numericYAxis(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right, in.variablesWithData);
        right.visible = showY;
        right.majorGrid = noGrid();
        if (config.startYAxisFromZero)
            right.minimum = 0;
        rightAxis = spec.axes.size();
        spec.axes.push_back(right);
    }
    if (anyTop) {
        ChartAxis top = getSecondaryXAxis(xType, !config.showMissingPoints, normalize, in.queryEndDate, in.queryStartDate,
                                          in.userDateFormat);
        top.visible = showX;
        top.categories = categories;
        spec.axes.push_back(top);
    }

    // Variable series, then tag markers, then average lines. A variable of the configuration
    // whose data has not arrived (or whose fetch gave no record) draws nothing.
    std::vector<ZavorizVariable> toGraph;
    for (const ZavorizVariableWithData &entry : in.variablesWithData)
        toGraph.push_back(entry.variable);
    for (const ZavorizVariable &configured : config.variables)
        if (!recordFor(in.variablesWithData, configured.key))
            toGraph.push_back(configured);
    std::vector<ChartSeries> averages;
    for (const ZavorizVariable &variable : toGraph) {
        const ZavorizVariableWithData *record = recordFor(in.variablesWithData, variable.key);
        if (!record) {
            getLogger().debug(QStringLiteral("Skipping variable %1 - no data available for key %2").arg(variable.variable, variable.key));
            continue;
        }
        if (variable.type == GraphType::Range && variable.rangeVariables.empty())
            build.hint = QStringLiteral("Select range metrics");
        if (record->seriesData.empty())
            continue;
        AxisExtremes *extremes = config.startYAxisFromZero         ? nullptr
                                 : variable.yAxisSide == YAxisSide::Left ? &leftExtremes
                                                                         : &rightExtremes;
        spec.series.push_back(
            createSeries(variable, record->seriesData, xType, categories, config.showMissingPoints, extremes));
        build.variableSeries.push_back(int(record - in.variablesWithData.data()));
        if (variable.showAverage && variable.type != GraphType::Range) {
            const double average = record->statistics.average.number().value_or(getAverage(valueKey(variable), record->seriesData));
            ChartSeries line = ChartSeries::ofKind(ChartSeriesKind::Line, seriesName(variable) + QStringLiteral(".average"),
                                                   faded(argbColor(variable.color), 0.8));
            if (!variable.name.isEmpty())
                line.name = variable.name + QStringLiteral(".average");
            line.dashes = {5, 5};
            line.xAxis = spec.series.back().xAxis;
            line.yAxis = spec.series.back().yAxis;
            line.inTrackball = false;
            line.tappable = false;
            line.points.reserve(spec.series.back().points.size());
            for (const ChartPoint &p : spec.series.back().points)
                line.points.push_back({p.x, average});
            averages.push_back(line);
        }
    }
    if (!config.startYAxisFromZero) {
        auto setMinimum = [](ChartAxis &axis, const AxisExtremes &side) {
            if (!side.anyRows)
                return;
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
    if (xType == GraphXAxisType::Date) {
        // Most graphs carry no tag: the rows are looked through for a tag key before any list of
        // them is made.
        const auto hasTagKey = [](const Value &row) {
            for (const auto &[key, value] : row.asMap())
                if (key.contains(QLatin1String("tag.")))
                    return true;
            return false;
        };
        const bool anyTag =
            std::any_of(in.variablesWithData.begin(), in.variablesWithData.end(),
                        [&](const ZavorizVariableWithData &record) {
                            return std::any_of(record.rawData.begin(), record.rawData.end(), hasTagKey) ||
                                   std::any_of(record.seriesData.begin(), record.seriesData.end(), hasTagKey);
                        });
        if (anyTag) {
            ValueList tagRows = combinedRawRows(in.variablesWithData);
            const ValueList chartRows = combinedChartRows(in.variablesWithData);
            tagRows.insert(tagRows.end(), chartRows.begin(), chartRows.end());
            addTagMarkers(spec, in, tagRows, !leftVariables.empty());
        }
    }
    spec.series.insert(spec.series.end(), averages.begin(), averages.end());
    attachTrackball(spec, xType, normalize, in.userDateFormat, categories);

    // Each variable's legend reads the chart rows of the last record with its key, where they are;
    // only the correlations take copies.
    fillLegendFrom(
        build, in,
        [&in](const QString &key) -> const ValueList * {
            const ValueList *found = nullptr;
            for (const ZavorizVariableWithData &record : in.variablesWithData)
                if (record.variable.key == key)
                    found = &record.seriesData;
            return found;
        },
        false, true);
    if (config.showCorrelations) {
        LegendSeriesData legendRows;
        for (const ZavorizVariableWithData &record : in.variablesWithData) {
            auto it = std::find_if(legendRows.begin(), legendRows.end(),
                                   [&](const auto &e) { return e.first.key == record.variable.key; });
            if (it != legendRows.end())
                it->second = record.seriesData;
            else
                legendRows.emplace_back(record.variable, record.seriesData);
        }
        build.correlation = buildCorrelationDisplay(legendRows, config.correlationMode, config.selectedCorrelationMetrics);
    }

    // Tags.
    build.showTags = config.showTags && config.tagDisplayConfig.mode != TagDisplayMode::None;
    build.tagConfig = config.tagDisplayConfig;
    if (build.showTags) {
        ValueList rows = combinedChartRows(in.variablesWithData);
        const ValueList raw = combinedRawRows(in.variablesWithData);
        rows.insert(rows.end(), raw.begin(), raw.end());
        build.tags = extractTagData(rows, in.now);
        // The point of each day: the first variable with a number there.
        std::vector<QString> keys;
        for (const ZavorizVariableWithData &record : in.variablesWithData) {
            const ZavorizVariable &v = record.variable;
            keys.push_back(v.type == GraphType::Range && !v.rangeVariables.empty()
                               ? valueKey(v.rangeVariables.front())
                               : valueKey(v));
        }
        for (const ZavorizVariableWithData &owner : in.variablesWithData) {
            for (const Value &row : owner.seriesData) {
                const std::optional<QDate> day = rowDay(row);
                if (!day)
                    continue;
                for (const QString &key : keys) {
                    if (row[key].isNumber()) {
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

// --- Scatter graph ----------------------------------------------------------------------------

GraphBuild buildScatterGraph(const GraphInputs &in)
{
    GraphBuild build;
    const GraphConfiguration &config = in.configuration;
    const GraphXAxisType xType = config.xAxisType;
    int named = 0;
    for (const ZavorizVariableWithData &record : in.variablesWithData)
        named += record.variable.variable.isEmpty() ? 0 : 1;
    const ValueList combined = combinedRawRows(in.variablesWithData);
    if (combined.empty() || in.variablesWithData.size() < 2 || named < 2) {
        build.message = QStringLiteral("Please select two variables to compare");
        fillLegend(build, in, {}, false, false);
        return build;
    }
    const ZavorizVariable &first = in.variablesWithData[0].variable;
    const ZavorizVariable &second = in.variablesWithData[1].variable;
    const ValueList &firstRows = in.variablesWithData[0].rawData;
    const ValueList &secondRows = in.variablesWithData[1].rawData;

    // Join by date.
    ValueList working;
    if (!firstRows.empty() && !secondRows.empty()) {
        std::map<qint64, Value> a, b;
        std::vector<qint64> order;
        for (const Value &row : firstRows)
            if (const auto ms = rowMs(row)) {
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
        for (qint64 ms : order) {
            const Value *fa = a.count(ms) ? &a[ms] : nullptr;
            const Value *fb = b.count(ms) ? &b[ms] : nullptr;
            const Value &source = fa ? *fa : *fb;
            ValueMap joined;
            if (const auto key = findDateKey(source.asMap()))
                joined.insert(*key, source[*key]);
            if (fa && fa->contains(first.variable))
                joined.insert(first.variable, (*fa)[first.variable]);
            if (fb && fb->contains(second.variable))
                joined.insert(second.variable, (*fb)[second.variable]);
            for (const char *tagKey : {"tag.color", "tag.abstractTagId"})
                if (!source[tagKey].isNull())
                    joined.insert(QString::fromLatin1(tagKey), source[tagKey]);
            working.push_back(Value(std::move(joined)));
        }
    } else {
        working = combined;
    }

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
    if (xType == GraphXAxisType::IntraDay || xType == GraphXAxisType::Minute || xType == GraphXAxisType::Hour) {
        scatterRows = SeriesDataProcessor::processRawDataToSeriesData(working, config.periodOverPeriodComparison, first,
                                                                      config.xAxis, xType, in.queryStartDate,
                                                                      in.queryEndDate, false, in.now);
    } else {
        for (const Value &row : working) {
            if (xType == GraphXAxisType::Category) {
                addTo(row[first.variable], row);
                continue;
            }
            const std::optional<QDate> day = rowDay(row);
            if (!day)
                continue;
            QDate bucket;
            if (xType == GraphXAxisType::Date)
                bucket = config.periodOverPeriodComparison ? inYear(*day, year) : *day;
            else if (xType == GraphXAxisType::Week)
                bucket = config.periodOverPeriodComparison ? normalizeWeekToReferenceYear(localMidnight(*day), year).date()
                                                           : mondayOf(*day);
            else
                bucket = QDate(config.periodOverPeriodComparison ? year : day->year(), day->month(), 1);
            addTo(localMidnight(bucket), row);
        }
        if (xType != GraphXAxisType::Date)
            std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
                if (a.first.isDateTime() && b.first.isDateTime())
                    return a.first.toDateTime() < b.first.toDateTime();
                return a.first.toString() < b.first.toString();
            });
        for (const auto &[key, rows] : groups) {
            ValueMap row;
            row.insert(xKey, key);
            row.insert(first.variable, aggregate(first, rows));
            row.insert(second.variable, aggregate(second, rows));
            if (!rows.front()["tag.color"].isNull())
                row.insert(QStringLiteral("tag.color"), rows.front()["tag.color"]);
            if (!rows.front()["tag.abstractTagId"].isNull())
                row.insert(QStringLiteral("tag.tag"), rows.front()["tag.abstractTagId"]);
            scatterRows.push_back(Value(std::move(row)));
        }
    }

    QStringList categories;
    if (xType == GraphXAxisType::Category)
        for (const Value &row : scatterRows)
            categories << row["category"].toString();
    auto xOf = [&](const Value &row) {
        if (xType == GraphXAxisType::Category)
            return double(categories.indexOf(row["category"].toString()));
        return chartRowX(row, xType);
    };
    std::vector<std::pair<QString, QColor>> tagColors;
    for (const Value &row : scatterRows) {
        if (row["tag.tag"].isNull() || row["tag.color"].isNull())
            continue;
        const auto color = parseTagColorStrict(row["tag.color"].toString());
        if (!color)
            continue;
        const QString id = row["tag.tag"].toString();
        auto it = std::find_if(tagColors.begin(), tagColors.end(), [&](const auto &e) { return e.first == id; });
        if (it == tagColors.end())
            tagColors.emplace_back(id, *color);
        else
            it->second = *color;
    }
    auto scatterSeries = [&](const QString &name, const QColor &color) {
        ChartSeries s = ChartSeries::ofKind(ChartSeriesKind::Scatter, name, color);
        s.marker = {MarkerShape::Circle, 8, 2, {}, {}};
        s.tooltip = true;
        return s;
    };
    auto rowsOfSeries = std::make_shared<std::vector<ValueList>>();
    ChartSpec &spec = build.chart;
    ChartSeries untagged = scatterSeries(QStringLiteral("Untagged"), argbColor(first.color));
    ValueList untaggedRows;
    for (const Value &row : scatterRows)
        if (row["tag.tag"].isNull()) {
            untagged.points.push_back({xOf(row), finiteNumber(row[second.variable])});
            untaggedRows.push_back(row);
        }
    if (first.showLinearTrend)
        untagged.trendLines.push_back({ChartTrendLine::Kind::Linear, 2, faded(argbColor(first.color), 0.9), 2, {5, 5}});
    if (!untagged.points.empty()) {
        spec.series.push_back(untagged);
        rowsOfSeries->push_back(untaggedRows);
    }
    for (const auto &[id, color] : tagColors) {
        ChartSeries tagged = scatterSeries(id, color);
        ValueList taggedRows;
        for (const Value &row : scatterRows)
            if (row["tag.tag"].toString() == id || row["tag.abstractTagId"].toString() == id) {
                tagged.points.push_back({xOf(row), finiteNumber(row[second.variable])});
                taggedRows.push_back(row);
            }
        if (!tagged.points.empty()) {
            spec.series.push_back(tagged);
            rowsOfSeries->push_back(taggedRows);
        }
    }
    const QString firstName = first.variable;
    const QString secondName = second.variable;
    spec.tooltipBuilder = [rowsOfSeries, firstName, secondName](int s, int p) {
        if (s < 0 || s >= int(rowsOfSeries->size()) || p < 0 || p >= int((*rowsOfSeries)[s].size()))
            return QString();
        const Value &row = (*rowsOfSeries)[s][p];
        QString text = firstName + QStringLiteral(": ") + row[firstName].toString() + QLatin1Char('\n') + secondName +
                       QStringLiteral(": ") + row[secondName].toString();
        if (!row["tag.tag"].isNull())
            text += QStringLiteral("\nTag: ") + row["tag.tag"].toString();
        return text;
    };

    ChartAxis x = getXAxis(xType, in.queryStartDate, in.queryEndDate, QString(), false, false);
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
    if (std::any_of(in.variablesWithData.begin(), in.variablesWithData.end(),
                    [](const auto &r) { return r.variable.yAxisSide == YAxisSide::Right; })) {
        ChartAxis right = ChartAxis::numeric(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right);
        right.majorGrid = noGrid();
        right.visible = y.visible;
        spec.axes.push_back(right);
    }

    // Legend: the processed rows of both variables.
    LegendSeriesData legend;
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

// --- Stacked graphs -----------------------------------------------------------------------------

GraphBuild buildStackedGraph(const GraphInputs &in, SeriesType type)
{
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
    QStringList categoryAxis;   // category axis labels by index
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
        s.yAxis = QString::fromLatin1(variable.yAxisSide == YAxisSide::Right ? kSecondaryYAxis : kPrimaryYAxis);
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
                case GraphXAxisType::Category: seriesRows = rows; break;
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
                            rows, config.periodOverPeriodComparison, variable, config.xAxis, xType, start, end, false, in.now);
                    } catch (const std::exception &error) {
                        getLogger().error(QStringLiteral("Error processing series data for variable ") + variable.variable,
                                          QString::fromUtf8(error.what()));
                    }
                    break;
                }
                default: {
                    const TimeBuckets buckets =
                        StackedDataProcessor::groupByTimePeriod(rows, config.periodOverPeriodComparison, xType, in.now);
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
                    std::stable_sort(seriesRows.begin(), seriesRows.end(), [&](const Value &a, const Value &b) {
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
                    const double xValue = xType == GraphXAxisType::Category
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
                    continue;   // categories of a split need time buckets
                const TimeBuckets buckets =
                    StackedDataProcessor::groupByTimePeriod(rows, config.periodOverPeriodComparison, xType, in.now);
                const ValueList stacked = StackedDataProcessor::prepareTimeSeriesData(buckets, variable, xType, categories, stackKeys);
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
                    ChartSeries s = baseSeries(categories[c] + QLatin1Char('.') + valueKey(variable), categoryColor(c), variable);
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

    ChartAxis x = xType == GraphXAxisType::Category ? ChartAxis::category(QString::fromLatin1(kPrimaryXAxis), categoryAxis)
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
    if (std::any_of(variables.begin(), variables.end(), [](const auto &v) { return v.yAxisSide == YAxisSide::Right; })) {
        ChartAxis right = numericYAxis(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right, in.variablesWithData);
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
        build.correlation = buildCorrelationDisplay(legend, config.correlationMode, config.selectedCorrelationMetrics);
    return build;
}

GraphBuild buildGraph(const GraphInputs &inputs)
{
    switch (inputs.configuration.baseGraphType) {
    case BaseGraphType::StackedBar: return buildStackedGraph(inputs, SeriesType::StackedColumn);
    case BaseGraphType::StackedBar100: return buildStackedGraph(inputs, SeriesType::StackedColumn100);
    case BaseGraphType::StackedArea: return buildStackedGraph(inputs, SeriesType::StackedArea);
    case BaseGraphType::StackedArea100: return buildStackedGraph(inputs, SeriesType::StackedArea100);
    case BaseGraphType::Scatter: return buildScatterGraph(inputs);
    case BaseGraphType::Basic:
    case BaseGraphType::Range: return buildBasicGraph(inputs);
    }
    return buildBasicGraph(inputs);
}

}  // namespace zavoriz
