// The metric picker: its search and key rules, the popover's scroll memory, the mobile sheet
// and what it offers without items of its host.

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/metric_picker_rules.h"
#include "common_components/popover_controller.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_dialog.h"
#include "core/queryable_metrics_provider.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// Shared by several tests as list entry, selected metric and expected description. It must stay
// one of the entries of sample(), because the tests look its variable string up there.
const ZavorizQuerableMetric hrvMin{"oura.sleep.hrv_min", "Minimum heart rate variability during sleep", false, false};

// Four metrics in an order that is not sorted, so a filter that merely kept its input order would
// fail. By variable string the order is Activity.steps, garmin.sleep.score, oura.sleep.hrv_min,
// training.distance. The garmin entry has no description, which the information button test relies
// on.
std::vector<ZavorizQuerableMetric> sample()
{
    return {{"training.distance", "Distance of the session", false, false},
            hrvMin,
            {"Activity.steps", "Steps", true, false},
            {"garmin.sleep.score", "", false, false}};
}

// The index is padded to three digits so that sorting by string equals sorting by number:
// metric.m002 comes before metric.m010. This holds for up to 1000 items.
std::vector<ZavorizQuerableMetric> numbered(int count)
{
    std::vector<ZavorizQuerableMetric> items;
    for (int i = 0; i < count; ++i)
        items.push_back({QStringLiteral("metric.m%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Metric %1").arg(i), false, false});
    return items;
}

// Reduces metrics to their variable strings, so that a failing comparison prints readable names.
QStringList variables(const std::vector<ZavorizQuerableMetric> &items)
{
    QStringList out;
    for (const auto &m : items)
        out << m.variable;
    return out;
}

// One query against sample(). The name becomes part of the test's name, so it may hold only
// letters, digits and underscores and must be unique within the suite.
struct FilterCase {
    const char *name;
    QString query;
    bool searchDescriptions;
    QStringList expected;
};
class PickerFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PickerFilter, KeepsMatchesSortedByVariableString)
{
    const FilterCase &c = GetParam();
    EXPECT_EQ(variables(filterQuerableMetrics(sample(), c.query, c.searchDescriptions)), c.expected);
}

// The word "variability" stands only in the description of hrvMin, so its two cases differ by the
// searchDescriptions flag alone. The "sleep" case also proves the sorting: sample() lists the oura
// entry before the garmin one, the result the other way round.
INSTANTIATE_TEST_SUITE_P(
    Queries, PickerFilter,
    ::testing::Values(
        FilterCase{"empty_keeps_all_upper_case_first", "", true,
                   {"Activity.steps", "garmin.sleep.score", "oura.sleep.hrv_min", "training.distance"}},
        FilterCase{"case_ignored", "HRV", true, {"oura.sleep.hrv_min"}},
        FilterCase{"description_in_popover", "variability", true, {"oura.sleep.hrv_min"}},
        FilterCase{"description_not_in_sheet", "variability", false, {}},
        FilterCase{"substring_of_variable", "sleep", false, {"garmin.sleep.score", "oura.sleep.hrv_min"}}),
    [](const auto &info) { return std::string(info.param.name); });

// An index of -1 means that no row is highlighted.
struct HighlightCase {
    const char *name;
    int from;
    int count;
    bool down;
    int expected;
};
class PickerHighlight : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(PickerHighlight, MovesAndWraps)
{
    const HighlightCase &c = GetParam();
    EXPECT_EQ(movedHighlight(c.from, c.count, c.down), c.expected);
}

