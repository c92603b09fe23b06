/*
 * Evaluates custom metrics over a date range by collecting everything in one set of day rows. The
 * requested metrics are first put in dependency order, then the histories of date scripts are
 * read, and then each metric in turn reads the rows and writes its values back for the metrics
 * after it. Failures while ordering or reading history end the whole evaluation, while a failing
 * formula or script is logged and leaves its values out. Date scripts can also be run alone over a
 * range, without any metric.
 */
#include "custom_metrics/temporal_custom_metric_evaluator.h"

#include "core/query_rows.h"
#include "core/zavoriz_variable_string_query.h"
#include "core/abstract_custom_metric_repository.h"
#include "core/abstract_custom_script_repository.h"
#include "custom_metrics/custom_metric_formula.h"
#include "custom_metrics/temporal_evaluation_support.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zavoriz {

using temporal_evaluation::calendarDateOf;
using temporal_evaluation::distinct;
using temporal_evaluation::findMetric;
using temporal_evaluation::findScript;
using temporal_evaluation::fromStd;
using temporal_evaluation::localMidnight;
using temporal_evaluation::parseUsedMetrics;
using temporal_evaluation::secondsPerDay;
using temporal_evaluation::storeResultVariables;
using temporal_evaluation::temporalLog;
using temporal_evaluation::temporalPool;

namespace {

// Day rows by calendar date, in the order the dates were first given, then the walked dates
// that had no row. The rows handed in are kept where they are: a row whose date came before
// is merged into that day's row, and rows without a date are dropped. A row is a shared value,
// copied only when changed while someone else holds it too, so rows handed over whole are
// extended in place. The walked dates are found by their position in the walk, others through
// a hash.
class DayRows {
public:
    // Positions are stored plus one so that 0 can mean "no row yet": the row at index 0 is
    // recorded as 1. The first pass indexes, merges and drops the rows handed in, and the second
    // adds a row for each walked date that is still at 0.
    DayRows(const std::vector<QDate> &walk, ValueList rows) : m_rows(std::move(rows))
    {
        if (!walk.empty()) {
            m_firstDay = walk.front().toJulianDay();
            // One slot for each day from the first walked date to the last, both included: a walk
            // from the 3rd to the 5th gives 5 - 3 + 1 = 3 slots.
            m_positions.assign(size_t(walk.back().toJulianDay() - m_firstDay + 1), 0);
        }
        for (size_t i = 0; i < m_rows.size(); ++i) {
            Value &row = m_rows[i];
            const std::optional<QDate> date =
                row.isMap() ? calendarDateOf(std::as_const(row).asMap()) : std::optional<QDate>();
            if (!date) {
                drop(row);
                continue;
            }
            size_t &position = positionOf(*date);
            if (position == 0) {
                position = i + 1;
                continue;
            }
            // The map belongs to the earlier row of the same date. The later row is read through
            // as_const, so reading it does not detach its shared data.
            ValueMap &day = m_rows[position - 1].asMap();
            for (const auto &[key, value] : std::as_const(row).asMap())
                day.insert(key, value);
            drop(row);
        }
        // The walked dates without a row come at the end.
        size_t missing = 0;
        for (const QDate &date : walk)
            missing += positionOf(date) == 0 ? 1 : 0;
        // Counting the missing days first lets the list grow once at most, instead of repeatedly
        // while the blank rows are added.
        m_rows.reserve(m_rows.size() + missing);
        for (const QDate &date : walk) {
            size_t &position = positionOf(date);
            if (position != 0)
                continue;
            // The new row holds just its date. Its position is taken after the push, when the
            // list's size equals the new index plus one.
            m_rows.push_back(Value(ValueMap{{QStringLiteral("date"), localMidnight(date)}}));
            position = m_rows.size();
        }
    }
    // Gives null for a date without a row, and looks in the hash with constFind so that asking
    // adds no entry. The pointer leads into m_rows, so it must not be used after that row is
    // replaced or the rows are taken.
    ValueMap *find(const QDate &date)
    {
        size_t position = 0;
        if (const size_t *slot = walkedSlot(date)) {
            position = *slot;
        } else {
            const auto it = m_others.constFind(date);
            position = it == m_others.constEnd() ? 0 : it.value();
        }
        return position == 0 ? nullptr : &m_rows[position - 1].asMap();
    }
    // Every day's row in order (dropped rows are null until take()).
    ValueList &rows() { return m_rows; }
    // Must be the last call: the rows are moved out, while the stored positions still refer to
    // them. Erasing the dropped rows shifts the indexes, which is why it waits until here.
    ValueList take()
    {
        if (m_dropped > 0)
            std::erase_if(m_rows, [](const Value &row) { return row.isNull(); });
        return std::move(m_rows);
    }

private:
    size_t *walkedSlot(const QDate &date)
    {
        // A date before the walk gives a negative offset, which has to be ruled out before the
        // cast to an unsigned size. With an empty walk there are no slots, so every date goes to
        // the hash.
        const qint64 offset = date.toJulianDay() - m_firstDay;
        return offset >= 0 && size_t(offset) < m_positions.size() ? &m_positions[size_t(offset)] : nullptr;
    }
    // The date's row position plus one, 0 for none yet.
    size_t &positionOf(const QDate &date)
    {
        if (size_t *slot = walkedSlot(date))
            return *slot;
        // Indexing the hash creates a 0 entry for a new date, and the caller records the row's
        // position through the returned reference.
        return m_others[date];
    }
    void drop(Value &row)
    {
        // The row is set to null and not erased, because erasing it would shift the rows behind it
        // and make the positions already recorded wrong.
        row = Value();
        ++m_dropped;
    }

