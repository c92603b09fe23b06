#pragma once

#include "core/metric_query_context.h"

namespace zavoriz {

class ServiceRegistry;

// The context of the metric queries from the registry's services: the database, the custom
// metrics and scripts, the formula evaluator and, once registered, the temporal evaluator.
// The registry owns them for the life of the process. UI thread (builds lazy services).
MetricQueryContext metricQueryContextFromRegistry(ServiceRegistry &registry);

} // namespace zavoriz
