#pragma once

#include "core/zavoriz_widget.h"
#include "core/shared_enums.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace zavoriz {

class DataTableWithDataQueryController;
class IntegrationAwareColumnSelector;
class OrderingSelector;

// The editor of a training or sleep list: header, filters, time range, ordering and maximum,
// columns. Each change goes to the controller as a whole record,
// which fetches again, and into the saved dashboard through `save`. Every save starts from the
// controller's current record, so successive changes add up. UI thread; the controller
// outlives it.
class DataTableWidgetEditor final : public QWidget {
    Q_OBJECT
public:
    using SaveWidget = std::function<void(const ZavorizWidget &widget)>;

    DataTableWidgetEditor(const ZavorizWidget &widget, DomainType domain,
                          DataTableWithDataQueryController &controller, SaveWidget save,
                          QWidget *parent = nullptr);

    OrderingSelector *orderingSelector() const { return m_ordering; }
    IntegrationAwareColumnSelector *columnSelector() const { return m_columns; }

    void saveFilters(const ZavorizFilters &filters);
    void saveTimeRange(const ZavorizWidgetTimeRange &range);
    void saveMaxItems(const std::optional<qint64> &maxItems);
    void saveOrderBy(const QString &orderBy);
    void saveOrderType(OrderType orderType);
    void saveColumns(const QStringList &columns);

private:
    // The record of the controller with the ordering and maximum exactly as edited.
    ZavorizWidget recordWithOrdering() const;
    void store(const ZavorizWidget &widget);

    DomainType m_domain;
    DataTableWithDataQueryController &m_controller;
    SaveWidget m_save;
    std::optional<QString> m_orderBy;
    std::optional<OrderType> m_orderType;
    std::optional<qint64> m_maxItems;
    OrderingSelector *m_ordering = nullptr;
    IntegrationAwareColumnSelector *m_columns = nullptr;
};

} // namespace zavoriz
