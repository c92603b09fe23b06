/*
 * Evaluates custom metrics for a single date, handing the values of each finished metric to those
 * that come later in dependency order. Session scripts get one map of parameters, while date
 * scripts get a history in which the day's row is extended with the values computed so far. The
 * script methods log an error and throw it again, and the outermost method catches it per metric,
 * so one failure leaves out that metric's values and the rest go on.
 */
#include "custom_metrics/temporal_custom_metric_evaluator.h"

#include "custom_metrics/temporal_evaluation_support.h"

#include <stdexcept>

// The custom metrics of one date, each evaluated after what it uses.

namespace zavoriz {

using temporal_evaluation::calendarDateOf;
using temporal_evaluation::findMetric;
using temporal_evaluation::findScript;
using temporal_evaluation::fromStd;
using temporal_evaluation::parseUsedMetrics;
using temporal_evaluation::secondsPerDay;
using temporal_evaluation::storeResultVariables;
using temporal_evaluation::temporalLog;

TemporalCustomMetricEvaluationResult
TemporalCustomMetricEvaluator::evaluateCustomMetricsForDate(const QStringList &metricNames,
                                                            const QDateTime &date) const
{
    TemporalCustomMetricEvaluationResult result;
    try {
        const QList<CustomMetric> metrics = loadMetrics();
        const QList<CustomZavorizScript> scripts = loadScriptsFor(metrics);
        // The loop runs through all names before giving up, so each unknown one is logged. A
        // single unknown name is enough to return an empty result.
        bool missing = false;
        for (const QString &name : metricNames)
            if (!findMetric(metrics, name)) {
                temporalLog().error(QStringLiteral("Metric not found: ") + name);
                missing = true;
            }
        if (missing)
            return result;
        QList<CustomMetric> requested;
        for (const CustomMetric &m : metrics)
            if (metricNames.contains(m.name))
                requested.append(m);
        QStringList order;
        try {
            // A circular dependency is logged and ends in an empty result, unlike in the range
            // evaluation, where the exception reaches the caller.
            order = resolveDependencyOrder(requested, metrics, scripts);
        } catch (const std::exception &e) {
            temporalLog().error(fromStd(e));
            return result;
        }
        for (const QString &name : order) {
            try {
                // The lookup can be dereferenced because the order contains only names that were
                // found in this same list. The values gathered so far go in as input, which is why
                // the order has to be kept.
                const ValueMap values =
                    evaluateMetricForDate(*findMetric(metrics, name), date, scripts, result.metricValues);
                for (const auto &[key, value] : values)
                    result.metricValues.insert(key, value);
            } catch (const std::exception &e) {
                temporalLog().error(QStringLiteral("Failed to evaluate metric %1: %2").arg(name, fromStd(e)));
            }
        }
    } catch (const std::exception &e) {
        temporalLog().error(QStringLiteral("Error in temporal custom metric evaluation: ") + fromStd(e));
        return {};
    }
    return result;
}

ValueMap TemporalCustomMetricEvaluator::evaluateMetricForDate(const CustomMetric &metric,
                                                              const QDateTime &date,
                                                              const QList<CustomZavorizScript> &scripts,
                                                              const ValueMap &computed) const
{
    if (metric.type == CustomMetricType::Script)
        return evaluateScriptMetricForDate(metric, date, scripts, computed);
    // No formula is evaluated on this path.
    return ValueMap{{metric.name, Value()}};
}

ValueMap TemporalCustomMetricEvaluator::evaluateScriptMetricForDate(const CustomMetric &metric,
                                                                    const QDateTime &date,
                                                                    const QList<CustomZavorizScript> &scripts,
                                                                    const ValueMap &computed) const
{
    try {
        const CustomZavorizScript *script = findScript(scripts, metric.scriptId);
        if (!script)
            throw std::runtime_error(QStringLiteral("Script not found for metric %1 with script ID %2")
                                         .arg(metric.name, metric.scriptId.value_or(QString()))
                                         .toStdString());
        if (script->scriptType == ScriptType::Date)
            return evaluateDateScriptWithHistoricalData(metric, *script, date, computed);

        ValueMap base;
        if (!script->usedMetrics.isEmpty()) {
            try {
                // Reads the used metrics from the given moment to one day later, and just the
                // first row serves as base data. If the query fails the script still runs, with
                // the target date and the values computed so far.
                const ValueList rows = queryVariables(parseUsedMetrics(script->usedMetrics),
                                                      {date, date.addSecs(secondsPerDay)});
                if (!rows.empty())
                    base = rows.front().asMap();
            } catch (const std::exception &e) {
                temporalLog().warning(QStringLiteral("Could not fetch base data for script: ") + fromStd(e));
            }
        }
        ValueMap parameters;
        parameters.insert(QStringLiteral("targetDate"), date.toString(Qt::ISODateWithMs));
        for (const auto &[key, value] : base)
            parameters.insert(key, value);
        for (const auto &[key, value] : computed)
            parameters.insert(key, value);
        const CustomScriptEvaluateResult result =
            CustomScriptEvaluator::evaluateSingle(*script, parameters, m_limits);
        // Errors are turned into an exception, so nothing from a run that reported errors is
        // stored.
        if (!result.errors.isEmpty()) {
            temporalLog().error(QStringLiteral("Script evaluation errors: [") +
                                result.errors.join(QStringLiteral(", ")) + QLatin1Char(']'));
            throw std::runtime_error(
                ("Script evaluation failed: " + result.errors.join(QStringLiteral(", "))).toStdString());
        }
        ValueMap answer;
        storeResultVariables(metric, *script, result.originalResult.asMap(), answer);
        return answer;
    } catch (const std::exception &e) {
        temporalLog().error(
            QStringLiteral("Error evaluating script metric %1: %2").arg(metric.name, fromStd(e)));
        // Thrown again so that the caller's loop skips this metric's values; the caller logs it
        // once more under the metric's name.
        throw;
    }
}

ValueMap TemporalCustomMetricEvaluator::evaluateDateScriptWithHistoricalData(
    const CustomMetric &metric, const CustomZavorizScript &script, const QDateTime &date,
    const ValueMap &computed) const
{
    try {
        // For a date of 1 June and 90 days of history, the rows are read from 3 March up to 2
        // June, so the day itself is included.
        const int historyDays = calculateRequiredHistoryDays(script);
        QList<ValueMap> history;
        for (const Value &row : fetchHistoricalDataForScript(
                 script, {date.addSecs(-historyDays * secondsPerDay), date.addSecs(secondsPerDay)}))
            history.append(row.asMap());
        // The values computed so far exist only in memory, so they have to be put into the day's
        // row for the script to see them. With nothing computed, the history is passed on as it
        // was read.
        if (!computed.isEmpty()) {
            qsizetype index = -1;
            // Looks for the first row on the same calendar date, whatever its time of day. An
            // index of -1 means the history has none, and a new row with the date is then appended
            // at the end.
            for (qsizetype i = 0; i < history.size(); ++i)
                if (calendarDateOf(history[i]) == date.date()) {
                    index = i;
                    break;
                }
            ValueMap row = index >= 0
                               ? history[index]
                               : ValueMap{{QStringLiteral("date"), date},
                                          {QStringLiteral("targetDate"), date.toString(Qt::ISODateWithMs)}};
            for (const auto &[key, value] : computed)
                row.insert(key, value);
            if (index >= 0)
                history[index] = row;
            else
                history.append(row);
        }
        const CustomScriptEvaluateResult result =
            CustomScriptEvaluator::evaluateScriptWithHistoricalData(script, history, m_limits);
        if (!result.errors.isEmpty()) {
            temporalLog().error(QStringLiteral("Date script evaluation errors: [") +
                                result.errors.join(QStringLiteral(", ")) + QLatin1Char(']'));
            throw std::runtime_error(
                ("Date script evaluation failed: " + result.errors.join(QStringLiteral(", "))).toStdString());
        }
        ValueMap found;
        // A single map is taken as the answer for this date without looking at any date in it.
        // From a list only the elements of this date count, and several of them are gathered into
        // one map; an element without a date never matches.
        if (result.originalResult.isMap()) {
            found = result.originalResult.asMap();
        } else {
            for (const Value &element : result.originalResult.asList())
                if (element.isMap() && calendarDateOf(element.asMap()) == date.date())
                    for (const auto &[key, value] : element.asMap())
                        found.insert(key, value);
        }
        ValueMap answer;
        // Also reached with an empty map, when the script returned a list with no element for this
        // date.
        storeResultVariables(metric, script, found, answer);
        return answer;
    } catch (const std::exception &e) {
        temporalLog().error(
            QStringLiteral("Error evaluating date script %1: %2").arg(script.name, fromStd(e)));
        throw;
    }
}

} // namespace zavoriz
