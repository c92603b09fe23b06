#pragma once

#include "common_components/graph/chart/chart_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace zavoriz {

// Keeps the charts of the sleep details views in step: while the pointer moves the trackball
// of one chart, the other charts show theirs at the same moment of the night, at the height of
// the value 0 of their own vertical axis. Charts register their trackball and series controller
// under a chart key ("sleep_hypnogram<id>", "hr_chart<id>", ...); a registration drops when the
// object given as its lifetime (the chart widget) is destroyed, so a closed view is never
// called. Entries are kept in registration order (registering a key again moves it to the end).
// UI thread; lives in the service registry ("sleep_charts").
class SleepChartsController final : public QObject {
    Q_OBJECT
public:
    explicit SleepChartsController(QObject *parent = nullptr);
    ~SleepChartsController() override;

    // Replaces the key's trackball; a new key starts inactive, a known one keeps its flag.
    void addTrackball(const QString &chartKey, ChartTrackball *trackball, QObject *lifetime);
    // Replaces the key's series controller.
    void addChartController(const QString &chartKey, ChartSeriesController *controller, QObject *lifetime);

    // The pointer entered the chart: it alone is active, every other trackball hides.
    void handleChartTouchDown(const QString &chartKey);
    // The pointer left the chart: it is inactive and every trackball hides, its own included.
    void handleChartTouchUp(const QString &chartKey);
    // A trackball move of a chart, with the x value of the point under it (an invalid variant
    // when there is none). Only the active chart's moves are mirrored, and only when the x is
    // a QDateTime; the mirroring runs queued on the event loop.
    void handleTrackballPositionChanging(const QString &chartKey, const QVariant &pointX);

    bool isActive(const QString &chartKey) const;
    bool hasTrackball(const QString &chartKey) const;
    bool hasChartController(const QString &chartKey) const;
    QStringList trackballKeys() const;

    // Forgets everything (the registry's disposal).
    void clear();

signals:
    // After a queued mirroring of the given chart's move ran (tests wait on it).
    void trackballsMirrored(const QString &chartKey);

private:
    struct TrackballEntry {
        ChartTrackball *trackball = nullptr;
        QPointer<QObject> lifetime;
    };
    struct ControllerEntry {
        ChartSeriesController *controller = nullptr;
        QPointer<QObject> lifetime;
    };

    void dropDead();
    void mirror(const QString &chartKey, const QDateTime &moment);

    std::vector<std::pair<QString, TrackballEntry>> m_trackballs;
    std::vector<std::pair<QString, ControllerEntry>> m_controllers;
    std::vector<std::pair<QString, bool>> m_activeCharts;
};

}  // namespace zavoriz
