/*
 * Fetches a table's rows, and the tags of training sessions where that column is shown, and
 * announces them through stateChanged. updateWidget() copies the widget's query settings into
 * working members, and the setters change those members alone. fetchData() queries by the working
 * members, not by the widget record. Row actions send one change to the data sources, refresh
 * whatever the outcome, and resolve to an error text or to nothing. Answers arrive asynchronously,
 * so a fetch applies its result only while it is the latest.
 */
#include "home/widgets/data_table/data_table_with_data_query_controller.h"

#include "home/widgets/data_table/data_table_data.h"
#include "core/service_registry.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/future_chain.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/util.h"
#include "utils/uuid_generator.h"

#include <QTimer>
#include <QUuid>

#include <memory>

namespace zavoriz {

namespace {

Logger tableLog()
{
    return getLogger(QStringLiteral("DataTable"));
}

// Rows and tags of one fetch travel together, so both are applied in one step before listeners are
// told.
struct TableAnswer {
    ValueList rows;
    std::optional<std::vector<TagModel>> tags; // none: keep the previous tags
};

// Prefers the registered generator, which lets the application decide the ids; without one, Qt
// makes a random UUID, written without braces.
QString newTagId()
{
    if (const UuidGenerator *uuid = ServiceRegistry::instance().find<UuidGenerator>())
        return uuid->v4();
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Every type other than SleepList counts as training, so a new list type of another domain needs
// its own case here.
DomainType dataTableDomainOf(ZavorizWidgetType type)
{
    return type == ZavorizWidgetType::SleepList ? DomainType::Sleep : DomainType::Training;
}

// The range starts as the last 7 days (604800 seconds) and stays so until updateWidget() or
// setDateRange() replaces it.
DataTableWithDataQueryController::DataTableWithDataQueryController(DomainType domain,
                                                                   const ZavorizWidget &widget,
                                                                   WidgetDataSources sources, QObject *parent)
    : AbstractZavorizWidgetController(widget, parent), m_domain(domain),
      m_sources(std::move(sources)), m_dateRange{QDateTime::currentDateTime().addSecs(-604800),
                                                 QDateTime::currentDateTime()}
{
}

void DataTableWithDataQueryController::onInit()
{
    // Deferred to the next turn of the event loop, so onInit() returns before the first
    // stateChanged. With this as context, the call is dropped if the controller is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { updateWidget(widget()); });
}

QFuture<void> DataTableWithDataQueryController::updateWidget(const ZavorizWidget &widget)
{
    // The working members are overwritten before the base class is called, so whatever the setters
    // had changed is lost when a widget record comes in.
    m_dateRange = toDateTimeRange(widget.timeRange);
    m_filters = widget.filters;
    m_maxItems = widget.maxItems;
    m_orderBy = widget.orderBy;
    m_orderType = widget.orderType;
    m_columns = widget.columns;
    emit stateChanged();
    return AbstractZavorizWidgetController::updateWidget(widget);
}

void DataTableWithDataQueryController::refresh()
{
    // Calls the base version on purpose: the override above would copy the widget's settings back
    // over the members a setter has just changed. After setMaxItems(5), for example, m_maxItems
    // would return to the widget's value.
    AbstractZavorizWidgetController::updateWidget(widget());
}

void DataTableWithDataQueryController::setColumns(const QStringList &columns)
{
    m_columns = columns;
    refresh();
}

void DataTableWithDataQueryController::setOrdering(const std::optional<QString> &orderBy,
                                                   const std::optional<OrderType> &orderType)
{
    m_orderBy = orderBy;
    m_orderType = orderType;
    refresh();
}

void DataTableWithDataQueryController::setMaxItems(const std::optional<qint64> &maxItems)
{
    m_maxItems = maxItems;
    refresh();
}

void DataTableWithDataQueryController::setDateRange(const DateTimeRange &range)
{
    m_dateRange = range;
    refresh();
}

void DataTableWithDataQueryController::setFilters(const ZavorizFilters &filters)
{
    m_filters = filters;
    refresh();
}

QFuture<std::optional<QString>> DataTableWithDataQueryController::removeRow(const Value &row)
{
    // The list's rows carry the id under the key the query gives it ("id", or one holding "id").
    const std::optional<QString> id = row.isMap() ? getIdFromDataPoint(row.asMap()) : std::nullopt;
    // Nothing is removed for another domain or a row without an id, and the result is empty, just
    // as after a successful removal.
    if (m_domain != DomainType::Training || !id)
        return readyFuture(std::optional<QString>());
    // settle() turns a failure into an Outcome, so one continuation handles both results. The id
    // is captured by value because the row reference need not outlive this call.
    return thenIn(settle(m_sources.removeTrainingSession(*id)), this,
                  [this, id = *id](Outcome<void> outcome) -> std::optional<QString> {
                      // Refreshed on failure too, so the table shows what the source holds now and
                      // not what was expected.
                      refresh();
                      if (!outcome.ok()) {
                          tableLog().error(QStringLiteral("Could not remove the session %1").arg(id),
                                           outcome.error);
                          return outcome.error;
                      }
                      tableLog().info(QStringLiteral("Removed the session %1").arg(id));
                      return std::nullopt;
                  });
}

QFuture<DataTableWithDataQueryController::RowTagChoices>
DataTableWithDataQueryController::loadTagChoices(const Value &row)
{
    const std::optional<QString> id = row.isMap() ? getIdFromDataPoint(row.asMap()) : std::nullopt;
    if (m_domain != DomainType::Training || !id)
        return readyFuture(RowTagChoices{});
    // A copy of the sources lets the second load start without touching the controller, which may
    // be gone by then.
    const WidgetDataSources sources = m_sources;
    return unwrapped(andThen(sources.loadTagsForSessions({*id}), [sources](std::vector<TagModel> tags) {
        // Holds the session's tags while the tag kinds load. The shared pointer lets the inner
        // lambda move them out, which a vector captured by value in a non-mutable lambda would not
        // allow.
        auto ofSession = std::make_shared<std::vector<TagModel>>(std::move(tags));
        return andThen(sources.loadAbstractTags(), [ofSession](std::vector<AbstractTagModel> kinds) {
            return RowTagChoices{std::move(*ofSession), std::move(kinds)};
        });
    }));
}

// Unlike removeRow(), a row that cannot be tagged gives an error text, so an empty result here
// means the tag was stored.
QFuture<std::optional<QString>> DataTableWithDataQueryController::addTag(const Value &row,
                                                                         const AbstractTagModel &kind)
{
    const std::optional<QString> id = row.isMap() ? getIdFromDataPoint(row.asMap()) : std::nullopt;
    if (m_domain != DomainType::Training || !id)
        return readyFuture(std::optional<QString>(QStringLiteral("the row is not a training session")));
    Tag tag;
    tag.id = newTagId();
    tag.abstractTagId = kind.id;
    // The tag covers a single moment: its four times are all the session's own time, or now when
    // the row has none.
    tag.startTime = tag.endTime = tag.startDay = tag.endDay =
        getSuitableDateTimeFromDataPoint(row).value_or(QDateTime::currentDateTime());
    tag.sessionId = *id;
    tag.integration = QStringLiteral("zavoriz");
    return thenIn(settle(m_sources.storeTag(tag)), this,
                  [this, tag](Outcome<void> outcome) -> std::optional<QString> {
                      refresh();
                      if (!outcome.ok()) {
                          tableLog().error(QStringLiteral("Could not tag the session %1").arg(*tag.sessionId),
                                           outcome.error);
                          return outcome.error;
                      }
                      return std::nullopt;
                  });
}

// Needs only the tag's id, so neither the domain nor a row is checked.
QFuture<std::optional<QString>> DataTableWithDataQueryController::removeTag(const QString &tagId)
{
    return thenIn(settle(m_sources.deleteTag(tagId)), this,
                  [this, tagId](Outcome<void> outcome) -> std::optional<QString> {
                      refresh();
                      if (!outcome.ok()) {
                          tableLog().error(QStringLiteral("Could not remove the tag %1").arg(tagId),
                                           outcome.error);
                          return outcome.error;
                      }
                      return std::nullopt;
                  });
}

// Loading is announced first, then the query, the ordering, the optional tags and the cut run as
// one chain. The fetch number identifies this run when its answer comes back.
QFuture<void> DataTableWithDataQueryController::fetchData(quint64 fetch)
{
    m_loading = true;
    emit stateChanged();
    const QStringList variables = m_columns;
    MetricQueryOptions options;
    options.filters = m_filters;
    // Two sessions of one day are two rows of the list.
    options.performDateCombining = false;
    // Copied so that a setter called while the query runs cannot mix its new ordering or limit
    // into this answer.
    const std::optional<QString> orderBy = m_orderBy;
    const std::optional<OrderType> orderType = m_orderType;
    const std::optional<qint64> maxItems = m_maxItems;
    const bool loadTags =
        m_domain == DomainType::Training && m_columns.contains(QLatin1String(tableTagsColumn));
    const QString domainName = memberName(m_domain);
    const WidgetDataSources sources = m_sources;
    QFuture<TableAnswer> answer =
        unwrapped(andThen(
            m_sources.queryMetrics(variables, m_dateRange, options),
            [sources, orderBy, orderType, maxItems, loadTags, domainName](ValueList rows) {
                tableLog().debug(QStringLiteral("Fetched %1 items for %2").arg(rows.size()).arg(domainName));
                // Ordered but not yet cut, hence the empty limit. The list is shared because the
                // tag continuation needs it after this lambda has returned.
                auto ordered = std::make_shared<ValueList>(
                    orderAndCutTableRows(std::move(rows), orderBy, orderType, std::nullopt));
                if (!loadTags)
                    return readyFuture(TableAnswer{
                        orderAndCutTableRows(std::move(*ordered), std::nullopt, std::nullopt, maxItems),
                        std::nullopt});
                // Tags are loaded for every listed session, before the cut.
                return andThen(
                    sources.loadTagsForSessions(trainingSessionIdsOf(*ordered)),
                    [ordered, maxItems](std::vector<TagModel> tags) {
                        // With no order key the function only cuts and keeps the order made above.
                        // Example: 50 training rows and a limit of 10 load the tags of all 50 and
                        // keep the first 10 rows.
                        return TableAnswer{
                            orderAndCutTableRows(std::move(*ordered), std::nullopt, std::nullopt, maxItems),
                            std::move(tags)};
                    });
            }));
    return thenIn(settle(answer), this, [this, fetch](Outcome<TableAnswer> outcome) {
        // An overtaken fetch changes nothing, not even m_loading, which belongs to the newer one.
        // Without this check a slow old answer could replace the rows of a newer query.
        if (!isLatestFetch(fetch))
            return;
        if (outcome.ok()) {
            m_rows = std::move(outcome.value->rows);
            // Absent tags leave m_tags as it was, while an empty list that was loaded does replace
            // it.
            if (outcome.value->tags)
                m_tags = std::move(*outcome.value->tags);
        } else {
            tableLog().error(QStringLiteral("Error fetching data: %1").arg(outcome.error));
            // Rows of the earlier query would not match the new settings, so a failure empties the
            // table; m_tags stays.
            m_rows.clear();
        }
        // Cleared after both outcomes and before the signal, so listeners that read the state find
        // the rows settled and loading over.
        m_loading = false;
        emit stateChanged();
    });
}

} // namespace zavoriz

#include "moc_data_table_with_data_query_controller.cpp"
