#pragma once

#include "common_components/theme/views/application_theme.h"
#include "settings/athlete_settings/athlete_settings.h"
#include "training/components/graph/samples_graph_controller.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace zavoriz {

class ChartView;

// What a detail window of a selected range is given: copies of the range's points, of the
// athlete settings and of the calling chart's axis sides.
struct SamplesGraphInputs {
    std::vector<SessionChartPoint> samples;
    std::optional<AthleteSettings> athleteSettings;
    QString title;
    QDateTime startTime;
    QDateTime endTime;
    SessionAxisSides axisSides;
};

// The chart of a detail window: the heading, a chip per variable (shown or not, its axis), the
// statistics of the range and a line chart with elapsed-time labels and a trackball. Its
// controller is registered under "samples_graph_<ms>" for the life of the view. UI thread.
class TrainingSessionSamplesGraph final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TrainingSessionSamplesGraph(SamplesGraphInputs inputs, QWidget *parent = nullptr);
    ~TrainingSessionSamplesGraph() override;

    TrainingSessionSamplesGraphController &controller() { return *m_controller; }
    const QString &registryTag() const { return m_tag; }
    ChartView *chartView() const { return m_chart; }
    SessionStatisticTable statistics() const;

    // The statistics card in the colours of the theme shown now.
    void refreshKitStyle() override;

private:
    void rebuild();
    void styleStatistics();

    SamplesGraphInputs m_inputs;
    QString m_tag;
    TrainingSessionSamplesGraphController *m_controller = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    ChartView *m_chart = nullptr;
    QFrame *m_statisticsCard = nullptr;
    std::vector<std::pair<QLabel *, SessionStatistic>> m_statisticLabels;
};

// The view a detail window hosts: the samples chart, whose variables take the calling chart's
// sides once the first frame is drawn (sides of other keys are dropped).
class SamplesGraphWrapper final : public QWidget {
    Q_OBJECT
public:
    explicit SamplesGraphWrapper(SamplesGraphInputs inputs, QWidget *parent = nullptr);
    TrainingSessionSamplesGraph &graph() const { return *m_graph; }

private:
    TrainingSessionSamplesGraph *m_graph = nullptr;
};

} // namespace zavoriz
