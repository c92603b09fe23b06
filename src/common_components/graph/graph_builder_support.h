#pragma once

#include "common_components/graph/chart/chart_spec.h"
#include "common_components/graph/correlation_service.h"
#include "common_components/graph/graph_model.h"
#include "common_components/graph/graph_rows.h"
#include "core/graph_configuration.h"
#include "core/graph_limit.h"
#include "core/metric_statistics.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"
#include "utils/data_utils.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

// What the graph builders (basic_graph_builder.cpp, scatter_graph_builder.cpp,
// stacked_graph_builder.cpp) and the graph model's shared operations have in common. Not part of
// the graph model's interface: only the graph model's own files include it. Pure; any thread.
namespace graph_builders {

// Colours and grid lines (graph_builder_support.cpp).
QColor argbColor(quint32 argb);
QColor faded(const QColor &color, double opacity);
ChartLineStyle dashedGrid();
ChartLineStyle noGrid();

// Reading rows (graph_builder_support.cpp; getXKey in graph_rows.h).

// The instant of a date-time (read without a QDateTime where the value keeps it), or integer
// milliseconds.
inline std::optional<double> msOf(const Value &v)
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
        return xOf(m_column(row), [&row] { return rowMs(row); });
    }
    // Row `row` of chart rows, whose cells under the axis' x key are `x`.
    double operator()(const ChartRows &rows, const ChartRows::Cells &x, size_t row) const
    {
        // Every axis takes a date-time's instant first; most cells hold one.
        if (const std::optional<qint64> ms = x.instant(row))
            return double(*ms);
        return xOf(x.at(row), [&] { return rowMs(rows.row(row)); });
    }

private:
    // From the row's value under the x key; `rowMsOf` gives the date of the whole row.
    template <typename RowMs> double xOf(const Value &x, RowMs rowMsOf) const
    {
        switch (m_type) {
        case GraphXAxisType::Date: {
            if (auto ms = msOf(x))
                return *ms;
            const std::optional<qint64> ms = rowMsOf();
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

    GraphXAxisType m_type;
    RowColumn m_column;
};

double chartRowX(const Value &row, GraphXAxisType type);
double finiteNumber(const Value &v);
double finiteNumber(const std::optional<double> &number); // kNoValue for none, NaN and infinities
const ZavorizVariableWithData *recordFor(const std::vector<ZavorizVariableWithData> &records,
                                         const QString &key);
// The chart rows of all variables as maps, each row once (equal maps that are separate rows all
// count).
ValueList combinedChartRows(const std::vector<ZavorizVariableWithData> &records);
// The query rows of all variables, each row once: variables of one joint query share its rows
// (copies of one map), which would otherwise count once per variable, doubling a stacked column.
// Separate rows with equal contents all count.
ValueList combinedRawRows(const std::vector<ZavorizVariableWithData> &records);
QString formatted(const QString &variable, const Value &value);
// A chart value as a query value: whole numbers as integers (so formats show no decimals).
Value numberValue(double value);

// A numeric y axis labelled in the unit of the first variable (graph_builder_support.cpp).
ChartAxis numericYAxis(const QString &name, ChartAxisSide side,
                       const std::vector<ZavorizVariableWithData> &records);

// Y axis minimums (graph_operations.cpp). AxisExtremes: the values of one y axis' variables over
// the chart rows of the series drawn on it.
struct AxisExtremes {
    QStringList keys;
    MinAndMax extremes;
    bool anyRows = false;

    // Every value the rows show under the axis' keys.
    void add(const ChartRows &rows)
    {
        anyRows = anyRows || !rows.empty();
        for (const QString &key : keys) {
            const ChartRows::Cells cells = rows.cells(key);
            for (size_t i = 0; i < rows.size(); ++i)
                if (cells.has(i))
                    extremes.addRowValue(cells.at(i));
        }
    }
};
QStringList yAxisKeys(const std::vector<ZavorizVariable> &variables);
std::optional<double> yAxisMinimumOf(const std::pair<Value, Value> &extremes);

// Limits (graph_operations.cpp).
std::vector<GraphLimit> limitsByValue(const ZavorizVariable &variable);
// The colour of a point of `value` under limits sorted by limitsByValue.
QColor limitColor(const std::vector<GraphLimit> &sortedLimits, const Value &value, const QColor &base);
QColor limitColor(const std::vector<GraphLimit> &sortedLimits, const std::optional<double> &value,
                  const QColor &base);

// The trackball of a chart, labelled by getLabelForTrackball (graph_trackball_texts.cpp).
void attachTrackball(ChartSpec &spec, GraphXAxisType type, bool normalize, const QString &userDateFormat,
                     const QStringList &categories);
// The trackball of the stacked charts: no markers, a label of its own beside each found point
// (getLabelForFloatingTrackball), hidden 100 ms after the pointer leaves.
void attachPointTrackball(ChartSpec &spec, GraphXAxisType type, const QStringList &categories);

// Legends (graph_legend.cpp). fillLegendFrom: the legend of every variable over the rows `rowsOf` gives for
// its key (none: no rows), asked only where the legend reads them; the rows are read where they are.
void fillLegendFrom(GraphBuild &build, const GraphInputs &in,
                    const std::function<const ValueList *(const QString &)> &rowsOf, bool stackedColumn,
                    bool withStatistics);
// fillLegend: with the rows of the last entry of `rows` that has the variable's key.
void fillLegend(GraphBuild &build, const GraphInputs &in, const LegendSeriesData &rows, bool stackedColumn,
                bool withStatistics);

} // namespace graph_builders

} // namespace zavoriz