    ValueList m_rows;
    size_t m_dropped = 0;
    qint64 m_firstDay = 0;
    std::vector<size_t> m_positions; // per walked date
    QHash<QDate, size_t> m_others;   // other dates
};

// The calendar dates of the walk from the range's start in steps of 24 hours while before its end.
std::vector<QDate> walkDates(const DateTimeRange &range)
{
    std::vector<QDate> out;
    if (!range.start.isValid() || !range.end.isValid() || range.start >= range.end)
        return out;
    const qint64 dayMs = qint64(secondsPerDay) * 1000;
    // Rounds up so that a last, partial step counts. From the 1st at 10:00 to the 3rd at 12:00 is
    // 50 hours, which gives 3 steps; exactly 48 hours gives 2, as the end itself is not walked.
    const qint64 steps = (range.start.msecsTo(range.end) + dayMs - 1) / dayMs;
    // Starting well inside a day, a step of 24 hours changes the local date by exactly one,
    // or by none on a day that clock changes make longer: the walk is every date up to the
    // last step's, found without a time-zone lookup per day.
    const QTime startTime = range.start.time();
    // A later start has to be stepped one by one, since it can miss a date: from 23:30, across a
    // night that loses an hour, 24 hours later is 00:30 two dates on.
    if (startTime < QTime(22, 0)) {
        const QDate first = range.start.date();
        // The first step is the start itself, so the last one lies steps - 1 days of 24 hours
        // after it. In the 50-hour case that is the 3rd at 10:00, and the walk is the 1st, 2nd and
        // 3rd.
        const QDate last = range.start.addMSecs((steps - 1) * dayMs).date();
        out.reserve(size_t(first.daysTo(last) + 1));
        for (qint64 day = first.toJulianDay(); day <= last.toJulianDay(); ++day)
            out.push_back(QDate::fromJulianDay(day));
        return out;
    }
    for (QDateTime t = range.start; t < range.end; t = t.addSecs(secondsPerDay))
        if (out.empty() || out.back() != t.date()) // a 25-hour day is walked twice
            out.push_back(t.date());
    return out;
}

} // namespace

TemporalCustomMetricEvaluator::TemporalCustomMetricEvaluator(
    AbstractCustomMetricRepository *customMetricRepository,
    AbstractCustomScriptRepository *customScriptRepository, MetricQueryContext historyContext)
    : m_metrics(customMetricRepository), m_scripts(customScriptRepository),
      m_historyContext(std::move(historyContext))
{
    // The context now points at this very object, so the evaluator must stay where it is while
    // history queries can run. Stores already set in the context are kept, and the two arguments
    // fill only the gaps.
    m_historyContext.temporalEvaluator = this;
    if (!m_historyContext.customMetrics)
        m_historyContext.customMetrics = customMetricRepository;
    if (!m_historyContext.scripts)
        m_historyContext.scripts = customScriptRepository;
}

QList<CustomMetric> TemporalCustomMetricEvaluator::loadMetrics() const
{
    return m_metrics ? m_metrics->customMetricsNow() : QList<CustomMetric>{};
}

QList<CustomZavorizScript> TemporalCustomMetricEvaluator::loadScripts() const
{
    // Waits for the store's future, so the calling thread blocks here. A missing store counts as
    // one without scripts.
    return m_scripts ? m_scripts->getScripts().result() : QList<CustomZavorizScript>{};
}

