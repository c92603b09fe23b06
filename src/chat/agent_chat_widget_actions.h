#pragma once

#include "chat/agent_chat_models.h"
#include "core/graph_configuration.h"

#include <QChar>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace zavoriz {

// One action button of a widget card in an answer.
struct RenderedWidgetAction {
    QString id;
    QChar icon;
    QString tooltip;
    std::function<void(const AgentRenderedWidget &)> onPressed;
    std::function<bool(const AgentRenderedWidget &)> showWhen;   // empty: always
    int priority = 0;

    bool shouldShow(const AgentRenderedWidget &widget) const { return !showWhen || showWhen(widget); }
};

// The actions that widget cards offer in one embedded chat.
struct AgentChatWidgetActionsConfig {
    QList<RenderedWidgetAction> customActions;
    bool includeDefaultActions = true;
    std::map<QString, RenderedWidgetAction> defaultActionOverrides;

    // The card's actions from the three defaults ("add_to_dashboard", "open_in_explorer",
    // "toggle_config"), the overrides and the custom actions, sorted by priority (stable).
    QList<RenderedWidgetAction> getAllActions(const AgentRenderedWidget &widget, const RenderedWidgetAction &addToDashboard,
                                              const RenderedWidgetAction &openInExplorer,
                                              const RenderedWidgetAction &toggleConfig) const;
};

// The graphs of the metrics explorer, as the chat's "Open in Explorer" needs them. The explorer
// registers one in the service registry; UI thread.
class MetricsExplorerGraphs {
public:
    virtual ~MetricsExplorerGraphs() = default;
    virtual QList<GraphConfiguration> explorerGraphs() const = 0;
    // Appends the graph and fetches its data.
    virtual void onChangeGraphChanged(const GraphConfiguration &graph) = 0;
};

// Hands the widget's graph to the explorer at the position after its last graph (0 when it has
// none), with a new id, the widget's filters and time range. The error text on failure ("Widget
// does not contain a valid graph configuration", ...), nullopt on success.
std::optional<QString> openWidgetInExplorer(const Value &widgetMap, MetricsExplorerGraphs *explorer);

// Whether the widget's map describes a graph ("type" is "graph").
bool isGraphWidget(const AgentRenderedWidget &widget);
// The card's title from the widget's map.
QString widgetDisplayName(const AgentRenderedWidget &widget);

}  // namespace zavoriz
