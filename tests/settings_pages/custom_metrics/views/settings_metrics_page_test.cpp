/*
 * Opens the real metrics page in an off-screen window and works it with simulated clicks and keys.
 * The fixture joins a file store, its notifier and the page controller, and open() fills the
 * store, loads the controller and puts a page into the window. The tests then act on the page's
 * widgets and check what comes back from the store, polling where the answer arrives later. Layout
 * is checked by comparing positions mapped into window coordinates, and some tests also save
 * screenshots in both themes.
 */
#include "settings_pages/custom_metrics/views/settings_metrics_page.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "custom_metrics/custom_metric_test_support.h"
#include "core/custom_metrics_notifier.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/views/custom_metric_add_dialog.h"
#include "custom_metrics/views/custom_metric_list.h"
#include "settings_pages/custom_metrics/settings_metrics_page_controller.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

using testing::formulaMetric;
using testing::manualMetric;
using testing::waitFor;
using testing::waitUntil;

class MetricsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme is set without naming a window, so it would carry over between tests; both
        // SetUp and TearDown put it back to light.
        applyApplicationTheme(false);
        // Lets show() lay out and activate the widgets without a window appearing on the desktop.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        // A layout built with a widget as its parent installs itself there, which is why layout()
        // can be used on the next line.
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // Dialogs may be stacked, so the topmost is looked up again after each dismissal. The loop
        // ends when none is left over this window.
        while (ZavorizDialog *open = ZavorizDialog::topmost(window.get()))
            open->dismiss();
        applyApplicationTheme(false);
    }

    // Saves the given metrics, then loads the controller and shows a page of the given width. The
    // metrics add to what the store already holds, so a second call in one test may pass an empty
    // list. The window owns the page, though a test may delete it earlier.
    SettingsMetricsPage *open(int width, const QList<CustomMetric> &metrics)
    {
        for (const CustomMetric &metric : metrics)
            waitFor(repository.saveCustomMetric(metric));
        window->resize(width, 800);
        controller.onInit();
        auto *page = new SettingsMetricsPage(controller);
        window->layout()->addWidget(page);
        window->show();
        waitUntil([&] { return !controller.isLoading(); });
        // Handles pending layout and show events, so that positions read by the caller are
        // settled.
        QCoreApplication::processEvents();
        return page;
    }
    // Saves one picture for each theme, for example metrics_page_1499_light and
    // metrics_page_1499_dark, and leaves the light theme on for the steps that follow.
    void shoot(const QString &name)
    {
        for (const bool dark : {false, true}) {
            applyApplicationTheme(dark);
            QCoreApplication::processEvents();
            EXPECT_FALSE(zavoriz::testing::saveScreenshot(*window, name + (dark ? "_dark" : "_light")).isEmpty());
        }
        applyApplicationTheme(false);
    }
    QPoint topLeftOf(QWidget *widget) { return widget->mapTo(window.get(), QPoint(0, 0)); }

    QTemporaryDir dir;
    FileCustomMetricRepository repository{dir.path()};
    CustomMetricsNotifier notifier{repository};
    SettingsMetricsPageController controller{&repository, &notifier};
    // Declared last so that it is destroyed first: the page inside it holds the controller, which
    // must still be alive at that point.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_F(MetricsPage, EmptyStoreSaysSo)
{
    SettingsMetricsPage *page = open(1200, {});
    ASSERT_NE(page->emptyText(), nullptr);
    EXPECT_EQ(page->emptyText()->text(), "No custom metrics found");
}

// The form card sits above the list below 1500 pixels and to its right from 1500 on.
TEST_F(MetricsPage, FormCardIsAboveTheListBelow1500AndBesideItFrom1500)
{
    // The two widths lie on either side of the breakpoint, so a limit that is off by one pixel
    // fails here.
    for (const int width : {1499, 1500}) {
        // The second pass saves nothing because the store still holds the two metrics of the first
        // pass, and metrics()[0] below relies on that.
        SettingsMetricsPage *page = open(width, width == 1499 ? QList<CustomMetric>{formulaMetric("custom.load", "a * 2"),
                                                                                     manualMetric("custom.weight")}
                                                               : QList<CustomMetric>{});
        controller.startEditing(controller.metrics()[0]);
        QCoreApplication::processEvents();
        ASSERT_NE(page->formCard(), nullptr);
        const QPoint card = topLeftOf(page->formCard());
        const QPoint list = topLeftOf(page->listHolder());
        if (width == 1499) {
            EXPECT_FALSE(page->isWide());
            EXPECT_LT(card.y(), list.y());
        } else {
            EXPECT_TRUE(page->isWide());
            EXPECT_GT(card.x(), list.x());
            // Side by side, the card's top may lie up to 39 pixels below the list's top; a card
            // placed under the list would fail this.
            EXPECT_LT(card.y(), list.y() + 40);
        }
        shoot(QStringLiteral("metrics_page_%1").arg(width));
        // The next pass adds a new page to the same layout, so the old one has to go first, and
        // the form must be closed before that page is built.
        delete page;
        controller.cancelEditing();
    }
}

