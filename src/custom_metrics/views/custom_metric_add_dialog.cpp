/*
 * Builds the form for a custom metric and keeps it in step with an editor controller that holds
 * the values. Edits go from the widgets to the controller through callbacks, and changes come back
 * through its signals, which call the render methods. The frame of title, name, type and buttons
 * is built once, while the section between type and buttons is thrown away and rebuilt whenever
 * the type changes. Saving is asynchronous: the button starts it, and the controller's saved
 * signal hands the stored metric to the owner. The form never closes itself; that is left to the
 * callbacks in its options.
 */
#include "custom_metrics/views/custom_metric_add_dialog.h"

#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "filter/views/filter_input.h"
#include "custom_metrics/views/custom_metric_text_input.h"
#include "custom_metrics/views/custom_metric_view_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// A value outside the three enumerators gives an empty label. There is no default case, so a
// compiler that checks switches can point out a new enumerator that lacks a label.
QString typeLabel(CustomMetricType type)
{
    switch (type) {
    case CustomMetricType::Calculation: return QStringLiteral("Expression");
    case CustomMetricType::ManualInput: return QStringLiteral("Manual Input");
    case CustomMetricType::Script: return QStringLiteral("Script");
    }
    return {};
}

} // namespace

// The order matters: the controller comes first because the widgets take their starting values
// from it, and the signals are connected only after every widget they touch exists.
AddOrUpdateCustomMetricView::AddOrUpdateCustomMetricView(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("AddOrUpdateCustomMetricView"));
    // Reads m_options, since `options` has been moved from by now. The form is the controller's
    // parent and so deletes it.
    m_controller = new CustomMetricEditorController(m_options.repository, m_options.metric, m_options.variant, this);
    CustomMetricEditorController &c = *m_controller;
    const bool page = m_options.variant == CustomMetricEditorVariant::SettingsPage;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_title = customMetricLabel(c.title(), TextStyle::LargeTitle);
    column->addWidget(m_title);

    // The wording and style are chosen once, as the variant is fixed for the form's lifetime.
    // Whether the notice shows depends on the type, so renderSection decides that.
    m_scriptNotice = page ? customMetricLabel(QStringLiteral("Script metrics are calculated and modified by a script."),
                                              TextStyle::SmallBody)
                          : customMetricLabel(QStringLiteral("Script type metrics cannot be modified through this interface"),
                                              TextStyle::MediumBody, &ThemeColors::error);
    column->addWidget(m_scriptNotice);

    ZavorizTextFieldOptions nameOptions;
    nameOptions.label = QStringLiteral("Metric name");
    nameOptions.hint = QStringLiteral("Is case sensitive and must be unique, example: my_custom_metric");
    nameOptions.text = c.name();
    nameOptions.autofocus = true;
    nameOptions.enabled = !c.isScriptType();
    nameOptions.onChanged = [this](const QString &text) {
        // The controller returns the text it accepted, and only a difference makes the field be
        // rewritten, so ordinary typing leaves the cursor alone.
        const QString kept = m_controller->setName(text);
        if (kept != text) {
            // White space is filtered out of whatever is typed or pasted.
            const int cursor = m_name->lineEdit()->cursorPosition() - int(text.size() - kept.size());
            // The cursor is read before this call, because setting a line edit's text moves the
            // cursor to the end. A space typed after "my" gives "my " with the cursor at 3; one
            // character is dropped, so it goes back to 2. With more characters dropped than stand
            // before the cursor the sum is negative, hence the bound at 0.
            m_name->setText(kept);
            m_name->lineEdit()->setCursorPosition(std::max(0, cursor));
        }
    };
    m_name = new ZavorizTextField(nameOptions);
    column->addWidget(m_name);

    ZavorizDropdownButton::Options typeOptions;
    // The types travel through the dropdown as int inside a QVariant, so the items, the value and
    // both callbacks must use the same conversion.
    for (CustomMetricType type : c.offeredTypes())
        typeOptions.items << QVariant::fromValue(int(type));
    typeOptions.value = QVariant::fromValue(int(c.type()));
    typeOptions.itemLabel = [](const QVariant &item) { return typeLabel(CustomMetricType(item.toInt())); };
    typeOptions.placeholder = QStringLiteral("Select Metric Type");
    typeOptions.width = 180; // "Manual Input", the longest name, whole with the arrow
    typeOptions.enabled = !c.isScriptType();
    typeOptions.onChanged = [this](const QVariant &item) { m_controller->setType(CustomMetricType(item.toInt())); };
    m_type = new ZavorizDropdownButton(typeOptions);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(m_type);
    typeRow->addStretch();
    column->addLayout(typeRow);

    // The changing part has a widget and layout of its own, so clearing it cannot touch the rows
    // above and below.
    auto *section = new QWidget(this);
    m_section = new QVBoxLayout(section);
    m_section->setContentsMargins(0, 0, 0, 0);
    m_section->setSpacing(16);
    column->addWidget(section);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new ZavorizTextButton(QStringLiteral("Cancel"), [this] {
        if (m_options.onCancel)
            m_options.onCancel();
    });
    // Only starts the save. Success arrives through the saved signal, and an error text through
    // errorTextChanged.
    m_save = new ZavorizButton(QStringLiteral("Save"), [this] { m_controller->save(); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    column->addStretch();

    connect(&c, &CustomMetricEditorController::typeChanged, this, &AddOrUpdateCustomMetricView::renderSection);
    connect(&c, &CustomMetricEditorController::errorTextChanged, this, &AddOrUpdateCustomMetricView::renderErrors);
    // Keeps to the same condition as renderSection: a script metric must stay unsavable when a
    // save ends, not just while one runs.
    connect(&c, &CustomMetricEditorController::savingChanged, this,
            [this] { m_save->setEnabledFlag(!m_controller->isScriptType() && !m_controller->isSaving()); });
    connect(&c, &CustomMetricEditorController::saved, this, [this](const CustomMetric &metric) {
        if (m_options.onSave)
            m_options.onSave(metric);
    });
    // The signals report changes only, so the first state has to be drawn by hand.
    renderSection();
}

// Brings the fixed widgets in line with the type and rebuilds the section for it. A manual-input
// metric gets the value type, and a formula gets filters and expression. A script metric gets the
// formula widgets in the dialog and nothing on the settings page.
void AddOrUpdateCustomMetricView::renderSection()
{
    CustomMetricEditorController &c = *m_controller;
    const bool page = m_options.variant == CustomMetricEditorVariant::SettingsPage;
    const bool script = c.isScriptType();
    clearLayoutLater(m_section);
    // These widgets belong to the section being cleared. Resetting the pointers keeps renderErrors
    // and the accessors from reaching them, and a pointer that stays null tells that the current
    // type has no such widget.
    m_valueType = nullptr;
    m_formula = nullptr;
    m_filters = nullptr;

    m_scriptNotice->setVisible(script);
    m_name->setEnabled(!script);
    m_type->setValue(QVariant::fromValue(int(c.type())));
    // The page shows a script metric without a type selection; the dialog shows it greyed.
    m_type->setVisible(!(page && script));
    m_type->setEnabled(!script);
    // Set here as well as on savingChanged, since a change of type alters the script half of the
    // condition without any save.
    m_save->setEnabledFlag(!script && !c.isSaving());
    m_save->setVisible(!(page && script));
    // On the page a script metric has nothing to edit, so neither button is shown. The dialog
    // keeps Cancel usable and only greys Save.
    m_cancel->setVisible(!(page && script));

    if (c.type() == CustomMetricType::ManualInput) {
        m_section->addWidget(customMetricLabel(
            QStringLiteral("Manual input metrics are metrics that are manually entered by the user. They are not "
                           "calculated from other metrics. Manual inputs can be done for days (datetimes) or for "
                           "training sessions."),
            TextStyle::SmallBody));
        ZavorizDropdownButton::Options valueOptions;
        valueOptions.items = {QStringLiteral("number"), QStringLiteral("text")};
        // Starts from the controller's value because the dropdown is new at every rebuild; the
        // controller, not the widget, carries the choice across.
        valueOptions.value = c.valueType();
        valueOptions.placeholder = QStringLiteral("Select Value Type");
        valueOptions.width = 140;
        valueOptions.onChanged = [this](const QVariant &item) { m_controller->setValueType(item.toString()); };
        m_valueType = new ZavorizDropdownButton(valueOptions);
        auto *row = new QHBoxLayout;
        row->addWidget(m_valueType);
        row->addStretch();
        m_section->addLayout(row);
        m_section->addWidget(customMetricLabel(QStringLiteral("Manual input metrics are either numberic or textual values."),
                                               TextStyle::SmallBody));
    } else if (!(page && script)) {
        // Reached for a formula in both variants and for a script in the dialog. Filters and
        // expression are read from the controller, where each edit is stored by the callbacks
        // below.
        FilterInput::Options filterOptions;
        filterOptions.initialFilters = c.filters();
        filterOptions.onChanged = [this](const ZavorizFilters &filters) { m_controller->setFilters(filters); };
        filterOptions.repository = m_options.filterRepository;
        m_filters = new FilterInput(filterOptions);
        m_filters->setObjectName(QStringLiteral("customMetricFilters"));
        m_section->addWidget(m_filters);
        CustomMetricTextInput::Options formula;
        formula.initialValue = c.expression();
        formula.errorText = c.errorText();
        formula.notifier = m_options.notifier;
        formula.onChanged = [this](const QString &text) { m_controller->setExpression(text); };
        m_formula = new CustomMetricTextInput(formula);
        m_section->addWidget(m_formula);
    }
    // Needed after each rebuild: the name field outlives the section and may still show an earlier
    // error, and a new formula field must agree with it.
    renderErrors();
}

// The controller has one error text, shown at both the name and the formula. An empty text clears
// both.
void AddOrUpdateCustomMetricView::renderErrors()
{
    const QString &error = m_controller->errorText();
    if (m_name->errorText() != error)
        m_name->setErrorText(error);
    // Null for a manual-input metric and for a script on the settings page; the error then shows
    // at the name field alone.
    if (m_formula)
        m_formula->setErrorText(error);
}

} // namespace zavoriz

#include "moc_custom_metric_add_dialog.cpp"
