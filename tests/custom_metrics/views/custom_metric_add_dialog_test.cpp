/*
 * Drives the custom metric form with simulated keys and mouse clicks and checks what it shows,
 * refuses and saves. Each test runs on its own fixture: a file repository in a temporary
 * directory, a notifier over it and a window kept off the screen. make() puts a form into that
 * window and ties its callbacks to savedMetrics and cancelled, which tests read along with the
 * form's widgets and the repository. Saving is treated as asynchronous, so a test clicks save and
 * then waits for a saved metric or an error text before checking details.
 */
#include "custom_metrics/views/custom_metric_add_dialog.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_filter_chip.h"
#include "common_components/views/zavoriz_text_field.h"
#include "filter/views/filter_input.h"
#include "custom_metrics/custom_metric_test_support.h"
#include "core/custom_metrics_notifier.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/views/custom_metric_text_input.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

using testing::formulaMetric;
using testing::waitFor;
using testing::waitUntil;

// A choice in a dropdown as the user makes it.
void choose(ZavorizDropdownButton *dropdown, int index)
{
    QCoreApplication::processEvents();   // a new dropdown builds its select when shown
    // ASSERT_NE returns from choose() alone, so the calling test carries on after a failure here.
    ASSERT_NE(dropdown->comboBox(), nullptr);
    dropdown->comboBox()->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    emit dropdown->comboBox()->activated(index);
    QCoreApplication::processEvents();
}

// Members are destroyed in reverse order of declaration: the window, with any form still in it,
// goes before the notifier and the repository the form was given pointers to.
class MetricEditorForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme belongs to the whole application, so a test sets light at the start and puts
        // it back at the end.
        applyApplicationTheme(false);
        // With this attribute show() still lays out and activates the widgets, but no window
        // appears on the desktop.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(900, 640);   // a desktop-size window: the dropdowns are selects
        // A layout constructed with a widget installs itself there and is owned by it; make()
        // relies on it through window->layout().
        new QVBoxLayout(window.get());
    }
    void TearDown() override { applyApplicationTheme(false); }

    // Passing nullopt opens the form for a new metric, passing a metric opens it for editing. The
    // window's layout makes the window the form's parent, so the window deletes it; a test that
    // needs a second form deletes the first one so that they don't share the space.
    AddOrUpdateCustomMetricView *make(std::optional<CustomMetric> metric,
                                      CustomMetricEditorVariant variant = CustomMetricEditorVariant::Dialog)
    {
        AddOrUpdateCustomMetricView::Options options;
        options.metric = std::move(metric);
        options.variant = variant;
        options.repository = &repository;
        options.notifier = &notifier;
        // Tests wait for savedMetrics to become non-empty as the sign that a save went through.
        options.onSave = [this](const CustomMetric &metric) { savedMetrics << metric; };
        options.onCancel = [this] { ++cancelled; };
        auto *form = new AddOrUpdateCustomMetricView(options);
        window->layout()->addWidget(form);
        window->show();
        QCoreApplication::processEvents();
        return form;
    }
    // Takes one picture per theme, with the suffix _light or _dark, and counts an empty result as
    // a failure. The theme is light again afterwards, so later steps of the test are not affected.
    void shoot(const QString &name)
    {
        for (const bool dark : {false, true}) {
            applyApplicationTheme(dark);
            QCoreApplication::processEvents();
            EXPECT_FALSE(zavoriz::testing::saveScreenshot(*window, name + (dark ? "_dark" : "_light")).isEmpty());
        }
        applyApplicationTheme(false);
    }

    QTemporaryDir dir;
    FileCustomMetricRepository repository{dir.path()};
    CustomMetricsNotifier notifier{repository};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QList<CustomMetric> savedMetrics;
    int cancelled = 0;
};

TEST_F(MetricEditorForm, TypedNameLosesItsBlanksAndSaveStoresAFormula)
{
    AddOrUpdateCustomMetricView *form = make(std::nullopt);
    EXPECT_EQ(form->titleLabel()->text(), "Add Custom Metric");
    EXPECT_TRUE(form->scriptNotice()->isHidden());
    QTest::keyClicks(form->nameField()->lineEdit(), "sleep hours");
    // The typed blank is dropped, not replaced: "sleep hours" becomes "sleephours".
    EXPECT_EQ(form->nameField()->text(), "sleephours");
    ASSERT_NE(form->formulaInput(), nullptr);
    QTest::keyClicks(form->formulaInput()->editor(), "garmin.sleep.duration / 3600");
    shoot("metrics_editor_formula");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !savedMetrics.isEmpty(); }));
    // The field holds the bare name; the "custom." prefix is added on the way to the saved metric.
    EXPECT_EQ(savedMetrics[0].name, "custom.sleephours");
    EXPECT_EQ(savedMetrics[0].expression, "garmin.sleep.duration / 3600");
}

