#pragma once

#include "core/abstract_custom_metric_repository.h"

#include <atomic>
#include <functional>
#include <memory>

namespace zavoriz {

// Keeps the custom metrics in "custom_metrics.json" (a compact JSON array) in the application
// directory. Reads and changes run one at a time, in the order they were asked for, on a
// thread of its own, so changes made at the same time are all kept. Files are replaced
// atomically. A file that exists but cannot be read is never overwritten: changes fail with
// an error naming the file until it is repaired or moved aside. Owned by the registry; call it
// from the UI thread; it emits its signals there.
class FileCustomMetricRepository final : public AbstractCustomMetricRepository {
    Q_OBJECT
public:
    // Gives the application directory; it is asked anew for every operation and must not need
    // the UI thread to finish (it is waited for on the repository's thread).
    using DirectoryProvider = std::function<QFuture<QString>()>;

    static constexpr const char *fileName = "custom_metrics.json";

    // The application directory of the settings (getZavorizAppDirectory).
    static DirectoryProvider appDirectory();

    explicit FileCustomMetricRepository(DirectoryProvider directory, QObject *parent = nullptr);
    explicit FileCustomMetricRepository(const QString &directory, QObject *parent = nullptr);
    ~FileCustomMetricRepository() override;

    QFuture<QList<CustomMetric>> getCustomMetrics() override;
    QFuture<CustomMetricsLoad> loadCustomMetrics() override;
    // Reads the file on the calling thread unless a change is queued (then it waits for the
    // queue, so a change once finished is always seen). The file is read every time and decoded
    // only when its text differs from the last text read, so edits made outside the app (a
    // synced copy replacing the file) are seen by the next call.
    QList<CustomMetric> customMetricsNow() override;
    QFuture<CustomMetricStoreResult> saveCustomMetric(const CustomMetric &metric) override;
    QFuture<CustomMetricStoreResult> updateCustomMetric(const CustomMetric &stored,
                                                        const CustomMetric &replacement) override;
    QFuture<CustomMetricStoreResult> deleteCustomMetric(const CustomMetric &metric) override;

    // The list's file format, for tools and tests.
    static QByteArray encode(const QList<CustomMetric> &metrics);
    static CustomMetricsLoad decode(const QByteArray &text);

private:
    enum class Change { Save, Update, Delete };

    template <typename T, typename Work> QFuture<T> enqueue(Work work);
    QFuture<CustomMetricsLoad> read(bool publishResult);
    QFuture<CustomMetricStoreResult> change(Change kind, CustomMetric first, CustomMetric second);
    void publish(const CustomMetricsLoad &load);

    struct Queue;
    struct DecodedText;

    DirectoryProvider m_directory;
    std::unique_ptr<DecodedText> m_decoded; // the last text read and its list
    std::atomic<int> m_queuedChanges = 0;   // changes asked for and not yet finished
    std::unique_ptr<Queue> m_queue; // operations run one at a time, first in first out
};

} // namespace zavoriz
