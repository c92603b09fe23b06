/*
 * Loads the sessions for a map widget and keeps the state its view shows. Settings from the widget
 * record or the setters are stored in members first, and fetchData then reads them, numbers the
 * load and starts the query. The result replaces the session list only if no newer load has begun
 * meanwhile. Map options, selection and camera are kept beside this and start no load.
 */
#include "training/components/map/multi_session_map_with_query_controller.h"

#include "core/zavoriz_widget_time_range_dates.h"
#include "training/components/map/multi_session_map_model.h"
#include "training/routes/training_session_with_route.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace zavoriz {

namespace {

Logger sessionMapLogger() { return getLogger(QStringLiteral("session_map")); }

} // namespace

QFuture<std::vector<TrainingSessionWithTags>> loadMapSessions(ZavorizDatabase &database, const QDateTime &start,
                                                              const QDateTime &end, const ZavorizFilters &filters,
                                                              std::optional<int> maxItems)
{
    // Shared with the continuation, which runs after this function may have returned; the time
    // covers the query but not the conversion below.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return recoverFailure(
        andThen(
            getSessionsWithRoutesForMap(database, start, end, filters, maxItems),
            [timer](const std::vector<TrainingSessionWithRoute> &records) {
                sessionMapLogger().debug(
                    QStringLiteral("Fetched %1 sessions for map display using optimized query in %2ms")
                        .arg(records.size())
                        .arg(timer->elapsed()));
                std::vector<TrainingSessionWithTags> sessions;
                sessions.reserve(records.size());
                for (const TrainingSessionWithRoute &record : records) {
                    // Caught for each record, so one that cannot be converted is logged and left
                    // out while the others still reach the map.
                    try {
                        sessions.push_back(sessionFromRouteRecord(record));
                    } catch (const std::exception &e) {
                        sessionMapLogger().error(
                            QStringLiteral(
                                "Error converting TrainingSessionWithRoute to TrainingSessionWithTags: %1")
                                .arg(QString::fromUtf8(e.what())));
                    }
                }
                return sessions;
            }),
        [](const std::exception &e) {
            sessionMapLogger().error(QStringLiteral("Error fetching data: %1").arg(QString::fromUtf8(e.what())));
            return std::vector<TrainingSessionWithTags>{};
        });
}

// The initial range of 604,800 seconds, which is 7 days, is replaced at once by takeSettings. The
// base class gets a copy of the widget, so the parameter can still be read in the body.
MultiSessionMapWithQueryController::MultiSessionMapWithQueryController(ZavorizWidget widget, ZavorizDatabase &database,
                                                                       QObject *parent)
    : AbstractZavorizWidgetController(widget, parent), m_database(database),
      m_dateRange{QDateTime::currentDateTime().addSecs(-604800), QDateTime::currentDateTime()}
{
    takeSettings(widget);
}

// Only stores the settings; loading is left to the caller. A record without map options brings
// back the defaults, even after setMapOptions.
void MultiSessionMapWithQueryController::takeSettings(const ZavorizWidget &widget)
{
    m_dateRange = toDateTimeRange(widget.timeRange);
    m_filters = widget.filters;
    m_maxItems = widget.maxItems;
    const SessionMapOptions options = widget.sessionMapOptions.value_or(defaultMapOptions());
    if (!(options == m_mapOptions)) {
        m_mapOptions = options;
        emit mapOptionsChanged();
    }
}

void MultiSessionMapWithQueryController::onInit()
{
    // With this object as context the call is dropped if the controller is destroyed first. The
    // record is read when the timer fires, not now.
    QTimer::singleShot(0, this, [this] { updateWidget(widget()); });
}

QFuture<void> MultiSessionMapWithQueryController::updateWidget(const ZavorizWidget &widget)
{
    // Must come before the base class call, so that a load started there reads the new range,
    // filters and limit.
    takeSettings(widget);
    return AbstractZavorizWidgetController::updateWidget(widget);
}

// The range holds until the next updateWidget, which takes it from the record again; the same goes
// for setFilters.
QFuture<void> MultiSessionMapWithQueryController::setDateRange(const DateTimeRange &range)
{
    m_dateRange = range;
    return fetchData(fetchNumber());
}

QFuture<void> MultiSessionMapWithQueryController::setFilters(const ZavorizFilters &filters)
{
    m_filters = filters;
    return fetchData(fetchNumber());
}

void MultiSessionMapWithQueryController::setMapOptions(const SessionMapOptions &options)
{
    if (options == m_mapOptions)
        return;
    m_mapOptions = options;
    emit mapOptionsChanged();
}

void MultiSessionMapWithQueryController::saveMapPosition(const LatLng &centre, double zoom)
{
    m_mapCentre = centre;
    m_mapZoom = zoom;
}

// Kept as a Value map, not as an index, so a later load that replaces the list does not disturb
// it.
void MultiSessionMapWithQueryController::onSessionSelected(const TrainingSessionWithTags &session)
{
    m_selectedSession = session.trainingSession.toMapDomainPrefixed();
    emit selectedSessionChanged();
}

// A load that starts while another is running sends no second signal.
void MultiSessionMapWithQueryController::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

// The number passed in is not used; m_load alone decides which result counts.
QFuture<void> MultiSessionMapWithQueryController::fetchData(quint64)
{
    // Every load (a new record, range or filters) supersedes the ones before it.
    const quint64 load = ++m_load;
    setLoading(true);
    // QPromise can only be moved, so it is shared to let the callback hold it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Replaced before the query starts, so loaded() refers to this load from here on.
    m_loaded = promise->future();
    const std::optional<int> limit = m_maxItems ? std::optional<int>(int(*m_maxItems)) : std::nullopt;
    thenIn(loadMapSessions(m_database, m_dateRange.start, m_dateRange.end, m_filters, limit), this,
           [this, load, promise](std::vector<TrainingSessionWithTags> sessions) {
               // An outdated result is dropped and leaves the loading flag to the newer load. The
               // list is set before the flag, so listeners to isLoadingChanged find the new
               // sessions.
               if (load == m_load) {
                   m_sessions = std::move(sessions);
                   emit sessionsChanged();
                   setLoading(false);
               }
               // Done for outdated loads too, or those waiting on their future would not see it
               // finish.
               promise->finish();
           });
    return m_loaded;
}

} // namespace zavoriz

#include "moc_multi_session_map_with_query_controller.cpp"
