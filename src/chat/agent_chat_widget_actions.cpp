/*
 * Decides which buttons a widget card shows and in what order, passes a widget's graph on to the
 * metrics explorer, and picks the card's title. The action list is gathered first, then filtered
 * by each action's own condition and sorted. The explorer hand-over reports failure as text and
 * not by an exception of its own.
 */
#include "chat/agent_chat_widget_actions.h"

#include "utils/uuid_generator.h"
#include "core/zavoriz_widget.h"

#include <QSet>

#include <algorithm>

namespace zavoriz {

QList<RenderedWidgetAction> AgentChatWidgetActionsConfig::getAllActions(const AgentRenderedWidget &widget,
                                                                       const RenderedWidgetAction &addToDashboard,
                                                                       const RenderedWidgetAction &openInExplorer,
                                                                       const RenderedWidgetAction &toggleConfig) const
{
    QList<RenderedWidgetAction> actions;
    // Returns a pointer into defaultActionOverrides, or nullptr without an entry. It stays valid
    // here because this const method leaves the map alone.
    auto override = [this](const QString &id) -> const RenderedWidgetAction * {
        const auto it = defaultActionOverrides.find(id);
        return it == defaultActionOverrides.end() ? nullptr : &it->second;
    };
    const RenderedWidgetAction *addOverride = override(QStringLiteral("add_to_dashboard"));
    const RenderedWidgetAction *explorerOverride = override(QStringLiteral("open_in_explorer"));
    // With the defaults on, an override replaces its default. With them off, these two actions
    // appear only if they are overridden. The toggle below is added in both cases.
    if (includeDefaultActions) {
        actions.append(addOverride ? *addOverride : addToDashboard);
        const RenderedWidgetAction &explorer = explorerOverride ? *explorerOverride : openInExplorer;
        if (explorer.shouldShow(widget))
            actions.append(explorer);
    } else {
        if (addOverride)
            actions.append(*addOverride);
        if (explorerOverride)
            actions.append(*explorerOverride);
    }
    actions.append(customActions);
    const RenderedWidgetAction *toggleOverride = override(QStringLiteral("toggle_config"));
    actions.append(toggleOverride ? *toggleOverride : toggleConfig);
    // Overrides and custom actions bring their own showWhen, so the whole list is filtered here.
    actions.removeIf([&widget](const RenderedWidgetAction &action) { return !action.shouldShow(widget); });
    // Lower numbers come first and equal ones keep the order of appending. With every priority at
    // 0 the card shows dashboard, explorer, custom actions, toggle; a custom action at -1 moves to
    // the front.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const RenderedWidgetAction &a, const RenderedWidgetAction &b) { return a.priority < b.priority; });
    return actions;
}

std::optional<QString> openWidgetInExplorer(const Value &widgetMap, MetricsExplorerGraphs *explorer)
{
    const ZavorizWidget widget = ZavorizWidget::fromMap(widgetMap);
    // The graph configuration is dereferenced further down, so a widget without one must be turned
    // away here.
    if (widget.isFallback() || !widget.graphConfiguration)
        return QStringLiteral("Exception: Widget does not contain a valid graph configuration");
    if (!explorer)
        return QStringLiteral("Exception: The metrics explorer is not available");
    const QList<GraphConfiguration> graphs = explorer->explorerGraphs();
    qint64 position = 0;
    QSet<QString> ids;
    for (const GraphConfiguration &graph : graphs) {
        // Positions 0 and 2 give 3, even though 1 is free; an empty explorer leaves the initial 0.
        position = std::max(position, graph.position + 1);
        ids.insert(graph.id);
    }
    QString id;
    // Draws again while the id is already used by one of the explorer's graphs.
    do {
        id = UuidGenerator().v4();
    } while (ids.contains(id));
    explorer->onChangeGraphChanged(widget.graphConfiguration->copyWith(
        {.datetimerange = widget.timeRange, .filters = widget.filters, .id = id, .position = position}));
    return std::nullopt;
}

bool isGraphWidget(const AgentRenderedWidget &widget)
{
    return widget.widgetJson[QStringLiteral("type")].toQString() == QLatin1String("graph");
}

// The first match wins: template snippet, name, title, then the type. A map without a type key
// falls back to the first eight characters of the id, so "abcdefghij" gives "Widget abcdefgh...".
// A type outside the table gives "Custom Widget".
QString widgetDisplayName(const AgentRenderedWidget &widget)
{
    const Value &map = widget.widgetJson;
    const QString type = map["type"].toQString();
    if (type == QLatin1String("training_template_snippet")) {
        const Value &title = map["title"];
        return title.isNull() ? QStringLiteral("Created Template") : QStringLiteral("Template: ") + title.toQString();
    }
    if (!map["name"].isNull())
        return map["name"].toQString();
    if (!map["title"].isNull())
        return map["title"].toQString();
    if (!map.contains(QStringLiteral("type")))
        return QStringLiteral("Widget ") + widget.id.left(8) + QStringLiteral("...");
    static const std::map<QString, QString> names{{QStringLiteral("graph"), QStringLiteral("Graph Widget")},
                                                  {QStringLiteral("queryValue"), QStringLiteral("Query Value")},
                                                  {QStringLiteral("progressBar"), QStringLiteral("Progress Bar")},
                                                  {QStringLiteral("trainingList"), QStringLiteral("Training List")}};
    const auto it = names.find(type);
    return it == names.end() ? QStringLiteral("Custom Widget") : it->second;
}

}  // namespace zavoriz
