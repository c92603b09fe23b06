/*
 * Checks how the metric editor turns form input into stored metrics, using a file-backed
 * repository in a temporary directory. A test seeds the repository if needed, opens an editor on a
 * new or existing metric, changes name, expression or type, and saves. Successful results are read
 * back from the repository, while refusals show in the error text, the save result and, in some
 * tests, the absence of the saved signal. Names are typed and shown without the leading "custom."
 * but stored with it, so the expectations move between the two forms.
 */
#include "custom_metrics/custom_metric_editor_controller.h"

#include "custom_metric_test_support.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::formulaMetric;
using testing::manualMetric;
using testing::waitFor;

class MetricEditor : public ::testing::Test {
protected:
    // Keeps the repository's order, which the name cases below compare as well.
    QStringList storedNames()
    {
        QStringList names;
        for (const CustomMetric &metric : waitFor(repository.getCustomMetrics()).result())
            names << metric.name;
        return names;
    }
    // Returns a default-constructed metric when the name is not stored, so a lost metric shows up
    // as failed field checks in the calling test.
    CustomMetric stored(const QString &name)
    {
        for (const CustomMetric &metric : waitFor(repository.getCustomMetrics()).result())
            if (metric.name == name)
                return metric;
        return {};
    }
    bool save(CustomMetricEditorController &editor) { return waitFor(editor.save()).result(); }

    // Must stay above the repository, whose initializer reads this path; it also makes the folder
    // outlive the repository.
    QTemporaryDir dir;
    FileCustomMetricRepository repository{dir.path()};
};

TEST_F(MetricEditor, AddsAFormulaUnderThePrefixedName)
{
    CustomMetricEditorController editor(&repository, std::nullopt, CustomMetricEditorVariant::Dialog);
    QSignalSpy saved(&editor, &CustomMetricEditorController::saved);
    // setName returns the cleaned name: the space is dropped and the underscore kept, giving
    // "mycustom_metric".
    EXPECT_EQ(editor.setName("my custom_metric"), "mycustom_metric");
    editor.setExpression("garmin.sleep.duration / 60");
    ASSERT_TRUE(save(editor));
    ASSERT_EQ(saved.count(), 1);
    const CustomMetric metric = stored("custom.mycustom_metric");
    EXPECT_EQ(metric.expression, "garmin.sleep.duration / 60");
    EXPECT_EQ(metric.type, CustomMetricType::Calculation);
    // Neither type nor value type was set here, so these are the editor's defaults for a new
    // metric.
    EXPECT_EQ(metric.valueType, "number");
    EXPECT_FALSE(metric.scriptId.has_value());
}

TEST_F(MetricEditor, EmptyNameStoresNothing)
{
    CustomMetricEditorController editor(&repository, std::nullopt, CustomMetricEditorVariant::SettingsPage);
    QSignalSpy saved(&editor, &CustomMetricEditorController::saved);
    EXPECT_FALSE(save(editor));
    EXPECT_EQ(editor.errorText(), "Name cannot be empty");
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(storedNames().isEmpty());
    // Entering a name takes back the earlier refusal without waiting for another save.
    editor.setName("a");
    EXPECT_EQ(editor.errorText(), "");
}

