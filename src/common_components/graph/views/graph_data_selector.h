#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/graph_editor_rules.h"
#include "common_components/views/zavoriz_filter_chip.h"
#include "core/graph_configuration.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class ElidingLabel;
class FilterInput;
class FlowLayout;
class GraphLimitEditor;
class KitButton;
class PopoverController;
class QuerableMetricsDropdown2;
class ZavorizDropdownButton;
class AnchoredPopover;
class ZavorizSaveableTextField;
class ZavorizWidgetTimeRangePicker;

// The editor of one graph variable: metric, name, calculation and series type, axis sides,
// colour, visualisation switches, limit lines, own time range and filters, and in range mode
// its range variables (nested rows). It owns no data: every edit hands a changed copy of the
// variable up at once, and the host rebuilds it with setInputs(); the row keeps its saved
// colour and its popovers across rebuilds. Which of its 18 controls show is the table of
// variableControlRules(). UI thread.
class GraphDataSelector final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Inputs {
        ZavorizVariable graphVariable;
        GraphConfiguration configuration;
        quint32 initialColor = 0;
        std::vector<GraphLimit> limitLines;
        bool isSubRangeVariable = false;
        std::optional<ZavorizWidgetTimeRange> globalTimeRange;
        ValueList variableRows;
        std::function<void(const ZavorizVariable &)> onChanged;
        std::function<void(const ZavorizVariable &)> onRemove;
        std::function<void(const ZavorizVariable &)> onCopy;
        std::function<void()> onMoveUp;
        std::function<void()> onMoveDown;
        std::function<void()> onClearTimeRange;
    };

    explicit GraphDataSelector(Inputs inputs, QWidget *parent = nullptr);
    ~GraphDataSelector() override;

    const Inputs &inputs() const { return m_inputs; }
    // The controls shown now, in row order.
    std::vector<VariableControl> shownControls() const;
    QWidget *control(VariableControl which) const;
    quint32 savedColor() const { return m_savedColor; }
    quint32 pickedColor() const { return m_pickedColor; }
    QuerableMetricsDropdown2 *metricPicker() const { return m_metric; }
    ZavorizDropdownButton *calculationDropdown() const { return m_calculation; }
    ZavorizDropdownButton *seriesTypeDropdown() const { return m_seriesType; }
    KitButton *visualizationsButton() const { return m_visualizationsButton; }
    KitButton *extraVisualizationsButton() const { return m_extraButton; }
    PopoverController &visualizationsPopover() const { return *m_visualizationsPopover; }
    PopoverController &extraVisualizationsPopover() const { return *m_extraPopover; }
    PopoverController &filterPopover() const { return *m_filterPopover; }
    FilterInput *filterInput() const { return m_filterInput; }
    ZavorizWidgetTimeRangePicker *timeRangePicker() const { return m_timeRangePicker; }
    GraphLimitEditor *limitEditor() const { return m_limitEditor; }
    QWidget *visualizationsPanel() const { return m_visualizationsPanel; }
    const std::vector<GraphDataSelector *> &rangeRows() const { return m_rangeRows; }
    KitButton *addRangeButton() const { return m_addRange; }
    // The metrics the picker offers now.
    std::vector<ZavorizQuerableMetric> metricList() const;

    // The mobile-size form: a compact row (position, moves, remove, name, "Edit metric") whose
    // edit sheet works on its own copy of the variable, handing each change up at once.
    bool isMobileLayout() const { return m_mobile; }
    QWidget *compactRow() const { return m_compact; }
    QString compactName() const;
    QWidget *editSheet() const { return m_sheet; }
    const std::optional<ZavorizVariable> &sheetCopy() const { return m_sheetCopy; }
    void showEditBottomSheet();
    // The filter sheet over the edit sheet's copy: every edit is handed up at once.
    void showFilterEditorBottomSheet();
    void updateVariable(const ZavorizVariable &variable);

    void setInputs(Inputs inputs);
    // The colour dialog and what its picker and buttons do.
    void showColorDialog();
    void changeColor(const QColor &color);
    void saveColor();
    void setSpecificTimeRange();
    void addRangeVariable();
    void refreshKitStyle() override;

    static quint32 ensureColorNotTransparent(quint32 argb);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void buildCompactRow(QVBoxLayout *column);
    void buildRangeSection(QVBoxLayout *column);
    void render();
    void renderVisualizations();
    void renderRangeSection();
    void renderFilterChips();
    void renderFilterEditor();
    void renderTimeRangePicker();
    ZavorizWidgetTimeRangePicker *
    makeTimeRangePicker(const ZavorizWidgetTimeRange &range,
                        std::function<void(const ZavorizWidgetTimeRange &)> onChanged);
    FilterInput *makeFilterInput(const ZavorizFilters &filters,
                                 std::function<void(const ZavorizFilters &)> onChanged);
    void renderEditSheet();
    void handUp(const ZavorizVariable &variable);
    void handUpChanges(ZavorizVariable::Changes changes);
    void updateRangeVariable(int index, const ZavorizVariable &variable);
    void removeRangeVariable(int index);
    void moveRangeVariable(int index, bool up);

    Inputs m_inputs;
    bool m_mobile = false;
    QWidget *m_row = nullptr;
    QWidget *m_compact = nullptr;
    QLabel *m_compactPosition = nullptr;
    ElidingLabel *m_compactName = nullptr;
    QPointer<QWidget> m_sheet;
    std::optional<ZavorizVariable> m_sheetCopy;
    quint32 m_savedColor = 0;
    quint32 m_pickedColor = 0;
    FlowLayout *m_flow = nullptr;
    QVBoxLayout *m_rangeLayout = nullptr;
    std::map<VariableControl, QWidget *> m_controls;
    QLabel *m_position = nullptr;
    QWidget *m_nameHolder = nullptr;
    ZavorizSaveableTextField *m_name = nullptr;
    QuerableMetricsDropdown2 *m_metric = nullptr;
    QWidget *m_calculationHolder = nullptr;
    ZavorizDropdownButton *m_calculation = nullptr;
    QWidget *m_categoryHolder = nullptr;
    ZavorizDropdownButton *m_category = nullptr;
    QStringList m_categoryTexts;
    ZavorizDropdownButton *m_seriesType = nullptr;
    ZavorizDropdownButton *m_yAxis = nullptr;
    ZavorizDropdownButton *m_xAxis = nullptr;
    KitButton *m_color = nullptr;
    KitButton *m_visualizationsButton = nullptr;
    KitButton *m_extraButton = nullptr;
    KitButton *m_timeRangeButton = nullptr;
    QWidget *m_timeRangeBox = nullptr;
    ZavorizWidgetTimeRangePicker *m_timeRangePicker = nullptr;
    KitButton *m_filterButton = nullptr;
    QWidget *m_filterChips = nullptr;
    PopoverController *m_visualizationsPopover = nullptr;
    PopoverController *m_extraPopover = nullptr;
    PopoverController *m_filterPopover = nullptr;
    QWidget *m_visualizationsPanel = nullptr;
    QWidget *m_filterEditorBox = nullptr;
    FilterInput *m_filterInput = nullptr;
    GraphLimitEditor *m_limitEditor = nullptr;
    QWidget *m_rangeHeader = nullptr;
    KitButton *m_addRange = nullptr;
    std::vector<GraphDataSelector *> m_rangeRows;
    std::vector<ZavorizQuerableMetric> m_metricList;
    QList<CalculationType> m_calculationItems;
};

// The text of a time range as the editors show it: "yyyy-MM-dd – yyyy-MM-dd" (the end "now"
// when open).
QString timeRangeSummary(const ZavorizWidgetTimeRange &range);

// The custom range of the last 30 days ending now, the start of a new own time range when the
// page has none.
ZavorizWidgetTimeRange lastThirtyDaysRange();

} // namespace zavoriz
