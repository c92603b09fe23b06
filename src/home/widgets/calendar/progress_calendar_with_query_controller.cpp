/*
 * Keeps the day entries of a progress calendar in step with its record and the period on show.
 * Each update ends in the base class's updateWidget, which takes the record and leads to
 * fetchData; that queries the metric, then the tags of the same range, and joins both into
 * entries. The period lives in m_dateRange and fetchData reads it from there, so it has to be set
 * before a record is applied. Views follow through stateChanged, emitted when a fetch starts and
 * again when its answer is taken.
 */
#include "home/widgets/calendar/progress_calendar_with_query_controller.h"

#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QStringList>

#include <memory>

namespace zavoriz {

namespace {

CalendarConfiguration progressConfigurationOf(const ZavorizWidget &widget)
{
    return widget.calendarConfiguration.value_or(CalendarConfiguration{});
}

Logger progressCalendarLog()
{
    return getLogger(QStringLiteral("ProgressCalendar"));
}

} // namespace

ProgressCalendarWithQueryController::ProgressCalendarWithQueryController(const ZavorizWidget &widget,
                                                                         WidgetDataSources sources,
                                                                         QObject *parent)
    : AbstractZavorizWidgetController(widget, parent), m_sources(std::move(sources)),
      m_configuration(progressConfigurationOf(widget)),
      m_dateRange{QDateTime::currentDateTime().addSecs(-365 * 24 * 3600), QDateTime::currentDateTime()}
{
}

void ProgressCalendarWithQueryController::onInit()
{
    // Goes through the override, so the 365 days set by the constructor give way to the current
    // month or year before the first fetch.
    updateWidget(widget());
}

QFuture<void> ProgressCalendarWithQueryController::updateWidget(const ZavorizWidget &widget)
{
    m_configuration = progressConfigurationOf(widget);
    m_dateRange = currentCalendarPeriod(m_configuration.calendarType);
    emit stateChanged();
    return AbstractZavorizWidgetController::updateWidget(widget);
}

ProgressTarget ProgressCalendarWithQueryController::defaultProgressTarget()
{
    // A first updateTarget(50) on a record without a target thus stores 50 with a less-than limit.
    ProgressTarget target;
    target.limitType = LimitType::LessThan;
    return target;
}

ProgressTarget ProgressCalendarWithQueryController::currentTarget() const
{
    return widget().progressTarget.value_or(defaultProgressTarget());
}

void ProgressCalendarWithQueryController::applyRecord(const ZavorizWidget &widget)
{
    // The qualified call bypasses this class's updateWidget, which would put m_dateRange back to
    // the current period; an edit made while an earlier month is shown keeps that month.
    AbstractZavorizWidgetController::updateWidget(widget);
}

void ProgressCalendarWithQueryController::updateTimeRange(const ZavorizWidgetTimeRange &range)
{
    // One clock reading serves both ends. The fallbacks, 30 days back and now, go to m_dateRange
    // alone; the record keeps its open ends.
    const QDateTime now = QDateTime::currentDateTime();
    m_dateRange = {range.start.value_or(now.addDays(-30)), range.end.value_or(now)};
    emit stateChanged();
    applyRecord(widget().copyWith({.timeRange = range}));
}

void ProgressCalendarWithQueryController::updateCalendarConfiguration(
    const CalendarConfiguration &configuration)
{
    m_configuration = configuration;
    emit stateChanged();
    applyRecord(widget().copyWith({.calendarConfiguration = configuration}));
}

void ProgressCalendarWithQueryController::updateLimitType(LimitType limitType)
{
    ProgressTarget target = currentTarget();
    target.limitType = limitType;
    applyRecord(widget().copyWith({.progressTarget = target}));
}

void ProgressCalendarWithQueryController::updateTarget(double value)
{
    ProgressTarget target = currentTarget();
    target.target = value;
    applyRecord(widget().copyWith({.progressTarget = target}));
}

void ProgressCalendarWithQueryController::updateQueryVariable(const TextQueryVariable &variable)
{
    applyRecord(widget().copyWith({.queryVariable = variable}));
}

void ProgressCalendarWithQueryController::updateFilters(const ZavorizFilters &filters)
{
    applyRecord(widget().copyWith({.filters = filters}));
}

void ProgressCalendarWithQueryController::onDateRangeChanged(const DateTimeRange &range)
{
    if (range == m_dateRange)
        return;
    m_dateRange = range;
    emit stateChanged();
    // The record is unchanged; applying it again starts the fetch for the new period.
    applyRecord(widget());
}

QFuture<void> ProgressCalendarWithQueryController::fetchData(quint64 fetch)
{
    m_loading = true;
    m_hasError = false;
    m_errorMessage.clear();
    emit stateChanged();

    // Copies, since the answers come later, when the held record and period may have moved on.
    const ZavorizWidget record = widget();
    const DateTimeRange range = m_dateRange;
    const QStringList variables =
        record.queryVariable ? QStringList{record.queryVariable->variable} : QStringList{};
    progressCalendarLog().debug(QStringLiteral("Fetching calendar data for %1, date range start: %2, end: %3")
                                    .arg(variables.join(QString()), range.start.toString(Qt::ISODate),
                                         range.end.toString(Qt::ISODate)));
    MetricQueryOptions options;
    options.filters = record.filters;
    const WidgetDataSources sources = m_sources;
    // The last step is handed only the tags, so the rows wait here until both are present.
    auto rows = std::make_shared<ValueList>();
    QFuture<std::vector<CalendarInput>> inputs = andThen(
        unwrapped(andThen(m_sources.queryMetrics(variables, range, options),
                          [sources, range, rows](ValueList queried) {
                              *rows = std::move(queried);
                              return sources.loadTagsForDateRange(range.start, range.end);
                          })),
        [record, rows](std::vector<TagModel> tags) { return convertToCalendarInputs(record, *rows, tags); });
    return thenIn(settle(inputs), this, [this, fetch](Outcome<std::vector<CalendarInput>> outcome) {
        // An outdated answer leaves the state alone, so m_loading stays true for the newer fetch.
        if (!isLatestFetch(fetch))
            return;
        if (outcome.ok()) {
            m_inputs = std::move(*outcome.value);
        } else {
            progressCalendarLog().error(
                QStringLiteral("Error fetching calendar data: %1").arg(outcome.error));
            // The log gets the cause, the view a fixed text. The entries are cleared so that those
            // of the previous period do not remain under the new one.
            m_hasError = true;
            m_errorMessage = QStringLiteral("Failed to load calendar data. Please try again.");
            m_inputs.clear();
        }
        m_loading = false;
        emit stateChanged();
    });
}

} // namespace zavoriz

#include "moc_progress_calendar_with_query_controller.cpp"
