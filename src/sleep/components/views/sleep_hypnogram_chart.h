#pragma once

#include "common_components/theme/views/application_theme.h"
#include "sleep/components/sleep_chart_data.h"
#include "sleep/sleep_model.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace zavoriz {

class ChartView;
class SleepChartsController;

// The "SLEEP STAGES" chart of a night: one bar per minute at the height of its stage (awake at
// the bottom, deep sleep at the top), in the stage's colour. Its trackball and series controller
// are registered with the charts controller under the chart key; pointer entry and exit are
// reported by the view around it. Without stage data it shows "No sleep stage data available".
class SleepHypnogramChart final : public QWidget, public KitControl {
    Q_OBJECT
public:
    SleepHypnogramChart(const Sleep &sleep, const QString &chartKey, SleepChartsController *chartsController,
                        QWidget *parent = nullptr);

    // The chart (nullptr when there is no stage data).
    ChartView *chart() const { return m_chart; }
    QString chartKey() const { return m_chartKey; }
    QString emptyText() const;

    // Draws the chart again in the current theme's colours.
    void refreshKitStyle() override;

private:
    std::vector<SleepStageData> m_points;
    QString m_chartKey;
    QPointer<SleepChartsController> m_controller;
    ChartView *m_chart = nullptr;
    QWidget *m_empty = nullptr;
};

}  // namespace zavoriz
