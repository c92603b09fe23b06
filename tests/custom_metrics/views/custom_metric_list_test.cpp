/*
 * Checks the line that tells where a metric's values come from, then walks the custom metrics
 * dialog through its pages: list, editor, manual input and stored values. The dialog fixture saves
 * metrics in the repository, lets the notifier load them and only then builds the dialog, so the
 * rows are there when a test starts clicking. After each action the tests wait for the page or the
 * row count to change, and where data is deleted they also read the store itself. A separate test
 * feeds the stored-values list from a ready-made result and checks the height it asks for.
 */
#include "custom_metrics/views/custom_metric_list.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "custom_metrics/custom_metric_manual_input_repository.h"
#include "custom_metrics/custom_metric_test_support.h"
#include "core/custom_metrics_notifier.h"
#include "custom_metrics/views/custom_metric_add_dialog.h"
#include "custom_metrics/views/custom_metric_add_manual_input_view.h"
#include "custom_metrics/views/custom_metric_manual_inputs_list.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

using testing::formulaMetric;
using testing::manualMetric;
using testing::waitFor;
using testing::waitUntil;

// Only the type is changed on a formula metric, so the text "result" stays in it. The subtitle
// test shows that this text is not displayed for a script.
CustomMetric scriptMetric(const QString &name)
{
    CustomMetric metric = formulaMetric(name, "result");
    metric.type = CustomMetricType::Script;
    return metric;
}

// One row of the subtitle table. The name becomes the suffix of the generated test, so it may hold
// only letters, digits and underscores and must be unique.
struct SubtitleCase {
    const char *name;
    CustomMetric metric;
    QString subtitle;
};
class MetricRowSubtitle : public ::testing::TestWithParam<SubtitleCase> {};

TEST_P(MetricRowSubtitle, SaysWhereTheValuesComeFrom)
{
    EXPECT_EQ(customMetricSubtitle(GetParam().metric), GetParam().subtitle);
}

// A formula is shown in quotes, so a + b becomes "a + b" with the quotes included. A manual metric
// without a value type is accepted too and reads "Manual input (null)".
INSTANTIATE_TEST_SUITE_P(
    Types, MetricRowSubtitle,
    ::testing::Values(SubtitleCase{"formula", formulaMetric("custom.x", "a + b"), "\"a + b\""},
                      SubtitleCase{"script", scriptMetric("custom.s"), "From script"},
                      SubtitleCase{"manual", manualMetric("custom.w"), "Manual input (number)"},
                      SubtitleCase{"manual_without_type", manualMetric("custom.w", std::nullopt),
                                   "Manual input (null)"}),
    [](const auto &info) { return std::string(info.param.name); });

class MetricDialog : public ::testing::Test, protected testing::ManualInputStores {
protected:
    void SetUp() override
    {
        applyApplicationTheme(false);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(1000, 760);
        new QVBoxLayout(window.get());
    }
    void TearDown() override
    {
        // Dialogs can be stacked, so the topmost one is dismissed until none is left. The loop
        // ends only because a dismissed dialog is no longer reported as topmost.
        while (ZavorizDialog *open = ZavorizDialog::topmost(window.get()))
            open->dismiss();
        applyApplicationTheme(false);
    }

    // Saves the metrics, makes the notifier load them and waits until it holds as many as were
    // given. With an empty list the wait can succeed at once, and the dialog opens without rows.
    // The window owns the returned dialog.
    CustommetricListDialog *open(const QList<CustomMetric> &metrics)
    {
        for (const CustomMetric &metric : metrics)
            waitFor(repository.saveCustomMetric(metric));
        notifier.refreshCustomMetrics();
        waitUntil([&] { return notifier.customMetrics().size() == metrics.size(); });
        // The dialog gets plain pointers to objects of the fixture, which therefore have to
        // outlive it.
        CustommetricListDialog::Services dialogServices;
        dialogServices.notifier = &notifier;
        dialogServices.repository = &repository;
        dialogServices.database = &database;
        dialogServices.sessions = services.sessions;
        auto *dialog = new CustommetricListDialog(dialogServices);
        window->layout()->addWidget(dialog);
        // The cast is valid because SetUp() installed a QVBoxLayout. The stretch takes up the
        // spare height, so the dialog is not pulled to the full height of the window.
        static_cast<QVBoxLayout *>(window->layout())->addStretch();
        window->show();
        QCoreApplication::processEvents();
        return dialog;
    }
    // Gives null while the dialog shows a page other than the list, which is why the waits test
    // the pointer before they ask for rows.
    CustomMetricList *list(CustommetricListDialog *dialog)
    {
        return qobject_cast<CustomMetricList *>(dialog->content());
    }
    // Goes back to the light theme at the end, so the steps after a screenshot run under the same
    // theme as those before it.
    void shoot(const QString &name)
    {
        for (const bool dark : {false, true}) {
            applyApplicationTheme(dark);
            QCoreApplication::processEvents();
            EXPECT_FALSE(
                zavoriz::testing::saveScreenshot(*window, name + (dark ? "_dark" : "_light")).isEmpty());
        }
        applyApplicationTheme(false);
    }

