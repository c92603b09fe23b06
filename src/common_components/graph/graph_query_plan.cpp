/*
 * Splits what a graph has to load into queries, then turns the loaded rows into data per variable.
 * make gives a variable with its own filters or time range a query of its own and gathers the
 * others in one joint query. process takes the rows back and pairs them with the own queries by
 * position, so the caller must hand them over in the plan's order.
 */
#include "common_components/graph/graph_query_plan.h"

#include "common_components/graph/data_processors/series_data_processor.h"

#include <algorithm>

namespace zavoriz {

namespace {

// Keeps the order of first appearance.
void addOnce(QStringList &strings, const QString &s)
{
    if (!s.isEmpty() && !strings.contains(s))
        strings << s;
}

}  // namespace

QStringList GraphQueryPlan::jointStrings(const GraphConfiguration &graph)
{
    QStringList strings;
    for (const ZavorizVariable &v : graph.variables) {
        // A Range graph reads the range variables of every variable, a Basic graph only those of
        // variables of type Range; the other graph types ask for the variable itself.
        if (graph.baseGraphType == BaseGraphType::Range ||
            (graph.baseGraphType == BaseGraphType::Basic && v.type == GraphType::Range)) {
            for (const ZavorizVariable &r : v.rangeVariables)
                addOnce(strings, r.variable);
        } else {
            addOnce(strings, v.variable);
        }
    }
    return strings;
}

GraphQueryPlan GraphQueryPlan::make(const GraphConfiguration &graph, const Scope &scope)
{
    GraphQueryPlan plan;
    const QStringList all = jointStrings(graph);
    // Such a variable adds no strings, so without this check a graph made only of them would look
    // as if it had nothing to load.
    const auto awaitsRangeMetrics = [&graph](const ZavorizVariable &v) {
        return graph.baseGraphType == BaseGraphType::Basic && v.type == GraphType::Range &&
               v.rangeVariables.empty();
    };
    if (all.isEmpty() && !(scope.recordsUnchosenRanges &&
                           std::any_of(graph.variables.begin(), graph.variables.end(), awaitsRangeMetrics)))
        return plan;
    PlannedGraphQuery joint;
    joint.joint = true;
    // These are the strings of the whole graph, including those of variables that get their own
    // query below.
    joint.strings = all;
    joint.range = scope.graphRange;
    if (!scope.graphFilters.empty())
        joint.filters = scope.graphFilters;
    for (const ZavorizVariable &v : graph.variables) {
        if (v.filters.empty() && !v.timeRange) {
            joint.variables.push_back(v);
            continue;
        }
        PlannedGraphQuery own;
        own.variables = {v};
        addOnce(own.strings, v.variable);
        for (const ZavorizVariable &r : v.rangeVariables)
            addOnce(own.strings, r.variable);
        own.range = scope.variableRange(v);
        if (ZavorizFilters filters = scope.variableFilters(v); !filters.empty())
            own.filters = std::move(filters);
        plan.own.push_back(std::move(own));
    }
    // When each variable has its own query, the joint one is dropped.
    if (!joint.variables.empty())
        plan.joint = std::move(joint);
    if (graph.showTags && graph.tagDisplayConfig.mode != TagDisplayMode::None)
        plan.tagRange = scope.graphRange;
    return plan;
}

std::vector<ZavorizVariableWithData> GraphQueryPlan::process(const GraphConfiguration &graph,
                                                             std::vector<ValueList> ownRows,
                                                             ValueList jointRows, ValueList tagRows) const
{
    std::vector<ZavorizVariableWithData> out;
    // Own queries come first in the result, so its order can differ from the graph's variables.
    // The shorter of the two lists ends the loop. front() relies on make having put one variable
    // into each own query.
    for (size_t i = 0; i < own.size() && i < ownRows.size(); ++i)
        out.push_back(SeriesDataProcessor::processVariableData(
            own[i].range, graph.showMissingPoints, graph, std::move(ownRows[i]), own[i].variables.front()));
    if (joint) {
        for (const ZavorizVariable &v : joint->variables) {
            ValueList rows;
            // Rows are copied, not moved, because one joint row can carry values for several
            // variables.
            for (const Value &row : jointRows)
                if (!row[v.variable].isNull())
                    rows.push_back(row);
            out.push_back(SeriesDataProcessor::processVariableData(joint->range, graph.showMissingPoints,
                                                                   graph, std::move(rows), v));
        }
    }
    // Tag rows join the first entry's raw data only after processing, so they don't pass through
    // the series processing above. With no entries they are dropped.
    if (!out.empty() && !tagRows.empty())
        out.front().rawData.insert(out.front().rawData.end(), std::make_move_iterator(tagRows.begin()),
                                   std::make_move_iterator(tagRows.end()));
    return out;
}

}  // namespace zavoriz