TEST_F(MetricsPage, AddingAMetricStoresItAndClosesTheForm)
{
    SettingsMetricsPage *page = open(1600, {formulaMetric("custom.load", "a")});
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_NE(page->form(), nullptr);
    EXPECT_EQ(page->form()->titleLabel()->text(), "Add Custom Metric");
    QTest::keyClicks(page->form()->nameField()->lineEdit(), "my_custom_metric");
    QTest::mouseClick(page->form()->saveButton(), Qt::LeftButton);
    // Saving finishes later than the click, so both the closing of the form and the new row are
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return page->formCard() == nullptr; }));
    // The list pointer is read afresh on each poll and tested for null before its rows are
    // counted.
    ASSERT_TRUE(waitUntil([&] { return page->list() && page->list()->rows().size() == 2; }));
    // The typed name had no prefix; the stored one has gained "custom.".
    EXPECT_EQ(page->list()->rows()[1]->metric().name, "custom.my_custom_metric");
}

// At the window's default size the page is narrow from the start: "Add Metric" stands clear of
// the list, and a click where a person sees it opens the add form.
TEST_F(MetricsPage, AddMetricAnswersAClickAtTheDefaultWindowSize)
{
    SettingsMetricsPage *page = open(1000, {});
    const QPoint centre = page->addButton()->mapTo(window.get(), page->addButton()->rect().center());
    // childAt() returns the innermost widget at the point, which may be a child of the button,
    // hence the ancestor check below. A widget covering the button would be returned instead and
    // fail the test.
    QWidget *hit = window->childAt(centre);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == page->addButton() || page->addButton()->isAncestorOf(hit)) << hit->metaObject()->className();
    EXPECT_GE(topLeftOf(page->listHolder()).y(), topLeftOf(page->addButton()).y() + page->addButton()->height());
    // The click goes to the widget actually found, with the point converted into that widget's own
    // coordinates.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window.get(), centre));
    ASSERT_NE(page->form(), nullptr);
    EXPECT_EQ(page->form()->titleLabel()->text(), "Add Custom Metric");
    shoot(QStringLiteral("metrics_page_1000_add"));
}

TEST_F(MetricsPage, AddMetricWhileEditingGivesAFreshForm)
{
    SettingsMetricsPage *page = open(1600, {formulaMetric("custom.load", "a")});
    // Gives a point near the row's left edge; without one, QTest would click the centre.
    QTest::mouseClick(page->list()->rows()[0], Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return page->form() != nullptr; }));
    EXPECT_EQ(page->form()->titleLabel()->text(), "Edit Custom Metric");
    // Leaves unsaved text behind, which would show up below if the add form took over the fields
    // of the edit form.
    page->form()->nameField()->setText("changed");
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_NE(page->form(), nullptr);
    EXPECT_EQ(page->form()->titleLabel()->text(), "Add Custom Metric");
    EXPECT_EQ(page->form()->nameField()->text(), "");
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    EXPECT_EQ(page->formCard(), nullptr);
}

TEST_F(MetricsPage, DeleteAsksAndCancelKeepsTheMetric)
{
    SettingsMetricsPage *page = open(1600, {formulaMetric("custom.load", "a"), manualMetric("custom.weight")});
    QTest::mouseClick(page->list()->rows()[0]->deleteButton(), Qt::LeftButton);
    ZavorizDialog *question = ZavorizDialog::topmost(window.get());
    ASSERT_NE(question, nullptr);
    // Answers the question as a cancel would. The events are then processed so that a deletion,
    // had one been started, gets a chance to run before the store is counted.
    question->finish(QVariant(false));
    QCoreApplication::processEvents();
    EXPECT_EQ(waitFor(repository.getCustomMetrics()).result().size(), 2);
    // The same row is asked about again, which also shows that a cancelled question leaves the
    // delete button working.
    QTest::mouseClick(page->list()->rows()[0]->deleteButton(), Qt::LeftButton);
    question = ZavorizDialog::topmost(window.get());
    ASSERT_NE(question, nullptr);
    question->finish(QVariant(true));
    ASSERT_TRUE(waitUntil([&] { return page->list() && page->list()->rows().size() == 1; }));
    EXPECT_EQ(page->list()->rows()[0]->metric().name, "custom.weight");
}

} // namespace
} // namespace zavoriz