QList<CustomZavorizScript>
TemporalCustomMetricEvaluator::loadScriptsFor(const QList<CustomMetric> &metrics) const
{
    // Only script metrics lead to scripts: without one, the store is not read.
    for (const CustomMetric &m : metrics)
        if (m.type == CustomMetricType::Script)
            return loadScripts();
    return {};
}

ValueList TemporalCustomMetricEvaluator::queryVariables(const std::vector<ZavorizVariableString> &variables,
                                                        const DateTimeRange &range) const
{
    // The order of the checks matters. A script that uses no variables needs no source at all, and
    // a replacement query needs no database, so the missing database is an error only when the
    // real query would run.
    if (variables.empty())
        return {};
    if (m_historyQuery)
        return m_historyQuery(variables, range);
    if (!m_historyContext.database)
        throw std::runtime_error("No database to query history from");
    // Blocks until the query is done, and an exception stored in its future is thrown again here.
    return zavorizVariableStringQuery(m_historyContext, variables, range).result();
}

QFuture<ValueList>
TemporalCustomMetricEvaluator::evaluateTemporalMetricsForDateRange(const QStringList &metricNames,
                                                                   const DateTimeRange &range, ValueList rows)
{
    // The task keeps a plain pointer to the evaluator, which must therefore outlive the returned
    // future. The rows are moved through the mutable lambda, not copied, so that they can be
    // extended in place.
    return QtConcurrent::run(&temporalPool(), [this, metricNames, range, rows = std::move(rows)]() mutable {
        return evaluateTemporalMetricsForDateRangeNow(metricNames, range, std::move(rows));
    });
}

