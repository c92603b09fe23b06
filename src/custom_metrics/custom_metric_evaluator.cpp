/*
 * Both evaluate() and extractVariables() go through parse(), which looks a formula up by its exact
 * text and parses it only on a miss, then work on the copy it returns. Failed parses are cached
 * like good ones, so their error comes back without a second parse.
 */
#include "custom_metrics/custom_metric_evaluator.h"

#include <QMutex>
#include <QMutexLocker>

namespace zavoriz {

namespace {

// Enough for every formula of a user's metrics; a full cache starts over rather than growing.
constexpr qsizetype kCacheLimit = 512;

} // namespace

struct CustomMetricEvaluator::Cache {
    QMutex mutex;
    QHash<QString, CustomMetricFormula> formulas;
};

CustomMetricEvaluator::CustomMetricEvaluator() : m_cache(std::make_shared<Cache>()) {}

CustomMetricFormula CustomMetricEvaluator::parse(const QString &expression) const
{
    {
        QMutexLocker lock(&m_cache->mutex);
        const auto found = m_cache->formulas.constFind(expression);
        if (found != m_cache->formulas.constEnd())
            return *found;
    }
    // Parsed outside the lock, so a long formula does not hold up other threads. Two threads may
    // parse the same text at once; the later insert just replaces an equal formula.
    CustomMetricFormula formula = CustomMetricFormula::parse(expression);
    QMutexLocker lock(&m_cache->mutex);
    if (m_cache->formulas.size() >= kCacheLimit)
        m_cache->formulas.clear();
    m_cache->formulas.insert(expression, formula);
    return formula;
}

FormulaEvaluation CustomMetricEvaluator::evaluate(const QString &expression,
                                                  const QHash<QString, double> &variables) const
{
    return parse(expression).evaluate(variables);
}

FormulaVariables CustomMetricEvaluator::extractVariables(const QString &expression) const
{
    const CustomMetricFormula formula = parse(expression);
    if (!formula.isValid())
        return {{}, formula.error()};
    return {formula.variables(), {}};
}

} // namespace zavoriz
