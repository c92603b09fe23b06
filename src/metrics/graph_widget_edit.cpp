/*
 * Merges the explorer's answer into a copy of a dashboard widget and returns the copy, so storing
 * it is left to the caller.
 */
#include "metrics/graph_widget_edit.h"

namespace zavoriz {

ZavorizWidget editedGraphWidget(const ZavorizWidget &found, const MetricsPageSaveResult &result)
{
    ZavorizWidget edited = found;
    std::optional<GraphConfiguration> graph = result.configuration ? result.configuration : found.graphConfiguration;
    // With no graph on either side the result's metrics have no place to go and are dropped.
    if (graph)
        edited.graphConfiguration = graph->copyWith({.variables = result.variables});
    edited.filters = result.filters;
    if (result.timeRange)
        edited.timeRange = *result.timeRange;
    edited.hideHeader = result.hideHeader;
    if (result.title)
        edited.name = *result.title;
    return edited;
}

}  // namespace zavoriz
