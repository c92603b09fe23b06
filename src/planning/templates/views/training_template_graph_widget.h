#pragma once

#include "common_components/theme/views/application_theme.h"
#include "planning/templates/template_graph_data.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QStackedLayout;

namespace zavoriz {

class AthleteSettingsNotifier;
class ChartView;
class TemplateGraphLegend;

// A template's structure as a step chart of target intensity over time: one segment per step,
// repetitions unrolled, the intensity classes as bands along time, the athlete's heart-rate or
// pace zones as bands along intensity, value labels, a legend of the step names and a trackball
// tooltip. A selector switches the unit among those the top-level targets use. Only reads the
// steps and the athlete settings (followed while the notifier lives). UI thread.
class TrainingTemplateGraphWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    TrainingTemplateGraphWidget(std::vector<WorkoutStep> steps, int height,
                                AthleteSettingsNotifier *athleteSettings = nullptr, QWidget *parent = nullptr);

    GraphUnit selectedUnit() const { return m_unit; }
    std::vector<GraphUnit> offeredUnits() const;
    bool showsHeartRateZones() const { return m_showHeartRateZones; }
    bool showsPaceZones() const { return m_showPaceZones; }
    // The chart points drawn now (empty for an empty structure).
    const std::vector<TemplateChartPoint> &points() const { return m_points; }
    // The chart, or nullptr while the structure is empty.
    ChartView *chart() const { return m_chart; }

    // A new list: the preferred unit is chosen again.
    void setSteps(std::vector<WorkoutStep> steps);
    void selectUnit(GraphUnit unit);
    void setShowHeartRateZones(bool shown);
    void setShowPaceZones(bool shown);
    void refreshKitStyle() override;

private:
    void readAthleteSettings();
    void render();
    void buildChart();
    const AthleteSettings *athlete() const { return m_athlete ? &*m_athlete : nullptr; }

    std::vector<WorkoutStep> m_steps;
    int m_height;
    QPointer<AthleteSettingsNotifier> m_athleteNotifier;
    std::optional<AthleteSettings> m_athlete;
    GraphUnit m_unit = GraphUnit::HeartRate;
    bool m_showHeartRateZones = true;
    bool m_showPaceZones = true;
    std::vector<TemplateChartPoint> m_points;

    QWidget *m_content = nullptr;
    ChartView *m_chart = nullptr;
    TemplateGraphLegend *m_legend = nullptr;
};

}  // namespace zavoriz