// With three rows, down from 2 wraps to 0 and up from 0 wraps to 2. From no highlight, down enters
// at the first row and up at the last. With no rows the result stays -1, so there is never an
// index into an empty list.
INSTANTIATE_TEST_SUITE_P(Keys, PickerHighlight,
                         ::testing::Values(HighlightCase{"down_from_none", -1, 3, true, 0}, HighlightCase{"down", 0, 3, true, 1},
                                         HighlightCase{"down_wraps", 2, 3, true, 0}, HighlightCase{"up_from_none", -1, 3, false, 2},
                                         HighlightCase{"up_from_first", 0, 3, false, 2}, HighlightCase{"up", 2, 3, false, 1},
                                         HighlightCase{"empty_list", -1, 0, true, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PickerCatalogue, OffersNoAppleHealthMetricBeforeTheCatalogueLoads)
{
    QueryableMetricsProvider provider(nullptr);
    for (const ZavorizQuerableMetric &m : metricsOnOffer(&provider))
        EXPECT_FALSE(m.variable.startsWith("health_")) << m.variable.toStdString();
    // Without a provider the offer is the built-in list, entry for entry. The check for emptiness
    // comes first because two empty lists would also compare equal.
    const auto fallback = metricsOnOffer(nullptr);
    EXPECT_FALSE(fallback.empty());
    EXPECT_EQ(fallback, querableDataFieldClasses());
}

// The theme is state of the whole application. It is set to dark before each test and again after
// it, so a test that switches to the light one does not affect the next.
class PickerView : public ::testing::Test {
protected:
    void SetUp() override { applyApplicationTheme(true); }
    void TearDown() override { applyApplicationTheme(true); }

    // Shows a picker at the top of a new window of the given width, which decides between pop-up
    // and sheet. The window owns the picker through its layout. A second call in one test destroys
    // the former window, and with it the picker returned earlier. Pending events are processed
    // last, so that the layout has settled before a test measures or clicks.
    QuerableMetricsDropdown2 *make(QuerableMetricsDropdown2::Options options, int windowWidth = 1000)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(windowWidth, 640);
        auto *layout = new QVBoxLayout(m_window.get());
        auto *picker = new QuerableMetricsDropdown2(std::move(options));
        layout->addWidget(picker);
        // Pushes the picker to the top and leaves bare window below it, where a test can click
        // outside the pop-up.
        layout->addStretch(1);
        m_window->show();
        refreshKitControls(m_window.get());
        QApplication::processEvents();
        return picker;
    }

    std::unique_ptr<QWidget> m_window;
};

TEST_F(PickerView, ArrowKeysMoveTheHighlightAndEnterChoosesOnce)
{
    QList<QString> picked;
    // These three entries sort to garmin, oura, training, so row 0 is the metric passed last.
    auto *picker = make({"Metric", true, std::nullopt, [&](const ZavorizQuerableMetric &m) { picked << m.variable; }, 260,
                         std::vector<ZavorizQuerableMetric>{sample()[0], sample()[1], sample()[3]}});
    picker->activate();
    ASSERT_TRUE(picker->isPopoverOpen());
    QLineEdit *search = picker->searchField();
    EXPECT_TRUE(search->hasFocus());
    // Enter without a highlighted row must neither pick nor fall back to the first row.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(picked.isEmpty());
    QList<int> seen;
    // Four presses over three rows: the fourth wraps from row 2 to row 0, and that is the row
    // Enter then picks.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(search, Qt::Key_Down);
        seen << picker->highlightedIndex();
    }
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 0}));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(picked, QList<QString>{"garmin.sleep.score"});
    EXPECT_FALSE(picker->isPopoverOpen());
    EXPECT_EQ(picker->highlightedIndex(), -1);
    EXPECT_EQ(picker->triggerText(), "Metric");   // a pick alone does not change the trigger

    picker->activate();
    // The same search field is used again after closing and reopening. The highlight was reset to
    // -1, so up lands on the last row, 2.
    QTest::keyClick(search, Qt::Key_Up);
    EXPECT_EQ(picker->highlightedIndex(), 2);
}

