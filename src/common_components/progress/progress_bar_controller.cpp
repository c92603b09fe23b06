/*
 * Holds the settings of one progress bar, queries its metric for the current period and turns the
 * rows into a value and its progress. Settings come in from the widget record through updateWidget
 * or singly through the setters, and both ways lead to a fetch by the base class. fetchData resets
 * the figures, runs the query and lets handleDataResult compute the new ones, provided no later
 * fetch has begun. Each visible change is announced with stateChanged.
 */
#include "common_components/progress/progress_bar_controller.h"

#include "common_components/progress/progress_bar_rules.h"
#include "common_components/value_formatting.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/util.h"

namespace zavoriz {

namespace {

Logger logger() { return getLogger(QStringLiteral("ProgressBar")); }

} // namespace

// An empty clock is replaced by the system's local time, so m_now can be called without a check.
ProgressBarController::ProgressBarController(ZavorizWidget widget, WidgetMetricQuery query, Clock now, QObject *parent)
    : AbstractZavorizWidgetController(std::move(widget), parent), m_run(std::move(query)),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); }))
{
    m_targetDelay.setSingleShot(true);
    // A coarse timer may fire up to 5% early; the fetch waits the whole 300 ms.
    m_targetDelay.setTimerType(Qt::PreciseTimer);
    m_targetDelay.setInterval(300);
    connect(&m_targetDelay, &QTimer::timeout, this, &ProgressBarController::fetchNow);
}

QFuture<void> ProgressBarController::updateWidget(const ZavorizWidget &widget)
{
    m_filters = widget.filters;
    m_widgetType = widget.type == ZavorizWidgetType::CircularProgressBar ? ProgressWidgetType::Circular : ProgressWidgetType::Linear;
    // A record without a target leaves the present variable, target, type and granularity as they
    // are.
    if (widget.progressTarget) {
        const ProgressTarget &t = *widget.progressTarget;
        m_variable = t.variable;
        m_target = t.target;
        m_type = t.type;
        m_granularity = t.granularity;
        m_targetText = toStringAsFixed(t.target, 2);
    }
    emit stateChanged();
    // Comes last because the fetch it starts reads the members set above.
    return AbstractZavorizWidgetController::updateWidget(widget);
}

void ProgressBarController::onInit()
{
    m_targetText = m_target ? toStringAsFixed(*m_target, 2) : QString();
    // Passing this as the context cancels the call if the controller is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, [this] { updateWidget(widget()); });
}

QStringList ProgressBarController::validate()
{
    QStringList errors;
    if (!m_variable || m_variable->isEmpty())
        errors << QStringLiteral("variable");
    if (!m_target)
        errors << QStringLiteral("target");
    if (!m_granularity)
        errors << QStringLiteral("timeType");
    if (!m_type)
        errors << QStringLiteral("type");
    bool reads = false;
    m_targetText.toDouble(&reads);
    if (m_targetText.isEmpty() || !reads)
        errors << QStringLiteral("target");
    // Stored before the signal, so that a slot reading errors() sees the new list.
    m_errors = errors;
    emit stateChanged();
    return errors;
}

void ProgressBarController::setVariable(const QString &variable)
{
    clearErrors();
    m_variable = variable;
    fetchNow();
}

void ProgressBarController::setType(CalculationType type)
{
    clearErrors();
    m_type = type;
    fetchNow();
}

void ProgressBarController::setTimeType(ProgressTargetGranularity granularity)
{
    clearErrors();
    m_granularity = granularity;
    fetchNow();
}

void ProgressBarController::setFilters(const ZavorizFilters &filters)
{
    clearErrors();
    m_filters = filters;
    fetchNow();
}

void ProgressBarController::setTarget(double target)
{
    clearErrors();
    m_target = target;
    emit stateChanged();
    // Changes at 0, 100 and 200 ms lead to one fetch at about 500 ms. m_target itself is already
    // new, so a fetch started by another setter in between uses it.
    m_targetDelay.start();   // restarts a pending delay
}

void ProgressBarController::setTargetText(const QString &text)
{
    // The text starts no fetch of its own; validate() checks later whether it reads as a number.
    if (text == m_targetText)
        return;
    m_targetText = text;
    clearErrors();
}

void ProgressBarController::clearErrors()
{
    if (m_errors.isEmpty())
        return;
    m_errors.clear();
    emit stateChanged();
}

// A fetch under the base's counter, not awaited.
void ProgressBarController::fetchNow()
{
    // Calls the base version on purpose: this class's override would reload the settings from the
    // stored record and overwrite what a setter has just changed.
    AbstractZavorizWidgetController::updateWidget(widget());
}

QFuture<void> ProgressBarController::fetchData(quint64 fetch)
{
    if (!m_variable || m_variable->isEmpty() || !m_type || !m_target || !m_granularity)
        return QtFuture::makeReadyFuture();
    // The figures go to zero while the query runs, but m_rows keeps the former rows until an
    // answer or an error arrives.
    m_value = 0;
    m_progress = 0;
    emit stateChanged();
    const QString variable = *m_variable;
    // No query runs for a variable without a domain type, and the figures stay at zero.
    if (getDomainTypeStringFromVariable(variable).isEmpty()) {
        logger().debug(QStringLiteral("ProgressBar fetchData: Empty dataType for variable %1").arg(variable));
        return QtFuture::makeReadyFuture();
    }
    MetricQueryOptions options;
    options.filters = m_filters;
    options.performDateCombining = true;
    return onFailedIn(
        thenIn(m_run({variable}, getDateRangeForGranularity(*m_granularity, m_now()), options), this,
               [this, fetch](const ValueList &rows) {
                   // Queries may finish out of order; without this check a slow older answer would
                   // replace the result of a newer one.
                   if (!isLatestFetch(fetch))
                       return;
                   m_rows = rows;
                   handleDataResult(rows);
               }),
        this, [this, fetch](const std::exception &e) {
            // A late failure of an older query must not wipe a newer result either.
            if (!isLatestFetch(fetch))
                return;
            logger().error(QStringLiteral("ProgressBar fetchData: Error fetching data: %1").arg(QString::fromUtf8(e.what())));
            m_rows.clear();
            m_value = 0;
            m_progress = 0;
            emit stateChanged();
        });
}

void ProgressBarController::handleDataResult(const ValueList &rows)
{
    if (!m_variable || !m_target) {
        logger().debug(QStringLiteral("ProgressBar handleDataResult: Missing variable or target - variable: %1, target: %2")
                           .arg(m_variable.value_or(QStringLiteral("null")),
                                m_target ? formatDouble(*m_target) : QStringLiteral("null")));
        return;
    }
    if (!m_type) {
        m_value = 0;
        m_progress = 0;
    } else {
        // Uses the settings of this moment, not those at the query's start: if setTarget is called
        // while a query runs, the answer is measured against the new target.
        const ProgressResult result = computeProgress(rows, *m_variable, *m_type, *m_target);
        m_value = result.value;
        m_progress = result.progress;
    }
    emit stateChanged();
}

}  // namespace zavoriz

#include "moc_progress_bar_controller.cpp"