// The name takes the first focus, though the formula below it asks for it too: what is typed at
// once is the name, not part of the formula.
TEST_F(MetricEditorForm, TheNameTakesTheFirstFocus)
{
    for (const auto variant : {CustomMetricEditorVariant::Dialog, CustomMetricEditorVariant::SettingsPage}) {
        AddOrUpdateCustomMetricView *form = make(std::nullopt, variant);
        ASSERT_NE(form->formulaInput(), nullptr);
        QCoreApplication::processEvents();
        // QWidget::focusWidget() reports the focus child within this window, so the check does not
        // need the window to be the active one.
        EXPECT_EQ(window->focusWidget(), form->nameField()->lineEdit()) << int(variant);
        delete form;
    }
}

TEST_F(MetricEditorForm, TheFilterEditorShowsTheStoredFiltersAndSaveStoresTheEditedList)
{
    CustomMetric stored = formulaMetric("custom.hard_runs", "training.hr_avg");
    stored.filters = {ZavorizFilter("training.type", QuerableItemFilterComparison::Equal, {Value("run")}, "f1")};
    // The metric has to be in the repository first, so that the save below is an edit of a stored
    // metric.
    waitFor(repository.saveCustomMetric(stored));
    AddOrUpdateCustomMetricView *form = make(stored);
    FilterInput *filters = form->filterInput();
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->chips().size(), 1);
    EXPECT_EQ(filters->chips()[0]->text(), "training.type = run");

    filters->lineEdit()->setFocus();
    QTest::keyClicks(filters->lineEdit(), "training.hr_avg > 150");
    // Return turns the typed text into a filter; the stored one plus this one gives the two
    // expected in the controller, before anything is saved.
    QTest::keyClick(filters->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->controller().filters().size(), 2u);
    shoot("metrics_editor_filters");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !savedMetrics.isEmpty(); }));
    ASSERT_EQ(savedMetrics[0].filters.size(), 2u);
    EXPECT_EQ(savedMetrics[0].filters[0].dataField(), "training.type");
    EXPECT_EQ(savedMetrics[0].filters[1].dataField(), "training.hr_avg");
    EXPECT_EQ(savedMetrics[0].filters[1].comparison(), QuerableItemFilterComparison::MoreThan);
    // Reading back gives one metric, not two: the edit replaced the stored one under the same
    // name.
    const QList<CustomMetric> read = waitFor(repository.getCustomMetrics()).result();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].filters.size(), 2u);
}

TEST_F(MetricEditorForm, EmptyNameShowsItsErrorUnderNameAndFormula)
{
    AddOrUpdateCustomMetricView *form = make(std::nullopt, CustomMetricEditorVariant::SettingsPage);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The result of the wait is not checked; if no error text arrives, the next expectation fails.
    waitUntil([&] { return !form->nameField()->errorText().isEmpty(); }, 10000);
    EXPECT_EQ(form->nameField()->errorText(), "Name cannot be empty");
    EXPECT_EQ(form->formulaInput()->field()->errorText(), "Name cannot be empty");
    EXPECT_TRUE(savedMetrics.isEmpty());
    QTest::keyClicks(form->nameField()->lineEdit(), "x");
    EXPECT_EQ(form->nameField()->errorText(), "");
}

TEST_F(MetricEditorForm, TakenNameIsRefused)
{
    // The stored name carries the prefix and the typed one does not, so "load" must be matched as
    // "custom.load".
    waitFor(repository.saveCustomMetric(formulaMetric("custom.load", "a")));
    AddOrUpdateCustomMetricView *form = make(std::nullopt);
    QTest::keyClicks(form->nameField()->lineEdit(), "load");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !form->nameField()->errorText().isEmpty(); }));
    EXPECT_EQ(form->nameField()->errorText(), "A metric with this name already exists");
    EXPECT_TRUE(savedMetrics.isEmpty());
}

