/*
 * Gathers the services that metric queries use from the registry into one context, wrapping
 * formula parsing in a callable so that queries need not know the evaluator's type.
 */
#include "app/metric_query_services.h"

#include "core/service_registry.h"
#include "core/temporal_metric_evaluator.h"
#include "data/database.h"
#include "core/abstract_custom_metric_repository.h"
#include "core/abstract_custom_script_repository.h"
#include "custom_metrics/custom_metric_evaluator.h"

namespace zavoriz {

MetricQueryContext metricQueryContextFromRegistry(ServiceRegistry &registry)
{
    MetricQueryContext context;
    context.database = registry.find<ZavorizDatabase>();
    context.customMetrics = registry.find<AbstractCustomMetricRepository>();
    context.scripts = registry.find<AbstractCustomScriptRepository>();
    // Without an evaluator formulaVariables keeps its default. With one, the lambda calls its own
    // copy, not the registry's object.
    if (CustomMetricEvaluator *formulas = registry.find<CustomMetricEvaluator>())
        context.formulaVariables = [evaluator =
                                        *formulas](const QString &expression) { // copies share the cache
            return evaluator.extractVariables(expression);
        };
    context.temporalEvaluator = registry.find<TemporalMetricEvaluator>();
    return context;
}

} // namespace zavoriz
