#pragma once

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/graph/graph_with_data_query_controller.h"

namespace zavoriz {

// The widget controller of a dashboard graph: the record goes to the graph's data controller,
// whose fetch it waits for. The graph's views draw from graphController(). UI thread.
class GraphWidgetController final : public AbstractZavorizWidgetController {
    Q_OBJECT
public:
    GraphWidgetController(const ZavorizWidget &widget, GraphMetricQuery query, QObject *parent = nullptr);

    GraphWithDataQueryController &graphController() { return m_graph; }

    // The first fetch, once registered.
    void onInit() override;

protected:
    QFuture<void> fetchData(quint64 fetch) override;

private:
    GraphWithDataQueryController m_graph;
};

}  // namespace zavoriz
