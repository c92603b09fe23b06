/*
 * Passes graph reads and graph changes on to a page controller that is looked up on each call, so
 * no pointer to it is kept between calls.
 */
#include "metrics/metrics_explorer_graphs_of_controller.h"

#include "metrics/metrics_page_controller.h"

namespace zavoriz {

MetricsExplorerGraphsOfController::MetricsExplorerGraphsOfController(std::function<MetricsPageController *()> controller)
    : m_controller(std::move(controller))
{
}

QList<GraphConfiguration> MetricsExplorerGraphsOfController::explorerGraphs() const
{
    QList<GraphConfiguration> graphs;
    // An empty function and a null answer are treated alike: the list stays empty.
    if (MetricsPageController *controller = m_controller ? m_controller() : nullptr) {
        for (const GraphConfiguration &g : controller->graphs())
            graphs << g;
    }
    return graphs;
}

void MetricsExplorerGraphsOfController::onChangeGraphChanged(const GraphConfiguration &graph)
{
    // Without a controller the change is dropped silently.
    if (MetricsPageController *controller = m_controller ? m_controller() : nullptr)
        controller->onChangeGraphChanged(graph);
}

}  // namespace zavoriz
