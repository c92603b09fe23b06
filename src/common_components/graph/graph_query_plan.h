#pragma once

#include "core/graph_configuration.h"
#include "core/metric_statistics.h"
#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_variable.h"
#include "utils/time_utils.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

// One metric query of a graph fetch and the variables whose rows it brings.
struct PlannedGraphQuery {
    QStringList strings;
    DateTimeRange range;
    std::optional<ZavorizFilters> filters;   // none when the list is empty
    std::vector<ZavorizVariable> variables;  // own query: one; joint query: the shared ones
    bool joint = false;
};

// The queries of one graph: the variables without filters or a time range of their own share
// one joint query over the graph's range and filters with the strings of every variable; each
// other variable has a query of its own with its strings, range and filters. A graph that draws
// tags also reads the stored tags of its range (the metric query brings none). A graph without
// variable strings makes no query at all (a joint query without strings, planned for a range
// series that waits for its metrics, is answered without asking).
struct GraphQueryPlan {
    std::optional<PlannedGraphQuery> joint;
    std::vector<PlannedGraphQuery> own;   // in variable order
    // The tags of the graph's range are read: its tag switch is on and its mode is not none.
    std::optional<DateTimeRange> tagRange;

    struct Scope {
        DateTimeRange graphRange;
        ZavorizFilters graphFilters;
        std::function<DateTimeRange(const ZavorizVariable &)> variableRange;
        std::function<ZavorizFilters(const ZavorizVariable &)> variableFilters;
        // A range series of a basic graph whose two metrics are not chosen yet gets its empty
        // record even when the graph has nothing to ask for, so that the chart shows and asks
        // for them (the explorer); otherwise such a graph has no records (a dashboard tile
        // shows its notice of no data).
        bool recordsUnchosenRanges = false;
    };
    static GraphQueryPlan make(const GraphConfiguration &graph, const Scope &scope);

    // The strings the joint query asks for: of range variables (range graphs, or range series of
    // basic graphs) the non-empty strings of their range variables, of others their own; in
    // order and without repeats.
    static QStringList jointStrings(const GraphConfiguration &graph);

    // The series of every variable from the answers of the queries (`ownRows` in the order of
    // `own`): the own variables first, then the joint ones, each of those with the joint rows
    // where its variable string has a non-null value. The tag rows join the query rows of the
    // first record, where the graph's tag markers find them. The rows move into the records (a
    // caller that keeps its answers passes copies). Any thread; throws what the processor throws.
    std::vector<ZavorizVariableWithData> process(const GraphConfiguration &graph,
                                                 std::vector<ValueList> ownRows, ValueList jointRows,
                                                 ValueList tagRows = {}) const;
};

}  // namespace zavoriz
