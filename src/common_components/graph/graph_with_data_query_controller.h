#pragma once

#include "core/graph_configuration.h"
#include "core/metric_statistics.h"
#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_widget.h"
#include "core/zavoriz_widget_time_range.h"
#include "utils/time_utils.h"

#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QPromise>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

// The metric query a graph runs: the variable strings over a range, with the filters (none when
// the graph has none), one row per domain record (no day combining). A failed future fails the
// fetch.
using GraphMetricQuery = std::function<QFuture<ValueList>(const QStringList &variables, const DateTimeRange &range,
                                                          const std::optional<ZavorizFilters> &filters)>;
// The tags a graph draws: the query rows of the stored tags (of days and of sessions) whose day
// lies in the range, their fields under "<integration>.tag.<field>" keys. A failed future fails
// the fetch.
using GraphTagQuery = std::function<QFuture<ValueList>(const DateTimeRange &range)>;

// Fetches the data of one dashboard graph widget: runs the metric queries of its variables
// (one joint query for the variables without filters or time range of their own, one each for
// the others), turns each variable's rows into chart rows off the UI thread and publishes them
// with loading, error and data flags. A fetch asked for while one runs runs once after it.
// UI thread; registered per widget id by the dashboard, for as long as the widget is shown.
class GraphWithDataQueryController final : public QObject {
    Q_OBJECT
public:
    GraphWithDataQueryController(ZavorizWidget widget, GraphMetricQuery query, QObject *parent = nullptr);
    ~GraphWithDataQueryController() override;

    const ZavorizWidget &widget() const { return m_widget; }
    const GraphConfiguration &graphConfiguration() const { return m_configuration; }
    const ZavorizFilters &filters() const { return m_filters; }
    const DateTimeRange &timeRange() const { return m_timeRange; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_hasError; }
    const QString &errorMessage() const { return m_errorMessage; }
    bool hasData() const { return m_hasData; }
    const VariablesWithData &variablesWithData() const { return m_variablesWithData; }
    // The chart point last under the trackball, kept for the graph's views.
    const std::optional<QPointF> &trackballPoint() const { return m_trackballPoint; }

    // The variable's own range, else the graph's, else the controller's (as custom).
    // nullopt for a key no variable has.
    std::optional<ZavorizWidgetTimeRange> getEffectiveTimeRangeForVariable(const QString &key) const;
    ZavorizFilters getEffectiveFiltersForVariable(const QString &key) const;
    ZavorizFilters getEffectiveFilters() const;

    // Takes the widget's configuration (its range resolved now and kept fixed), filters and
    // range, then fetches. A widget without a graph configuration changes nothing.
    QFuture<void> updateWidget(const ZavorizWidget &widget);
    QFuture<VariablesWithData> fetchData();
    void setTrackballPoint(std::optional<QPointF> point);
    // The tags of a graph that draws them come from here; without it such a graph shows none.
    void setTagQuery(GraphTagQuery query) { m_tagQuery = std::move(query); }

signals:
    void stateChanged();   // any of the flags, the message or the data
    void trackballPointChanged();

private:
    struct Run;
    void startRun();
    // filteredAway: the filters of every query left no row; the records stay (the editors read
    // them) but the graph has no data to show.
    void finishRun(VariablesWithData result, const QString &error, bool filteredAway = false);

    ZavorizWidget m_widget;
    GraphMetricQuery m_query;
    GraphTagQuery m_tagQuery;
    GraphConfiguration m_configuration;
    ZavorizFilters m_filters;
    DateTimeRange m_timeRange;
    bool m_loading = false;
    bool m_hasError = false;
    QString m_errorMessage;
    bool m_hasData = false;
    VariablesWithData m_variablesWithData;
    std::optional<QPointF> m_trackballPoint;

    bool m_fetching = false;
    bool m_rerun = false;
    std::shared_ptr<QPromise<VariablesWithData>> m_current;
    std::shared_ptr<QPromise<VariablesWithData>> m_next;
};

}  // namespace zavoriz
