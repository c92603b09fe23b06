#pragma once

#include "core/graph_configuration.h"
#include "core/zavoriz_filter.h"

#include <QObject>
#include <QStringList>

namespace zavoriz {

class PreferencesStore;

// The view state of one graph card that is not part of the graph's configuration: whether its
// metric list is open (one stored flag for every card, "variable_list_expanded"), the working
// list of graph-specific filters while they are edited, and the correlation toggle. It never
// writes the configuration: the card hands the values up. Every observable signals only real
// changes. UI thread; owned by the card's host.
class GraphWithControlButtonsController final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *expandedKey = "variable_list_expanded";

    struct CorrelationState {
        bool showCorrelations = false;
        CorrelationMode correlationMode = CorrelationMode::None;
        QStringList selectedCorrelationMetrics;
        bool operator==(const CorrelationState &) const = default;
    };

    GraphWithControlButtonsController(ZavorizFilters filters, PreferencesStore &preferences, QObject *parent = nullptr);

    bool isVariableListExpanded() const { return m_expanded; }
    const ZavorizFilters &filters() const { return m_filters; }
    bool showCorrelations() const { return m_correlation.showCorrelations; }
    CorrelationMode correlationMode() const { return m_correlation.correlationMode; }
    const QStringList &selectedCorrelationMetrics() const { return m_correlation.selectedCorrelationMetrics; }

    // Two or more variable strings, equal ones counted as they are.
    static bool canShowCorrelations(const QStringList &variables) { return variables.size() >= 2; }
    CorrelationState getCorrelationState() const { return m_correlation; }

    // Negates the flag at once and stores it for every card created afterwards.
    void toggleVariableList();
    void onFiltersChanged(const ZavorizFilters &filters);
    void toggleCorrelations();
    // Follows the configuration the host holds: its switch and selection; a stored two-metric
    // mode is kept, heatmap stands in for none while correlations are on.
    void initializeCorrelationState(const GraphConfiguration &configuration);

signals:
    void isVariableListExpandedChanged();
    void filtersChanged();
    void correlationChanged();

private:
    void loadSavedState();
    void setCorrelation(CorrelationState state);

    PreferencesStore &m_preferences;
    bool m_expanded = true;
    ZavorizFilters m_filters;
    CorrelationState m_correlation;
};

}  // namespace zavoriz
