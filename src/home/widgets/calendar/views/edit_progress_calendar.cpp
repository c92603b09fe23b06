/*
 * Builds the form that edits a progress calendar and passes each change on to the controller and
 * then to the save callback. The controls start out empty, and render() fills metric, target,
 * limit direction and calendar type from the controller's record, both at the end of construction
 * and on each signal from the controller. Edits run the other way: a control's callback calls its
 * save method, which updates the controller and then gives the controller's whole record to
 * m_save. The update has to come before the save, because the record is read back from the
 * controller at that moment.
 */
#include "home/widgets/calendar/views/edit_progress_calendar.h"

#include "home/widgets/calendar/progress_calendar_with_query_controller.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "core/service_registry.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/views/widget_header_editor.h"
#include "common_components/widget_editor/views/widget_metric_picker.h"
#include "core/zavoriz_widget_time_range_dates.h"

#include <QVBoxLayout>

namespace zavoriz {

namespace {

// Raises only the first letter and keeps the rest as it is, so "abc" becomes "Abc" and "aBC"
// becomes "ABC". An empty name comes back unchanged.
QString capitalised(const QString &name)
{
    return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

} // namespace

// The controls' callbacks capture this and read the controller when they run, so they work on the
// record as it is then and not on the widget passed in here.
EditProgressCalendar::EditProgressCalendar(const ZavorizWidget &widget,
                                           ProgressCalendarWithQueryController &controller, SaveWidget save,
                                           QWidget *parent)
    : QWidget(parent), m_widget(widget), m_controller(controller), m_save(std::move(save))
{
    // The frame of every widget editor: one scrolling column at most 600 wide, its sections at
    // one inset and 16 apart.
    auto *form = new WidgetEditorForm;
    form->addBlock(new WidgetHeaderEditor(&m_controller, widget, ServiceRegistry::instance()));
    // The filters section gets its filters once, from the widget passed in; render() does not
    // refill it.
    form->addBlock(
        filtersSection(widget.filters, [this](const ZavorizFilters &filters) { saveFilters(filters); }));

    // A new metric keeps the calculation type of the current target, or takes Sum when the record
    // has no target; its time type is always Daily.
    m_metric = newWidgetMetricPicker(QString(), [this](const QString &variable) {
        const ZavorizWidget &record = m_controller.widget();
        saveQueryVariable(TextQueryVariable{
            variable, record.progressTarget ? record.progressTarget->type : CalculationType::Sum,
            CalculationTimeType::Daily});
    });
    m_target = new ZavorizTextFieldWithSave(
        QString(), [this](const QString &text) { saveTarget(text); }, QStringLiteral("Target"),
        QStringLiteral("Target value"), ZavorizTextFieldType::Number);
    // A target typed and left is saved like one confirmed with Enter, rather than lost.
    m_target->setSavesWhenLeft(true);
    ZavorizDropdownButton::Options limit;
    // The items are the exact enum names, because onChanged turns the chosen text back into a
    // LimitType by exact name. A text that matches no name saves nothing.
    limit.items = {enumName(LimitType::MoreThan), enumName(LimitType::LessThan)};
    limit.label = QStringLiteral("Type");
    limit.placeholder = QStringLiteral("Type");
    limit.width = ZavorizDropdownButton::fillWidth;
    limit.onChanged = [this](const QVariant &item) {
        if (const std::optional<LimitType> type = enumFromExactName<LimitType>(item.toString()))
            saveLimitType(*type);
    };
    m_limitType = new ZavorizDropdownButton(limit);
    form->addBlock(new IosSettingsSection(
        QStringLiteral("Target"),
        {editorRow(QString(), m_metric), editorRow(QString(), m_target), editorRow(QString(), m_limitType)}));

    ZavorizDropdownButton::Options calendarType;
    calendarType.items = {enumName(CalendarType::Monthly), enumName(CalendarType::Yearly)};
    // Only the label is capitalised. The item itself stays the exact enum name, which
    // enumFromExactName needs below.
    calendarType.itemLabel = [](const QVariant &item) { return capitalised(item.toString()); };
    calendarType.label = QStringLiteral("Calendar Type");
    calendarType.placeholder = QStringLiteral("Calendar Type");
    calendarType.width = ZavorizDropdownButton::fillWidth;
    calendarType.onChanged = [this](const QVariant &item) {
        if (const std::optional<CalendarType> type = enumFromExactName<CalendarType>(item.toString()))
            saveCalendarType(*type);
    };
    m_calendarType = new ZavorizDropdownButton(calendarType);
    form->addBlock(
        new IosSettingsSection(QStringLiteral("Calendar Type"), {editorRow(QString(), m_calendarType)}));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    // Both signals lead to the same full refill, so a changed record and a changed controller
    // state each bring the controls up to date.
    connect(&controller, &AbstractZavorizWidgetController::widgetChanged, this,
            &EditProgressCalendar::render);
    connect(&controller, &ProgressCalendarWithQueryController::stateChanged, this,
            &EditProgressCalendar::render);
    // The controls were made without values, so this first call shows the stored ones.
    render();
}

// Reads the controller's record rather than m_widget, so the controls show changes made through
// the controller. A missing metric or target shows as empty text.
void EditProgressCalendar::render()
{
    const ZavorizWidget &record = m_controller.widget();
    showPickedMetric(*m_metric, record.queryVariable ? record.queryVariable->variable : QString());
    m_target->setInitialValue(record.progressTarget ? formatDouble(record.progressTarget->target)
                                                    : QString());
    // A record without a target, or with a target that has no limit type, shows LessThan. This is
    // only what the control displays; the record is not changed here.
    m_limitType->setValue(enumName(record.progressTarget && record.progressTarget->limitType
                                       ? *record.progressTarget->limitType
                                       : LimitType::LessThan));
    m_calendarType->setValue(enumName(m_controller.calendarConfiguration().calendarType));
}

// Saves whatever the controller holds now, so a caller updates the controller first. With an empty
// callback the change stays in the controller alone.
void EditProgressCalendar::saveControllerRecord()
{
    if (m_save)
        m_save(m_controller.widget());
}

void EditProgressCalendar::saveQueryVariable(const TextQueryVariable &variable)
{
    m_controller.updateQueryVariable(variable);
    saveControllerRecord();
}

// Text that readTargetText gives no number for ends here, before the controller is touched, so the
// stored target stays and nothing is saved.
void EditProgressCalendar::saveTarget(const QString &text)
{
    const std::optional<double> target = readTargetText(text);
    if (!target)
        return;
    m_controller.updateTarget(*target);
    saveControllerRecord();
}

void EditProgressCalendar::saveLimitType(LimitType limitType)
{
    m_controller.updateLimitType(limitType);
    saveControllerRecord();
}

void EditProgressCalendar::saveCalendarType(CalendarType type)
{
    // Choosing the type already shown still stores it (a record without a configuration gets
    // one) and brings the calendar back to the current period.
    CalendarConfiguration configuration = m_controller.calendarConfiguration();
    // Only the type is replaced in the copy, so the other calendar settings, such as
    // startOnMonday, are kept.
    configuration.calendarType = type;
    m_controller.updateCalendarConfiguration(configuration);
    saveControllerRecord();
    // The calendar shows the current period of the new type; the range is saved with the next
    // save of the record.
    const DateTimeRange period = currentCalendarPeriod(type);
    ZavorizWidgetTimeRange range;
    range.start = period.start;
    range.end = period.end;
    // The range is given by its own start and end, which goes with the Custom selection.
    range.quickSelection = ZavorizWidgetTimeRangeQuickSelection::Custom;
    m_controller.updateTimeRange(range);
}

void EditProgressCalendar::saveFilters(const ZavorizFilters &filters)
{
    // Keeps the editor's own copy in step with the new filters; the record that gets saved is
    // still the controller's.
    m_widget = m_widget.copyWith({.filters = filters});
    m_controller.updateFilters(filters);
    saveControllerRecord();
}

} // namespace zavoriz

#include "moc_edit_progress_calendar.cpp"
