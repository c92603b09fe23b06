#pragma once

#include "core/zavoriz_widget.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zavoriz {

class BasicCalendarQueryController;
class ZavorizCheckbox;
class QuerableMetricsDropdown2;
class ZavorizDropdownButton;

// The settings of a basic calendar: which sessions show and the displayed metrics with their
// names. Each change goes to the controller (which reloads) and into the dashboard through
// `save`, built from the controller's current configuration. UI thread; the controller
// outlives it.
class BasicCalendarEditor final : public QWidget {
    Q_OBJECT
public:
    using SaveWidget = std::function<void(const ZavorizWidget &widget)>;

    BasicCalendarEditor(const ZavorizWidget &widget, BasicCalendarQueryController &controller,
                        SaveWidget save, QWidget *parent = nullptr);

    ZavorizCheckbox *completedBox() const { return m_completed; }
    ZavorizCheckbox *plannedBox() const { return m_planned; }
    QuerableMetricsDropdown2 *metricPicker() const { return m_metric; }
    // The cards' variable strings and whether each shows its reset button.
    QList<QPair<QString, bool>> cards() const;

    void saveCalendarConfiguration(const CalendarConfiguration &configuration);
    void saveFilters(const ZavorizFilters &filters);
    void addVariable(const QString &variable, const QString &description);
    void updateVariableName(const QString &key, const QString &name);
    void resetVariableNameToDefault(const QString &key);
    void removeVariable(const QString &key);

private:
    void render();

    ZavorizWidget m_widget;
    BasicCalendarQueryController &m_controller;
    SaveWidget m_save;
    ZavorizCheckbox *m_completed = nullptr;
    ZavorizCheckbox *m_planned = nullptr;
    QuerableMetricsDropdown2 *m_metric = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QList<QPair<QString, bool>> m_cardStates;
    QStringList m_cardSignature;
    bool m_cardsBuilt = false;
};

} // namespace zavoriz
