#pragma once

#include "common_components/theme/views/application_theme.h"
#include "sleep/sleep_model.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace zavoriz {

class ChartView;
class SleepChartsController;

// The overnight heart rate, HRV and breathing of a night: one line per shown variable with a
// dashed line at its mean, a panel of the averages ("avg: 52 bpm") above and a legend of the
// series below. With more than one variable, chips switch variables off and on. Its trackball
// follows the charts controller, and it reports the pointer entering and leaving it. Without
// any sample it shows "No data available".
class SleepMultiTypeChart final : public QWidget, public KitControl {
    Q_OBJECT
public:
    SleepMultiTypeChart(const Sleep &sleep, const QString &chartKey, SleepChartsController *chartsController,
                        QStringList variableKeys, QWidget *parent = nullptr);

    ChartView *chart() const { return m_chart; }
    QStringList hiddenVariables() const { return m_hidden; }
    void setVariableHidden(const QString &key, bool hidden);
    // The average panel's texts in order ("Heart Rate avg: 52 bpm"); empty without a panel.
    QStringList averageTexts() const { return m_averageTexts; }
    bool showsNoData() const { return m_noData; }
    // The legend below the chart, naming each series in drawing order ("hr", "hr_avg").
    QWidget *legend() const { return m_legend; }
    QStringList legendTexts() const { return m_legendTexts; }

    void refreshKitStyle() override;

private:
    void rebuild();

    Sleep m_sleep;
    QString m_chartKey;
    QPointer<SleepChartsController> m_controller;
    QStringList m_variableKeys;
    QStringList m_hidden;
    QStringList m_averageTexts;
    QStringList m_legendTexts;
    bool m_noData = false;
    QWidget *m_content = nullptr;
    ChartView *m_chart = nullptr;
    QWidget *m_legend = nullptr;
};

}  // namespace zavoriz
