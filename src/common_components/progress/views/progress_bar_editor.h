#pragma once

#include "core/zavoriz_widget.h"

#include <QPointer>
#include <QWidget>

namespace zavoriz {

class ProgressBarController;
class QuerableMetricsDropdown2;
class ServiceRegistry;
class WidgetHeaderEditor;
class ZavorizDropdownButton;
class ZavorizTextFieldWithSave;

// The settings of a progress bar of either shape: metric, calculation type, target and period.
// Each change goes to the controller at once; the record is stored only once the settings are
// complete (the controller's validate). UI thread.
class ProgressBarEditor final : public QWidget {
    Q_OBJECT
public:
    ProgressBarEditor(ZavorizWidget widget, ServiceRegistry &registry, QWidget *parent = nullptr);

    WidgetHeaderEditor *headerEditor() const { return m_header; }
    QuerableMetricsDropdown2 *metricPicker() const { return m_metric; }
    ZavorizDropdownButton *typeDropdown() const { return m_type; }
    ZavorizTextFieldWithSave *targetField() const { return m_targetField; }
    ZavorizDropdownButton *timeTypeDropdown() const { return m_timeType; }

    // The editor's actions (also what its controls call).
    void saveVariable(const QString &variable);
    void saveType(CalculationType type);
    void saveTarget(const QString &text);
    void saveTimeType(ProgressTargetGranularity granularity);
    void saveFilters(const ZavorizFilters &filters);
    QStringList fieldValueSuggestions(const QString &field) const;

private:
    void saveWidget();
    // Shows the controller's settings and the red frame of a missing metric.
    void render();

    ZavorizWidget m_widget;
    ServiceRegistry &m_registry;
    QPointer<ProgressBarController> m_controller;
    WidgetHeaderEditor *m_header = nullptr;
    QuerableMetricsDropdown2 *m_metric = nullptr;
    ZavorizDropdownButton *m_type = nullptr;
    ZavorizTextFieldWithSave *m_targetField = nullptr;
    ZavorizDropdownButton *m_timeType = nullptr;
};

}  // namespace zavoriz
