#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace zavoriz {

class ChartView;
class SleepMultiSessionGraphProvider;
class ZavorizCheckbox;
class ZavorizChipWithDropdown;
class ZavorizDropdownButton;
class ZavorizOutlinedIconButton;
class ZavorizPopover;
class ZavorizPopoverController;

// The workbench's comparison graph: the x-axis mode, the "Visualizations" popover (averages,
// hiding the single nights) and a chip per variable with its axis side above one chart of the
// provider's series, with their legend below. It keeps no data of its own and rebuilds (once per
// turn of the event loop) whenever the provider changes; the provider must outlive it or be
// deleted first. UI thread.
class SleepMultiSessionGraph final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit SleepMultiSessionGraph(SleepMultiSessionGraphProvider &provider, QWidget *parent = nullptr);
    ~SleepMultiSessionGraph() override;

    // The centred text shown instead of the toolbar or the chart (empty while the chart shows).
    QString stateText() const { return m_stateText; }
    bool isChartShown() const;
    ChartView *chart() const { return m_chart; }
    ZavorizDropdownButton *xAxisDropdown() const { return m_xAxis; }
    QList<ZavorizChipWithDropdown *> chips() const { return m_chips; }
    ZavorizOutlinedIconButton *visualizationsButton() const { return m_visualizations; }
    ZavorizPopover *visualizationsPopover() const { return m_popover; }
    ZavorizPopoverController *popoverController() const { return m_popoverController; }
    // "Show combined average" (nullptr while one night is shown), "Show individual averages",
    // "Hide individual sessions".
    QList<ZavorizCheckbox *> visualizationCheckboxes() const;
    QStringList legendTexts() const { return m_legendTexts; }

    // Rebuilds now instead of on the next turn of the event loop.
    void render();
    void refreshKitStyle() override { render(); }

private:
    void scheduleRender();
    void buildToolbar();
    void renderChips();
    void renderLegend();

    QPointer<SleepMultiSessionGraphProvider> m_provider;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_main = nullptr;
    ZavorizDropdownButton *m_xAxis = nullptr;
    ZavorizOutlinedIconButton *m_visualizations = nullptr;
    ZavorizPopoverController *m_popoverController = nullptr;
    ZavorizPopover *m_popover = nullptr;
    ZavorizCheckbox *m_combined = nullptr;
    ZavorizCheckbox *m_individual = nullptr;
    ZavorizCheckbox *m_hide = nullptr;
    QWidget *m_chipRow = nullptr;
    QWidget *m_chipBox = nullptr;
    QList<ZavorizChipWithDropdown *> m_chips;
    QStackedLayout *m_area = nullptr;
    QLabel *m_areaMessage = nullptr;
    QWidget *m_chartPane = nullptr;
    ChartView *m_chart = nullptr;
    QWidget *m_legend = nullptr;
    QStringList m_legendTexts;
    QString m_stateText;
    bool m_renderPending = false;
};

}  // namespace zavoriz
