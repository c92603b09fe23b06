#pragma once

#include "chat/agent_chat_models.h"
#include "core/zavoriz_widget.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zavoriz {

// The height of a dashboard widget embedded in an answer through a marker, by kind.
int embeddedWidgetHeight(ZavorizWidgetType type);
// The height of a dashboard widget a tool pushed into the chat, by kind: as a marker's, but a
// calendar is 200 high.
int pushedWidgetHeight(ZavorizWidgetType type);

// A live dashboard widget in a box of the given height (by default its kind's height as a
// marker's widget) with 8 above and below.
QWidget *embeddedDashboardWidget(const ZavorizWidget &record, std::optional<int> height = std::nullopt);

// The cards shown in place of a widget that could not be shown.
QWidget *widgetParseErrorCard(const QString &widgetId, const QString &error);
QWidget *widgetNotFoundCard(const QString &widgetId);
QWidget *widgetErrorCard(const QString &widgetId, const QString &error);
// The card a pushed widget shows in place of a record that does not read (logged with the map).
QWidget *widgetBuildErrorCard(const Value &widgetJson, const QString &error);

// How pushed widgets become views: a card descriptor's "type" picks a registered factory (the
// template confirmation and the planned-session snippet register theirs); any other map is a
// dashboard-widget record. UI thread.
using ChatWidgetViewFactory = std::function<QWidget *(const AgentRenderedWidget &widget)>;
void registerChatWidgetView(const QString &descriptorType, ChatWidgetViewFactory factory);
QWidget *buildChatWidgetView(const AgentRenderedWidget &widget);

// The dashboard-widget records that markers in answers configure, by marker id, for the
// process. Registering a marker id again with the same JSON text keeps the record it has, so a
// rebuilt message gets no new controller or query; other JSON replaces it. Each message view
// that shows a marker's widget retains the id once and removes it when it goes; when the last
// one has, the id is forgotten and the controllers of its records are released. UI thread.
class MarkdownWidgetRegistry final {
public:
    // The record for the marker (its id "<marker id>_<milliseconds>"), or nullopt with *error.
    static std::optional<ZavorizWidget> registerWidget(const QString &markerId, const Value &config, const QString &jsonText,
                                                       QString *error);
    static std::optional<ZavorizWidget> record(const QString &markerId);
    static void retain(const QString &markerId);
    static void removeWidget(const QString &markerId);
    static int size();
};

}  // namespace zavoriz
