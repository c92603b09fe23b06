/*
 * Builds the settings form of a session map widget and stores each edit at once. A control's
 * callback enters a public setter, which updates the editor's own copy of the value and calls the
 * matching save method. That method writes the value into the stored widget record and then passes
 * it to the live controller, if there is one. The setters can also be called directly and take the
 * same path.
 */
#include "training/components/map/views/multi_session_map_edit_view.h"

#include "core/service_registry.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/views/widget_header_editor.h"
#include "common_components/widget_editor/widget_edit_saves.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "filter/views/filter_input.h"
#include "training/components/map/multi_session_map_with_query_controller.h"

#include <QUuid>
#include <QVBoxLayout>

namespace zavoriz {

// The working copies are read from m_widget, not from the parameter, which has been moved from by
// then. This relies on m_widget being declared before them in the class. A record without map
// options starts from the controller's defaults.
MultiSessionMapEditView::MultiSessionMapEditView(ZavorizWidget widget, ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent), m_widget(std::move(widget)), m_registry(registry), m_filters(m_widget.filters),
      m_timeRange(m_widget.timeRange),
      m_mapOptions(m_widget.sessionMapOptions.value_or(MultiSessionMapWithQueryController::defaultMapOptions()))
{
    setObjectName(QStringLiteral("multiSessionMapEditView"));
    setMaximumWidth(600);
    // The cast gives null when no controller is registered under this id or it is of another kind.
    // Edits are then still saved, and just the live update is left out.
    m_controller = dynamic_cast<MultiSessionMapWithQueryController *>(registry.find<AbstractZavorizWidgetController>(m_widget.id));

    auto *form = new WidgetEditorForm;
    m_header = new WidgetHeaderEditor(m_controller, m_widget, registry);
    form->addBlock(m_header);

    FilterInput::Options filterOptions;
    filterOptions.initialFilters = m_filters;
    filterOptions.onChanged = [this](const ZavorizFilters &filters) { setFilters(filters); };
    m_filterInput = new FilterInput(std::move(filterOptions));
    form->addBlock(new IosSettingsSection(QStringLiteral("Filters"), {editorRow({}, m_filterInput)}));

    ZavorizWidgetTimeRangePicker::Options rangeOptions;
    rangeOptions.timeRange = m_timeRange;
    rangeOptions.onChanged = [this](const ZavorizWidgetTimeRange &range) { setTimeRange(range); };
    // A new key for each editor, so two editors of the same widget do not share one.
    rangeOptions.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_timeRangePicker = new ZavorizWidgetTimeRangePicker(std::move(rangeOptions));
    form->addBlock(new IosSettingsSection(QStringLiteral("Time Range"), {editorRow({}, m_timeRangePicker)}));

    m_tagColours = new ZavorizCheckbox(m_mapOptions.useTagsColors, [this](bool on) { setUseTagsColors(on); });
    m_typeColours = new ZavorizCheckbox(m_mapOptions.useSessionTypeColors, [this](bool on) { setUseSessionTypeColors(on); });
    form->addBlock(new IosSettingsSection(QStringLiteral("Map Options"),
                                          {editorRow(QStringLiteral("Use session tags for coloring"), m_tagColours),
                                           editorRow(QStringLiteral("Use session types for coloring"), m_typeColours)}));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
}

void MultiSessionMapEditView::setFilters(const ZavorizFilters &filters)
{
    m_filters = filters;
    saveFilters();
}

void MultiSessionMapEditView::setTimeRange(const ZavorizWidgetTimeRange &range)
{
    m_timeRange = range;
    saveTimeRange();
}

// At most one colouring is on after a box is ticked: with types on, ticking tags gives tags on and
// types off, saved together in one step.
void MultiSessionMapEditView::setUseTagsColors(bool on)
{
    m_mapOptions.useTagsColors = on;
    if (on)
        m_mapOptions.useSessionTypeColors = false;
    saveMapOptions();
}

void MultiSessionMapEditView::setUseSessionTypeColors(bool on)
{
    m_mapOptions.useSessionTypeColors = on;
    if (on)
        m_mapOptions.useTagsColors = false;
    saveMapOptions();
}

// Each save writes the dashboard's last saved record with one field replaced, then tells the
// controller what changed (it is not handed the record, so a colouring change loads nothing).
void MultiSessionMapEditView::saveFilters()
{
    saveWidgetEdit(m_registry, m_widget, [this](ZavorizWidget &w) { w.filters = m_filters; });
    // The QPointer turns null when the controller is destroyed, so this check also covers a
    // controller that goes away while the editor is open.
    if (m_controller)
        m_controller->setFilters(m_filters);
}

void MultiSessionMapEditView::saveTimeRange()
{
    saveWidgetEdit(m_registry, m_widget, [this](ZavorizWidget &w) { w.timeRange = m_timeRange; });
    // The record keeps the range as the user chose it, while the controller is given the dates
    // worked out from it.
    if (m_controller)
        m_controller->setDateRange(toDateTimeRange(m_timeRange));
}

void MultiSessionMapEditView::saveMapOptions()
{
    // Both boxes are set from the options, because ticking one may just have cleared the other;
    // this also keeps them right when a setter is called from code.
    m_tagColours->setState(m_mapOptions.useTagsColors);
    m_typeColours->setState(m_mapOptions.useSessionTypeColors);
    saveWidgetEdit(m_registry, m_widget, [this](ZavorizWidget &w) { w.sessionMapOptions = m_mapOptions; });
    if (m_controller)
        m_controller->setMapOptions(m_mapOptions);
}

}  // namespace zavoriz

#include "moc_multi_session_map_edit_view.cpp"
