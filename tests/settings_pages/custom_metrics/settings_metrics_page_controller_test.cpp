/*
 * Drives the controller behind the custom metrics page without widgets, over a file store in a
 * temporary directory. Metrics are saved straight to the repository, and the tests poll until the
 * controller's list has caught up, because it refreshes on its own after one onInit(). The add and
 * edit form is checked separately through its key, which needs no loaded list.
 */
#include "settings_pages/custom_metrics/settings_metrics_page_controller.h"

#include "custom_metrics/custom_metric_test_support.h"
#include "core/custom_metrics_notifier.h"
#include "custom_metrics/file_custom_metric_repository.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::formulaMetric;
using testing::waitFor;
using testing::waitUntil;

class MetricsPageState : public ::testing::Test {
protected:
    // Declaration order matters: the later members take the earlier ones by path, reference or
    // pointer, so the controller is destroyed first and the directory last.
    QTemporaryDir dir;
    FileCustomMetricRepository repository{dir.path()};
    CustomMetricsNotifier notifier{repository};
    SettingsMetricsPageController controller{&repository, &notifier};
};

TEST_F(MetricsPageState, LoadsThenFollowsTheStore)
{
    waitFor(repository.saveCustomMetric(formulaMetric("custom.a", "1")));
    // A store that has the list at hand answers at once, so the page may never be seen loading.
    controller.onInit();
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    ASSERT_EQ(controller.metrics().size(), 1);
    waitFor(repository.saveCustomMetric(formulaMetric("custom.b", "2")));
    // Nothing calls onInit() again, so the second entry can come only from following the store.
    ASSERT_TRUE(waitUntil([&] { return controller.metrics().size() == 2; }));
    EXPECT_EQ(controller.metrics()[1].name, "custom.b");
    waitFor(controller.deleteMetric(controller.metrics()[0]));
    ASSERT_TRUE(waitUntil([&] { return controller.metrics().size() == 1; }));
    EXPECT_EQ(controller.metrics()[0].name, "custom.b");
}

TEST_F(MetricsPageState, UnreadableFileShowsAnEmptyList)
{
    // The file must exist before onInit(), as the first load has to meet it. It is well-formed
    // JSON, but the name is a number.
    QFile file(dir.filePath(FileCustomMetricRepository::fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[{\"name\": 3}]");
    file.close();
    controller.onInit();
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    EXPECT_TRUE(controller.metrics().isEmpty());
}

TEST_F(MetricsPageState, FormStatesFollowTheActions)
{
    EXPECT_FALSE(controller.isFormOpen());
    EXPECT_EQ(controller.formKey(), "");
    controller.startEditing(formulaMetric("custom.a", "1"));
    EXPECT_EQ(controller.formKey(), "custom.a");
    EXPECT_FALSE(controller.isAddingNew());
    // Adding starts while an edit is open, with no cancel between, and must drop the edited
    // metric.
    controller.startAdding();
    EXPECT_EQ(controller.formKey(), "new");
    EXPECT_FALSE(controller.editingMetric().has_value());
    controller.cancelEditing();
    EXPECT_FALSE(controller.isFormOpen());
}

} // namespace
} // namespace zavoriz