TEST_F(PickerView, TypingFiltersAndHoverShowsTheDescription)
{
    auto *picker = make({"Metric", true, std::nullopt, {}, 260, sample()});
    picker->activate();
    QTest::keyClicks(picker->searchField(), "variability");
    EXPECT_EQ(variables(picker->filteredItems()), QStringList{"oura.sleep.hrv_min"});
    QListWidget *list = picker->list();
    // The signal is emitted by hand, so the test does not depend on a real mouse pointer or its
    // position.
    emit list->itemEntered(list->item(0));
    EXPECT_EQ(picker->shownDescription(), hrvMin.description);
    EXPECT_EQ(picker->highlightedIndex(), 0);
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(5, 630));   // outside
    EXPECT_FALSE(picker->isPopoverOpen());
    picker->activate();
    EXPECT_EQ(picker->searchField()->text(), "");   // every opening starts from an empty search
    EXPECT_EQ(picker->filteredItems().size(), sample().size());
}

TEST_F(PickerView, TheSearchFieldTakesTheColoursOfATheme)
{
    // Built in the dark theme; after a switch to the light one its text and frame are no longer
    // white on the white pop-up.
    auto *picker = make({"Metric", true, std::nullopt, {}, 260, sample()});
    // The switch happens before the pop-up is first opened, so the colours from construction time
    // must already have been replaced by then.
    applyApplicationTheme(false);
    refreshKitControls(m_window.get());
    picker->activate();
    const QString light = picker->searchField()->styleSheet();
    EXPECT_TRUE(light.contains(cssColor(currentTheme().onSurface))) << light.toStdString();
    applyApplicationTheme(true);
    refreshKitControls(m_window.get());
    EXPECT_NE(picker->searchField()->styleSheet(), light);
    EXPECT_EQ(picker->searchField()->actions().size(), 1);   // one search icon, however often styled
}

TEST_F(PickerView, ReopeningScrollsToTheSelectionOrWhereItWas)
{
    const auto items = numbered(60);
    // Item 25 of 60 lies well down the list, so an offset of 1000 cannot be mistaken for a list
    // that was left at its top. The offset is waited for, since scrolling may finish after
    // activate() has returned.
    auto *picker = make({"Metric", true, items[25], {}, 260, items});
    picker->activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->listScrollOffset() == 1000; }, 10000)) << picker->listScrollOffset();
    picker->popoverController().hide();

    // With the selection gone, an offset of 1000 can only come from the remembered position.
    picker->setSelectedMetric(std::nullopt);
    picker->activate();
    // Without a selection the list opens where it was; once it is there, the user scrolls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isPopoverOpen() && picker->listScrollOffset() == 1000; }, 10000))
        << picker->listScrollOffset();
    // A value other than 1000 shows that the last position of the user is remembered, not the
    // first one.
    picker->list()->verticalScrollBar()->setValue(320);
    picker->popoverController().hide();
    picker->activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->listScrollOffset() == 320; }, 10000)) << picker->listScrollOffset();
}

TEST_F(PickerView, MobileSheetSearchesVariableStringsAndClosesOnATap)
{
    QList<QString> picked;
    // The window is 420 wide, so activate() opens the bottom sheet and the pop-up stays closed.
    auto *picker = make({"Metric", true, hrvMin, [&](const ZavorizQuerableMetric &m) { picked << m.variable; },
                         QuerableMetricsDropdown2::fillWidth, sample()},
                        420);
    picker->activate();
    EXPECT_FALSE(picker->isPopoverOpen());
    ZavorizDialog *sheet = ZavorizDialog::topmost(picker);
    ASSERT_NE(sheet, nullptr);
    auto *content = sheet->findChild<MobileBottomSheetContent *>();
    ASSERT_NE(content, nullptr);
    QTest::keyClicks(content->searchField(), "variability");
    EXPECT_TRUE(content->filteredItems().empty());
    // Typed keys are added to the text already there, so the field is emptied before the second
    // query.
    content->searchField()->clear();
    QTest::keyClicks(content->searchField(), "hrv");
    ASSERT_EQ(content->rows().size(), 1);
    applyApplicationTheme(false);
    QApplication::processEvents();
    testing::saveScreenshot(*m_window, "graph_editors_metric_picker_sheet_light");
    content->rows().first()->click();
    EXPECT_EQ(picked, QList<QString>{"oura.sleep.hrv_min"});
    // The sheet may be closed through the event loop, so events are processed before looking for
    // it again.
    QApplication::processEvents();
    EXPECT_EQ(ZavorizDialog::topmost(picker), nullptr);
}

