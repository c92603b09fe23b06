#pragma once

#include "custom_metrics/custom_metric_formula.h"

#include <QHash>
#include <QString>

#include <memory>

namespace zavoriz {

// Parses, evaluates and inspects custom-metric formulas. Failures are returned, never thrown:
// "Invalid expression: <what was expected>" for a text that does not parse, "Error evaluating
// expression: <reason>" for one that fails while evaluating. Parsed formulas are kept in a
// small shared cache, so evaluating the same formula for every day of a range parses it once;
// callers that hold on to a formula use parse() and evaluate the CustomMetricFormula directly.
// Thread-safe; copies share the cache.
class CustomMetricEvaluator final {
public:
    CustomMetricEvaluator();

    CustomMetricFormula parse(const QString &expression) const;
    FormulaEvaluation evaluate(const QString &expression, const QHash<QString, double> &variables) const;
    // The variables in the order they first appear: b + a * b gives [b, a].
    FormulaVariables extractVariables(const QString &expression) const;

private:
    struct Cache;
    std::shared_ptr<Cache> m_cache;
};

} // namespace zavoriz