ValueList TemporalCustomMetricEvaluator::evaluateTemporalMetricsForDateRangeNow(
    const QStringList &metricNames, const DateTimeRange &range, ValueList rows) const
{
    const QList<CustomMetric> metrics = loadMetrics();
    const QList<CustomZavorizScript> scripts = loadScriptsFor(metrics);
    // The requested metrics are kept in the store's order, whatever the order of metricNames.
    QList<CustomMetric> requested;
    for (const CustomMetric &m : metrics)
        if (metricNames.contains(m.name))
            requested.append(m);
    // Done before any history is read or any script runs, so a circle ends the evaluation early.
    const QStringList order = resolveDependencyOrder(requested, metrics, scripts);

    const std::vector<QDate> rangeDates = walkDates(range);
    DayRows days(rangeDates, std::move(rows));

    // History of each date script, once per script.
    QHash<QString, QList<ValueMap>> histories;
    for (const CustomMetric &m : requested) {
        if (m.type != CustomMetricType::Script)
            continue;
        const CustomZavorizScript *script = findScript(scripts, m.scriptId);
        if (!script) {
            temporalLog().warning(QStringLiteral("Script not found for metric %1 with script ID %2")
                                      .arg(m.name, m.scriptId.value_or(QString())));
            continue;
        }
        // Metrics that share a script also share its history, so the second of them finds the id
        // and skips the query.
        if (script->scriptType != ScriptType::Date || histories.contains(script->id))
            continue;
        const int historyDays = calculateRequiredHistoryDays(*script);
        // The window reaches back from the range's start and one day past its end. With 90 days of
        // history, a range starting on 1 June is read from 3 March.
        const DateTimeRange window{range.start.addSecs(-historyDays * secondsPerDay),
                                   range.end.addSecs(secondsPerDay)};
        // A script run without its history would give days computed from nothing, so a failed
        // read fails the whole evaluation and reaches whoever asked (a graph shows its error).
        QList<ValueMap> history;
        try {
            for (const Value &row : fetchHistoricalDataForScript(*script, window))
                history.append(row.asMap());
        } catch (const std::exception &e) {
            throw MetricQueryError(
                QStringLiteral("Failed to fetch history for script %1: %2").arg(script->name, fromStd(e)));
        }
        histories.insert(script->id, history);
    }

    // The day rows carry values from one metric to the next. Since a metric comes after those it
    // depends on, their values, if they could be computed, are in the rows by the time it reads
    // them.
    for (const QString &name : order) {
        const CustomMetric *metric = findMetric(metrics, name);
        if (!metric)
            continue;
        switch (metric->type) {
        case CustomMetricType::Calculation: {
            // Parsed once for the whole range.
            const CustomMetricFormula formula = CustomMetricFormula::parse(metric->expression);
            // Formulas run for the walked dates alone. Rows of other dates that were handed in
            // stay in the result but get no formula value.
            for (const QDate &date : rangeDates) {
                ValueMap *row = days.find(date);
                if (!row)
                    continue;
                if (!formula.isValid()) {
                    temporalLog().warning(QStringLiteral("Failed to evaluate calculation metric %1: %2")
                                              .arg(metric->name, formula.error()));
                    continue;
                }
                // The formula reads its variables from this day's row. When that fails the row
                // gets no entry for the metric, and the remaining dates are still tried.
                const FormulaEvaluation result = formula.evaluateRow(*row);
                if (!result.ok()) {
                    temporalLog().warning(QStringLiteral("Failed to evaluate calculation metric %1: %2")
                                              .arg(metric->name, result.error));
                    continue;
                }
                row->insert(metric->name, result.value);
            }
            break;
        }
        case CustomMetricType::Script: {
            // Whatever a script metric throws is logged at the end of its case, and the loop goes
            // on with the next metric.
            try {
                const CustomZavorizScript *script = findScript(scripts, metric->scriptId);
                if (!script)
                    throw std::runtime_error(
                        QStringLiteral("Script not found for metric %1 with script ID %2")
                            .arg(metric->name, metric->scriptId.value_or(QString()))
                            .toStdString());
                if (script->scriptType == ScriptType::Date) {
                    // A date script runs once for the whole range and returns a list with a map
                    // per day. Its input is the history read earlier, not the day rows, so values
                    // written into the rows by this loop are not part of it.
                    const CustomScriptEvaluateResult result =
                        CustomScriptEvaluator::evaluateScriptWithHistoricalData(
                            *script, histories.value(script->id), m_limits);
                    if (!result.errors.isEmpty()) {
                        temporalLog().error(QStringLiteral("Date script evaluation errors: [") +
                                            result.errors.join(QStringLiteral(", ")) + QLatin1Char(']'));
                        // Leaves the switch, so only this metric is given up. The same holds for a
                        // result that is not a list.
                        break;
                    }
                    if (!result.originalResult.isList())
                        break;
                    for (const Value &element : result.originalResult.asList()) {
                        if (!element.isMap())
                            continue;
                        const std::optional<QDate> date = calendarDateOf(element.asMap());
                        if (!date)
                            continue;
                        // The script may also answer for days of the history before the range.
                        // Those have no day row, unless one was handed in, and are passed over.
                        if (ValueMap *row = days.find(*date))
                            storeResultVariables(*metric, *script, element.asMap(), *row);
                    }
                } else {
                    QList<ValueMap> inputs;
                    // Links each input to its row, because null rows are skipped. If row 1 of
                    // three was dropped, the inputs come from rows 0 and 2 and positions holds 0
                    // and 2.
                    std::vector<size_t> positions;
                    for (size_t i = 0; i < days.rows().size(); ++i) {
                        if (days.rows()[i].isNull())
                            continue;
                        inputs.append(std::as_const(days.rows()[i]).asMap());
                        positions.push_back(i);
                    }
                    const CustomScriptEvaluateResult result =
                        evaluateScriptReturningMapOnParameters(*script, inputs);
                    // The extended inputs are the day rows.
                    for (qsizetype i = 0; i < inputs.size(); ++i)
                        days.rows()[positions[size_t(i)]] = Value(inputs[i]);
                    if (!result.originalResult.isList())
                        throw std::runtime_error("The session script did not return a list of maps");
                    for (const Value &element : result.originalResult.asList()) {
                        // Elements ahead of the faulty one have already been written to their rows
                        // and stay there.
                        if (!element.isMap())
                            throw std::runtime_error("The session script did not return a list of maps");
                        const std::optional<QDate> date = calendarDateOf(element.asMap());
                        if (!date)
                            continue;
                        // Unlike for a date script, every key of the element goes into the row,
                        // under the name the script gave it.
                        if (ValueMap *row = days.find(*date))
                            for (const auto &[key, value] : element.asMap())
                                row->insert(key, value);
                    }
                }
            } catch (const std::exception &e) {
                temporalLog().error(
                    QStringLiteral("Failed to evaluate metric %1: %2, ").arg(metric->name, fromStd(e)));
            }
            break;
        }
        case CustomMetricType::ManualInput:
            break; // the query has read the stored values into the rows
        }
    }

    return days.take();
}