TEST_F(PickerView, OnAMobileSizeWindowRowsShowTheirDescriptionByAnInformationButton)
{
    QList<QString> picked;
    auto *picker = make({"Metric", true, std::nullopt,
                         [&](const ZavorizQuerableMetric &m) { picked << m.variable; }, 260, sample()});
    picker->activate();
    ASSERT_TRUE(picker->isPopoverOpen());
    // The pop-up is 600 wide in the wide window. After narrowing to 420 it must shrink to 300
    // while staying open.
    EXPECT_EQ(picker->popover()->width(), 600);
    // The window narrows to a phone's width while the pop-up is open: no panel, a button per
    // row with a description instead, and its tap shows the description and picks nothing.
    m_window->resize(420, 640);
    QApplication::processEvents();
    ASSERT_TRUE(picker->isPopoverOpen());
    EXPECT_EQ(picker->popover()->width(), 300);
    QListWidget *list = picker->list();
    const QStringList shown = variables(picker->filteredItems());
    // The sorted order puts garmin at row 1 and oura at row 2. indexOf gives -1 for a missing
    // entry, and the assertions below stop the test before such a value reaches the list.
    const int hrvRow = int(shown.indexOf("oura.sleep.hrv_min"));
    const int bareRow = int(shown.indexOf("garmin.sleep.score"));
    ASSERT_GE(hrvRow, 0);
    ASSERT_GE(bareRow, 0);
    EXPECT_TRUE(picker->infoButtonRect(bareRow).isEmpty());
    const QRect rowRect = list->visualItemRect(list->item(hrvRow));
    // A point 18 pixels in from the right edge, at the middle of the row. It is first checked to
    // lie in the button's rectangle, so that the click really tests the button and not the rest of
    // the row.
    const QPoint button(rowRect.right() - 18, rowRect.center().y());
    EXPECT_TRUE(picker->infoButtonRect(hrvRow).contains(button));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_TRUE(picker->isPopoverOpen());
    EXPECT_EQ(QToolTip::text(), hrvMin.description);
    emit list->itemEntered(list->item(hrvRow)); // no hover on a phone
    EXPECT_EQ(picker->shownDescription(), "");
    testing::saveScreenshot(*m_window, "graph_editors_metric_picker_mobile_popover");

    // The rest of the row picks it as before; back on a wide window the buttons are gone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(rowRect.left() + 20, rowRect.center().y()));
    EXPECT_EQ(picked, QList<QString>{"oura.sleep.hrv_min"});
    // The pick has closed the pop-up, so this time the window is widened before opening. The
    // search is empty again, so hrvRow still names the same row.
    m_window->resize(1000, 640);
    picker->activate();
    QApplication::processEvents();
    EXPECT_EQ(picker->popover()->width(), 600);
    EXPECT_TRUE(picker->infoButtonRect(hrvRow).isEmpty());
}

TEST_F(PickerView, Screenshots)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // Each pass builds a new window under the theme just applied, and the one from the pass
        // before is destroyed.
        auto *picker = make({"Metric", true, hrvMin, {}, 260, sample()});
        picker->activate();
        QTest::keyClick(picker->searchField(), Qt::Key_Down);
        // Row 2 of the sorted sample is the metric with the long description, so the picture shows
        // the description panel filled.
        emit picker->list()->itemEntered(picker->list()->item(2));
        QApplication::processEvents();
        // Checks that the font has ordinary letters. Otherwise the screenshots could be written
        // successfully and still show no readable text.
        EXPECT_TRUE(QFontMetrics(textFont(TextStyle::MediumBody)).inFont(QLatin1Char('a')));
        EXPECT_FALSE(testing::saveScreenshot(*m_window, QStringLiteral("graph_editors_metric_picker_%1").arg(dark ? "dark" : "light")).isEmpty());
    }
}

}  // namespace
}  // namespace zavoriz
