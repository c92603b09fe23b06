#include "common_components/graph/graph_builder_support.h"

#include "common_components/graph/graph_rows.h"
#include "utils/data_utils.h"

#include <cmath>
#include <functional>
#include <optional>

namespace zavoriz {

namespace graph_builders {

namespace {

// Whether some chart row holds a number under `key` (a map value's numbers count).
bool holdsNumbers(const ChartRows &rows, const QString &key)
{
    const ChartRows::Cells cells = rows.cells(key);
    VariableSummarizer summarizer;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (const std::optional<qint64> n = cells.integer(i))
            return true;
        if (const std::optional<double> d = cells.real(i); d && std::isfinite(*d))
            return true;
        if (cells.has(i))
            summarizer.addRowValue(i, cells.at(i));
    }
    return summarizer.summary().count > 0;
}

// A variable without a single value shows a dash for each figure: a 0 there would read as
// a measured 0.
const QString &noFigure()
{
    static const QString dash = QStringLiteral("-");
    return dash;
}

// `rows()` gives the rows the legend reads where the record has no statistics for a key.
LegendLabel legendFor(const ZavorizVariable &variable, const std::function<const ValueList &()> &rows,
                      const ZavorizVariableWithData *record, const QColor &color)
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
            const bool none =
                stats ? !holdsNumbers(record->seriesData, key) : summarizeVariable(key, rows()).count == 0;
            if (none) {
                block.max = block.average = block.min = noFigure();
                label.blocks.push_back(block);
                continue;
            }
            const Value max = stats ? stats->max : getMaxForVariable(key, rows());
            const Value avg = stats ? stats->average : getAverageForVariable(key, rows());
            const Value min = stats ? stats->min : getMinForVariable(key, rows());
            block.max = formatted(range.variable, max);
            block.average = formatted(range.variable, avg);
            block.min = formatted(range.variable, min);
            label.blocks.push_back(block);
        }
        return label;
    }
    const QString key = valueKey(variable);
    LegendBlock block;
    if (record ? !holdsNumbers(record->seriesData, key) : summarizeVariable(key, rows()).count == 0) {
        block.max = block.average = block.min = noFigure();
        label.blocks.push_back(block);
        return label;
    }
    block.max =
        formatted(variable.variable, record ? record->statistics.max : getMaxForVariable(key, rows()));
    block.average = formatted(variable.variable,
                              record ? record->statistics.average : getAverageForVariable(key, rows()));
    block.min =
        formatted(variable.variable, record ? record->statistics.min : getMinForVariable(key, rows()));
    label.blocks.push_back(block);
    return label;
}

// The colour of the legend square at `position`: the variable's own colour, or the palette's
// colour of that position when the graph splits its series by a stacked column.
QColor decideLabelColor(int position, const ZavorizVariable &variable, bool stackedColumn)
{
    return stackedColumn ? defaultColors()[size_t(position) % defaultColors().size()]
                         : argbColor(variable.color);
}

} // namespace

// The legend of every variable over the rows `rowsOf` gives for its key (none: no rows), asked
// only where the legend reads them; the rows are read where they are.
void fillLegendFrom(GraphBuild &build, const GraphInputs &in,
                    const std::function<const ValueList *(const QString &)> &rowsOf, bool stackedColumn,
                    bool withStatistics)
{
    static const ValueList noRows;
    build.showLegend = in.configuration.showLegend;
    for (size_t i = 0; i < in.variablesWithData.size(); ++i) {
        const ZavorizVariable &variable = in.variablesWithData[i].variable;
        std::optional<const ValueList *> legendRows;
        const std::function<const ValueList &()> rows = [&]() -> const ValueList & {
            if (!legendRows)
                legendRows = rowsOf(variable.key);
            return *legendRows ? **legendRows : noRows;
        };
        const QColor color = decideLabelColor(int(i), variable, stackedColumn);
        build.legend.push_back(legendFor(
            variable, rows, withStatistics ? recordFor(in.variablesWithData, variable.key) : nullptr, color));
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

} // namespace graph_builders

} // namespace zavoriz
