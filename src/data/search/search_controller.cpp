/*
 * Each search takes the next number from a counter, starts the query and shares its future between
 * the caller and a watcher owned by this object. When the watcher reports the end, the handler
 * stores the results and emits the signal only if its number is still the newest.
 */
#include "data/search/search_controller.h"

#include "data/search/generic_search.h"
#include "utils/logging/zavoriz_logger.h"

#include <QFutureWatcher>

#include <exception>

namespace zavoriz {

SearchController::SearchController(ZavorizDatabase &database, QObject *parent)
    : QObject(parent), m_database(database)
{
}

QFuture<ValueList> SearchController::search(const QString &query)
{
    const quint64 request = ++m_request;
    QFuture<ValueList> found = performGenericSearch(m_database, query);
    // A watcher, not a continuation: the caller may attach its own continuation to `found`.
    auto *watcher = new QFutureWatcher<ValueList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        try {
            // result() rethrows the search's exception here. It comes before the number check, so
            // the failure of a replaced search is logged too.
            ValueList results = watcher->future().result();
            if (request != m_request)
                return;
            m_results = std::move(results);
            emit resultsChanged();
        } catch (const std::exception &e) {
            getLogger(QStringLiteral("SearchController"))
                .error(QStringLiteral("Search failed; keeping the former results"), QString::fromUtf8(e.what()));
        } catch (...) {
            getLogger(QStringLiteral("SearchController")).error(QStringLiteral("Search failed; keeping the former results"));
        }
    });
    // Set after the connection, so that the finished signal of an already completed future still
    // reaches the handler.
    watcher->setFuture(found);
    return found;
}

} // namespace zavoriz

#include "moc_search_controller.cpp"
