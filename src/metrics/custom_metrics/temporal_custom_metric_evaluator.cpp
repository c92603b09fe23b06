/*
 * Computes custom metrics for the days of a date range or for a single date, and runs user scripts
 * with the data they use. For a range, the metrics are put in dependency order, the given rows are
 * folded into one row per day, and each metric writes into those rows, where later formulas and
 * session scripts can read it. Date scripts run over separately fetched history instead. The
 * single-date path passes earlier values along in a map. One metric's failed evaluation is logged
 * and the rest go on, but a circular dependency ends a range evaluation with an exception. The
 * asynchronous entry points share a small pool of their own.
 */
#include "metrics/custom_metrics/temporal_custom_metric_evaluator.h"

#include "core/query_rows.h"
#include "core/zavoriz_metric_query.h"
#include "core/zavoriz_variable_string_query.h"
#include "core/abstract_custom_metric_repository.h"
#include "core/abstract_custom_script_repository.h"
#include "metrics/custom_metrics/custom_metric_formula.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zavoriz {
namespace {

Logger temporalLog()
{
    return getLogger(QStringLiteral("TemporalCustomMetricEvaluator"));
}

// A fixed 24 hours (86,400 seconds), not a calendar day: stepping by it across a clock change
// lands on another local time. The 64-bit type matters once milliseconds are involved, since 180
// days are 15,552,000,000 ms, more than 32 bits hold.
constexpr qint64 secondsPerDay = 24 * 60 * 60;

// Reads the message as UTF-8, which matches the messages thrown below: they are built with
// QString::toStdString(), which encodes UTF-8.
QString fromStd(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The local calendar date of a row, when it has one.
std::optional<QDate> calendarDateOf(const ValueMap &row)
{
    return getSuitableDateFromDataPoint(row);
}

// Added day rows and batch ranges start here, so that they line up with the local calendar dates
// by which rows are matched.
QDateTime localMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

// Day rows by calendar date, in the order the dates were first given, then the walked dates
// that had no row. The rows handed in are kept where they are: a row whose date came before
// is merged into that day's row, and rows without a date are dropped. A row is a shared value,
// copied only when changed while someone else holds it too, so rows handed over whole are
// extended in place. The walked dates are found by their position in the walk, others through
// a hash.
class DayRows {
public:
    DayRows(const std::vector<QDate> &walk, ValueList rows) : m_rows(std::move(rows))
    {
        // With an empty walk the position table stays empty, walkedSlot() finds nothing and each
        // date goes through the hash.
        if (!walk.empty()) {
            m_firstDay = walk.front().toJulianDay();
            // One slot per calendar day from the first to the last walked date, so the walk must
            // be in ascending order. A date inside that span that the walk skipped has a slot too.
            // For a walk from Julian day 1000 to 1002 the table has 3 slots, for offsets 0 to 2.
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
            // Positions are stored plus one, so that 0 can mean "no row yet": the row at index 2
            // is stored as 3, and find() reads m_rows[2] for it.
            size_t &position = positionOf(*date);
            if (position == 0) {
                position = i + 1;
                continue;
            }
            // The first row of the date stays the day's row, and this later one only contributes
            // its entries. With rows for Monday, Tuesday and Monday again, the third is merged
            // into index 0 and then dropped.
            ValueMap &day = m_rows[position - 1].asMap();
            for (const auto &[key, value] : std::as_const(row).asMap())
                day.insert(key, value);
            drop(row);
        }
        // The walked dates without a row come at the end.
        size_t missing = 0;
        // Counted first, so that the reserve below makes room in one step and the rows are not
        // moved repeatedly while the missing days are appended.
        for (const QDate &date : walk)
            missing += positionOf(date) == 0 ? 1 : 0;
        m_rows.reserve(m_rows.size() + missing);
        for (const QDate &date : walk) {
            // The reference points into the position table, not into m_rows, so it is still valid
            // after the push_back below and can take the new row's position.
            size_t &position = positionOf(date);
            if (position != 0)
                continue;
            // A day without data gets a row holding just its date, so that find() succeeds for
            // each walked date and a metric has somewhere to store its value.
            m_rows.push_back(Value(ValueMap{{QStringLiteral("date"), localMidnight(date)}}));
            position = m_rows.size();
        }
    }
    // Null when the date has neither a given row nor a place in the walk. The pointer leads into
    // m_rows: it must not be kept across a replacement of that row through rows(), nor used after
    // take().
    ValueMap *find(const QDate &date)
    {
        size_t position = 0;
        if (const size_t *slot = walkedSlot(date)) {
            position = *slot;
        } else {
            // A lookup with constFind adds no entry to the hash, unlike positionOf(), which
            // creates a 0 entry for an unknown date.
            const auto it = m_others.constFind(date);
            position = it == m_others.constEnd() ? 0 : it.value();
        }
        return position == 0 ? nullptr : &m_rows[position - 1].asMap();
    }
    // Every day's row in order (dropped rows are null until take()).
    ValueList &rows() { return m_rows; }
    // Call this last. It removes the dropped rows, which shifts the ones behind them, and then
    // moves the list out, so the stored positions no longer fit.
    ValueList take()
    {
        if (m_dropped > 0)
            std::erase_if(m_rows, [](const Value &row) { return row.isNull(); });
        return std::move(m_rows);
    }

private:
    size_t *walkedSlot(const QDate &date)
    {
        // A date before the walk gives a negative offset and one after it an offset past the
        // table. Both return null, and the caller turns to the hash.
        const qint64 offset = date.toJulianDay() - m_firstDay;
        return offset >= 0 && size_t(offset) < m_positions.size() ? &m_positions[size_t(offset)] : nullptr;
    }
    // The date's row position plus one, 0 for none yet.
    size_t &positionOf(const QDate &date)
    {
        if (size_t *slot = walkedSlot(date))
            return *slot;
        return m_others[date];
    }
    // Leaves a null in place of the row instead of erasing it, because erasing would shift the
    // rows behind it and break the positions already stored.
    void drop(Value &row)
    {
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
    // An invalid, empty or reversed range has no days. Callers then work on the rows they were
    // given, without added ones.
    if (!range.start.isValid() || !range.end.isValid() || range.start >= range.end)
        return out;
    const qint64 dayMs = qint64(secondsPerDay) * 1000;
    // Division rounded up, since a started 24-hour step counts. Monday 00:00 to Thursday 06:00 is
    // 78 hours, so 4 steps; the last one starts Thursday 00:00 and the walk is Monday to Thursday.
    // At exactly 72 hours it is 3 steps, ending with Wednesday.
    const qint64 steps = (range.start.msecsTo(range.end) + dayMs - 1) / dayMs;
    // Starting well inside a day, a step of 24 hours changes the local date by exactly one,
    // or by none on a day that clock changes make longer: the walk is every date up to the
    // last step's, found without a time-zone lookup per day.
    const QTime startTime = range.start.time();
    // A start before 22:00 stays within its day even when a clock change moves the local time
    // forward by an hour. From 23:30, a 24-hour step over a 23-hour day lands at 00:30 two dates
    // later and skips a date, so late starts take the step-by-step loop below.
    if (startTime < QTime(22, 0)) {
        const QDate first = range.start.date();
        const QDate last = range.start.addMSecs((steps - 1) * dayMs).date();
        out.reserve(size_t(first.daysTo(last) + 1));
        for (qint64 day = first.toJulianDay(); day <= last.toJulianDay(); ++day)
            out.push_back(QDate::fromJulianDay(day));
        return out;
    }
    for (QDateTime t = range.start; t < range.end; t = t.addSecs(secondsPerDay))
        if (out.empty() || out.back() != t.date())   // a 25-hour day is walked twice
            out.push_back(t.date());
    return out;
}

// Returns the first script with the id, or null when the metric has no script id or none matches.
// The pointer leads into the caller's list, which must outlive it and stay unchanged meanwhile.
const CustomZavorizScript *findScript(const QList<CustomZavorizScript> &scripts, const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    for (const CustomZavorizScript &s : scripts)
        if (s.id == *id)
            return &s;
    return nullptr;
}

// As with findScript(), the result points into the caller's list and is null when no metric has
// exactly this name.
const CustomMetric *findMetric(const QList<CustomMetric> &metrics, const QString &name)
{
    for (const CustomMetric &m : metrics)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Takes off the 7 characters of "custom.", so "custom.load" becomes "load"; a name without the
// prefix comes back unchanged.
QString withoutCustomPrefix(const QString &name)
{
    return name.startsWith(QLatin1String("custom.")) ? name.mid(7) : name;
}

// The used metrics that are variable strings, parsed; the others are logged and left out.
std::vector<ZavorizVariableString> parseUsedMetrics(const QStringList &entries)
{
    std::vector<ZavorizVariableString> out;
    for (const QString &entry : entries) {
        if (std::optional<ZavorizVariableString> parsed = ZavorizVariableString::tryFromString(entry))
            out.push_back(*parsed);
        else
            temporalLog().warning(QStringLiteral("Could not parse variable string: ") + entry);
    }
    return out;
}

// Keeps the first occurrence of each text and the order: a, b, a becomes a, b. Each entry is
// searched for in the result so far, which suits the short lists of a script's metrics.
QStringList distinct(const QStringList &list)
{
    QStringList out;
    for (const QString &s : list)
        if (!out.contains(s))
            out.append(s);
    return out;
}

// Copies the script's result variables (and the metric's own name, for the variable its
// expression names) from a result map into `target`.
void storeResultVariables(const CustomMetric &metric, const CustomZavorizScript &script, const ValueMap &result,
                          ValueMap &target)
{
    // Only declared variables are copied; other keys of the result are ignored, and a declared one
    // the script did not return leaves the target as it is. If metric "custom.load" has the
    // expression "custom.x" and the result holds 42 for "custom.x", the target receives 42 under
    // both names.
    for (const ZavorizQuerableMetric &v : script.resultQuerableVariables) {
        const Value *value = result.find(v.variable);
        if (!value)
            continue;
        target.insert(v.variable, *value);
        if (metric.name.startsWith(QLatin1String("custom.")) && !metric.expression.isEmpty() &&
            metric.expression == v.variable)
            target.insert(metric.name, *value);
    }
}

QThreadPool &temporalPool()
{
    // Its own pool: an evaluation waits for history queries, which must not wait for it.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // At most two evaluations run at once; further ones queue. Each may block its thread while
        // it waits for a history query.
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

} // namespace

// The repositories may be null; the metric or script lists are then empty. The object must outlive
// the tasks it starts, since they hold a plain pointer to it.
TemporalCustomMetricEvaluator::TemporalCustomMetricEvaluator(AbstractCustomMetricRepository *customMetricRepository,
                                                             AbstractCustomScriptRepository *customScriptRepository,
                                                             MetricQueryContext historyContext)
    : m_metrics(customMetricRepository), m_scripts(customScriptRepository), m_historyContext(std::move(historyContext))
{
    // History queries made through this context come back to this same evaluator for temporal
    // metrics. The context stores the object's address, so a copied or moved evaluator would still
    // point at the old one.
    m_historyContext.temporalEvaluator = this;
    // The repositories only fill gaps: a context that brings its own keeps them.
    if (!m_historyContext.customMetrics)
        m_historyContext.customMetrics = customMetricRepository;
    if (!m_historyContext.scripts)
        m_historyContext.scripts = customScriptRepository;
}

QList<CustomMetric> TemporalCustomMetricEvaluator::loadMetrics() const
{
    return m_metrics ? m_metrics->customMetricsNow() : QList<CustomMetric>{};
}

// Blocks until the repository's future is done, so call it from a worker and not from the thread
// that must complete that future.
QList<CustomZavorizScript> TemporalCustomMetricEvaluator::loadScripts() const
{
    return m_scripts ? m_scripts->getScripts().result() : QList<CustomZavorizScript>{};
}

// Callers pass the full list of stored metrics, not just the requested ones, because a requested
// formula may depend on a script metric.
QList<CustomZavorizScript> TemporalCustomMetricEvaluator::loadScriptsFor(const QList<CustomMetric> &metrics) const
{
    // Only script metrics lead to scripts: without one, the store is not read.
    for (const CustomMetric &m : metrics)
        if (m.type == CustomMetricType::Script)
            return loadScripts();
    return {};
}

// Blocks until the rows are there. No variables means no query and no rows. A configured
// m_historyQuery takes precedence over the database, and having neither is an exception that the
// callers handle as a failed fetch.
ValueList TemporalCustomMetricEvaluator::queryVariables(const std::vector<ZavorizVariableString> &variables,
                                                        const DateTimeRange &range) const
{
    if (variables.empty())
        return {};
    if (m_historyQuery)
        return m_historyQuery(variables, range);
    if (!m_historyContext.database)
        throw std::runtime_error("No database to query history from");
    return zavorizVariableStringQuery(m_historyContext, variables, range).result();
}

QFuture<ValueList> TemporalCustomMetricEvaluator::evaluateTemporalMetricsForDateRange(const QStringList &metricNames,
                                                                                      const DateTimeRange &range,
                                                                                      ValueList rows)
{
    // Names, range and rows belong to the task, so the caller's own copies may go away. The lambda
    // is mutable so that the rows can be moved on into the evaluation and extended in place
    // instead of being copied.
    return QtConcurrent::run(&temporalPool(), [this, metricNames, range, rows = std::move(rows)]() mutable {
        return evaluateTemporalMetricsForDateRangeNow(metricNames, range, std::move(rows));
    });
}

// Returns the given rows, merged per day and extended with the metrics' values, plus a row for
// each range day that had none. Rows outside the range are kept. Exceptions from loading the
// definitions or ordering them reach the caller, or its future; a single metric's failure is only
// logged.
ValueList TemporalCustomMetricEvaluator::evaluateTemporalMetricsForDateRangeNow(const QStringList &metricNames,
                                                                                const DateTimeRange &range,
                                                                                ValueList rows) const
{
    const QList<CustomMetric> metrics = loadMetrics();
    const QList<CustomZavorizScript> scripts = loadScriptsFor(metrics);
    QList<CustomMetric> requested;
    // Names without a stored metric drop out here without an error, unlike in
    // evaluateCustomMetricsForDate(), which then returns nothing at all.
    for (const CustomMetric &m : metrics)
        if (metricNames.contains(m.name))
            requested.append(m);
    // The order also contains custom metrics that were not requested but are needed by requested
    // ones, so their values end up in the returned rows too.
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
        // Session scripts work on the day rows and need no history. Several metrics may share one
        // date script, whose history is then fetched once.
        if (script->scriptType != ScriptType::Date || histories.contains(script->id))
            continue;
        const int historyDays = calculateRequiredHistoryDays(*script);
        // The window reaches back by the history days and one day past the end. For a range from
        // day 100 to day 107 and 90 history days it runs from day 10 to day 108.
        const DateTimeRange window{range.start.addSecs(-historyDays * secondsPerDay), range.end.addSecs(secondsPerDay)};
        QList<ValueMap> history;
        try {
            for (const Value &row : fetchHistoricalDataForScript(*script, window))
                history.append(row.asMap());
        } catch (const std::exception &e) {
            temporalLog().error(QStringLiteral("Failed to fetch history for script %1: %2").arg(script->name, fromStd(e)));
        }
        // Stored after a failure too, so that another metric with the same script does not repeat
        // the failed query. The script then runs on what was collected, which is nothing if the
        // query itself failed.
        histories.insert(script->id, history);
    }

    for (const QString &name : order) {
        const CustomMetric *metric = findMetric(metrics, name);
        if (!metric)
            continue;
        switch (metric->type) {
        case CustomMetricType::Calculation: {
            // Parsed once for the whole range.
            const CustomMetricFormula formula = CustomMetricFormula::parse(metric->expression);
            // Formulas are computed for the range's dates only; rows of other dates pass through
            // without a value from them.
            for (const QDate &date : rangeDates) {
                ValueMap *row = days.find(date);
                if (!row)
                    continue;
                if (!formula.isValid()) {
                    temporalLog().warning(QStringLiteral("Failed to evaluate calculation metric %1: %2")
                                              .arg(metric->name, formula.error()));
                    continue;
                }
                // The row already holds the values of metrics that came earlier in the order,
                // which is how a formula over another custom metric finds its input.
                const FormulaEvaluation result = formula.evaluateRow(*row);
                if (!result.ok()) {
                    temporalLog().warning(
                        QStringLiteral("Failed to evaluate calculation metric %1: %2").arg(metric->name, result.error));
                    continue;
                }
                row->insert(metric->name, result.value);
            }
            break;
        }
        case CustomMetricType::Script: {
            try {
                const CustomZavorizScript *script = findScript(scripts, metric->scriptId);
                if (!script)
                    throw std::runtime_error(QStringLiteral("Script not found for metric %1 with script ID %2")
                                                 .arg(metric->name, metric->scriptId.value_or(QString()))
                                                 .toStdString());
                if (script->scriptType == ScriptType::Date) {
                    const CustomScriptEvaluateResult result = CustomScriptEvaluator::evaluateScriptWithHistoricalData(
                        *script, histories.value(script->id), m_limits);
                    if (!result.errors.isEmpty()) {
                        temporalLog().error(QStringLiteral("Date script evaluation errors: [") +
                                            result.errors.join(QStringLiteral(", ")) + QLatin1Char(']'));
                        // Leaves the switch, not the loop over the metrics: the next metric in the
                        // order still gets its turn.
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
                        // The script ran over the whole history, so it may answer for days long
                        // before the range. Those without a day row are left out here.
                        if (ValueMap *row = days.find(*date))
                            storeResultVariables(*metric, *script, element.asMap(), *row);
                    }
                } else {
                    QList<ValueMap> inputs;
                    // Dropped rows are skipped, so an input's index can differ from its row's.
                    // With rows 0, null and 2 there are two inputs, and the positions 0 and 2 lead
                    // back to the rows.
                    std::vector<size_t> positions;
                    for (size_t i = 0; i < days.rows().size(); ++i) {
                        if (days.rows()[i].isNull())
                            continue;
                        inputs.append(std::as_const(days.rows()[i]).asMap());
                        positions.push_back(i);
                    }
                    // The call adds the used metrics to the inputs, and they are written back to
                    // the rows before the result is checked, so the fetched values stay even if
                    // the script fails. Writing back replaces the rows, so pointers from an
                    // earlier find() are no longer good.
                    const CustomScriptEvaluateResult result = evaluateScriptReturningMapOnParameters(*script, inputs);
                    // The extended inputs are the day rows.
                    for (qsizetype i = 0; i < inputs.size(); ++i)
                        days.rows()[positions[size_t(i)]] = Value(inputs[i]);
                    // An exception inside the call comes back as an empty list, which passes this
                    // check and stores nothing. The throw is for a script whose answer has another
                    // shape; the catch below logs it.
                    if (!result.originalResult.isList())
                        throw std::runtime_error("The session script did not return a list of maps");
                    for (const Value &element : result.originalResult.asList()) {
                        if (!element.isMap())
                            throw std::runtime_error("The session script did not return a list of maps");
                        const std::optional<QDate> date = calendarDateOf(element.asMap());
                        if (!date)
                            continue;
                        // Each key the script returned goes into the day's row, not just its
                        // declared variables as with date scripts.
                        if (ValueMap *row = days.find(*date))
                            for (const auto &[key, value] : element.asMap())
                                row->insert(key, value);
                    }
                }
            } catch (const std::exception &e) {
                temporalLog().error(QStringLiteral("Failed to evaluate metric %1: %2, ").arg(metric->name, fromStd(e)));
            }
            break;
        }
        case CustomMetricType::ManualInput:
            break;   // the query has read the stored values into the rows
        }
    }

    // The day rows are not used after this point, as take() requires.
    return days.take();
}

// A depth-first walk that appends a metric after its dependencies: if a uses b and b uses c, the
// result is c, b, a. Throws MetricQueryError for a cycle or for a requested name that is not in
// the full list.
QStringList TemporalCustomMetricEvaluator::resolveDependencyOrder(const QList<CustomMetric> &requested,
                                                                  const QList<CustomMetric> &all,
                                                                  const QList<CustomZavorizScript> &scripts)
{
    QSet<QString> visited;
    QSet<QString> inProgress;
    QStringList out;
    // A std::function, because the lambda calls itself and needs a name to do so.
    std::function<void(const QString &)> visit = [&](const QString &name) {
        if (visited.contains(name))
            return;
        // Reached again while its own dependencies are still being visited: with a using b and b
        // using a, the second visit of a ends here. A metric that is merely shared by two others
        // is already in visited and returns above.
        if (inProgress.contains(name))
            throw MetricQueryError(QStringLiteral("Circular dependency detected involving metric: ") + name);
        inProgress.insert(name);
        const CustomMetric *metric = findMetric(all, name);
        if (!metric)
            throw MetricQueryError(QStringLiteral("Metric not found: ") + name);
        QStringList dependencies;
        // A missing script is only a warning here. The metric stays in the order, without
        // dependencies, and its evaluation reports the failure.
        if (metric->type == CustomMetricType::Script) {
            if (const CustomZavorizScript *script = findScript(scripts, metric->scriptId))
                dependencies = distinct(script->usedMetrics);
            else
                temporalLog().warning(QStringLiteral("Script not found for metric ") + name);
        } else if (metric->type == CustomMetricType::Calculation) {
            // A formula over another custom metric is computed after it.
            const CustomMetricFormula formula = CustomMetricFormula::parse(metric->expression);
            // An invalid formula counts as having no dependencies; the error is reported when the
            // metric is evaluated.
            if (formula.isValid())
                dependencies = formula.variables();
        }
        // Names that are not custom metrics are plain data and play no part in the order. A
        // formula naming its own metric is let through by skipping that name, while a script that
        // lists its own metric is visited again and counts as a cycle.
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

// A single used metric with the "custom." prefix is enough for 180 days; otherwise, and for an
// empty list, it is 90.
int TemporalCustomMetricEvaluator::calculateRequiredHistoryDays(const CustomZavorizScript &script)
{
    for (const QString &used : script.usedMetrics)
        if (used.startsWith(QLatin1String("custom.")))
            return 180;
    return 90;
}

// Entries that cannot be parsed are left out. If none remain, the answer is an empty list without
// a query.
ValueList TemporalCustomMetricEvaluator::fetchHistoricalDataForScript(const CustomZavorizScript &script,
                                                                      const DateTimeRange &range) const
{
    return queryVariables(parseUsedMetrics(script.usedMetrics), range);
}

// Extends the inputs in place with the data and custom metrics the script uses, then runs it over
// all of them. Each kind is fetched with one query over the whole span first and input by input if
// that fails. Standard exceptions do not leave the method: they become a result with an empty list
// and an error text, and the inputs keep what was added by then.
CustomScriptEvaluateResult
TemporalCustomMetricEvaluator::evaluateScriptReturningMapOnParameters(const CustomZavorizScript &script,
                                                                      QList<ValueMap> &inputs) const
{
    try {
        // Input maps grouped by calendar date, groups in first-seen order.
        std::vector<QDate> dates;
        // Holds indexes into inputs, so several sessions of one day share a single lookup.
        QHash<QDate, QList<qsizetype>> groups;
        // Parallel to inputs. An input without a usable date stays empty here: it gets no fetched
        // values but is still handed to the script.
        std::vector<std::optional<QDateTime>> inputDates(size_t(inputs.size()));
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(inputs[i]);
            if (!date || !date->isValid()) {
                temporalLog().warning(QStringLiteral("Could not extract date from parameter: ") +
                                      Value(inputs[i]).toString());
                continue;
            }
            inputDates[size_t(i)] = date;
            // Must be asked before the append below, because operator[] creates the group, after
            // which the date would look known and never enter the list.
            if (!groups.contains(date->date()))
                dates.push_back(date->date());
            groups[date->date()].append(i);
        }
        // Without a date there is nothing to query for, and the minimum and maximum below need at
        // least one element.
        if (dates.empty())
            return CustomScriptEvaluator::evaluate(script, inputs, {}, m_limits);

        const auto [earliest, latest] = std::minmax_element(dates.begin(), dates.end());
        // Ends at the midnight after the latest date, so that day is covered in full. Inputs on
        // Monday and Wednesday give Monday 00:00 to Thursday 00:00; Tuesday is queried too, but no
        // input takes its values.
        const DateTimeRange batchRange{localMidnight(*earliest), localMidnight(latest->addDays(1))};

        // The data metrics the script uses: one query for every date.
        const QStringList used = distinct(script.usedMetrics);
        if (!used.isEmpty()) {
            temporalLog().debug(QStringLiteral("🐛 Batching query for %1 metrics across %2 unique dates: %3 - %4")
                                    .arg(used.size())
                                    .arg(dates.size())
                                    .arg(earliest->toString(Qt::ISODate), latest->toString(Qt::ISODate)));
            const std::vector<ZavorizVariableString> parsed = parseUsedMetrics(used);
            try {
                // If a date has several rows, the last one counts: QHash::insert replaces the
                // earlier row and does not merge them.
                QHash<QDate, ValueMap> byDate;
                for (const Value &row : queryVariables(parsed, batchRange))
                    if (const std::optional<QDate> date = calendarDateOf(row.asMap()))
                        byDate.insert(*date, row.asMap());
                for (const QDate &date : dates) {
                    auto row = byDate.constFind(date);
                    if (row == byDate.constEnd())
                        continue;
                    for (qsizetype i : groups.value(date))
                        for (const QString &metric : used)
                            if (const Value *value = row->find(metric))
                                inputs[i].insert(metric, *value);
                }
            } catch (const std::exception &e) {
                temporalLog().warning(QStringLiteral("Batched query failed, falling back to per-date queries: ") + fromStd(e));
                // One query for each input and variable, over the 24 hours from the input's own
                // time rather than from midnight, taking the first row. An exception here is not
                // caught by this handler; it goes to the outer catch and ends the evaluation.
                for (qsizetype i = 0; i < inputs.size(); ++i) {
                    if (!inputDates[size_t(i)])
                        continue;
                    const QDateTime &at = *inputDates[size_t(i)];
                    for (const ZavorizVariableString &variable : parsed) {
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
        // The values of the custom metrics as a separate list, given to the script evaluator next
        // to the extended inputs.
        ValueList preCalculated;
        // Stores the value under "value", the full name and the short name. For "custom.load" at
        // 42 the entry has "metric" as "custom.load", and 42 under "value", "custom.load" and
        // "load".
        auto addPreCalculated = [&preCalculated](const QString &name, const QDateTime &date, const Value &value) {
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
            temporalLog().debug(QStringLiteral("🐛 Batching custom metric evaluation for %1 metrics across %2 dates")
                                    .arg(customs.size())
                                    .arg(dated));
            try {
                ValueList rows;
                // The metric query may call back into this evaluator through the context, and this
                // thread waits for its result.
                if (m_historyContext.database) {
                    rows = zavorizMetricQuery(m_historyContext, customs, batchRange).result();
                } else {
                    // Without a database the metrics are evaluated right here, starting from empty
                    // rows that DayRows creates for each day. This may recurse into this method
                    // for session scripts further down; a cycle among them is refused by
                    // resolveDependencyOrder() before a script runs.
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
                                // A null value is still put into the inputs, so the name is there
                                // for the script, but it gets no entry in the separate list.
                                if (!value->isNull())
                                    addPreCalculated(name, localMidnight(date), *value);
                            }
                }
            } catch (const std::exception &e) {
                temporalLog().warning(
                    QStringLiteral("Batched custom metric evaluation failed, falling back to per-date evaluation: ") +
                    fromStd(e));
                // Goes input by input, so two sessions on one day are evaluated separately, each
                // for its own time. Unlike in the batch, null values are left out of the inputs
                // altogether.
                for (qsizetype i = 0; i < inputs.size(); ++i) {
                    if (!inputDates[size_t(i)])
                        continue;
                    const QDateTime &at = *inputDates[size_t(i)];
                    // An inner try, so that one date's failure is logged and the remaining inputs
                    // are still filled.
                    try {
                        const TemporalCustomMetricEvaluationResult values = evaluateCustomMetricsForDate(customs, at);
                        for (const auto &[name, value] : values.metricValues) {
                            if (value.isNull())
                                continue;
                            inputs[i].insert(name, value);
                            inputs[i].insert(withoutCustomPrefix(name), value);
                            addPreCalculated(name, at, value);
                        }
                    } catch (const std::exception &e) {
                        temporalLog().warning(QStringLiteral("Could not evaluate custom metric dependencies for date %1: %2")
                                                  .arg(at.toString(Qt::ISODate), fromStd(e)));
                    }
                }
            }
        }
        return CustomScriptEvaluator::evaluate(script, inputs, preCalculated, m_limits);
    } catch (const std::exception &e) {
        temporalLog().error(QStringLiteral("Error in temporal script evaluation: ") + fromStd(e));
        // The result is an empty list and not null, so a caller that goes through the list finds
        // no rows and needs no special case; the reason is in the errors.
        return {Value(ValueList{}), {QStringLiteral("Temporal script evaluation error: ") + fromStd(e)}, {}};
    }
}

// Works on a private copy of the inputs. The values added to them end with the task, and the
// caller receives only the script's result. The evaluator must live until the future is done.
QFuture<CustomScriptEvaluateResult>
TemporalCustomMetricEvaluator::runScriptReturningMapOnParameters(const CustomZavorizScript &script,
                                                                 QList<ValueMap> inputs) const
{
    return QtConcurrent::run(&temporalPool(), [this, script, inputs]() mutable {
        return evaluateScriptReturningMapOnParameters(script, inputs);
    });
}

// Evaluates the metrics in dependency order for one date and collects their values, dependencies
// included. An unknown name or a cycle gives an empty result. A single metric that fails is logged
// and left out, and later ones run without its value.
TemporalCustomMetricEvaluationResult TemporalCustomMetricEvaluator::evaluateCustomMetricsForDate(const QStringList &metricNames,
                                                                                                 const QDateTime &date) const
{
    TemporalCustomMetricEvaluationResult result;
    try {
        const QList<CustomMetric> metrics = loadMetrics();
        const QList<CustomZavorizScript> scripts = loadScriptsFor(metrics);
        bool missing = false;
        // Goes through the whole list before giving up, so the log names each unknown metric and
        // not just the first.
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
            order = resolveDependencyOrder(requested, metrics, scripts);
        } catch (const std::exception &e) {
            temporalLog().error(fromStd(e));
            return result;
        }
        for (const QString &name : order) {
            try {
                // The pointer is not null: the order holds only names that were found in this same
                // list. The values so far go in as input, and the new ones are added after the
                // call returns.
                const ValueMap values = evaluateMetricForDate(*findMetric(metrics, name), date, scripts, result.metricValues);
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

ValueMap TemporalCustomMetricEvaluator::evaluateMetricForDate(const CustomMetric &metric, const QDateTime &date,
                                                              const QList<CustomZavorizScript> &scripts,
                                                              const ValueMap &computed) const
{
    // Formulas and manual inputs yield an entry with a null value, so the name is present in the
    // result; the per-date fallback of evaluateScriptReturningMapOnParameters() skips such nulls.
    if (metric.type == CustomMetricType::Script)
        return evaluateScriptMetricForDate(metric, date, scripts, computed);
    // No formula is evaluated on this path.
    return ValueMap{{metric.name, Value()}};
}

// Runs a session script with one parameter map for the date and keeps its result variables. Date
// scripts go to the history variant. Failures are logged and thrown on, and
// evaluateCustomMetricsForDate() then moves to the next metric.
ValueMap TemporalCustomMetricEvaluator::evaluateScriptMetricForDate(const CustomMetric &metric, const QDateTime &date,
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
                // Covers the 24 hours from the given time, and only the first row is used. If the
                // query fails, the script still runs, with the target date and the values computed
                // so far.
                const ValueList rows =
                    queryVariables(parseUsedMetrics(script->usedMetrics), {date, date.addSecs(secondsPerDay)});
                if (!rows.empty())
                    base = rows.front().asMap();
            } catch (const std::exception &e) {
                temporalLog().warning(QStringLiteral("Could not fetch base data for script: ") + fromStd(e));
            }
        }
        // Filled in a fixed order: the target date, then the fetched data, then the values
        // computed earlier in this evaluation.
        ValueMap parameters;
        parameters.insert(QStringLiteral("targetDate"), date.toString(Qt::ISODateWithMs));
        for (const auto &[key, value] : base)
            parameters.insert(key, value);
        for (const auto &[key, value] : computed)
            parameters.insert(key, value);
        const CustomScriptEvaluateResult result = CustomScriptEvaluator::evaluateSingle(*script, parameters, m_limits);
        if (!result.errors.isEmpty()) {
            temporalLog().error(QStringLiteral("Script evaluation errors: [") + result.errors.join(QStringLiteral(", ")) +
                                QLatin1Char(']'));
            throw std::runtime_error(("Script evaluation failed: " + result.errors.join(QStringLiteral(", "))).toStdString());
        }
        ValueMap answer;
        storeResultVariables(metric, *script, result.originalResult.asMap(), answer);
        return answer;
    } catch (const std::exception &e) {
        temporalLog().error(QStringLiteral("Error evaluating script metric %1: %2").arg(metric.name, fromStd(e)));
        throw;
    }
}

// Fetches the history up to 24 hours past the given time, adds the values computed so far to the
// target date's row and runs the script over the whole list. Of the answer, only what belongs to
// the target date is kept.
ValueMap TemporalCustomMetricEvaluator::evaluateDateScriptWithHistoricalData(const CustomMetric &metric,
                                                                             const CustomZavorizScript &script,
                                                                             const QDateTime &date,
                                                                             const ValueMap &computed) const
{
    try {
        const int historyDays = calculateRequiredHistoryDays(script);
        QList<ValueMap> history;
        for (const Value &row :
             fetchHistoricalDataForScript(script, {date.addSecs(-historyDays * secondsPerDay), date.addSecs(secondsPerDay)}))
            history.append(row.asMap());
        if (!computed.isEmpty()) {
            qsizetype index = -1;
            for (qsizetype i = 0; i < history.size(); ++i)
                if (calendarDateOf(history[i]) == date.date()) {
                    index = i;
                    break;
                }
            // Works on a copy of the date's row, or on a new one if the history has none, and puts
            // it back or appends it below. This way the script sees the computed values even for a
            // day without stored data.
            ValueMap row = index >= 0 ? history[index]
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
        // A single map is taken as the answer for the target date without looking at its date. In
        // a list, the elements of that date are merged and those of other days ignored.
        if (result.originalResult.isMap()) {
            found = result.originalResult.asMap();
        } else {
            for (const Value &element : result.originalResult.asList())
                if (element.isMap() && calendarDateOf(element.asMap()) == date.date())
                    for (const auto &[key, value] : element.asMap())
                        found.insert(key, value);
        }
        ValueMap answer;
        storeResultVariables(metric, script, found, answer);
        return answer;
    } catch (const std::exception &e) {
        temporalLog().error(QStringLiteral("Error evaluating date script %1: %2").arg(script.name, fromStd(e)));
        throw;
    }
}

// Runs a date script by itself, without a metric. A script of the other type, or an exception on
// the way, comes back as an empty list with an error text.
CustomScriptEvaluateResult TemporalCustomMetricEvaluator::evaluateScriptForDateRange(const CustomZavorizScript &script,
                                                                                    const DateTimeRange &range) const
{
    if (script.scriptType != ScriptType::Date)
        return {Value(ValueList{}), {QStringLiteral("Script is not a date-type script")}, {}};
    try {
        const int historyDays = calculateRequiredHistoryDays(script);
        // DayRows gives the script one row per day and adds date-only rows for range days without
        // data. Those go to the end: with data for days 11 and 13 and a range of days 11 to 13,
        // the script receives 11, 13, 12.
        DayRows days(walkDates(range),
                     fetchHistoricalDataForScript(script, {range.start.addSecs(-historyDays * secondsPerDay), range.end}));
        QList<ValueMap> rows;
        for (const Value &row : days.take())
            rows.append(row.asMap());
        return CustomScriptEvaluator::evaluateScriptWithHistoricalData(script, rows, m_limits);
    } catch (const std::exception &e) {
        temporalLog().error(QStringLiteral("Error in temporal script evaluation: ") + fromStd(e));
        return {Value(ValueList{}), {QStringLiteral("Temporal script evaluation error: ") + fromStd(e)}, {}};
    }
}

QFuture<CustomScriptEvaluateResult> TemporalCustomMetricEvaluator::runScriptForDateRange(const CustomZavorizScript &script,
                                                                                        const DateTimeRange &range) const
{
    // Script and range are copied into the task; the evaluator itself is not and must live until
    // the future is done.
    return QtConcurrent::run(&temporalPool(), [this, script, range] { return evaluateScriptForDateRange(script, range); });
}

} // namespace zavoriz
