/*
 * Builds the settings form of a clock graph and writes each change straight to the widget's
 * record, with no separate save step. The form has blocks for header, filters, time range, clock
 * format, variables and display options. An edit of the clock settings reads the current
 * configuration through currentConfig(), changes one part and passes the whole to save(). Filters
 * and time range are saved on their own beside it. All these paths end in saveWidgetEdit(), which
 * also receives the controller found at construction.
 */
#include "common_components/clock_graph/views/clock_graph_editor.h"

#include "core/service_registry.h"
#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "common_components/material_icons.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/views/widget_header_editor.h"
#include "common_components/widget_editor/views/widget_metric_picker.h"
#include "common_components/widget_editor/widget_edit_saves.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

ClockGraphEditor::ClockGraphEditor(ZavorizWidget widget, ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent), m_widget(std::move(widget)), m_registry(registry)
{
    setObjectName(QStringLiteral("clockGraphEditor"));
    // Controllers are looked up under their base type, so the cast picks out the clock one. It
    // gives null when none is found or the widget's controller is of another kind, so m_controller
    // may be null.
    m_controller = dynamic_cast<ClockGraphWithQueryController *>(registry.find<AbstractZavorizWidgetController>(m_widget.id));
    // This copy only supplies the starting values of the controls; later edits read the record
    // again.
    const ClockGraphConfiguration config = currentConfig();

    auto *form = new WidgetEditorForm;
    m_header = new WidgetHeaderEditor(m_controller, m_widget, registry);
    form->addBlock(m_header);
    const ZavorizWidget current = currentWidgetRecord(registry, m_widget);
    form->addBlock(filtersSection(current.filters, [this](const ZavorizFilters &filters) { saveFilters(filters); }));
    form->addBlock(timeRangeSection(current.timeRange, [this](const ZavorizWidgetTimeRange &range) { saveTimeRange(range); }));

    ZavorizDropdownButton::Options format;
    // The enum travels through QVariant as an int, and both the label and the change handler cast
    // it back.
    format.items = {QVariant(int(ClockFormat::Hour12)), QVariant(int(ClockFormat::Hour24))};
    format.itemLabel = [](const QVariant &item) {
        return ClockFormat(item.toInt()) == ClockFormat::Hour12 ? QStringLiteral("12 Hour") : QStringLiteral("24 Hour");
    };
    format.value = QVariant(int(config.clockFormat));
    format.label = QStringLiteral("Clock Format");
    format.placeholder = QStringLiteral("Clock Format");
    format.width = ZavorizDropdownButton::fillWidth;
    format.onChanged = [this](const QVariant &item) {
        // An invalid item would read as 0 and be saved as if it were a chosen format.
        if (item.isValid())
            saveClockFormat(ClockFormat(item.toInt()));
    };
    m_format = new ZavorizDropdownButton(std::move(format));
    form->addBlock(
        new IosSettingsSection(QStringLiteral("Clock Format"), {new IosFormRow(QString(), m_format)}));

    // Picking adds a variable; the picker itself keeps no choice. Every row of the form is a
    // settings row: its text and controls keep the section's inset and 44 pixels of height.
    m_metric = newWidgetMetricPicker(QString(), [this](const QString &variable) { addVariable(variable); });
    QList<QWidget *> variableRows{new IosFormRow(QString(), m_metric)};
    for (const QString &variable : config.variables) {
        // The variable is captured by value, as the button outlives the local configuration this
        // loop runs over.
        auto *close = new ZavorizIconButton(materialIcon("close"), [this, variable] { removeVariable(variable); }, 16);
        // A long variable string is shortened with "…" (whole in its tooltip): the form never
        // scrolls sideways.
        auto *name = new KitThemed<ElidingLabel>(
            [](ElidingLabel *l) {
                QPalette palette = l->palette();
                palette.setColor(QPalette::WindowText, currentTheme().onSurface);
                l->setPalette(palette);
            },
            variable);
        name->setFont(textFont(TextStyle::MediumBody));
        QWidget *row = new IosFormRow(QString(), name, close);
        // variableRows() recognises a variable's row by this property; the picker's row has none
        // and is passed over.
        row->setProperty("variable", variable);
        variableRows << row;
    }
    m_variables = new IosSettingsSection(QStringLiteral("Time Variables"), variableRows);
    form->addBlock(m_variables);

    // Pairing each label with a pointer to a bool member lets one loop build all the checkboxes
    // and one handler serve any of the fields.
    struct Option {
        const char *label;
        bool ClockGraphConfiguration::*field;
    };
    const Option options[3] = {{"Show Numbers", &ClockGraphConfiguration::showNumbers},
                               {"Show Tick Marks", &ClockGraphConfiguration::showTicks},
                               {"Show Density Labels", &ClockGraphConfiguration::showLabels}};
    QList<QWidget *> optionRows;
    for (size_t i = 0; i < 3; ++i) {
        // A local copy is captured because the options array is gone once the constructor returns.
        const Option o = options[i];
        m_options[i] = new ZavorizCheckbox(config.*(o.field), [this, o](bool ticked) {
            // Starting from the current record matters here: the constructor's config would bring
            // back old values of settings edited since the form was built.
            ClockGraphConfiguration c = currentConfig();
            c.*(o.field) = ticked;
            saveDisplayOption(c);
        });
        optionRows << editorRow(QString::fromLatin1(o.label), m_options[i]);
    }
    form->addBlock(new IosSettingsSection(QStringLiteral("Display Options"), optionRows));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form was created without a parent; adding it to this widget's layout gives it one, and
    // with it an owner.
    layout->addWidget(form);
}

