/*
 * Builds the settings form of a progress bar and carries each edit to the controller and, once the
 * settings are complete, to the stored widget. The controls call the save methods; each one
 * updates the controller first and then calls saveWidget, which reads everything back from the
 * controller and stores nothing while validation reports errors. The controller's state signal
 * leads to render, which brings the metric picker and its frame up to date. Without a matching
 * controller the form still opens with defaults, but its save methods do nothing.
 */
#include "common_components/progress/views/progress_bar_editor.h"

#include "core/service_registry.h"
#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/progress/progress_bar_controller.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/views/widget_header_editor.h"
#include "common_components/widget_editor/views/widget_metric_picker.h"
#include "common_components/widget_editor/widget_edit_saves.h"
#include "utils/future_chain.h"

#include <QVBoxLayout>

namespace zavoriz {

ProgressBarEditor::ProgressBarEditor(ZavorizWidget widget, ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent), m_widget(std::move(widget)), m_registry(registry)
{
    setObjectName(QStringLiteral("progressBarEditor"));
    // The cast gives null when the controller found is of another kind; hence the checks before
    // each use.
    m_controller = dynamic_cast<ProgressBarController *>(registry.find<AbstractZavorizWidgetController>(m_widget.id));
    auto *form = new WidgetEditorForm;
    m_header = new WidgetHeaderEditor(m_controller, m_widget, registry);
    form->addBlock(m_header);

    m_metric = newWidgetMetricPicker(m_controller ? m_controller->variable().value_or(QString()) : QString(),
                                     [this](const QString &v) { saveVariable(v); });

    // Sum is only what the dropdown displays when no type is set; this code passes a type to the
    // controller from onChanged alone.
    ZavorizDropdownButton::Options type = enumDropdownOptions(
        m_controller ? m_controller->calculationType().value_or(CalculationType::Sum) : CalculationType::Sum,
        QStringLiteral("Type"), QStringLiteral("Type"));
    type.width = ZavorizDropdownButton::fillWidth;
    type.onChanged = [this](const QVariant &item) {
        // The item carries the enum's number; an invalid one means there is no choice to save.
        if (item.isValid())
            saveType(CalculationType(item.toInt()));
    };
    m_type = new ZavorizDropdownButton(std::move(type));

    // An unset target leaves the field empty instead of showing 0.
    const std::optional<double> target = m_controller ? m_controller->target() : std::nullopt;
    m_targetField = new ZavorizTextFieldWithSave(
        target ? formatDouble(*target) : QString(), [this](const QString &text) { saveTarget(text); }, QStringLiteral("Target"),
        QStringLiteral("60"), ZavorizTextFieldType::Number);
    // A target typed and left (for another setting, the dashboard's "Save changes") is saved
    // like one confirmed with Enter, rather than lost when the panel closes.
    m_targetField->setSavesWhenLeft(true);
    form->addBlock(
        new IosSettingsSection(QStringLiteral("Target"), {editorRow({}, m_metric), editorRow({}, m_type),
                                                          editorRow({}, m_targetField)}));
    // The filters come from the controller when there is one, since it may hold edits newer than
    // the widget record given to the constructor.
    form->addBlock(filtersSection(
        m_controller ? m_controller->filters() : m_widget.filters,
        [this](const ZavorizFilters &filters) { saveFilters(filters); },
        [this](const QString &field) { return readyFuture(fieldValueSuggestions(field)); }));

    ZavorizDropdownButton::Options time = enumDropdownOptions(
        m_controller ? m_controller->granularity().value_or(ProgressTargetGranularity::Yearly) : ProgressTargetGranularity::Yearly,
        QStringLiteral("Time type"), QStringLiteral("Time type"));
    time.width = ZavorizDropdownButton::fillWidth;
    time.onChanged = [this](const QVariant &item) {
        if (item.isValid())
            saveTimeType(ProgressTargetGranularity(item.toInt()));
    };
    m_timeType = new ZavorizDropdownButton(std::move(time));
    form->addBlock(new IosSettingsSection(QStringLiteral("Target Time Type"), {editorRow({}, m_timeType)}));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    if (m_controller)
        connect(m_controller, &ProgressBarController::stateChanged, this, &ProgressBarEditor::render);
    // Sets the metric's frame for the opening state; it needs m_metric, so it stays after the form
    // is built.
    render();
}

void ProgressBarEditor::saveVariable(const QString &variable)
{
    if (!m_controller)
        return;
    // The controller has to change first, because saveWidget takes no argument and reads the new
    // value from it.
    m_controller->setVariable(variable);
    saveWidget();
}

void ProgressBarEditor::saveType(CalculationType type)
{
    if (!m_controller)
        return;
    m_controller->setType(type);
    saveWidget();
}

void ProgressBarEditor::saveTarget(const QString &text)
{
    if (!m_controller)
        return;
    // The raw text goes to the controller before it is parsed, so it also learns of text that is
    // not a number.
    m_controller->setTargetText(text);
    double target = 0;
    // Empty text stores a target of 0. Text that does not parse, such as "12a", leaves the
    // previous target in place and stores nothing.
    if (!text.isEmpty()) {
        bool ok = false;
        target = text.toDouble(&ok);
        if (!ok)
            return;
    }
    m_controller->setTarget(target);
    saveWidget();
    // The field compares later typing with the target just stored, not the one it opened with.
    if (m_targetField && !text.isEmpty())
        m_targetField->setInitialValue(text);
}

void ProgressBarEditor::saveTimeType(ProgressTargetGranularity granularity)
{
    if (!m_controller)
        return;
    m_controller->setTimeType(granularity);
    saveWidget();
}

void ProgressBarEditor::saveFilters(const ZavorizFilters &filters)
{
    if (!m_controller)
        return;
    m_controller->setFilters(filters);
    saveWidget();
}

// Stores the settings once they are complete; the controller already holds them.
void ProgressBarEditor::saveWidget()
{
    // Also the guard for the dereferences below: validate must report an error while the target,
    // variable, type or granularity is unset.
    if (!m_controller || !m_controller->validate().isEmpty())
        return;
    const ProgressBarController &c = *m_controller;
    ProgressTarget target;
    target.target = *c.target();
    target.variable = *c.variable();
    target.type = *c.calculationType();
    target.granularity = *c.granularity();
    // The form has no control for the limit type, so each target saved here gets this one.
    target.limitType = LimitType::LessThan;
    const bool circular = c.widgetType() == ProgressWidgetType::Circular;
    // The edit captures locals by reference, so it has to run before this method returns. Name and
    // header visibility come from the controller's widget, not from m_widget, the copy this editor
    // was given.
    saveWidgetEdit(m_registry, m_widget, [&](ZavorizWidget &w) {
        w.name = c.widget().name;
        w.filters = c.filters();
        w.hideHeader = c.widget().hideHeader;
        w.progressTarget = target;
        w.type = circular ? ZavorizWidgetType::CircularProgressBar : ZavorizWidgetType::ProgressBar;
    });
}

void ProgressBarEditor::render()
{
    if (!m_controller)
        return;
    // A pick that does not complete the settings is not stored, so the form is not built anew:
    // it follows the controller.
    showPickedMetric(*m_metric, m_controller->variable().value_or(QString()));
    // The key must match the one validate uses for a missing metric. The frame is then red and 2
    // wide, otherwise grey and 1 wide.
    const bool variableMissing = m_controller->errors().contains(QStringLiteral("variable"));
    m_metric->setFrame(variableMissing ? getRed(isDarkTheme()) : QColor::fromRgba(0xFF9E9E9E),
                       variableMissing ? 2 : 1);
}

// The distinct texts of the field's values in the rows of the last fetch, in the order met.
QStringList ProgressBarEditor::fieldValueSuggestions(const QString &field) const
{
    QStringList values;
    if (!m_controller)
        return values;
    for (const Value &row : m_controller->rows()) {
        const Value &value = row[field];
        // Null values offer nothing to filter by and are skipped.
        if (value.isNull())
            continue;
        // Strings are taken without quotes, other values as their JSON text, so a boolean reads as
        // true. Values of different kinds with the same text become one suggestion.
        const QString text = value.isString() ? value.toQString() : QString::fromUtf8(value.toJsonText());
        if (!values.contains(text))
            values << text;
    }
    return values;
}

}  // namespace zavoriz

#include "moc_progress_bar_editor.cpp"
