#pragma once

#include "core/zavoriz_widget.h"

#include <QPointer>
#include <QWidget>

namespace zavoriz {

class ClockGraphWithQueryController;
class QuerableMetricsDropdown2;
class ServiceRegistry;
class WidgetHeaderEditor;
class ZavorizCheckbox;
class ZavorizDropdownButton;

// The settings of a clock-graph widget: header, clock format, time variables and display
// options. Each change builds a new record that goes to the controller (which fetches again)
// and to the stored dashboard. UI thread.
class ClockGraphEditor final : public QWidget {
    Q_OBJECT
public:
    ClockGraphEditor(ZavorizWidget widget, ServiceRegistry &registry, QWidget *parent = nullptr);

    // The edited record's clock settings, or the defaults with the widget's id.
    ClockGraphConfiguration currentConfig() const;

    WidgetHeaderEditor *headerEditor() const { return m_header; }
    ZavorizDropdownButton *clockFormat() const { return m_format; }
    QuerableMetricsDropdown2 *metricPicker() const { return m_metric; }
    QStringList variableRows() const;
    ZavorizCheckbox *displayOption(int index) const { return m_options[size_t(index)]; }

    // The editor's actions (also what its controls call).
    void saveClockFormat(ClockFormat format);
    void saveFilters(const ZavorizFilters &filters);
    void saveTimeRange(const ZavorizWidgetTimeRange &range);
    void addVariable(const QString &variable);
    void removeVariable(const QString &variable);
    void saveDisplayOption(const ClockGraphConfiguration &settings);

private:
    void save(const ClockGraphConfiguration &settings);

    ZavorizWidget m_widget;
    ServiceRegistry &m_registry;
    QPointer<ClockGraphWithQueryController> m_controller;
    WidgetHeaderEditor *m_header = nullptr;
    ZavorizDropdownButton *m_format = nullptr;
    QuerableMetricsDropdown2 *m_metric = nullptr;
    QWidget *m_variables = nullptr;
    std::array<ZavorizCheckbox *, 3> m_options{};
};

}  // namespace zavoriz
