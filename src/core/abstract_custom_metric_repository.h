#pragma once

#include "core/custom_metric.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

namespace zavoriz {

// The stored list, or why it could not be read. A missing or empty store is an empty list, not
// an error; an error means stored data exists but is unreadable, and it is left untouched.
struct CustomMetricsLoad {
    QList<CustomMetric> metrics;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The outcome of a change to the stored list; error is empty on success.
struct CustomMetricStoreResult {
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Where the custom-metric definitions are kept. The registry holds one for the whole process;
// callers use it from the UI thread. Every operation returns a future that never fails: failures
// are in its value.
class AbstractCustomMetricRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The stored list in stored order; empty when there is none or it cannot be read.
    virtual QFuture<QList<CustomMetric>> getCustomMetrics() = 0;
    virtual QFuture<CustomMetricsLoad> loadCustomMetrics() = 0;
    // The list getCustomMetrics() would give, read on the calling thread where the store can
    // do so without waiting for its other work; for worker threads that need it for every
    // query. Blocks; never call it on the UI thread.
    virtual QList<CustomMetric> customMetricsNow() { return getCustomMetrics().result(); }
    // Appends the metric (names are not checked for uniqueness).
    virtual QFuture<CustomMetricStoreResult> saveCustomMetric(const CustomMetric &metric) = 0;
    // Removes every metric named like `stored` and appends `replacement` at the end.
    virtual QFuture<CustomMetricStoreResult> updateCustomMetric(const CustomMetric &stored,
                                                                const CustomMetric &replacement) = 0;
    // Removes every metric named like `metric`.
    virtual QFuture<CustomMetricStoreResult> deleteCustomMetric(const CustomMetric &metric) = 0;

signals:
    // The whole stored list, once after construction and after every successful change.
    void customMetricsChanged(const QList<CustomMetric> &metrics);
    // The stored list exists but cannot be read; changes are refused until it is repaired.
    void customMetricsUnreadable(const QString &error);
};

} // namespace zavoriz
