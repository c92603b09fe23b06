#pragma once

#include "chat/agent_chat_widget_actions.h"

#include <functional>

namespace zavoriz {

class MetricsPageController;

// The explorer's graphs as the assistant chat's "Open in Explorer" reaches them: the graphs of
// the explorer page's controller, found anew on each use (nothing when it is missing). UI
// thread; registered in the service registry beside the controller.
class MetricsExplorerGraphsOfController final : public MetricsExplorerGraphs {
public:
    explicit MetricsExplorerGraphsOfController(std::function<MetricsPageController *()> controller);

    QList<GraphConfiguration> explorerGraphs() const override;
    void onChangeGraphChanged(const GraphConfiguration &graph) override;

private:
    std::function<MetricsPageController *()> m_controller;
};

}  // namespace zavoriz
