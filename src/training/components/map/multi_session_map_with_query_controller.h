#pragma once

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "core/value.h"
#include "core/zavoriz_widget.h"
#include "platform/map_tiles.h"
#include "training/model/training_session_with_tags.h"
#include "utils/time_utils.h"

#include <QFuture>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The sessions of a time range that pass the filters, as light records with their lap routes,
// each made a session whose laps carry positions only (newest first). Logs how long the load
// took. Never fails: a failing query gives an empty list (logged).
QFuture<std::vector<TrainingSessionWithTags>> loadMapSessions(ZavorizDatabase &database, const QDateTime &start,
                                                              const QDateTime &end, const ZavorizFilters &filters,
                                                              std::optional<int> maxItems);

// The state of a dashboard "sessionMap" widget: the query settings taken from the widget
// record (time range, filters, at most maxItems sessions), the loaded sessions, the map options,
// the session selected on the map and the camera the user left the map at (in memory only).
// Only the newest load counts. Registered by the dashboard under the widget's id as its widget
// controller. UI thread.
class MultiSessionMapWithQueryController final : public AbstractZavorizWidgetController {
    Q_OBJECT
public:
    // The options of a record without any: clustering by route similarity within 100 m, groups
    // of at least 2, no colouring by tags or types.
    static SessionMapOptions defaultMapOptions() { return SessionMapOptions{}; }

    MultiSessionMapWithQueryController(ZavorizWidget widget, ZavorizDatabase &database, QObject *parent = nullptr);

    const DateTimeRange &dateRange() const { return m_dateRange; }
    const ZavorizFilters &filters() const { return m_filters; }
    const std::optional<qint64> &maxItems() const { return m_maxItems; }
    const std::vector<TrainingSessionWithTags> &sessions() const { return m_sessions; }
    bool isLoading() const { return m_loading; }
    const Value &selectedSession() const { return m_selectedSession; }
    const SessionMapOptions &mapOptions() const { return m_mapOptions; }
    const std::optional<LatLng> &mapCentre() const { return m_mapCentre; }
    double mapZoom() const { return m_mapZoom; }
    // Ends when the newest load has ended.
    QFuture<void> loaded() const { return m_loaded; }

    // The first load, after the current event.
    void onInit() override;
    QFuture<void> updateWidget(const ZavorizWidget &widget) override;
    QFuture<void> setDateRange(const DateTimeRange &range);
    QFuture<void> setFilters(const ZavorizFilters &filters);
    // Redraws with other colouring; no new load. Notifies only on a change.
    void setMapOptions(const SessionMapOptions &options);
    void saveMapPosition(const LatLng &centre, double zoom);
    void onSessionSelected(const TrainingSessionWithTags &session);

signals:
    void sessionsChanged();
    void isLoadingChanged();
    void mapOptionsChanged();
    void selectedSessionChanged();

protected:
    QFuture<void> fetchData(quint64 fetch) override;

private:
    void takeSettings(const ZavorizWidget &widget);
    void setLoading(bool loading);

    ZavorizDatabase &m_database;
    DateTimeRange m_dateRange;
    ZavorizFilters m_filters;
    std::optional<qint64> m_maxItems;
    std::vector<TrainingSessionWithTags> m_sessions;
    bool m_loading = false;
    Value m_selectedSession = Value::map();
    SessionMapOptions m_mapOptions;
    std::optional<LatLng> m_mapCentre;
    double m_mapZoom = 12.0;
    quint64 m_load = 0;
    QFuture<void> m_loaded = QtFuture::makeReadyFuture();
};

} // namespace zavoriz
