#pragma once

#include "common_components/graph/graph_with_data_query_controller.h"
#include "core/graph_configuration.h"
#include "core/metric_statistics.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_widget_time_range.h"
#include "common_components/graph/random_color.h"
#include "metrics/saved_view.h"
#include "utils/enum_names.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zavoriz {

class AbstractSavedViewsRepository;
class GraphWithControlButtonsController;
class HomePageController;
class PreferencesStore;
class ServiceRegistry;
class ToastService;

// The layout of the metrics explorer's graphs; stored as "GraphLayoutMode.list" or "...grid".
enum class GraphLayoutMode { List, Grid };
template <> struct EnumNames<GraphLayoutMode> {
    static constexpr const char *typeName = "GraphLayoutMode";
    static constexpr std::array<const char *, 2> names{"list", "grid"};
};

// What the explorer works with. Every service may be missing (then that part does nothing, or
// for the query, fetches nothing); the pointees outlive the controller.
struct MetricsPageServices {
    GraphMetricQuery query;   // one row per record, no day combining
    GraphTagQuery tags;       // the stored tags of a range, for the graphs that draw them
    AbstractSavedViewsRepository *savedViews = nullptr;
    PreferencesStore *preferences = nullptr;
    ToastService *toasts = nullptr;
    std::function<HomePageController *()> homePage;
    // The toolbar controller a graph card registered under the graph's id, and its removal.
    std::function<GraphWithControlButtonsController *(const QString &graphId)> toolbarController;
    std::function<void(const QString &graphId)> removeToolbarController;

    // The app's services from the registry (the queries, the saved views, the toasts, the home
    // page and the cards' toolbar controllers by graph id).
    static MetricsPageServices fromRegistry(ServiceRegistry &registry, PreferencesStore &preferences);
};

