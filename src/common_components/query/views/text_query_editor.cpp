/*
 * Builds the settings form of a value widget and passes each edit on to two places. A control's
 * callback takes the controller's current query, changes one field and calls saveQuery; filters
 * and time range have their own save methods. Each save method updates the controller first, if
 * there is one, and then the stored record through saveWidgetEdit. The controller is held weakly,
 * so once it is gone edits reach the record alone.
 */
#include "common_components/query/views/text_query_editor.h"

#include "core/service_registry.h"
#include "common_components/query/text_query_widget_controller.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/views/widget_header_editor.h"
#include "common_components/widget_editor/views/widget_metric_picker.h"
#include "common_components/widget_editor/widget_edit_saves.h"
#include "core/zavoriz_widget_time_range_dates.h"

#include <QVBoxLayout>

namespace zavoriz {

TextQueryEditor::TextQueryEditor(ZavorizWidget widget, ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent), m_widget(std::move(widget)), m_registry(registry)
{
    setObjectName(QStringLiteral("textQueryEditor"));
    // Controllers are registered under the base type, so the cast is needed; it gives null for a
    // controller of another kind.
    m_controller = dynamic_cast<TextQueryWidgetController *>(registry.find<AbstractZavorizWidgetController>(m_widget.id));
    // The controller's query comes first, since m_widget is only a copy taken when the editor was
    // made.
    const TextQueryVariable query = m_controller ? m_controller->query() : m_widget.queryVariable.value_or(TextQueryVariable{});

    auto *form = new WidgetEditorForm;
    m_header = new WidgetHeaderEditor(m_controller, m_widget, registry);
    form->addBlock(m_header);
    form->addBlock(filtersSection(m_widget.filters, [this](const ZavorizFilters &filters) { saveFilters(filters); }));

    // The query is read anew in each callback: reusing the one captured at construction would undo
    // edits made since. After the type is set to Max, picking another metric keeps Max.
    m_metric = newWidgetMetricPicker(query.variable, [this](const QString &variable) {
        TextQueryVariable q = m_controller ? m_controller->query() : TextQueryVariable{};
        q.variable = variable;
        saveQuery(q);
    });

    ZavorizDropdownButton::Options type =
        enumDropdownOptions(query.type, QStringLiteral("Calculation Type"), QStringLiteral("Calculate"));
    type.width = ZavorizDropdownButton::fillWidth;
    type.onChanged = [this](const QVariant &item) {
        TextQueryVariable q = m_controller ? m_controller->query() : TextQueryVariable{};
        q.type = CalculationType(item.toInt());
        saveQuery(q);
    };
    m_type = new ZavorizDropdownButton(std::move(type));

    ZavorizDropdownButton::Options time = enumDropdownOptions(query.timeType, QStringLiteral("Time Aggregation Type"),
                                                              QStringLiteral("Select time calculation type"));
    time.width = ZavorizDropdownButton::fillWidth;
    time.onChanged = [this](const QVariant &item) {
        // An invalid item would convert to 0 and be taken for the period with that value.
        if (!item.isValid())
            return;
        TextQueryVariable q = m_controller ? m_controller->query() : TextQueryVariable{};
        q.timeType = CalculationTimeType(item.toInt());
        saveQuery(q);
    };
    m_timeType = new ZavorizDropdownButton(std::move(time));

    // Settings rows, so the picker and the boxes keep the section's inset like the other editors.
    form->addBlock(
        new IosSettingsSection(QStringLiteral("Query"),
                               {editorRow({}, m_metric), editorRow({}, m_type), editorRow({}, m_timeType)}));
    form->addBlock(timeRangeSection(currentWidgetRecord(registry, m_widget).timeRange,
                                    [this](const ZavorizWidgetTimeRange &range) { saveTimeRange(range); }));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
}

// The controller fetches with the new query; the stored record gets it as its query variable.
void TextQueryEditor::saveQuery(const TextQueryVariable &query)
{
    if (m_controller)
        m_controller->setQuery(query);
    // The lambda holds the query by reference, so it must run before this method returns.
    saveWidgetEdit(m_registry, m_widget, [&](ZavorizWidget &w) { w.queryVariable = query; });
}

void TextQueryEditor::saveFilters(const ZavorizFilters &filters)
{
    if (m_controller)
        m_controller->setFilters(filters);
    saveWidgetEdit(m_registry, m_widget, [&](ZavorizWidget &w) { w.filters = filters; });
}

void TextQueryEditor::saveTimeRange(const ZavorizWidgetTimeRange &range)
{
    // The controller needs actual dates, so the range is resolved at the moment of the edit; the
    // record keeps it unresolved, and updateWidget can resolve it afresh later.
    if (m_controller)
        m_controller->setTimeRange(toDateTimeRange(range));
    saveWidgetEdit(m_registry, m_widget, [&](ZavorizWidget &w) { w.timeRange = range; });
}

}  // namespace zavoriz

#include "moc_text_query_editor.cpp"
