/*
 * Lays out the settings form of a list widget and turns an edit into a complete record. A
 * control's callback ends in one of the save methods, which builds a record from the controller's
 * current one and passes it to store(); store() hands it to the controller first and to the save
 * callback second. Order and maximum are also held as members, since recordWithOrdering() takes
 * all three from there, while filters, time range and columns are changed as single fields of the
 * controller's record.
 */
#include "home/widgets/data_table/views/data_table_widget_editor.h"

#include "home/widgets/data_table/data_table_with_data_query_controller.h"
#include "core/service_registry.h"
#include "common_components/views/integration_aware_column_selector.h"
#include "common_components/views/ios_settings.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/views/widget_header_editor.h"
#include "common_components/views/ordering_selector.h"
#include "core/querable_data_fields.h"

#include <QVBoxLayout>

namespace zavoriz {

DataTableWidgetEditor::DataTableWidgetEditor(const ZavorizWidget &widget, DomainType domain,
                                             DataTableWithDataQueryController &controller, SaveWidget save,
                                             QWidget *parent)
    : QWidget(parent), m_domain(domain), m_controller(controller), m_save(std::move(save)),
      m_orderBy(widget.orderBy), m_orderType(widget.orderType), m_maxItems(widget.maxItems)
{
    setMaximumWidth(600);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new WidgetHeaderEditor(&m_controller, widget, ServiceRegistry::instance()));
    column->addWidget(
        filtersSection(widget.filters, [this](const ZavorizFilters &filters) { saveFilters(filters); }));
    column->addWidget(timeRangeSection(
        widget.timeRange, [this](const ZavorizWidgetTimeRange &range) { saveTimeRange(range); }));
    OrderingSelector::Options options;
    // The selector works with int and the record with qint64, so the maximum is narrowed here and
    // widened again in the callback below. No maximum leaves the option unset.
    if (m_maxItems)
        options.maxItems = int(*m_maxItems);
    options.orderBy = m_orderBy;
    options.orderType = m_orderType;
    // "Order by" picks from the whole catalogue of queryable metrics (the selector's picker).
    options.onMaxItemsChanged = [this](std::optional<int> maxItems) {
        // An empty choice is passed on as nullopt, which recordWithOrdering() then stores as no
        // maximum.
        saveMaxItems(maxItems ? std::optional<qint64>(*maxItems) : std::nullopt);
    };
    options.onOrderByChanged = [this](const QString &orderBy) { saveOrderBy(orderBy); };
    options.onOrderTypeChanged = [this](OrderType orderType) { saveOrderType(orderType); };
    m_ordering = new OrderingSelector(options, this);
    // Each section holds its control in a form row, as the filter and time-range sections do,
    // so every control starts at the same inset inside its panel.
    column->addWidget(new IosSettingsSection(QStringLiteral("Order and Sort"),
                                             {new IosFormRow(QString(), m_ordering)}, {}, {}, this));
    IntegrationAwareColumnSelector::Options columns;
    columns.domain = domain;
    columns.columns = widget.columns;
    columns.onChanged = [this](const QStringList &chosen) { saveColumns(chosen); };
    m_columns = new IntegrationAwareColumnSelector(std::move(columns));
    column->addWidget(new IosSettingsSection(QStringLiteral("Columns"),
                                             {new IosFormRow(QString(), m_columns)}, {}, {}, this));
    column->addStretch(1);
}

// Updates the controller before the save callback runs. The future of updateWidget() is not kept,
// so saving does not wait for the fetch to end.
void DataTableWidgetEditor::store(const ZavorizWidget &widget)
{
    // The controller takes the whole record (one fetch), so its record stays the saved one and
    // a later save or a dashboard refresh starts from it.
    m_controller.updateWidget(widget);
    if (m_save)
        m_save(widget);
}

ZavorizWidget DataTableWidgetEditor::recordWithOrdering() const
{
    const ZavorizWidget &record = m_controller.widget();
    ZavorizWidget::NullableChanges changes;
    // The nullable settings that this form has no control for are carried over from the current
    // record, next to the three that come from the members.
    changes.configuration = record.graphConfiguration;
    changes.calendarConfiguration = record.calendarConfiguration;
    changes.progressTarget = record.progressTarget;
    changes.maxItems = m_maxItems;
    changes.orderBy = m_orderBy;
    changes.orderType = m_orderType;
    ZavorizWidget result = record.copyWithNulls(changes);
    // A record saved through the ordering controls never carries a clock graph configuration,
    // whatever the controller's record held.
    result.clockGraphConfiguration.reset();
    return result;
}

void DataTableWidgetEditor::saveFilters(const ZavorizFilters &filters)
{
    store(m_controller.widget().copyWith({.filters = filters}));
}

void DataTableWidgetEditor::saveTimeRange(const ZavorizWidgetTimeRange &range)
{
    store(m_controller.widget().copyWith({.timeRange = range}));
}

void DataTableWidgetEditor::saveMaxItems(const std::optional<qint64> &maxItems)
{
    // The member has to change before recordWithOrdering() reads it. With a maximum of 10 held, a
    // later saveOrderType() writes the new direction together with that 10.
    m_maxItems = maxItems;
    store(recordWithOrdering());
}

void DataTableWidgetEditor::saveOrderBy(const QString &orderBy)
{
    m_orderBy = orderBy;
    store(recordWithOrdering());
}

void DataTableWidgetEditor::saveOrderType(OrderType orderType)
{
    m_orderType = orderType;
    store(recordWithOrdering());
}

void DataTableWidgetEditor::saveColumns(const QStringList &columns)
{
    store(m_controller.widget().copyWith({.columns = columns}));
}

} // namespace zavoriz

#include "moc_data_table_widget_editor.cpp"
