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

// Reading rows (graph_builder_support.cpp).
QString getXKey(GraphXAxisType type);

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

double chartRowX(const Value &row, GraphXAxisType type);
double finiteNumber(const Value &v);
const ZavorizVariableWithData *recordFor(const std::vector<ZavorizVariableWithData> &records,
                                         const QString &key);
// The chart rows of all variables, each row once (rows are shared copy-on-write; equal maps
// that are separate rows all count).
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

// Y axis minimums (graph_operations.cpp). AxisExtremes: the values of one y axis' variables, read in the
// series' own walk over their rows (one walk where a separate pass for the axis' minimum missed the caches a
// second time).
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
QStringList yAxisKeys(const std::vector<ZavorizVariable> &variables);
std::optional<double> yAxisMinimumOf(const std::pair<Value, Value> &extremes);

// Limits (graph_operations.cpp).
std::vector<GraphLimit> limitsByValue(const ZavorizVariable &variable);
// The colour of a point of `value` under limits sorted by limitsByValue.
QColor limitColor(const std::vector<GraphLimit> &sortedLimits, const Value &value, const QColor &base);

// The trackball of a chart, labelled by getLabelForTrackball (graph_trackball_texts.cpp).
void attachTrackball(ChartSpec &spec, GraphXAxisType type, bool normalize, const QString &userDateFormat,
                     const QStringList &categories);
// The trackball of the stacked charts: no markers, a label of its own beside each found point
// (getLabelForFloatingTrackball), hidden 100 ms after the pointer leaves.
void attachPointTrackball(ChartSpec &spec, GraphXAxisType type, const QStringList &categories);

// Legends (graph_legend.cpp). fillLegendFrom: the legend of every variable over the rows `rowsOf` gives for
// its key (none: no rows); the rows are read where they are.
void fillLegendFrom(GraphBuild &build, const GraphInputs &in,
                    const std::function<const ValueList *(const QString &)> &rowsOf, bool stackedColumn,
                    bool withStatistics);
// fillLegend: with the rows of the last entry of `rows` that has the variable's key.
void fillLegend(GraphBuild &build, const GraphInputs &in, const LegendSeriesData &rows, bool stackedColumn,
                bool withStatistics);

} // namespace graph_builders

} // namespace zavoriz
