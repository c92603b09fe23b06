/*
 * Loads the records of the shown month and keeps them as the days a view reads. One load is a
 * chain of queries whose answers collect in a shared object, from which the days are built in a
 * single step at the end. Loads are numbered, and an answer that no longer carries the latest
 * number is ignored, so an older load cannot overwrite a newer one. Views follow through
 * stateChanged, which is emitted when a load begins and when the current one ends.
 */
#include "home/widgets/calendar/basic_calendar_query_controller.h"

#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/future_chain.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QTimer>

#include <memory>

namespace zavoriz {

namespace {

Logger basicCalendarLog()
{
    return getLogger(QStringLiteral("BasicCalendar"));
}

CalendarConfiguration basicConfigurationOf(const ZavorizWidget &widget)
{
    return widget.calendarConfiguration.value_or(CalendarConfiguration{});
}

// What one load gathers before the days are built.
struct BasicCalendarLoad {
    ValueList sessions;
    // This and the metrics stay empty when their query fails; the days are then built without
    // them.
    QList<PlannedTrainingSession> planned;
    std::vector<TagModel> tags;
    ValueList metrics;
};

} // namespace

// Sets the configuration and range from the record but loads nothing; onInit starts the first
// load.
BasicCalendarQueryController::BasicCalendarQueryController(const ZavorizWidget &widget,
                                                           WidgetDataSources sources, QObject *parent)
    : AbstractZavorizWidgetController(widget, parent), m_sources(std::move(sources)),
      m_configuration(basicConfigurationOf(widget)), m_dateRange(toDateTimeRange(widget.timeRange))
{
}

void BasicCalendarQueryController::onInit()
{
    // The record is read when the timer fires, not now. Passing this as context drops the call if
    // the controller is destroyed first.
    QTimer::singleShot(0, this, [this] { updateWidget(widget()); });
}

QFuture<void> BasicCalendarQueryController::updateWidget(const ZavorizWidget &widget)
{
    basicCalendarLog().debug(QStringLiteral("updateWidget: %1")
                                 .arg(QString::fromUtf8(basicConfigurationOf(widget).toMap().toJsonText())));
    // Both members are set before the base class takes over, because fetchData reads the range and
    // fetchDataForRange reads the selected variables from them.
    m_configuration = basicConfigurationOf(widget);
    m_dateRange = toDateTimeRange(widget.timeRange);
    emit stateChanged();
    return AbstractZavorizWidgetController::updateWidget(widget);
}

// The number passed in is not used; m_load decides which answer is current.
QFuture<void> BasicCalendarQueryController::fetchData(quint64)
{
    return fetchDataForRange(m_dateRange);
}

// Going through updateWidget means the shown month also returns to the record's time range.
void BasicCalendarQueryController::updateConfiguration(const CalendarConfiguration &configuration)
{
    updateWidget(widget().copyWith({.calendarConfiguration = configuration}));
}

void BasicCalendarQueryController::onDateRangeChanged(const DateTimeRange &range)
{
    // One change, already loading: a view never sees the new month without its records.
    m_dateRange = range;
    // fetchDataForRange does not set m_dateRange itself, so a direct call fills the days without
    // moving the shown range.
    fetchDataForRange(range);
}

void BasicCalendarQueryController::setNavigatingForward(bool forward)
{
    if (m_navigatingForward == forward)
        return;
    m_navigatingForward = forward;
    emit stateChanged();
}

QFuture<void> BasicCalendarQueryController::fetchDataForRange(const DateTimeRange &range)
{
    // If load 4 is running when load 5 starts, the answer of 4 finds m_load at 5 and is dropped.
    const quint64 load = ++m_load;
    m_loading = true;
    emit stateChanged();
    // Copied so that the query and the building of the days use the same variables, even if the
    // configuration changes while the load runs.
    const std::vector<ZavorizVariable> variables = m_configuration.selectedVariables;
    QStringList metricVariables;
    for (const ZavorizVariable &variable : variables)
        metricVariables << variable.variable;
    const ZavorizFilters filters = widget().filters;
    const WidgetDataSources sources = m_sources;
    // The steps share this object and hold copies of everything else, not the controller; only the
    // final continuation touches members.
    auto gathered = std::make_shared<BasicCalendarLoad>();

    // Read from the inside out: recorded sessions, planned sessions, tags, metrics. Each query
    // starts after the one before it has answered, and unwrapped flattens the future a step
    // returns.
    QFuture<BasicCalendarLoad> loaded =
        andThen(
            unwrapped(andThen(
                unwrapped(andThen(
                    unwrapped(andThen(
                        sources.loadTrainingSessions(range.start, range.end, basicCalendarSessionVariables()),
                        [sources, range, gathered](ValueList sessions) {
                            gathered->sessions = std::move(sessions);
                            // settle turns a failure into an Outcome, so the chain goes on without
                            // planned sessions. The queries for recorded sessions and tags are not
                            // settled here, so a failure of either fails the whole load.
                            return settle(sources.loadPlannedSessions(range.start, range.end));
                        })),
                    [sources, range, gathered](Outcome<QList<PlannedTrainingSession>> planned) {
                        if (planned.ok()) {
                            gathered->planned = std::move(*planned.value);
                            basicCalendarLog().debug(
                                QStringLiteral("Fetched %1 planned sessions for date range %2 to %3")
                                    .arg(gathered->planned.size())
                                    .arg(range.start.toString(Qt::ISODate), range.end.toString(Qt::ISODate)));
                        } else {
                            basicCalendarLog().error(
                                QStringLiteral("Error fetching planned sessions: %1").arg(planned.error));
                        }
                        return sources.loadTagsForDateRange(range.start, range.end);
                    })),
                [sources, range, gathered, metricVariables, filters](std::vector<TagModel> tags) {
                    gathered->tags = std::move(tags);
                    // Without metrics there is nothing to ask; a ready, empty success keeps the
                    // return type the same as the real query's.
                    if (metricVariables.isEmpty())
                        return readyFuture(Outcome<ValueList>::success({}));
                    MetricQueryOptions options;
                    // The widget's filters narrow the metric values too.
                    if (!filters.empty())
                        options.filters = filters;
                    return settle(sources.queryMetrics(metricVariables, range, options));
                })),
            [gathered](Outcome<ValueList> metrics) {
                if (metrics.ok())
                    gathered->metrics = std::move(*metrics.value);
                else
                    basicCalendarLog().error(
                        QStringLiteral("Error fetching variable data for range: %1").arg(metrics.error));
                // Nothing reads the shared object after this step, so its contents can be moved
                // out.
                return std::move(*gathered);
            });
    return thenIn(settle(loaded), this, [this, load, range, variables](Outcome<BasicCalendarLoad> outcome) {
        // Leaves m_loading alone too, since the newer load is responsible for clearing it.
        if (load != m_load)
            return;
        if (outcome.ok()) {
            const BasicCalendarLoad &data = *outcome.value;
            m_days = buildBasicCalendarDays(range, variables, data.sessions, data.planned, data.tags,
                                            data.metrics);
        } else {
            basicCalendarLog().error(QStringLiteral("Error fetching calendar data: %1").arg(outcome.error));
            // After a failure no days are kept, so those of the earlier range do not stand under
            // the new one.
            m_days.clear();
        }
        m_loading = false;
        emit stateChanged();
    });
}

} // namespace zavoriz

#include "moc_basic_calendar_query_controller.cpp"
