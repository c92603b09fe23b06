/*
 * Builds the settings panel of a calendar widget and turns each edit into a saved widget. An edit
 * of the session options or the metrics copies the controller's current configuration, changes the
 * copy and passes it to saveCalendarConfiguration, which updates the controller first and then
 * hands the controller's widget to the save callback. Filter edits take a parallel path through
 * saveFilters. The controller's stateChanged signal leads back to render, which sets the
 * checkboxes and rebuilds the metric cards when needed, so the controller and not the panel holds
 * the state being edited.
 */
#include "home/widgets/calendar/views/basic_calendar_editor.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "utils/uuid_generator.h"
#include "home/widgets/calendar/basic_calendar_query_controller.h"
#include "common_components/material_icons.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/views/widget_header_editor.h"
#include "core/querable_data_fields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QUuid>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The key tells metrics apart where the variable string can't: the same variable may be added
// twice, and renaming or removing must hit just one of the two. Without a registered generator,
// Qt's own random UUID is used.
QString newVariableKey()
{
    if (UuidGenerator *generator = ServiceRegistry::instance().find<UuidGenerator>())
        return generator->v4();
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A row of the session options: its text wraps where the edit panel is narrower than the text,
// so the form never needs to scroll sideways.
IosFormRow *optionRow(const QString &text, QWidget *box)
{
    QLabel *label = onSurfaceLabel(text);
    label->setFont(textFont(TextStyle::MediumBody));
    label->setWordWrap(true);
    label->setMinimumWidth(0);
    return new IosFormRow(QString(), label, box);
}

} // namespace

BasicCalendarEditor::BasicCalendarEditor(const ZavorizWidget &widget,
                                         BasicCalendarQueryController &controller, SaveWidget save,
                                         QWidget *parent)
    : QWidget(parent), m_widget(widget), m_controller(controller), m_save(std::move(save))
{
    setMaximumWidth(600);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new WidgetHeaderEditor(&m_controller, widget, ServiceRegistry::instance()));
    column->addWidget(
        filtersSection(widget.filters, [this](const ZavorizFilters &filters) { saveFilters(filters); }));

    // The initial true is only a placeholder, as render() at the end of the constructor sets the
    // configured state. The configuration is fetched at the time of the click, so changes made
    // since the panel was built are kept.
    m_completed = new ZavorizCheckbox(true, [this](bool on) {
        CalendarConfiguration configuration = m_controller.configuration();
        configuration.showCompletedSessions = on;
        saveCalendarConfiguration(configuration);
    });
    m_planned = new ZavorizCheckbox(true, [this](bool on) {
        CalendarConfiguration configuration = m_controller.configuration();
        configuration.showPlannedSessions = on;
        saveCalendarConfiguration(configuration);
    });
    column->addWidget(
        new IosSettingsSection(QStringLiteral("Session Display Options"),
                               {optionRow(QStringLiteral("Show completed training sessions"), m_completed),
                                optionRow(QStringLiteral("Show planned training sessions"), m_planned)},
                               {}, std::nullopt, this));

    // The metric picker over the whole catalogue; a pick appends a displayed metric.
    QuerableMetricsDropdown2::Options metric;
    metric.label = QStringLiteral("Metric");
    metric.width = QuerableMetricsDropdown2::fillWidth;
    metric.onSelected = [this](const ZavorizQuerableMetric &entry) {
        addVariable(entry.variable, entry.description);
    };
    // The options are moved into the picker, so they must be complete before this line.
    m_metric = new QuerableMetricsDropdown2(std::move(metric), this);
    m_cards = new QWidget(this);
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);
    auto *metrics = new QWidget(this);
    auto *metricsLayout = new QVBoxLayout(metrics);
    metricsLayout->setContentsMargins(0, 0, 0, 0);
    metricsLayout->addWidget(m_metric);
    metricsLayout->addWidget(m_cards);
    column->addWidget(new IosSettingsSection(QStringLiteral("Displayed Metrics"),
                                             {editorRow(QString(), metrics)}, {}, std::nullopt, this));
    column->addStretch(1);
    // Connected with this as the receiver, so the connection ends with the panel. The direct
    // render() call fills the panel the first time, without waiting for a signal; it dereferences
    // both checkboxes and the cards' layout, so it has to come after they are created.
    connect(&controller, &BasicCalendarQueryController::stateChanged, this, &BasicCalendarEditor::render);
    render();
}

QList<QPair<QString, bool>> BasicCalendarEditor::cards() const
{
    return m_cardStates;
}

