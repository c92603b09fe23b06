#pragma once

#include "core/metric_query_context.h"
#include "core/value.h"
#include "navigation/view_request.h"

#include <QFuture>
#include <QString>

#include <functional>

namespace zavoriz {

class AbstractCustomScriptRepository;
class ZavorizDatabase;

// What the view tools need: the database, the zones and user scripts of the session read, and
// the way into the window manager (an in-app window, or a page on a mobile-size window). With
// no opener the open tools answer a failure.
struct ViewToolServices {
    ZavorizDatabase *database = nullptr;
    AbstractCustomScriptRepository *scripts = nullptr;
    std::optional<TrainingZones> trainingZones;
    std::function<void(const ViewRequest &request)> openView;
};

// "open_daily_activity": {"date": "yyyy-MM-dd", "integration"?}.
QFuture<Value> openDailyActivityTool(const ViewToolServices &services, const Value &arguments);
// "open_training_session": {"sessionId"}: an id, or an ISO 8601 start time (every session that
// starts within a minute of it opens).
QFuture<Value> openTrainingSessionTool(const ViewToolServices &services, const Value &arguments);
// "open_sleep_session": {"sessionId"?, "date"?, "integration"?}, one of the first two required.
QFuture<Value> openSleepSessionTool(const ViewToolServices &services, const Value &arguments);
// "get_training_session_by_id": the session's map after the session scripts as "data".
QFuture<Value> getTrainingSessionByIdTool(const ViewToolServices &services, const Value &arguments);
// "show_widget": shows a dashboard widget in the chat that ran the tool, or with
// "embed_in_markdown" answers the widget marker for the assistant's answer.
QFuture<Value> showWidgetTool(const Value &arguments);

// "@@widget[<id>] <compact JSON>": the map without "id", "x", "y", with "name", "width",
// "height", "filters", "columns" and "timeRange" defaulted where absent or null.
QString generateMarkdownSyntax(const QString &widgetId, const Value &widgetMap);

}  // namespace zavoriz
