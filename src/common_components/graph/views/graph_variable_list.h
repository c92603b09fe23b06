#pragma once

#include "common_components/graph/views/graph_data_selector.h"
#include "common_components/theme/views/application_theme.h"
#include "core/metric_statistics.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QVBoxLayout;

namespace zavoriz {

// One variable editor per variable of a graph, in list order, turning each row's requests into
// changes of the whole list: an edit replaces the variable of the same key, a removal drops it;
// moves, copies and clearing a time range go to the host. Rows are kept by key, so a row keeps
// its state (its saved colour, its open popovers) while the host rebuilds the list. UI thread.
class GraphVariableList final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Inputs {
        std::vector<ZavorizVariable> variables;
        GraphConfiguration configuration;
        VariablesWithData data;
        std::optional<ZavorizWidgetTimeRange> globalTimeRange;
        std::function<void(const std::vector<ZavorizVariable> &)> onVariablesChanged;
        std::function<void(const ZavorizVariable &)> onMoveUp;
        std::function<void(const ZavorizVariable &)> onMoveDown;
        std::function<void(const ZavorizVariable &)> onCopy;
        std::function<void(const QString &)> onClearVariableTimeRange;
    };

    explicit GraphVariableList(Inputs inputs, QWidget *parent = nullptr);

    // The rows in list order.
    std::vector<GraphDataSelector *> rows() const;
    GraphDataSelector *rowOf(const QString &key) const;

    void setInputs(Inputs inputs);
    // The dividers between the rows in the theme's colours (after a theme switch).
    void refreshKitStyle() override;

private:
    void render();
    GraphDataSelector::Inputs rowInputs(const ZavorizVariable &variable) const;

    Inputs m_inputs;
    QVBoxLayout *m_layout = nullptr;
    std::map<QString, QWidget *> m_blocks; // by key
    std::map<QString, GraphDataSelector *> m_rows;
};

} // namespace zavoriz