    // The order of these two matters: the window is declared last and destroyed first, so the
    // dialog is gone before the notifier it points to.
    CustomMetricsNotifier notifier{repository};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_F(MetricDialog, ListsTheMetricsWithTheirButtons)
{
    CustommetricListDialog *dialog = open({formulaMetric("custom.load", "garmin.training.duration * 2"),
                                           weight, scriptMetric("custom.hrv_trend")});
    EXPECT_EQ(dialog->titleLabel()->text(), "Custom Metrics");
    ASSERT_NE(list(dialog), nullptr);
    const QList<CustomMetricListRow *> rows = list(dialog)->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->metric().name, "custom.load");
    // Only the manual metric has a button for entering a value; the formula row has none.
    EXPECT_EQ(rows[1]->addManualInputButton() != nullptr, true);
    EXPECT_EQ(rows[0]->addManualInputButton(), nullptr);
    shoot("metrics_list_dialog");
}

TEST_F(MetricDialog, EmptyListShowsNoRowsAndNoText)
{
    CustommetricListDialog *dialog = open({});
    ASSERT_NE(list(dialog), nullptr);
    EXPECT_TRUE(list(dialog)->rows().isEmpty());
    // No label at all may exist in the list, which also rules out a message saying that there are
    // no metrics.
    EXPECT_TRUE(list(dialog)->findChildren<QLabel *>().isEmpty());
}

TEST_F(MetricDialog, DeleteAsksFirstAndCancelKeepsTheMetric)
{
    CustommetricListDialog *dialog = open({formulaMetric("custom.load", "a"), weight});
    QTest::mouseClick(list(dialog)->rows()[0]->deleteButton(), Qt::LeftButton);
    ZavorizDialog *question = ZavorizDialog::topmost(window.get());
    ASSERT_NE(question, nullptr);
    shoot("metrics_list_dialog_delete");
    // Ends the question as its cancel button would, with false as the result; true stands for a
    // confirmed deletion.
    question->finish(QVariant(false));
    QCoreApplication::processEvents();
    // Reads the repository and not the rows, so a metric that was deleted but still displayed
    // would be noticed.
    EXPECT_EQ(waitFor(repository.getCustomMetrics()).result().size(), 2);

    QTest::mouseClick(list(dialog)->rows()[0]->deleteButton(), Qt::LeftButton);
    question = ZavorizDialog::topmost(window.get());
    ASSERT_NE(question, nullptr);
    question->finish(QVariant(true));
    // The list is looked up again on every poll, because the dialog's content may change while the
    // deletion is carried out.
    ASSERT_TRUE(waitUntil([&] { return list(dialog) && list(dialog)->rows().size() == 1; }));
    EXPECT_EQ(list(dialog)->rows()[0]->metric().name, "custom.weight");
    EXPECT_EQ(waitFor(repository.getCustomMetrics()).result().size(), 1);
}

TEST_F(MetricDialog, TappingARowEditsItAndSavingReturnsToTheList)
{
    CustommetricListDialog *dialog = open({formulaMetric("custom.load", "a")});
    QTest::mouseClick(list(dialog)->rows()[0], Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return dialog->page() == CustomMetricView::Add; }));
    auto *editor = qobject_cast<AddOrUpdateCustomMetricView *>(dialog->content());
    ASSERT_NE(editor, nullptr);
    // The title stays the same when an existing metric is edited.
    EXPECT_EQ(dialog->titleLabel()->text(), "Add Custom Metric");
    // The editor shows the name without its prefix: "custom.load" appears as "load", and saving
    // "load2" stores "custom.load2".
    EXPECT_EQ(editor->nameField()->text(), "load");
    shoot("metrics_list_dialog_edit");
    editor->nameField()->setText("load2");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->page() == CustomMetricView::List; }));
    // A second wait, because the page can change before the list has the new data. Exactly one row
    // must remain, which proves that renaming replaces the metric and does not add another.
    ASSERT_TRUE(waitUntil([&] {
        return list(dialog) && list(dialog)->rows().size() == 1 &&
               list(dialog)->rows()[0]->metric().name == "custom.load2";
    }));
}

