#pragma once

#include "core/zavoriz_widget.h"

#include <QPointer>
#include <QWidget>

namespace zavoriz {

class QuerableMetricsDropdown2;
class ServiceRegistry;
class TextQueryWidgetController;
class WidgetHeaderEditor;
class ZavorizDropdownButton;

// The settings of a value widget: header, filters, metric, calculation and period, time range. Each change goes at
// once to the widget's controller (which fetches again) and is stored on the dashboard. UI thread.
class TextQueryEditor final : public QWidget {
    Q_OBJECT
public:
    TextQueryEditor(ZavorizWidget widget, ServiceRegistry &registry, QWidget *parent = nullptr);

    WidgetHeaderEditor *headerEditor() const { return m_header; }
    QuerableMetricsDropdown2 *metricPicker() const { return m_metric; }
    ZavorizDropdownButton *calculationType() const { return m_type; }
    ZavorizDropdownButton *timeType() const { return m_timeType; }

    // The controller fetches with them; the stored record keeps them (the range with its quick
    // selection).
    void saveFilters(const ZavorizFilters &filters);
    void saveTimeRange(const ZavorizWidgetTimeRange &range);

private:
    void saveQuery(const TextQueryVariable &query);

    ZavorizWidget m_widget;
    ServiceRegistry &m_registry;
    QPointer<TextQueryWidgetController> m_controller;
    WidgetHeaderEditor *m_header = nullptr;
    QuerableMetricsDropdown2 *m_metric = nullptr;
    ZavorizDropdownButton *m_type = nullptr;
    ZavorizDropdownButton *m_timeType = nullptr;
};

}  // namespace zavoriz
