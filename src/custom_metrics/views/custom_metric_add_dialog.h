#pragma once

#include "core/custom_metric.h"
#include "custom_metrics/custom_metric_editor_controller.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class AbstractCustomMetricRepository;
class AbstractZavorizFilterRepository;
class CustomMetricTextInput;
class CustomMetricsNotifier;
class FilterInput;
class KitButton;
class KitTextField;
class ZavorizDropdownButton;

// The form that adds a custom metric or changes one: name, type, for a formula its filters and
// expression, for a manual-input metric its value type. It stores through the repository and
// then calls onSave with the stored metric. One form in two variants: the custom-metric
// dialog's and the metrics settings page's (see CustomMetricEditorVariant). UI thread.
class AddOrUpdateCustomMetricView final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<CustomMetric> metric;   // none: a new metric
        std::function<void(const CustomMetric &)> onSave;
        std::function<void()> onCancel;
        CustomMetricEditorVariant variant = CustomMetricEditorVariant::Dialog;
        AbstractCustomMetricRepository *repository = nullptr;
        // Gives the formula field the custom-metric names.
        CustomMetricsNotifier *notifier = nullptr;
        // The saved filters the filter editor offers; the registry's when none.
        AbstractZavorizFilterRepository *filterRepository = nullptr;
    };

    explicit AddOrUpdateCustomMetricView(Options options, QWidget *parent = nullptr);

    CustomMetricEditorController &controller() const { return *m_controller; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *scriptNotice() const { return m_scriptNotice; }
    KitTextField *nameField() const { return m_name; }
    ZavorizDropdownButton *typeDropdown() const { return m_type; }
    ZavorizDropdownButton *valueTypeDropdown() const { return m_valueType; }
    CustomMetricTextInput *formulaInput() const { return m_formula; }
    FilterInput *filterInput() const { return m_filters; }
    KitButton *saveButton() const { return m_save; }
    KitButton *cancelButton() const { return m_cancel; }

private:
    void renderSection();
    void renderErrors();

    Options m_options;
    CustomMetricEditorController *m_controller = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_scriptNotice = nullptr;
    KitTextField *m_name = nullptr;
    ZavorizDropdownButton *m_type = nullptr;
    QVBoxLayout *m_section = nullptr;
    ZavorizDropdownButton *m_valueType = nullptr;
    CustomMetricTextInput *m_formula = nullptr;
    FilterInput *m_filters = nullptr;
    KitButton *m_cancel = nullptr;
    KitButton *m_save = nullptr;
};

} // namespace zavoriz