// The state of the metrics explorer: the graphs (sorted by position), their processed series,
// the page-wide filters and time range that a graph or one of its metrics can override, the
// list or grid layout, the saved views and the selected one, and the chat panel flag. One
// instance without a tag serves the explorer page for the whole process; the home page seeds
// one per edited graph widget, registered under the widget's id.
//
// Data comes from the metric query: per graph, the metrics without filters or range of their
// own share one query, each other metric costs one more. Per graph an answer older than the
// newest request is dropped. Operations on a graph or metric that is gone are logged and
// change nothing. UI thread only; its continuations use it as context, so it must outlive its
// work (the registry owns it).
class MetricsPageController final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *layoutModeKey = "metrics_layout_mode";

    struct Initial {
        std::optional<GraphConfiguration> graphConfiguration;
        std::optional<ZavorizFilters> filters;
        std::optional<ZavorizWidgetTimeRange> dashboardWidgetTimeRange;
    };

    explicit MetricsPageController(MetricsPageServices services, Initial initial = {}, QObject *parent = nullptr);
    ~MetricsPageController() override;

    // Observable values.
    const std::vector<GraphConfiguration> &graphs() const { return m_graphs; }
    // The series of a graph; empty for a graph without an entry.
    const VariablesWithData &graphData(const QString &graphId) const;
    const std::map<QString, VariablesWithData> &graphsData() const { return m_graphsData; }
    const ZavorizFilters &filters() const { return m_filters; }
    const std::optional<ZavorizWidgetTimeRange> &dashboardWidgetTimeRange() const { return m_timeRange; }
    GraphLayoutMode layoutMode() const { return m_layoutMode; }
    const QList<SavedView> &savedViews() const { return m_savedViews; }
    const std::optional<SavedView> &selectedSavedView() const { return m_selectedSavedView; }
    bool isChatVisible() const { return m_chatVisible; }
    const MetricsPageServices &services() const { return m_services; }
    // The graph of the id, or nullptr.
    const GraphConfiguration *graph(const QString &graphId) const;

    // Effective ranges and filters: the first one set (the first non-empty filter list) of
    // metric, graph, page and the default range. An unknown graph or metric gives the page's.
    ZavorizWidgetTimeRange getEffectiveTimeRange(const QString &graphId) const;
    ZavorizFilters getEffectiveFilters(const QString &graphId) const;
    ZavorizWidgetTimeRange getEffectiveTimeRangeForVariable(const QString &graphId, const QString &key) const;
    ZavorizFilters getEffectiveFiltersForVariable(const QString &graphId, const QString &key) const;

    // Run once when registered: the layout preference, the saved views and the data.
    void onInit();

    QFuture<void> updateData();
    // Never fails: a failure leaves the graph without series (logged).
    QFuture<void> fetchDataForGraph(const QString &graphId);

    void addGraph();
    void removeGraph(const QString &graphId);
    void onChangeGraphChanged(const GraphConfiguration &graph);
    QFuture<void> saveVariables(const QString &graphId, const std::vector<ZavorizVariable> &variables);

    void setGraphSpecificTimeRange(const QString &graphId, const ZavorizWidgetTimeRange &range);
    void clearGraphSpecificTimeRange(const QString &graphId);
    void setGraphSpecificFilters(const QString &graphId, const ZavorizFilters &filters);
    void clearGraphSpecificFilters(const QString &graphId);
    void onClearVariableTimeRange(const QString &graphId, const QString &key);

    QFuture<void> setDashboardWidgetTimeRange(const ZavorizWidgetTimeRange &range);
    void setFilters(const ZavorizFilters &filters);
    void toggleLayoutMode();
    void setChatVisible(bool visible);
    void toggleChatVisible() { setChatVisible(!m_chatVisible); }

    // Saved views. Each finishes with the error text, empty when it worked; a failure is
    // logged and shown as an error toast.
    QFuture<QString> saveCurrentView(const QString &name);
    QFuture<QString> updateSavedView(const SavedView &view);
    QFuture<QString> deleteSavedView(const SavedView &view);
    QFuture<void> loadSavedView(const SavedView &view);
    void clearSelectedSavedView();

    // The names of all dashboards (empty without the home page); adds a graph (the first one
    // when no graph has the id) as a 5 by 4 "New graph" widget. Fails when the dashboard file
    // cannot be written.
    QFuture<QStringList> getAvailableDashboards();
    QFuture<void> addToDashboard(const QString &dashboard, const QString &graphId);

    // The settings of a new graph and of its first metric.
    static GraphConfiguration newGraph(const QString &id, qint64 position, bool withVariable);
    static ZavorizVariable newVariable(const QString &key);
    // "GraphLayoutMode.grid" is grid; any other text list.
    static GraphLayoutMode layoutModeFromText(const QString &text);

signals:
    void graphsChanged();
    void graphsDataChanged(const QString &graphId);
    void filtersChanged();
    void dashboardWidgetTimeRangeChanged();
    void layoutModeChanged();
    void savedViewsChanged();
    void selectedSavedViewChanged();
    void isChatVisibleChanged();

private:
    void loadSavedLayoutMode();
    void saveLayoutMode();
    QFuture<void> loadSavedViews();
    void setSavedViews(const QList<SavedView> &views);
    void setSelectedSavedView(const std::optional<SavedView> &view);
    void setGraphData(const QString &graphId, VariablesWithData data);
    void sortGraphs();
    QStringList graphIds() const;
    void reportError(const QString &title, const QString &message) const;
    // Runs a change of a graph found by id; logs and does nothing when it is gone.
    bool withGraph(const QString &graphId, const char *operation,
                   const std::function<GraphConfiguration(const GraphConfiguration &)> &change);

    MetricsPageServices m_services;
    std::vector<GraphConfiguration> m_graphs;
    std::map<QString, VariablesWithData> m_graphsData;
    ZavorizFilters m_filters;
    std::optional<ZavorizWidgetTimeRange> m_timeRange = ZavorizWidgetTimeRange::defaultTimeRange();
    GraphLayoutMode m_layoutMode = GraphLayoutMode::List;
    QList<SavedView> m_savedViews;
    std::optional<SavedView> m_selectedSavedView;
    bool m_chatVisible = false;
    QHash<QString, quint64> m_fetchNumbers;   // per graph id, never reset: answers to older fetches are dropped
};

}  // namespace zavoriz