TEST_F(MetricEditorForm, ManualInputTypeShowsTheValueType)
{
    AddOrUpdateCustomMetricView *form = make(std::nullopt);
    // Index 1 is "Manual Input" and index 2 is the script type. Switching removes the formula
    // input altogether, so its accessor returns null.
    choose(form->typeDropdown(), 1);
    ASSERT_NE(form->valueTypeDropdown(), nullptr);
    EXPECT_EQ(form->formulaInput(), nullptr);
    EXPECT_EQ(form->valueTypeDropdown()->shownText(), "number");
    QTest::keyClicks(form->nameField()->lineEdit(), "mood");
    choose(form->valueTypeDropdown(), 1);
    shoot("metrics_editor_manual_input");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !savedMetrics.isEmpty(); }));
    EXPECT_EQ(savedMetrics[0].type, CustomMetricType::ManualInput);
    EXPECT_EQ(savedMetrics[0].valueType, "text");
}

// Both variants show every type's name whole, "Manual Input" the longest.
TEST_F(MetricEditorForm, TheTypeSelectionShowsEachTypeWhole)
{
    for (const auto variant : {CustomMetricEditorVariant::Dialog, CustomMetricEditorVariant::SettingsPage}) {
        AddOrUpdateCustomMetricView *form = make(std::nullopt, variant);
        choose(form->typeDropdown(), 1);
        QComboBox *box = form->typeDropdown()->comboBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), "Manual Input");
        // The size hint is the width Qt computes for the box's contents, so a narrower box could
        // cut the text.
        EXPECT_GE(box->width(), box->sizeHint().width()) << int(variant);
        delete form;
    }
}

TEST_F(MetricEditorForm, ScriptMetricIsReadOnlyInTheDialogAndWithoutButtonsOnThePage)
{
    CustomMetric script = formulaMetric("custom.hrv_trend", "trend");
    script.type = CustomMetricType::Script;
    AddOrUpdateCustomMetricView *dialogForm = make(script);
    EXPECT_FALSE(dialogForm->scriptNotice()->isHidden());
    EXPECT_EQ(dialogForm->scriptNotice()->text(), "Script type metrics cannot be modified through this interface");
    EXPECT_FALSE(dialogForm->nameField()->isEnabled());
    EXPECT_FALSE(dialogForm->saveButton()->isEnabled());
    // Opening a metric strips the "custom." prefix that saving adds.
    EXPECT_EQ(dialogForm->nameField()->text(), "hrv_trend");
    shoot("metrics_editor_script");
    delete dialogForm;

    AddOrUpdateCustomMetricView *pageForm = make(script, CustomMetricEditorVariant::SettingsPage);
    EXPECT_EQ(pageForm->titleLabel()->text(), "Edit Custom Metric");
    EXPECT_EQ(pageForm->scriptNotice()->text(), "Script metrics are calculated and modified by a script.");
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(pageForm->typeDropdown()->isHidden());
    EXPECT_TRUE(pageForm->saveButton()->isHidden());
    EXPECT_TRUE(pageForm->cancelButton()->isHidden());
}

// Choosing "Script" makes the name field read-only, and it looks so: drawn as the field of a
// script metric the form was opened on, not as the field that took typing a moment before.
TEST_F(MetricEditorForm, ChoosingScriptShowsTheNameFieldDisabled)
{
    AddOrUpdateCustomMetricView *form = make(std::nullopt);
    QTest::keyClicks(form->nameField()->lineEdit(), "trend");
    // Takes the focus off the name field, so that a cursor or focus frame cannot be what makes the
    // two pictures differ.
    form->setFocus();
    QCoreApplication::processEvents();
    const QImage editable = form->nameField()->grab().toImage();
    choose(form->typeDropdown(), 2);
    ASSERT_FALSE(form->nameField()->isEnabled());
    QCoreApplication::processEvents();
    const QImage switched = form->nameField()->grab().toImage();
    EXPECT_NE(switched, editable);
    // The first form must be gone before the next is made, as both have to be laid out alike for
    // the pictures to match exactly.
    delete form;

    // The name shows as "trend", the same text that was typed above, which leaves only the field's
    // look to compare.
    CustomMetric script = formulaMetric("custom.trend", "1");
    script.type = CustomMetricType::Script;
    AddOrUpdateCustomMetricView *opened = make(script);
    opened->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened->nameField()->grab().toImage(), switched);
}

TEST_F(MetricEditorForm, CancelCallsTheHandler)
{
    AddOrUpdateCustomMetricView *form = make(formulaMetric("custom.a", "1"));
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    // No wait is needed: the handler is expected to have run once by the time the click returns.
    EXPECT_EQ(cancelled, 1);
}

} // namespace
} // namespace zavoriz
