#pragma once

#include "core/domain_fetches.h"
#include "core/formula_variables.h"
#include "core/zavoriz_filter.h"
#include "core/zone_bounds.h"

#include <map>
#include <memory>
#include <optional>

namespace zavoriz {

class AbstractCustomMetricRepository;
class AbstractCustomScriptRepository;
class TemporalMetricEvaluator;
class ZavorizDatabase;

// What a metric query reads from: the database and the stores of custom metrics and scripts,
// with the evaluators of formulas and of custom metrics over days. The app builds it from the
// service registry (metricQueryContextFromRegistry); tests and the tool fill it themselves.
// Only the database is required: without the custom-metric store no custom metric resolves,
// without scripts no script inputs are fetched, without the temporal evaluator custom metrics
// are not evaluated (logged), and without a row filter the rows are not filtered (logged).
// The pointees must outlive the queries that use the context.
struct MetricQueryContext {
    ZavorizDatabase *database = nullptr;
    AbstractCustomMetricRepository *customMetrics = nullptr;
    AbstractCustomScriptRepository *scripts = nullptr;
    FormulaVariablesReader formulaVariables; // the registered reader when absent
    TemporalMetricEvaluator *temporalEvaluator = nullptr;
    RowFilter rowFilter = defaultRowFilter();
    // The athlete's zones for the training fetch; read from the athlete settings when absent.
    std::optional<TrainingZones> trainingZones;
    // Fetches that replace the registered one of their domain (tests and benchmarks).
    std::map<QString, DomainFetch> fetchOverrides;
};

} // namespace zavoriz
