#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/graph_editor_rules.h"
#include "core/graph_configuration.h"
#include "core/metric_statistics.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class FilterInput;
class FlowLayout;
class GraphView;
class GraphVariableList;
class GraphWithControlButtonsController;
class KitButton;
class PopoverController;
class ZavorizWidgetTimeRangePicker;

// The card of one graph in the metrics explorer: a toolbar of graph-level options and actions
// (which controls show is the table of toolbarControlRules()), the chips of the graph's own
// filters, the graph (or a notice without data) and the list of its metrics with their
// editors. It owns no data: every change is handed up at once as a new configuration, a new
// variable list or one of the dedicated actions, and the host rebuilds it with setInputs().
// Its view state (metric list open, working filters, correlation toggle) is the controller's.
// UI thread.
class DataGraphWithControlButtons final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Inputs {
        GraphConfiguration configuration;
        std::vector<ZavorizVariable> variables;
        VariablesWithData data;
        int graphHeight = 440;
        std::optional<ZavorizWidgetTimeRange> globalTimeRange;
        // The ids of the page's graphs: a copy's new id is drawn again while it equals one.
        QStringList pageGraphIds;
        std::function<void(const GraphConfiguration &)> onGraphConfigurationChanged;
        std::function<void(const std::vector<ZavorizVariable> &)> onVariablesChanged;
        std::function<void()> onRemoveGraph;
        std::function<void()> onAddToDashboard;   // none while the page edits a dashboard widget
        std::function<void(const QString &)> onClearVariableTimeRange;
        std::function<void(const ZavorizFilters &)> onGraphSpecificFiltersChanged;
        std::function<void()> onClearGraphSpecificFilters;
        std::function<void(const ZavorizWidgetTimeRange &)> onGraphSpecificTimeRangeChanged;
        std::function<void()> onClearGraphSpecificTimeRange;
    };

    static constexpr int listFadeMs = 300;

    DataGraphWithControlButtons(Inputs inputs, GraphWithControlButtonsController &controller, QWidget *parent = nullptr);
    ~DataGraphWithControlButtons() override;

    const Inputs &inputs() const { return m_inputs; }
    std::vector<ToolbarControl> shownToolbarControls() const;
    // The toolbar control of this build (nullptr when hidden).
    QWidget *toolbarControl(ToolbarControl which) const;
    GraphVariableList *variableList() const { return m_list; }
    bool isShowingGraph() const;
    QString placeholderText() const;
    // The graph's own filters, or its metrics', left no metric a value: the card shows the
    // no-data notice, which names the filters, instead of series of nothing.
    bool isFilteredToNothing() const;
    PopoverController &filterPopover() const { return *m_filterPopover; }
    // The filter editor of the popover over the working filters, and the graph's own time range.
    FilterInput *filterInput() const { return m_filterInput; }
    ZavorizWidgetTimeRangePicker *timeRangePicker() const { return m_timeRangePicker; }
    // The mobile-size form: the graph first, then grouped settings rows instead of the toolbar.
    bool isMobileLayout() const { return m_mobile; }
    QWidget *mobileSections() const { return m_mobileSections; }
    QWidget *metricsSectionTitle() const { return m_metricsSectionTitle; }
    QString metricsTitle() const;

    void setInputs(Inputs inputs);
    // The card's actions, as its buttons run them.
    void addMetric();
    void copyMetric(const ZavorizVariable &variable);
    void moveMetric(const ZavorizVariable &variable, bool up);
    void copyGraph();
    void toggleCorrelations();
    void useGraphSpecificTimeRange();
    void chooseGraphType(BaseGraphType type);
    void chooseStackedColumn(const QString &column);
    void applyFilters();
    void useGlobalFilters();
    void openFullScreen();
    void openFilterSheet();
    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void renderToolbar();
    void renderMobileSections();
    void dropToolbarControls();
    void renderFilterChips(QWidget *box);
    void renderFilterEditor();
    void renderTimeRangePicker();
    FilterInput *makeFilterInput(QWidget *parent);
    ZavorizWidgetTimeRangePicker *makeTimeRangePicker(const ZavorizWidgetTimeRange &range, QWidget *parent);
    void arrange(bool mobile);
    QWidget *makeControl(ToolbarControl which, QWidget *parent);
    void handUpConfiguration(const GraphConfiguration::Changes &changes);
    void handUpVariables(const std::vector<ZavorizVariable> &variables);
    QWidget *graphArea(QWidget *parent) const;
    void fadeIn(QWidget *widget);
    QStringList takenKeys() const;

    Inputs m_inputs;
    GraphWithControlButtonsController &m_controller;
    bool m_mobile = false;
    bool m_arranged = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_mobileSections = nullptr;
    QWidget *m_metricsSectionTitle = nullptr; // "METRICS" above the header, phone size only
    QWidget *m_metricsHeader = nullptr;
    QWidget *m_toolbar = nullptr;
    FlowLayout *m_toolbarFlow = nullptr;
    std::map<ToolbarControl, QWidget *> m_toolbarControls;
    KitButton *m_filterButton = nullptr;
    PopoverController *m_filterPopover = nullptr;
    QWidget *m_filterEditorBox = nullptr;
    FilterInput *m_filterInput = nullptr;
    QWidget *m_timeRangeBox = nullptr;
    ZavorizWidgetTimeRangePicker *m_timeRangePicker = nullptr;
    QWidget *m_chips = nullptr;
    QWidget *m_graphHolder = nullptr;
    QWidget *m_graphContent = nullptr;
    QLabel *m_metricsTitle = nullptr;
    KitButton *m_toggleList = nullptr;
    GraphVariableList *m_list = nullptr;
    QWidget *m_listGap = nullptr;
    std::optional<bool> m_shownExpanded;   // the list state of the last render
};

}  // namespace zavoriz
