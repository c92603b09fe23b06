/*
 * Forwards fetches to the graph member with the record current at the call; the fetch number is
 * ignored and the member's future returned as is.
 */
#include "home/widgets/graph_widget_controller.h"

namespace zavoriz {

GraphWidgetController::GraphWidgetController(const ZavorizWidget &widget, GraphMetricQuery query, QObject *parent)
    : AbstractZavorizWidgetController(widget, parent), m_graph(widget, std::move(query))
{
}

void GraphWidgetController::onInit() { updateWidget(widget()); }

QFuture<void> GraphWidgetController::fetchData(quint64) { return m_graph.updateWidget(widget()); }

}  // namespace zavoriz

#include "moc_graph_widget_controller.cpp"
