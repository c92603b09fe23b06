#pragma once

#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "common_components/clock_graph/views/clock_graph_painter.h"
#include "common_components/theme/views/application_theme.h"

#include <QWidget>

class QScrollArea;
class QVariantAnimation;

namespace zavoriz {

// The clock with its legend: a square dial of min(0.7 x height, 300) whose lines grow from the
// centre over one second, and the legend to its right when the area is wider than its height
// plus 60, else below it. The dial is drawn white in a dark theme and black otherwise; the legend
// takes the colours of the theme shown. UI thread.
class ClockGraphWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    ClockGraphWidget(ClockGraphConfiguration settings, std::vector<TimePoint> points, std::vector<LegendItem> legend,
                     QWidget *parent = nullptr);

    QRect clockRect() const;
    QRect legendRect() const;
    bool isLegendBeside() const;
    QStringList legendTexts() const;
    const std::vector<ClockDensityLine> &lines() const { return m_lines; }
    // Ends the grow-in at once (tests, screenshots).
    void finishAnimation();
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChildren();
    void styleLegend();

    ClockGraphConfiguration m_settings;
    std::vector<TimePoint> m_points;
    std::vector<LegendItem> m_legend;
    std::vector<ClockDensityLine> m_lines;
    QVariantAnimation *m_animation = nullptr;
    double m_progress = 0;
    QScrollArea *m_legendPanel = nullptr;
};

}  // namespace zavoriz
