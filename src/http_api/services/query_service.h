#pragma once

#include "core/metric_query_context.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

struct ApiDateRange {
    QDateTime start;
    QDateTime end;
    // The microseconds below the millisecond of each (QDateTime keeps milliseconds; the range
    // limit is exact to the microsecond).
    qint64 startMicros = 0;
    qint64 endMicros = 0;
};

struct ApiFilter {
    QString field;
    QString op;      // "operator" on the wire
    Value value;
};

struct ApiRollup {
    QString type;        // as the caller wrote them
    QString timeframe;
};

struct QueryRequest {
    QStringList variables;
    ApiDateRange dateRange;
    std::optional<std::vector<ApiFilter>> filters;
    std::optional<ApiRollup> rollup;
    std::optional<qint64> limit;
};

// GET /api/v1/query: reads the URL's parameters into a request (throws ApiException 400 on bad
// input), validates it and runs the metric query. Blocks the calling worker thread on the core's
// futures; never call it on the UI thread.
class QueryService {
public:
    explicit QueryService(MetricQueryContext context) : m_context(std::move(context)) {}

    static QueryRequest parseQueryParameters(const QList<QPair<QString, QString>> &parameters);
    // {"success": true, "data", "metadata": {"queryTime", "dataPoints", "integrations"}}.
    Value executeQuery(const QueryRequest &request) const;

    static bool isValidVariableFormat(const QString &variable);
    static void validateRequest(const QueryRequest &request);   // throws ApiException 400

private:
    MetricQueryContext m_context;
};

}  // namespace zavoriz