TEST_F(MetricDialog, AddManualValueShowsTheFormWithoutHeaderButton)
{
    CustommetricListDialog *dialog = open({weight});
    QTest::mouseClick(list(dialog)->rows()[0]->addManualInputButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->page() == CustomMetricView::ManualInput; }));
    EXPECT_EQ(dialog->titleLabel()->text(), "Add Manual Input");
    EXPECT_EQ(dialog->headerButton(), nullptr);
    // The form lies somewhere inside the page's content and is not the content itself, so it is
    // searched for and not cast.
    auto *form = dialog->content()->findChild<AddManualInputView *>();
    ASSERT_NE(form, nullptr);
    shoot("metrics_list_dialog_manual_input");
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->page() == CustomMetricView::List; }));
    // Leaving the form also clears the metric it was opened for, so the list page starts without a
    // selection.
    EXPECT_FALSE(dialog->selectedMetric().has_value());
}

TEST_F(MetricDialog, StoredValuesListDeletesAtOnce)
{
    // One value is stored without a session and one with "session-7", so the page has to show both
    // kinds of entry.
    waitFor(saveCustomMetricManualInputValue(database, QDateTime(QDate(2024, 5, 1), QTime(7, 30)),
                                             "custom.weight", "number", "71.5", std::nullopt));
    waitFor(saveCustomMetricManualInputValue(database, QDateTime(QDate(2024, 5, 2), QTime(8, 0)),
                                             "custom.weight", "number", "71.2", QString("session-7")));
    CustommetricListDialog *dialog = open({weight});
    QTest::mouseClick(list(dialog)->rows()[0]->showManualInputsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->page() == CustomMetricView::ManualInputsList; }));
    EXPECT_EQ(dialog->titleLabel()->text(), "Manual Input Values");
    auto *values = qobject_cast<ManualInputValuesList *>(dialog->content());
    ASSERT_NE(values, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !values->isLoading(); }));
    ASSERT_EQ(values->deleteButtons().size(), 2);
    shoot("metrics_list_dialog_values");
    // No question is asked here, unlike the deletion of a metric: one click removes the entry from
    // the list and from the database.
    QTest::mouseClick(values->deleteButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return values->values().size() == 1; }));
    EXPECT_EQ(waitFor(getCustomMetricManualInputValues(database)({"custom.weight"})).result().size(), 1);
    // The buttons are fetched again because the list has shrunk; index 0 now belongs to the
    // remaining entry.
    QTest::mouseClick(values->deleteButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return values->values().isEmpty(); }));
    EXPECT_TRUE(values->emptyText()->isVisible());
    EXPECT_EQ(values->emptyText()->text(), "No manual input values yet");
}

// Shown in a dialog that takes the size its content asks for, the stored values ask for the room
// their entries need (up to 600 high), not for a sliver that scrolls.
TEST(ManualInputValuesListHeight, AsksForItsEntriesUpTo600High)
{
    for (const int count : {3, 40}) {
        QList<CustomMetricManualInputValueModel> stored;
        for (int i = 0; i < count; ++i)
            stored << CustomMetricManualInputValueModel{QString::number(i),
                                                        QDateTime(QDate(2024, 5, 1), QTime(7, 30)),
                                                        "custom.weight",
                                                        "number",
                                                        "71.5",
                                                        QString("session-%1").arg(i)};
        ManualInputValueStore store;
        // The load function returns a future that is already complete. The promise has to be
        // finished before it goes out of scope, since destroying an unfinished QPromise cancels
        // its future. The entries are captured by copy.
        store.load = [stored](const QString &) {
            QPromise<QList<CustomMetricManualInputValueModel>> promise;
            promise.start();
            promise.addResult(stored);
            promise.finish();
            return promise.future();
        };
        ManualInputValuesList values(manualMetric("custom.weight"), store);
        ASSERT_TRUE(waitUntil([&] { return !values.isLoading(); }));
        QCoreApplication::processEvents();
        auto *scroll = values.findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(scroll->widget(), nullptr);
        // The lower bound is the height of the content, capped at 600. If the content needs 150,
        // the list must ask for at least 150; if it needs 2000, for at least 600. The upper bound
        // leaves two extra pixels, so 602 still passes.
        const int wanted = std::min(600, scroll->widget()->sizeHint().height());
        EXPECT_GE(values.minimumSizeHint().height(), wanted) << count;
        EXPECT_LE(values.minimumSizeHint().height(), 600 + 2) << count;
    }
}

} // namespace
} // namespace zavoriz
