/*
 * Evaluates a script over many input maps after filling each map with the stored metrics and
 * custom metrics the script uses. Inputs are grouped by calendar date, so one query from the
 * earliest to the latest date serves them all, and each row found is copied into every input of
 * its date. When a batched query throws, the same values are fetched input by input. Data metrics
 * go in first, then custom metrics, and the script runs last, on the maps as they then stand. The
 * asynchronous entry point runs the same steps on a copy of the inputs, in the evaluator's own
 * pool.
 */
#include "custom_metrics/temporal_custom_metric_evaluator.h"

#include "core/zavoriz_metric_query.h"
#include "custom_metrics/temporal_evaluation_support.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

// Session scripts over many input maps: the data and custom metrics they use, fetched in one
// batch for all the inputs' dates.

namespace zavoriz {

using temporal_evaluation::calendarDateOf;
using temporal_evaluation::distinct;
using temporal_evaluation::fromStd;
using temporal_evaluation::localMidnight;
using temporal_evaluation::parseUsedMetrics;
using temporal_evaluation::secondsPerDay;
using temporal_evaluation::temporalLog;
using temporal_evaluation::temporalPool;
using temporal_evaluation::withoutCustomPrefix;

// Adds the fetched values to the caller's own maps, so `inputs` is changed when this returns, also
// when the result is an error. It blocks until its queries are done. An exception that no inner
// handler takes becomes a result with an empty list and an error message; it does not reach the
// caller.
CustomScriptEvaluateResult
TemporalCustomMetricEvaluator::evaluateScriptReturningMapOnParameters(const CustomZavorizScript &script,
                                                                      QList<ValueMap> &inputs) const
{
    try {
        // Input maps grouped by calendar date, groups in first-seen order.
        std::vector<QDate> dates;
        QHash<QDate, QList<qsizetype>> groups;
        // Runs parallel to `inputs`, index for index. An entry stays empty for an input without a
        // valid date, and the fallback loops test it to skip that input.
        std::vector<std::optional<QDateTime>> inputDates(size_t(inputs.size()));
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(inputs[i]);
            // An undated input is only left out of the fetching. It keeps its place in `inputs`
            // and still reaches the script, without any added metrics.
            if (!date || !date->isValid()) {
                temporalLog().warning(QStringLiteral("Could not extract date from parameter: ") +
                                      Value(inputs[i]).toString());
                continue;
            }
            inputDates[size_t(i)] = date;
            // The test must come before groups[...] below, which creates the entry. Three inputs
            // on 3, 5 and 3 March give dates {3, 5} and groups 3 -> {0, 2}, 5 -> {1}.
            if (!groups.contains(date->date()))
                dates.push_back(date->date());
            groups[date->date()].append(i);
        }
        // Without a date there is no range to query, and the minmax_element below would give end
        // iterators that must not be dereferenced.
        if (dates.empty())
            return CustomScriptEvaluator::evaluate(script, inputs, {}, m_limits);

        // Both are iterators into `dates`, so the vector must not grow from here on.
        const auto [earliest, latest] = std::minmax_element(dates.begin(), dates.end());
        // Runs to the midnight after the latest date, so that the whole last day is covered: dates
        // 3 and 5 March give 3 March 00:00 to 6 March 00:00. Days in between that no input has,
        // here the 4th, are queried too, and their rows find no group.
        const DateTimeRange batchRange{localMidnight(*earliest), localMidnight(latest->addDays(1))};

        // The data metrics the script uses: one query for every date.
        const QStringList used = distinct(script.usedMetrics);
        if (!used.isEmpty()) {
            temporalLog().debug(
                QStringLiteral("🐛 Batching query for %1 metrics across %2 unique dates: %3 - %4")
                    .arg(used.size())
                    .arg(dates.size())
                    .arg(earliest->toString(Qt::ISODate), latest->toString(Qt::ISODate)));
            // Parsed outside the try block, because the fallback in the handler needs the list
            // too.
            const std::vector<ZavorizVariableString> parsed = parseUsedMetrics(used);
            try {
                QHash<QDate, ValueMap> byDate;
                // Rows without a date are dropped. Should two rows share a date, the later one
                // replaces the earlier.
                for (const Value &row : queryVariables(parsed, batchRange))
                    if (const std::optional<QDate> date = calendarDateOf(row.asMap()))
                        byDate.insert(*date, row.asMap());
                for (const QDate &date : dates) {
                    auto row = byDate.constFind(date);
                    if (row == byDate.constEnd())
                        continue;
                    // All inputs of one date get the same values, and a value already in the map
                    // under the metric's name is overwritten. A metric the row lacks leaves the
                    // input as it was.
                    for (qsizetype i : groups.value(date))
                        for (const QString &metric : used)
                            if (const Value *value = row->find(metric))
                                inputs[i].insert(metric, *value);
                }
            } catch (const std::exception &e) {
                temporalLog().warning(
                    QStringLiteral("Batched query failed, falling back to per-date queries: ") + fromStd(e));
                // Values that the batch wrote before it failed are simply overwritten. This loop
                // has no handler of its own: a query that throws here ends the whole evaluation in
                // the outer handler.
                for (qsizetype i = 0; i < inputs.size(); ++i) {
                    if (!inputDates[size_t(i)])
                        continue;
                    const QDateTime &at = *inputDates[size_t(i)];
                    for (const ZavorizVariableString &variable : parsed) {
                        // The window starts at the input's own time, not at midnight: 14:00 on 3
                        // March reaches to 14:00 on 4 March. Only the first row counts.
                        const ValueList rows = queryVariables({variable}, {at, at.addSecs(secondsPerDay)});
                        if (!rows.empty())
                            inputs[i].insert(variable.toString(), rows.front()[variable.toString()]);
                    }
                }
            }
        }

        // The custom metrics the script uses: one metric query over the batch range, which
        // fetches their formulas' data and their stored values.
        QStringList customs;
        for (const QString &u : used)
            if (u.startsWith(QLatin1String("custom.")))
                customs.append(u);
        ValueList preCalculated;
        // Builds the entry handed to the script evaluator for one custom metric value. The value
        // is stored under "value", under the full name and under the name without its prefix, so
        // "custom.load" is also found as "load".
        auto addPreCalculated = [&preCalculated](const QString &name, const QDateTime &date,
                                                 const Value &value) {
            ValueMap entry;
            entry.insert(QStringLiteral("metric"), name);
            entry.insert(QStringLiteral("date"), date);
            entry.insert(QStringLiteral("value"), value);
            entry.insert(QStringLiteral("parameter_date"), date.toString(Qt::ISODateWithMs));
            entry.insert(name, value);
            entry.insert(withoutCustomPrefix(name), value);
            preCalculated.push_back(Value(std::move(entry)));
        };
        if (!customs.isEmpty()) {
            qsizetype dated = 0;
            for (const auto &d : inputDates)
                dated += d ? 1 : 0;
            temporalLog().debug(
                QStringLiteral("🐛 Batching custom metric evaluation for %1 metrics across %2 dates")
                    .arg(customs.size())
                    .arg(dated));
            try {
                ValueList rows;
                // With a database the metric query runs and result() blocks this thread until it
                // has finished, which is why such evaluations must not occupy the threads that the
                // query needs. Without one the metrics are evaluated right here.
                if (m_historyContext.database) {
                    rows = zavorizMetricQuery(m_historyContext, customs, batchRange).result();
                } else {
                    rows = evaluateTemporalMetricsForDateRangeNow(customs, batchRange, {});
                }
                QHash<QDate, ValueMap> byDate;
                for (const Value &row : rows)
                    if (const std::optional<QDate> date = calendarDateOf(row.asMap()))
                        byDate.insert(*date, row.asMap());
                for (const QDate &date : dates) {
                    auto row = byDate.constFind(date);
                    if (row == byDate.constEnd())
                        continue;
                    for (qsizetype i : groups.value(date))
                        for (const QString &name : customs)
                            if (const Value *value = row->find(name)) {
                                inputs[i].insert(name, *value);
                                inputs[i].insert(withoutCustomPrefix(name), *value);
                                // A null value is put into the input map but gets no precalculated
                                // entry. Entries are added per input, so two inputs of one date
                                // add two equal entries, both dated at midnight.
                                if (!value->isNull())
                                    addPreCalculated(name, localMidnight(date), *value);
                            }
                }
            } catch (const std::exception &e) {
                temporalLog().warning(
                    QStringLiteral(
                        "Batched custom metric evaluation failed, falling back to per-date evaluation: ") +
                    fromStd(e));
                // Asks once per input, at the input's own time, and dates the entries with that
                // time. Unlike the batch, it leaves null values out of the input map as well.
                for (qsizetype i = 0; i < inputs.size(); ++i) {
                    if (!inputDates[size_t(i)])
                        continue;
                    const QDateTime &at = *inputDates[size_t(i)];
                    // Each input has its own handler, so one date that fails is logged and the
                    // others still get their values.
                    try {
                        const TemporalCustomMetricEvaluationResult values =
                            evaluateCustomMetricsForDate(customs, at);
                        for (const auto &[name, value] : values.metricValues) {
                            if (value.isNull())
                                continue;
                            inputs[i].insert(name, value);
                            inputs[i].insert(withoutCustomPrefix(name), value);
                            addPreCalculated(name, at, value);
                        }
                    } catch (const std::exception &e) {
                        temporalLog().warning(
                            QStringLiteral("Could not evaluate custom metric dependencies for date %1: %2")
                                .arg(at.toString(Qt::ISODate), fromStd(e)));
                    }
                }
            }
        }
        return CustomScriptEvaluator::evaluate(script, inputs, preCalculated, m_limits);
    } catch (const std::exception &e) {
        temporalLog().error(QStringLiteral("Error in temporal script evaluation: ") + fromStd(e));
        return {Value(ValueList{}), {QStringLiteral("Temporal script evaluation error: ") + fromStd(e)}, {}};
    }
}

// Captures `this` as a plain pointer, so the evaluator must outlive the returned future. The
// lambda holds its own copy of the inputs and is mutable because the evaluation writes into them;
// the caller's list stays unchanged. With two threads in the pool, a third evaluation waits for a
// free one.
QFuture<CustomScriptEvaluateResult>
TemporalCustomMetricEvaluator::runScriptReturningMapOnParameters(const CustomZavorizScript &script,
                                                                 QList<ValueMap> inputs) const
{
    return QtConcurrent::run(&temporalPool(), [this, script, inputs]() mutable {
        return evaluateScriptReturningMapOnParameters(script, inputs);
    });
}

} // namespace zavoriz