// One attempt to add or rename against a store that already holds custom.a and custom.b. The names
// list is ordered, so it records where the saved metric ends up as well as whether it exists.
struct NameCase {
    const char *name;
    bool editing;        // edits custom.a (else adds)
    QString newName;
    QString error;       // empty: stored
    QStringList names;   // stored afterwards
};
class MetricNames : public MetricEditor, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MetricNames, StoredNamesStayUnique)
{
    const NameCase &c = GetParam();
    waitFor(repository.saveCustomMetric(formulaMetric("custom.a", "1")));
    waitFor(repository.saveCustomMetric(formulaMetric("custom.b", "2")));
    std::optional<CustomMetric> edited;
    // Equal to the stored custom.a, as the editor would receive it when opened on that metric.
    if (c.editing)
        edited = formulaMetric("custom.a", "1");
    CustomMetricEditorController editor(&repository, edited, CustomMetricEditorVariant::Dialog);
    editor.setName(c.newName);
    // An empty expected error stands for a successful save.
    EXPECT_EQ(save(editor), c.error.isEmpty());
    EXPECT_EQ(editor.errorText(), c.error);
    // A saved metric moves to the end: renaming a to c gives b, c, and saving a under its own name
    // gives b, a. A refused save leaves a, b untouched. The unchanged name also shows that a
    // metric does not count as its own duplicate.
    EXPECT_EQ(storedNames(), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MetricNames,
    ::testing::Values(NameCase{"add_new", false, "c", "", {"custom.a", "custom.b", "custom.c"}},
                      NameCase{"add_taken", false, "b", "A metric with this name already exists", {"custom.a", "custom.b"}},
                      NameCase{"rename", true, "c", "", {"custom.b", "custom.c"}},
                      NameCase{"rename_onto_taken", true, "b", "A metric with this name already exists",
                               {"custom.a", "custom.b"}},
                      NameCase{"keep_name", true, "a", "", {"custom.b", "custom.a"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MetricEditor, OnlyTheLeadingPrefixIsTakenOffTheShownName)
{
    // "custom." inside the name is the user's own text: saving unchanged keeps the stored name.
    for (const CustomMetricEditorVariant variant :
         {CustomMetricEditorVariant::SettingsPage, CustomMetricEditorVariant::Dialog}) {
        // The prefix appears twice in effect: at the start and within "my_custom.x". Removing both
        // would show "my_x", and an unchanged save would then rename the metric.
        const CustomMetric metric = formulaMetric("custom.my_custom.x", "1");
        waitFor(repository.saveCustomMetric(metric));
        CustomMetricEditorController editor(&repository, metric, variant);
        EXPECT_EQ(editor.name(), "my_custom.x");
        ASSERT_TRUE(save(editor));
        EXPECT_EQ(storedNames(), QStringList{"custom.my_custom.x"});
        // Clears the store so that the second variant also starts empty and the exact list
        // comparison holds.
        waitFor(repository.deleteCustomMetric(metric));
    }
}

TEST_F(MetricEditor, SwitchingToManualInputDropsExpressionAndFilters)
{
    CustomMetric formula = formulaMetric("custom.weight", "a + b");
    // The filter is there to be lost: without it, the later check for empty filters would prove
    // nothing.
    formula.filters = {ZavorizFilter("garmin.training.sport", QuerableItemFilterComparison::Equal, {Value("running")}, "f1")};
    waitFor(repository.saveCustomMetric(formula));
    CustomMetricEditorController editor(&repository, formula, CustomMetricEditorVariant::SettingsPage);
    EXPECT_EQ(editor.name(), "weight");
    EXPECT_EQ(editor.title(), "Edit Custom Metric");
    editor.setType(CustomMetricType::ManualInput);
    ASSERT_TRUE(save(editor));
    const CustomMetric metric = stored("custom.weight");
    EXPECT_EQ(metric.type, CustomMetricType::ManualInput);
    EXPECT_EQ(metric.expression, "");
    EXPECT_TRUE(metric.filters.empty());
    EXPECT_EQ(metric.valueType, "number");
}

TEST_F(MetricEditor, ScriptMetricsCannotBeChanged)
{
    // Built from a manual-input metric and then turned into a script by setting type and script
    // id.
    CustomMetric script = manualMetric("custom.hrv_trend", std::nullopt);
    script.type = CustomMetricType::Script;
    script.scriptId = "s1";
    waitFor(repository.saveCustomMetric(script));
    CustomMetricEditorController editor(&repository, script, CustomMetricEditorVariant::Dialog);
    EXPECT_TRUE(editor.isScriptType());
    // The call is ignored for a script metric, and the refusal itself appears only on saving.
    editor.setType(CustomMetricType::Calculation);
    EXPECT_EQ(editor.type(), CustomMetricType::Script);
    EXPECT_FALSE(save(editor));
    EXPECT_EQ(editor.errorText(), "Script type metrics cannot be modified");
    // The script id in the store is still the one saved above, so the refused save did not
    // overwrite the metric.
    EXPECT_EQ(stored("custom.hrv_trend").scriptId, "s1");
}

TEST_F(MetricEditor, ChoosingScriptMakesTheDialogFormReadOnly)
{
    CustomMetricEditorController editor(&repository, std::nullopt, CustomMetricEditorVariant::Dialog);
    EXPECT_EQ(editor.offeredTypes().size(), 3);
    // In the dialog this choice is one-way for the editor: the following setType back to a
    // calculation has no effect.
    editor.setType(CustomMetricType::Script);
    EXPECT_TRUE(editor.isScriptType());
    editor.setType(CustomMetricType::Calculation);
    EXPECT_EQ(editor.type(), CustomMetricType::Script);
    CustomMetricEditorController page(&repository, std::nullopt, CustomMetricEditorVariant::SettingsPage);
    page.setType(CustomMetricType::Script);   // not offered on the page
    EXPECT_EQ(page.type(), CustomMetricType::Calculation);
}

TEST_F(MetricEditor, UnreadableStoreIsReportedAndKept)
{
    QFile file(dir.filePath(FileCustomMetricRepository::fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Text that cannot be parsed as JSON stands in for a damaged store file.
    file.write("{not json");
    file.close();
    CustomMetricEditorController editor(&repository, std::nullopt, CustomMetricEditorVariant::Dialog);
    QSignalSpy saved(&editor, &CustomMetricEditorController::saved);
    // A name is needed here, or the empty-name check would refuse before the store is read.
    editor.setName("x");
    // Must exist before the save so that it catches the line logged during it.
    const zavoriz::testing::LogCapture log;
    EXPECT_FALSE(save(editor));
    EXPECT_EQ(editor.errorText(), "Failed to save metric");
    EXPECT_TRUE(log.contains("Error saving metric: "));
    EXPECT_EQ(saved.count(), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes must be unchanged. Treating an unreadable store as empty and writing the new
    // metric over it would destroy the metrics it held.
    EXPECT_EQ(file.readAll(), "{not json");
}

} // namespace
} // namespace zavoriz
