#pragma once

#include "common_components/theme/views/application_theme.h"
#include "training/components/graph/session_chart_specs.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;
class QVBoxLayout;

namespace zavoriz {

class ChartView;
class GraphTrackballSync;
class TrainingSessionDetailsController;

// The sample chart of one session: the variable and zone chips with each variable's axis
// side, the mode and full-screen buttons, the panel of the selected range (its compact chart
// and statistics), and either one chart of every visible variable or one chart per variable,
// with lap lines and labels, zone bands, a range selected by dragging and trackballs kept on
// one moment. Visibility, zone switches, mode, selection and cursor live in the session's
// TrainingSessionDetailsController, so the route map and the rest of the page follow the chart.
// On a mobile-size window the chips give way to a "Select Data" button and the chart does not
// react to the pointer. UI thread.
class TrainingMultiValueGraph final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString graphId;                       // the key of the main chart
        bool showFullScreenButton = true;
        std::function<void()> onFullScreen;
        // The time under the leading chart's trackball (the page's cursor).
        std::function<void(const QDateTime &)> onTimeChanged;
        // Forces the mobile layout (otherwise the window width decides).
        std::optional<bool> mobile;
        // The colours of the laps by lap index (otherwise the controller's).
        std::optional<std::vector<QColor>> lapColors;
    };

    TrainingMultiValueGraph(TrainingSessionDetailsController &controller, Options options, QWidget *parent = nullptr);
    ~TrainingMultiValueGraph() override;

    const SessionAxisSides &axisSides() const { return m_axisSides; }
    void setAxisSide(const QString &key, YAxisSide side);
    // The charts drawn now by chart key ("<graphId>", "multi_graph_<v>", "<graphId>_mini").
    ChartView *chart(const QString &key) const;
    QStringList chartKeys() const;
    GraphTrackballSync &trackballSync() const { return *m_sync; }
    bool isMobileLayout() const;
    int chartAreaHeight() const;
    // The statistics of the selected range as shown (empty without a selection).
    SessionStatisticTable shownStatistics() const;
    // The compact chart of the range from `start` to `end`, made a child of `parent`: the samples
    // strictly inside the range, or "No data in selection" when there are none.
    QWidget *buildMiniGraph(const QDateTime &start, const QDateTime &end, QWidget *parent);

    // The pointer entered or left the chart under `key` (the views report it; tests call it).
    void handleChartEnter(const QString &key);
    void handleChartExit(const QString &key);
    // The chips' dividers and the range's panel take their colours when made: made anew in the
    // new theme (the charts and chips restyle themselves).
    void refreshKitStyle() override;

signals:
    // After the charts were drawn anew (tests wait on it).
    void chartsRebuilt();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend void installSessionSampleChart();
    void applyDefaultSelection();
    void rebuildAll();
    void rebuildControls();
    void rebuildSelectionPanel();
    void rebuildCharts();
    void updateChartSpecs();
    SessionChartInputs chartInputs() const;
    ChartView *chartFor(const QString &key, QWidget *parent);
    void registerChart(const QString &key, ChartView *chart);
    void openSelectionInDetailView();

    TrainingSessionDetailsController &m_controller;
    Options m_options;
    std::shared_ptr<const SessionChartData> m_data;
    SessionAxisSides m_axisSides;
    std::unique_ptr<GraphTrackballSync> m_sync;
    std::map<QString, QPointer<ChartView>> m_charts;
    std::map<QString, QTimer *> m_exitTimers;
    std::set<QString> m_touched;
    QTimer *m_hideTimer = nullptr;
    bool m_isSelecting = false;
    bool m_wasMobile = false;
    bool m_shownMultiple = false;

    QVBoxLayout *m_layout = nullptr;
    QWidget *m_controls = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_chartArea = nullptr;
    QVBoxLayout *m_chartColumn = nullptr;
    QPointer<ChartView> m_mini;
    QString m_miniRange;
};

// Puts the sample chart into every session page.
void installSessionSampleChart();

} // namespace zavoriz
