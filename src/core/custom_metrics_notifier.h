#pragma once

#include "core/abstract_custom_metric_repository.h"

#include <QFuture>
#include <QList>
#include <QObject>

namespace zavoriz {

// The list of custom metrics that views show, kept in memory: reloaded after every change made
// through it, and taken from the repository's published list after every change made through
// the repository itself. UI thread only; the repository must outlive it.
class CustomMetricsNotifier final : public QObject {
    Q_OBJECT
public:
    explicit CustomMetricsNotifier(AbstractCustomMetricRepository &repository,
                                   QList<CustomMetric> initial = {}, QObject *parent = nullptr);

    const QList<CustomMetric> &customMetrics() const { return m_customMetrics; }

    // Each stores through the repository, then refreshes. The future gives the store's outcome.
    QFuture<CustomMetricStoreResult> addCustomMetric(const CustomMetric &metric);
    QFuture<CustomMetricStoreResult> updateCustomMetric(const CustomMetric &stored,
                                                        const CustomMetric &replacement);
    QFuture<CustomMetricStoreResult> deleteCustomMetric(const CustomMetric &metric);
    // Reloads the list. A list that cannot be read is logged and the previous list stays. The
    // future finishes once the list is in place (or kept); it never fails.
    QFuture<void> refreshCustomMetrics();

signals:
    void customMetricsChanged();

private:
    QFuture<CustomMetricStoreResult> thenRefresh(QFuture<CustomMetricStoreResult> future);

    AbstractCustomMetricRepository &m_repository;
    QList<CustomMetric> m_customMetrics;
};

} // namespace zavoriz
