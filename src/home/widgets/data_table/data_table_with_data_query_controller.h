#pragma once

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/widgets/widget_data_sources.h"
#include "core/shared_enums.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

// The rows of one training or sleep list widget: its columns over its range, one row per
// record (no day combining), ordered, cut to the maximum, with the tags of listed training
// sessions when the columns ask for them. The setters change one setting and fetch again
// (the editor saves the record). Answers of older fetches are dropped. UI thread; registered
// under the widget's id.
class DataTableWithDataQueryController final : public AbstractZavorizWidgetController {
    Q_OBJECT
public:
    DataTableWithDataQueryController(DomainType domain, const ZavorizWidget &widget,
                                     WidgetDataSources sources, QObject *parent = nullptr);

    DomainType domain() const { return m_domain; }
    const std::optional<OrderType> &orderType() const { return m_orderType; }
    const ZavorizFilters &filters() const { return m_filters; }
    const QStringList &columns() const { return m_columns; }
    const DateTimeRange &dateRange() const { return m_dateRange; }
    const std::optional<qint64> &maxItems() const { return m_maxItems; }
    const std::optional<QString> &orderBy() const { return m_orderBy; }
    const ValueList &rows() const { return m_rows; }
    const std::vector<TagModel> &tags() const { return m_tags; }
    bool isLoading() const { return m_loading; }

    // The first update runs once the event loop turns (after the first frame).
    void onInit() override;
    QFuture<void> updateWidget(const ZavorizWidget &widget) override;

    void setColumns(const QStringList &columns);
    void setOrdering(const std::optional<QString> &orderBy, const std::optional<OrderType> &orderType);
    void setMaxItems(const std::optional<qint64> &maxItems);
    void setDateRange(const DateTimeRange &range);
    void setFilters(const ZavorizFilters &filters);
    // Deletes the training session of the row (its text id) and fetches again; other domains and
    // rows without a text id do nothing. Gives the failure's text, or none.
    QFuture<std::optional<QString>> removeRow(const Value &row);
    // The tag menu of a training row: the tags of its session and every kind of tag. A row that
    // is not a training session's gives none; a failed read fails the future.
    struct RowTagChoices {
        std::vector<TagModel> tags;
        std::vector<AbstractTagModel> kinds;
    };
    QFuture<RowTagChoices> loadTagChoices(const Value &row);
    // Puts a tag of the kind on the row's session, at the row's date (now when it has none), and
    // fetches again. Gives the failure's text, or none.
    QFuture<std::optional<QString>> addTag(const Value &row, const AbstractTagModel &kind);
    // Deletes the tag and fetches again. Gives the failure's text, or none.
    QFuture<std::optional<QString>> removeTag(const QString &tagId);
    // Fetches again with the current settings.
    void refresh();

signals:
    void stateChanged();

protected:
    QFuture<void> fetchData(quint64 fetch) override;

private:
    DomainType m_domain;
    WidgetDataSources m_sources;
    std::optional<OrderType> m_orderType;
    ZavorizFilters m_filters;
    QStringList m_columns;
    DateTimeRange m_dateRange;
    std::optional<qint64> m_maxItems;
    std::optional<QString> m_orderBy;
    ValueList m_rows;
    std::vector<TagModel> m_tags;
    bool m_loading = false;
};

// The domain of a list widget's type: sleep for sleepList, training otherwise.
DomainType dataTableDomainOf(ZavorizWidgetType type);

} // namespace zavoriz