// Walks the dependencies depth first and appends a name once everything below it has been
// appended. If a uses b and b uses c, the order is c, b, a. A name in inProgress lies on the
// current path, so meeting it again is a circle; a name in visited is finished, so a dependency
// shared by two metrics is listed once.
QStringList TemporalCustomMetricEvaluator::resolveDependencyOrder(const QList<CustomMetric> &requested,
                                                                  const QList<CustomMetric> &all,
                                                                  const QList<CustomZavorizScript> &scripts)
{
    QSet<QString> visited;
    QSet<QString> inProgress;
    QStringList out;
    std::function<void(const QString &)> visit = [&](const QString &name) {
        if (visited.contains(name))
            return;
        if (inProgress.contains(name))
            throw MetricQueryError(QStringLiteral("Circular dependency detected involving metric: ") + name);
        inProgress.insert(name);
        const CustomMetric *metric = findMetric(all, name);
        if (!metric)
            throw MetricQueryError(QStringLiteral("Metric not found: ") + name);
        QStringList dependencies;
        if (metric->type == CustomMetricType::Script) {
            // A metric whose script is missing still gets a place in the order, just without
            // dependencies. The same goes for a formula that does not parse, and both are reported
            // again when they are evaluated.
            if (const CustomZavorizScript *script = findScript(scripts, metric->scriptId))
                dependencies = distinct(script->usedMetrics);
            else
                temporalLog().warning(QStringLiteral("Script not found for metric ") + name);
        } else if (metric->type == CustomMetricType::Calculation) {
            // A formula over another custom metric is computed after it.
            const CustomMetricFormula formula = CustomMetricFormula::parse(metric->expression);
            if (formula.isValid())
                dependencies = formula.variables();
        }
        // A formula that names itself is not treated as a circle, but a script that lists its own
        // metric is: the visit meets the name while it is still in progress and throws. Names that
        // are no custom metric are passed over, as they are not computed here.
        for (const QString &dependency : dependencies)
            if (dependency != name || metric->type == CustomMetricType::Script)
                if (findMetric(all, dependency))
                    visit(dependency);
        inProgress.remove(name);
        visited.insert(name);
        out.append(name);
    };
    for (const CustomMetric &m : requested)
        visit(m.name);
    return out;
}

int TemporalCustomMetricEvaluator::calculateRequiredHistoryDays(const CustomZavorizScript &script)
{
    // One name with the prefix is enough for the longer history, and a script without used metrics
    // gets 90 days.
    for (const QString &used : script.usedMetrics)
        if (used.startsWith(QLatin1String("custom.")))
            return 180;
    return 90;
}

ValueList TemporalCustomMetricEvaluator::fetchHistoricalDataForScript(const CustomZavorizScript &script,
                                                                      const DateTimeRange &range) const
{
    return queryVariables(parseUsedMetrics(script.usedMetrics), range);
}

CustomScriptEvaluateResult
TemporalCustomMetricEvaluator::evaluateScriptForDateRange(const CustomZavorizScript &script,
                                                          const DateTimeRange &range) const
{
    // The wrong script type is reported in the result's errors, as failures further down are, so
    // the caller has one place to look.
    if (script.scriptType != ScriptType::Date)
        return {Value(ValueList{}), {QStringLiteral("Script is not a date-type script")}, {}};
    try {
        const int historyDays = calculateRequiredHistoryDays(script);
        // DayRows is used here to get one row per date. It merges rows of the same date, drops
        // undated ones and adds a bare row for each walked date without data, so the script meets
        // every day of the range. These added rows follow the history rows.
        DayRows days(walkDates(range),
                     fetchHistoricalDataForScript(
                         script, {range.start.addSecs(-historyDays * secondsPerDay), range.end}));
        QList<ValueMap> rows;
        for (const Value &row : days.take())
            rows.append(row.asMap());
        return CustomScriptEvaluator::evaluateScriptWithHistoricalData(script, rows, m_limits);
    } catch (const std::exception &e) {
        temporalLog().error(QStringLiteral("Error in temporal script evaluation: ") + fromStd(e));
        return {Value(ValueList{}), {QStringLiteral("Temporal script evaluation error: ") + fromStd(e)}, {}};
    }
}

QFuture<CustomScriptEvaluateResult>
TemporalCustomMetricEvaluator::runScriptForDateRange(const CustomZavorizScript &script,
                                                     const DateTimeRange &range) const
{
    // The script and the range are copied into the task, but the evaluator is only pointed to and
    // must live until the future is finished.
    return QtConcurrent::run(&temporalPool(),
                             [this, script, range] { return evaluateScriptForDateRange(script, range); });
}

} // namespace zavoriz
