/*
 * Holds a graph card's view state and signals when it changes. The constructor reads the stored
 * flag of the metric list, and each toggle writes it back. Correlation changes, from the user's
 * toggle or from the configuration, both go through setCorrelation, which drops a state equal to
 * the present one.
 */
#include "common_components/graph/graph_with_control_buttons_controller.h"

#include "platform/preferences_store.h"
#include "utils/logging/zavoriz_logger.h"

namespace zavoriz {

GraphWithControlButtonsController::GraphWithControlButtonsController(ZavorizFilters filters, PreferencesStore &preferences,
                                                                     QObject *parent)
    : QObject(parent), m_preferences(preferences), m_filters(std::move(filters))
{
    loadSavedState();
}

void GraphWithControlButtonsController::toggleVariableList()
{
    // The flag changes and is signalled before the store is written, so a failing store does not
    // hold up the view.
    m_expanded = !m_expanded;
    emit isVariableListExpandedChanged();
    try {
        m_preferences.setString(QString::fromLatin1(expandedKey), m_expanded ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (const std::exception &e) {
        // The list stays as toggled for the running program; only cards made after a restart
        // do not remember it.
        LogManager::logger().error(QStringLiteral("Error saving variable list expansion state: "),
                                   QString::fromUtf8(e.what()));
    }
}

void GraphWithControlButtonsController::onFiltersChanged(const ZavorizFilters &filters)
{
    m_filters = filters;
    emit filtersChanged();
}

void GraphWithControlButtonsController::toggleCorrelations()
{
    CorrelationState next = m_correlation;
    next.showCorrelations = !next.showCorrelations;
    if (next.showCorrelations) {
        next.correlationMode = CorrelationMode::Heatmap;
    } else {
        next.correlationMode = CorrelationMode::None;
        // Switching off forgets the chosen metrics, so the next switch-on starts with none.
        next.selectedCorrelationMetrics.clear();
    }
    setCorrelation(std::move(next));
}

void GraphWithControlButtonsController::initializeCorrelationState(const GraphConfiguration &configuration)
{
    CorrelationState next;
    next.showCorrelations = configuration.showCorrelations;
    if (configuration.showCorrelations)
        next.correlationMode =
            configuration.correlationMode == CorrelationMode::None ? CorrelationMode::Heatmap : configuration.correlationMode;
    // The selection is taken over even while correlations are off.
    next.selectedCorrelationMetrics = configuration.selectedCorrelationMetrics;
    setCorrelation(std::move(next));
}

// Accepts exactly "true" or "false"; other text is logged and leaves the list open, as by default.
// It runs in the constructor, before anyone can be connected, so it emits nothing.
void GraphWithControlButtonsController::loadSavedState()
{
    const std::optional<QString> stored = m_preferences.string(QString::fromLatin1(expandedKey));
    if (!stored)
        return;
    if (*stored == QLatin1String("true") || *stored == QLatin1String("false")) {
        m_expanded = *stored == QLatin1String("true");
        return;
    }
    LogManager::logger().error(QStringLiteral("Error loading variable list expansion state: "), QStringLiteral("not a boolean: ") + *stored);
}

void GraphWithControlButtonsController::setCorrelation(CorrelationState state)
{
    if (state == m_correlation)
        return;
    m_correlation = std::move(state);
    emit correlationChanged();
}

}  // namespace zavoriz

#include "moc_graph_with_control_buttons_controller.cpp"