// A record without clock settings yields the defaults under its own id, so callers always get a
// full configuration to change and save.
ClockGraphConfiguration ClockGraphEditor::currentConfig() const
{
    const ZavorizWidget current = currentWidgetRecord(m_registry, m_widget);
    return current.clockGraphConfiguration.value_or(defaultClockGraphConfiguration(current.id));
}

QStringList ClockGraphEditor::variableRows() const
{
    QStringList rows;
    // The search goes through all descendants, since the section may nest its rows in other
    // widgets.
    for (const QWidget *row : m_variables->findChildren<QWidget *>())
        if (row->property("variable").isValid())
            rows << row->property("variable").toString();
    return rows;
}

void ClockGraphEditor::saveClockFormat(ClockFormat format)
{
    ClockGraphConfiguration c = currentConfig();
    c.clockFormat = format;
    save(c);
}

// A variable already listed is ignored and nothing is saved. A new one goes to the end, so the
// existing ones keep their positions and with them their colours on the clock.
void ClockGraphEditor::addVariable(const QString &variable)
{
    ClockGraphConfiguration c = currentConfig();
    if (c.variables.contains(variable))
        return;
    c.variables << variable;
    save(c);
}

// Variables after the removed one move up a place and take the colour of their new position: with
// three variables, removing the first turns the second from red to blue.
void ClockGraphEditor::removeVariable(const QString &variable)
{
    ClockGraphConfiguration c = currentConfig();
    c.variables.removeOne(variable);
    save(c);
}

// Takes the whole configuration instead of one flag, because the checkbox handler has already set
// its field through the member pointer.
void ClockGraphEditor::saveDisplayOption(const ClockGraphConfiguration &settings)
{
    save(settings);
}

// Replaces the clock settings as a whole and leaves the record's other fields alone, so callers
// must pass a complete configuration, not just the changed part.
void ClockGraphEditor::save(const ClockGraphConfiguration &settings)
{
    saveWidgetEdit(
        m_registry, m_widget, [&](ZavorizWidget &w) { w.clockGraphConfiguration = settings; }, m_controller);
}

// The controller takes the record's filters and time range with the record.
void ClockGraphEditor::saveFilters(const ZavorizFilters &filters)
{
    saveWidgetEdit(
        m_registry, m_widget, [&](ZavorizWidget &w) { w.filters = filters; }, m_controller);
}

// The range is stored as chosen, not as dates; the controller's takeRecord() turns it into dates
// each time it takes a record.
void ClockGraphEditor::saveTimeRange(const ZavorizWidgetTimeRange &range)
{
    saveWidgetEdit(
        m_registry, m_widget, [&](ZavorizWidget &w) { w.timeRange = range; }, m_controller);
}

}  // namespace zavoriz

#include "moc_clock_graph_editor.cpp"
