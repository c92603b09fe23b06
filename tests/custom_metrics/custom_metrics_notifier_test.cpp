/*
 * Drives a notifier over a real metrics file in a temporary folder and checks the list it holds
 * after adds, updates, deletes and refreshes. A change goes through the notifier to the
 * repository, and the test then waits for customMetricsChanged before it reads customMetrics(),
 * since the new list arrives through the event loop. The second test makes the file unreadable and
 * shows that a failed refresh leaves the earlier list in place.
 */
#include "core/custom_metrics_notifier.h"

#include "custom_metrics/file_custom_metric_repository.h"
#include "support/log_capture.h"
#include "utils/await_future.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

CustomMetric named(const QString &name)
{
    CustomMetric metric;
    metric.name = name;
    metric.expression = "1";
    return metric;
}

TEST(CustomMetricsNotifier, ReloadsListAfterEachChange)
{
    QTemporaryDir dir;
    FileCustomMetricRepository repository(dir.path());
    CustomMetricsNotifier notifier(repository);
    QSignalSpy changed(&notifier, &CustomMetricsNotifier::customMetricsChanged);

    EXPECT_TRUE(notifier.addCustomMetric(named("custom.a")).result().ok());
    // wait() sees only signals emitted after it is called, so the reload must be delivered by the
    // event loop and not already during result() above.
    ASSERT_TRUE(changed.wait(10000));
    ASSERT_EQ(notifier.customMetrics().size(), 1);

    notifier.updateCustomMetric(named("custom.a"), named("custom.b"));
    ASSERT_TRUE(changed.wait(10000));
    ASSERT_EQ(notifier.customMetrics().size(), 1);
    EXPECT_EQ(notifier.customMetrics().first().name, "custom.b");

    notifier.deleteCustomMetric(named("custom.b"));
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(notifier.customMetrics().isEmpty());
}

TEST(CustomMetricsNotifier, KeepsPreviousListWhenFileTurnsUnreadable)
{
    QTemporaryDir dir;
    FileCustomMetricRepository repository(dir.path());
    // The repository publishes the stored list (none) once at start; the list given to the
    // notifier comes after it.
    QSignalSpy published(&repository, &AbstractCustomMetricRepository::customMetricsChanged);
    ASSERT_TRUE(published.count() > 0 || published.wait(10000));
    // The file holds no metrics, so custom.kept can come only from this starting list.
    CustomMetricsNotifier notifier(repository, {named("custom.kept")});
    // The QFile closes when the lambda returns, which flushes the text before a refresh reads it.
    const auto writeFile = [&](const QByteArray &text) {
        QFile file(QDir(dir.path()).filePath("custom_metrics.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    QSignalSpy changed(&notifier, &CustomMetricsNotifier::customMetricsChanged);

    writeFile("not json");
    {
        const testing::LogCapture log;
        awaitFuture(notifier.refreshCustomMetrics());
        EXPECT_TRUE(log.contains("Error refreshing custom metrics: "));
    }
    ASSERT_EQ(notifier.customMetrics().size(), 1);
    EXPECT_EQ(notifier.customMetrics().first().name, "custom.kept");

    // Refreshes answer in order: once the second one is seen, the first was handled without notifying.
    writeFile(R"([{"name":"custom.fixed","expression":"1"}])");
    notifier.refreshCustomMetrics();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(notifier.customMetrics().size(), 1);
    EXPECT_EQ(notifier.customMetrics().first().name, "custom.fixed");
}

} // namespace
} // namespace zavoriz
