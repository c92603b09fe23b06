#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/chart_spec.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class ChartView;
class TrainingMultiSessionGraphProvider;

// The chart that compares the workbench sessions: a bar of controls (x-axis mode, "Show
// Averages" from two sessions on, one chip per variable with its axis side) above the chart of
// the provider's series and a legend. It keeps no state: every change of the provider rebuilds
// it. UI thread; the provider outlives it.
class TrainingMultiSessionGraph final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TrainingMultiSessionGraph(TrainingMultiSessionGraphProvider &provider, QWidget *parent = nullptr);

    // The chart; nullptr while a message shows instead.
    ChartView *chart() const { return m_chart; }
    // The centred message shown instead of the chart (empty while the chart shows).
    QString messageText() const;
    // The chart description for the provider's current state.
    static ChartSpec buildSpec(const TrainingMultiSessionGraphProvider &provider);
    // 3725 gives "01:02:05".
    static QString formatSeconds(double seconds);

    // Room kept free at the right of the bar of controls, for a button laid over the graph's
    // top right corner.
    void setControlsRightInset(int inset);

    void refreshKitStyle() override;

private:
    // A change of the provider: a hover restyles the lines drawn, anything else rebuilds.
    void providerChanged();
    void rebuild();

    TrainingMultiSessionGraphProvider &m_provider;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    ChartView *m_chart = nullptr;
    QLabel *m_message = nullptr;
    int m_controlsRightInset = 0;
    quint64 m_builtRevision = 0; // the provider's content revision the view was built from
};

} // namespace zavoriz
