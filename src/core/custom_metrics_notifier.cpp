/*
 * Keeps a list of custom metrics in step with the repository by two paths: the list the repository
 * publishes, and a reload after a change made here. Either may arrive first, so both compare with
 * the held list and emit only when it differs; when both bring the same list, the second is
 * silent.
 */
#include "core/custom_metrics_notifier.h"

#include "utils/logging/zavoriz_logger.h"

#include <QFutureWatcher>
#include <QPromise>

#include <memory>

namespace zavoriz {

namespace {

// Runs fn on the owner's thread when the future is done; never after the owner is gone.
template <typename T, typename Fn> void whenDone(const QFuture<T> &future, QObject *owner, Fn fn)
{
    // The watcher is a child of the owner, so it goes with the owner even if the future never
    // finishes. It is connected before setFuture() so that the end of an already finished future
    // is not missed.
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, fn = std::move(fn)]() mutable {
        // Deleted later, not here, because this runs inside the watcher's own signal.
        watcher->deleteLater();
        fn(watcher->future());
    });
    watcher->setFuture(future);
}

} // namespace

CustomMetricsNotifier::CustomMetricsNotifier(AbstractCustomMetricRepository &repository,
                                             QList<CustomMetric> initial, QObject *parent)
    : QObject(parent), m_repository(repository), m_customMetrics(std::move(initial))
{
    // Whoever changes the store (the settings page, the dialog, a script), the list follows what
    // it publishes.
    connect(&repository, &AbstractCustomMetricRepository::customMetricsChanged, this,
            [this](const QList<CustomMetric> &metrics) {
                if (metrics == m_customMetrics)
                    return;
                // Assigned before the signal, so a slot that calls customMetrics() sees the new
                // list.
                m_customMetrics = metrics;
                emit customMetricsChanged();
            });
}

QFuture<CustomMetricStoreResult> CustomMetricsNotifier::addCustomMetric(const CustomMetric &metric)
{
    return thenRefresh(m_repository.saveCustomMetric(metric));
}

QFuture<CustomMetricStoreResult> CustomMetricsNotifier::updateCustomMetric(const CustomMetric &stored,
                                                                           const CustomMetric &replacement)
{
    return thenRefresh(m_repository.updateCustomMetric(stored, replacement));
}

QFuture<CustomMetricStoreResult> CustomMetricsNotifier::deleteCustomMetric(const CustomMetric &metric)
{
    return thenRefresh(m_repository.deleteCustomMetric(metric));
}

QFuture<void> CustomMetricsNotifier::refreshCustomMetrics()
{
    // A QPromise can be moved but not copied; the shared pointer lets the callback hold it after
    // this method has returned its future.
    auto refreshed = std::make_shared<QPromise<void>>();
    refreshed->start();
    whenDone(m_repository.loadCustomMetrics(), this,
             [this, refreshed](const QFuture<CustomMetricsLoad> &future) {
                 const CustomMetricsLoad load = future.result();
                 if (!load.ok()) {
                     getLogger(QStringLiteral("CustomMetrics"))
                         .error(QStringLiteral("Error refreshing custom metrics: ") + load.error);
                 } else if (load.metrics != m_customMetrics) {
                     // The list the repository published after the change may be here already.
                     m_customMetrics = load.metrics;
                     emit customMetricsChanged();
                 }
                 // Reached after a failed load too, so a waiter is not left hanging.
                 refreshed->finish();
             });
    return refreshed->future();
}

QFuture<CustomMetricStoreResult> CustomMetricsNotifier::thenRefresh(QFuture<CustomMetricStoreResult> future)
{
    // The refresh runs whatever the store's outcome was. The caller gets the store's own future,
    // which can finish before the reload, so customMetrics() may still give the old list then.
    whenDone(future, this, [this](const QFuture<CustomMetricStoreResult> &) { refreshCustomMetrics(); });
    return future;
}

} // namespace zavoriz

#include "moc_custom_metrics_notifier.cpp"