// Brings the checkboxes and cards in line with the controller's configuration. The filters section
// and the metric picker are not touched here.
void BasicCalendarEditor::render()
{
    const CalendarConfiguration &configuration = m_controller.configuration();
    m_completed->setState(configuration.showCompletedSessions);
    m_planned->setState(configuration.showPlannedSessions);
    // The cards are built anew only when the metrics change, so a field being typed in stays.
    QStringList signature;
    // Key, variable and name are what a card shows or captures. A metric with key k1, variable
    // load and name Load gives "k1|load|Load"; renaming it changes the entry and rebuilds all
    // cards, while a change of its colour alone doesn't.
    for (const ZavorizVariable &variable : configuration.selectedVariables)
        signature << variable.key + QLatin1Char('|') + variable.variable + QLatin1Char('|') + variable.name;
    // With no metrics the signature equals the initial empty one, so the flag is what marks the
    // first pass as done.
    if (signature == m_cardSignature && m_cardsBuilt)
        return;
    m_cardSignature = signature;
    m_cardsBuilt = true;
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Out of sight at once: the old card is deleted only when the event loop runs again.
            old->hide();
            // Deferred because a rebuild can start from a click on a button of this very card,
            // whose handler would still be running.
            old->deleteLater();
        }
        // takeAt gives up ownership of the layout item, and deleting the item leaves its widget
        // alone, so both need their own cleanup.
        delete item;
    }
    m_cardStates.clear();
    for (const ZavorizVariable &variable : configuration.selectedVariables) {
        // A metric added with a description counts as renamed from the start, since its name is
        // then the description and not the variable string.
        const bool renamed = variable.name != variable.variable;
        m_cardStates << qMakePair(variable.variable, renamed);
        // The frame and the dimmed variable string take the theme's colours again at a switch.
        auto *card = new KitThemed<QFrame>(
            [](QFrame *frame) {
                // The rule is tied to the object name because QLabel is itself a QFrame: a bare
                // QFrame selector would draw the border around the card's labels too. HexArgb
                // keeps the alpha in the colour string, which the default name format drops.
                frame->setStyleSheet(
                    QStringLiteral("QFrame#variableCard { border: 1px solid %1; border-radius: 8px; }")
                        .arg(withOpacity(currentTheme().outline, 0.5).name(QColor::HexArgb)));
            },
            m_cards);
        card->setObjectName(QStringLiteral("variableCard"));
        auto *cardLayout = new QVBoxLayout(card);
        auto *top = new QHBoxLayout;
        QLabel *name = onSurfaceLabel(variable.variable, 0.6, card);
        name->setObjectName(QStringLiteral("variableCardVariable"));
        name->setFont(textFont(TextStyle::SmallBody));
        top->addWidget(name, 1);
        // Copied for the button and field callbacks, which run long after the loop's reference
        // into the configuration has gone.
        const QString key = variable.key;
        if (renamed) {
            auto *reset = new ZavorizIconButton(
                materialIcon("restart_alt"), [this, key] { resetVariableNameToDefault(key); }, 16, card);
            reset->setToolTip(QStringLiteral("Reset to default name"));
            top->addWidget(reset);
        }
        auto *remove = new ZavorizIconButton(
            materialIcon("delete"), [this, key] { removeVariable(key); }, 16, card);
        remove->setToolTip(QStringLiteral("Remove metric"));
        top->addWidget(remove);
        cardLayout->addLayout(top);
        cardLayout->addWidget(new ZavorizTextFieldWithSave(
            variable.name, [this, key](const QString &text) { updateVariableName(key, text); },
            QStringLiteral("Display Name"), QStringLiteral("Custom display name"), ZavorizTextFieldType::Text,
            card));
        m_cardsLayout->addWidget(card);
    }
}

// The common last step of the session option and metric edits. The widget is read back after the
// update, so that the saved one contains the new configuration; swapping the two lines would save
// the previous state. An empty save callback is skipped, as calling it would throw.
void BasicCalendarEditor::saveCalendarConfiguration(const CalendarConfiguration &configuration)
{
    m_controller.updateConfiguration(configuration);
    m_widget = m_controller.widget();
    if (m_save)
        m_save(m_widget);
}

void BasicCalendarEditor::saveFilters(const ZavorizFilters &filters)
{
    // Starts from the controller's widget and not from m_widget, so the filters are put on top of
    // its current state.
    m_widget = m_controller.widget().copyWith({.filters = filters});
    m_controller.updateWidget(m_widget);
    if (m_save)
        m_save(m_widget);
}

void BasicCalendarEditor::addVariable(const QString &variable, const QString &description)
{
    CalendarConfiguration configuration = m_controller.configuration();
    ZavorizVariable added;
    added.key = newVariableKey();
    added.variable = variable;
    added.name = description.isEmpty() ? variable : description;
    added.color = 0xFF2196F3;
    added.type = GraphType::Line;
    added.calculationType = CalculationType::Sum;
    // Taken before the append, so it is the new metric's zero-based index: with two metrics
    // present, the third gets 2.
    added.position = qint64(configuration.selectedVariables.size());
    added.showAverage = added.showMin = added.showMax = true;
    added.stackedColumn = QString();
    configuration.selectedVariables.push_back(added);
    saveCalendarConfiguration(configuration);
}

// Works on a copy and saves it even if no metric has the key, in which case the names stay as they
// were.
void BasicCalendarEditor::updateVariableName(const QString &key, const QString &name)
{
    CalendarConfiguration configuration = m_controller.configuration();
    for (ZavorizVariable &variable : configuration.selectedVariables) {
        if (variable.key == key)
            variable.name = name;
    }
    saveCalendarConfiguration(configuration);
}

void BasicCalendarEditor::resetVariableNameToDefault(const QString &key)
{
    for (const ZavorizVariable &variable : m_controller.configuration().selectedVariables) {
        if (variable.key == key) {
            updateVariableName(key, variable.variable);
            // Leaves at once, because the update goes through the controller whose list this loop
            // is walking. An unknown key ends the loop without saving.
            return;
        }
    }
}

void BasicCalendarEditor::removeVariable(const QString &key)
{
    CalendarConfiguration configuration = m_controller.configuration();
    // Matches by key, so another metric with the same variable string stays.
    std::erase_if(configuration.selectedVariables, [&key](const ZavorizVariable &v) { return v.key == key; });
    saveCalendarConfiguration(configuration);
}

} // namespace zavoriz

#include "moc_basic_calendar_editor.cpp"
