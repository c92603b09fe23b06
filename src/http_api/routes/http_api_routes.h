#pragma once

#include "core/metric_query_context.h"
#include "http_api/http_api_message.h"

#include <QString>

#include <string_view>

namespace zavoriz {

class ZavorizDatabase;

// What the routes read and write. The planner's JSON stores live in `dataDirectory`; each
// request opens store instances of its own there. The pointees outlive the server.
struct HttpApiServices {
    ZavorizDatabase *database = nullptr;
    QString dataDirectory;
    MetricQueryContext queryContext;
};

// The router: the routes in order, then the catch-all 404. Runs on the server's workers (and,
// for the quick routes, on its connection reader).
ApiHandler createHttpApiRouter(HttpApiServices services);
// Whether the route of a request line's method and target (its query aside) answers from
// nothing but the request: no database, no disk, no wait ("GET /health" and "GET /").
bool isQuickRoute(std::string_view method, std::string_view target);

// The handlers, each raising ApiException for what it refuses.
ApiResponse handleQuery(const HttpApiServices &services, const ApiRequest &request);
ApiResponse handleMetrics(const QString &integration);
ApiResponse handleSportTypes(const HttpApiServices &services);
ApiResponse handleCreateTemplate(const HttpApiServices &services, const ApiRequest &request);
ApiResponse handleListTemplates(const HttpApiServices &services);
ApiResponse handleScheduleSession(const HttpApiServices &services, const ApiRequest &request);
ApiResponse handleListSessions(const HttpApiServices &services);

}  // namespace zavoriz
