#include "common_components/graph/graph_builder_support.h"

#include "common_components/value_formatting.h"

#include <cmath>
#include <set>

namespace zavoriz {

namespace graph_builders {

namespace {

std::function<QString(double)> yLabelFormatter(const std::vector<ZavorizVariableWithData> &records)
{
    const QString first = records.empty() ? QString() : records.front().variable.variable;
    return [first](double v) {
        if (first.isEmpty())
            return QString::number(v);
        return formatted(first, numberValue(v));
    };
}

} // namespace

QColor argbColor(quint32 argb)
{
    return QColor::fromRgba(QRgb(argb));
}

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

double chartRowX(const Value &row, GraphXAxisType type)
{
    return ChartRowX(type)(row);
}

double finiteNumber(const Value &v)
{
    return finiteNumber(v.number());
}

double finiteNumber(const std::optional<double> &number)
{
    return number && std::isfinite(*number) ? *number : kNoValue;
}

const ZavorizVariableWithData *recordFor(const std::vector<ZavorizVariableWithData> &records,
                                         const QString &key)
{
    for (const ZavorizVariableWithData &record : records)
        if (record.variable.key == key)
            return &record;
    return nullptr;
}

// The chart rows of all variables as maps, each row once (equal maps that are separate rows all
// count).
ValueList combinedChartRows(const std::vector<ZavorizVariableWithData> &records)
{
    ValueList out;
    for (const ZavorizVariableWithData &record : records)
        for (size_t i = 0; i < record.seriesData.size(); ++i)
            out.push_back(record.seriesData.row(i));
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

QString formatted(const QString &variable, const Value &value)
{
    return attemptToFormatVariableData(variable, value);
}

Value numberValue(double value)
{
    const double rounded = std::round(value);
    return std::abs(value - rounded) < 1e-9 && std::abs(rounded) < 1e15 ? Value(qint64(rounded))
                                                                        : Value(value);
}

ChartAxis numericYAxis(const QString &name, ChartAxisSide side,
                       const std::vector<ZavorizVariableWithData> &records)
{
    ChartAxis axis = ChartAxis::numeric(name, side);
    axis.labelFormatter = yLabelFormatter(records);
    axis.hideOverlappingLabels = true;
    return axis;
}

} // namespace graph_builders

} // namespace zavoriz
