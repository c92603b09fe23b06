/*
 * Turns the rows of one metric into a single number with a count, and renews it when the query,
 * filters or time range change. The setters store their value and go through the base class's
 * updateWidget; fetchData clears the old state, runs the metric query and hands the rows to
 * computeTextQueryResult. The fetch number decides whether an answer may still be stored. Views
 * follow through stateChanged and then read the result or the error.
 */
#include "common_components/query/text_query_widget_controller.h"

#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/data_utils.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/util.h"

#include <QTimer>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace zavoriz {

namespace {

const QString failedToLoad = QStringLiteral("Failed to load data. Please try again.");

// The key of a data point's period: its local day, the Monday of its week, or the first of
// its month, as a Julian day number.
qint64 periodKey(const LocalTimeCache::Fields &f, CalculationTimeType timeType)
{
    const QDate day = f.date();
    switch (timeType) {
    case CalculationTimeType::Daily:
        return day.toJulianDay();
    case CalculationTimeType::Weekly:
        // Weekdays count from 1 for Monday, so a Thursday (4) goes back 3 days and a Monday stays.
        return day.toJulianDay() - (f.weekday - 1);
    case CalculationTimeType::Monthly:
        return QDate(f.year, f.month, 1).toJulianDay();
    }
    return day.toJulianDay();
}

// Works on period totals, not single rows: 10, 20 and 60 give an average of 30, a minimum of 10, a
// maximum of 60 and a sum of 90.
Value combine(const ValueList &periodValues, CalculationType type)
{
    switch (type) {
    case CalculationType::Average:
        return getAverageForNumberList(periodValues);
    case CalculationType::Min:
        return getMinForNumberList(periodValues);
    case CalculationType::Max:
        return getMaxForNumberList(periodValues);
    case CalculationType::Sum:
    case CalculationType::Cumulative:
        return getSumForNumberList(periodValues);
    }
    return getSumForNumberList(periodValues);
}

} // namespace

// Rows of 3 and 4 on Monday and 5 on Tuesday make Daily totals of 7 and 5, so Average gives 6 with
// a count of 3; as one Weekly total of 12, Average gives 12.
std::optional<TextQueryVariableResult> computeTextQueryResult(const ValueList &rows, const TextQueryVariable &query,
                                                              QString *error)
{
    const QString &variable = query.variable;
    LocalTimeCache local;
    std::unordered_map<qint64, size_t> periodIndex;
    // The sum of each period's data points, in first-seen order: the rows are read where they
    // are, never gathered per period.
    std::vector<RunningSum> periods;
    qint64 count = 0;
    for (const Value &row : rows) {
        // Rows without the metric are passed over before their date is looked at, so a missing
        // date there is no error.
        const Value *v = row.asMap().find(variable);
        if (!v || v->isNull())
            continue;
        ++count;
        const std::optional<RowInstant> at = getSuitableInstantFromDataPoint(row.asMap());
        if (!at) {
            if (error)
                *error = QStringLiteral("A row of %1 has no date").arg(variable);
            return std::nullopt;
        }
        const qint64 key = periodKey(local.fields(at->ms), query.timeType);
        // The new index is the size before the append, so emplace_back must follow for it to point
        // at the new sum.
        auto [it, inserted] = periodIndex.try_emplace(key, periods.size());
        if (inserted)
            periods.emplace_back();
        periods[it->second].addRowValue(*v);
    }
    ValueList periodValues;
    periodValues.reserve(periods.size());
    for (const RunningSum &sum : periods)
        periodValues.push_back(sum.sum());
    Value combined = combine(periodValues, query.type);
    if (combined.isDouble() && std::isinf(combined.toDouble()) && combined.toDouble() > 0)
        combined = 0;
    return TextQueryVariableResult{combined, count};
}

TextQueryWidgetController::TextQueryWidgetController(ZavorizWidget widget, WidgetMetricQuery query, QObject *parent)
    : AbstractZavorizWidgetController(std::move(widget), parent), m_run(std::move(query))
{
    const QDateTime now = QDateTime::currentDateTime();
    m_timeRange = {now.addDays(-30), now};
}

QFuture<void> TextQueryWidgetController::updateWidget(const ZavorizWidget &widget)
{
    // These are set before the base call because fetchData reads the members, not the record.
    m_filters = widget.filters;
    m_timeRange = toDateTimeRange(widget.timeRange);
    if (widget.queryVariable)
        m_query = *widget.queryVariable;
    return AbstractZavorizWidgetController::updateWidget(widget);
}

void TextQueryWidgetController::onInit()
{
    // The context object drops the call if the controller is destroyed before the event loop gets
    // to it.
    QTimer::singleShot(0, this, [this] { updateWidget(widget()); });
}

void TextQueryWidgetController::setQuery(const TextQueryVariable &query)
{
    // The base version is called by name: this class's override would read the query, filters and
    // range back from the stored record and undo the change.
    m_query = query;
    AbstractZavorizWidgetController::updateWidget(widget());
}

void TextQueryWidgetController::setFilters(const ZavorizFilters &filters)
{
    m_filters = filters;
    AbstractZavorizWidgetController::updateWidget(widget());
}

void TextQueryWidgetController::setTimeRange(const DateTimeRange &range)
{
    m_timeRange = range;
    AbstractZavorizWidgetController::updateWidget(widget());
}

QFuture<void> TextQueryWidgetController::fetchData(quint64 fetch)
{
    // Without a variable nothing is touched: an earlier result or error stays and no signal goes
    // out.
    if (m_query.variable.isEmpty())
        return QtFuture::makeReadyFuture();
    m_hasError = false;
    m_errorMessage.clear();
    m_result.reset();
    emit stateChanged();
    if (getDomainTypeStringFromVariable(m_query.variable).isEmpty())
        return QtFuture::makeReadyFuture();
    MetricQueryOptions options;
    options.filters = m_filters;
    options.performDateCombining = true;
    // A copy, so the rows are computed with the query they were fetched for even if setQuery runs
    // meanwhile.
    const TextQueryVariable query = m_query;
    auto fail = [this, fetch](const QString &error) {
        if (!isLatestFetch(fetch))
            return;
        getLogger(QStringLiteral("TextQueryWidget")).error(QStringLiteral("Error fetching text query data: %1").arg(error));
        m_hasError = true;
        // The view gets this fixed text; the cause goes only to the log.
        m_errorMessage = failedToLoad;
        m_result.reset();
        emit stateChanged();
    };
    return onFailedIn(thenIn(m_run({query.variable}, m_timeRange, options), this,
                             [this, fetch, query, fail](const ValueList &rows) {
                                 if (!isLatestFetch(fetch))
                                     return;
                                 QString error;
                                 std::optional<TextQueryVariableResult> result =
                                     computeTextQueryResult(rows, query, &error);
                                 if (!result) {
                                     fail(error);
                                     return;
                                 }
                                 m_result = std::move(result);
                                 emit stateChanged();
                             }),
                      this, [fail](const std::exception &e) { fail(QString::fromUtf8(e.what())); });
}

}  // namespace zavoriz

#include "moc_text_query_widget_controller.cpp"
