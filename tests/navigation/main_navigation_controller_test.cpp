/*
 * Checks the integer mappings between sidebar destinations, compact tabs and pages, then the
 * controller that keeps the selected page, the sidebar state and the window width. The mapping
 * tests call free functions and need no controller. The others drive a fresh controller through
 * its public methods and read its getters. Where a change arrives late, a QSignalSpy waits for its
 * signal and so lets the event loop run.
 */
#include "navigation/main_navigation_controller.h"
#include "navigation/zavoriz_destination.h"

#include "support/fake_hot_key_service.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <optional>

namespace zavoriz {
namespace {

// An empty sub asks for the destination itself: destination 1 alone gives page 1, while
// destination 1 with sub 2 gives page 3.
struct DestinationCase {
    const char *name;
    int destination;
    std::optional<int> sub;
    int page;
};
class DestinationPages : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(DestinationPages, MapToTheirPage)
{
    const DestinationCase &c = GetParam();
    EXPECT_EQ(pageOfDestination(c.destination, c.sub), c.page);
}

// GoogleTest accepts only letters, digits and underscores in these generated names, and they must
// be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Sidebar, DestinationPages,
                         ::testing::Values(DestinationCase{"home", 0, std::nullopt, 0},
                                           DestinationCase{"explore", 1, std::nullopt, 1},
                                           DestinationCase{"sleep", 1, 1, 2},
                                           DestinationCase{"metrics", 1, 2, 3},
                                           DestinationCase{"planning", 2, std::nullopt, 4},
                                           DestinationCase{"integrations", 3, std::nullopt, 5},
                                           DestinationCase{"settings", 4, std::nullopt, 6},
                                           DestinationCase{"custom_metrics", 4, 1, 7},
                                           DestinationCase{"tags", 4, 2, 8},
                                           DestinationCase{"custom_scripts", 4, 3, 9}),
                         [](const auto &info) { return std::string(info.param.name); });

// The two directions are not inverses. Pages such as 7 or 10 have no tab of their own and fall
// back to tab 0, while a tab index without a page, such as 4 or -1, gives nullopt.
TEST(Destinations, TabsOfPagesAndBack)
{
    EXPECT_EQ(tabOfPage(12), 1);
    EXPECT_EQ(tabOfPage(5), 2);
    EXPECT_EQ(tabOfPage(6), 3);
    for (int page : {0, 1, 4, 7, 8, 10, 11})
        EXPECT_EQ(tabOfPage(page), 0) << page;
    EXPECT_EQ(pageOfTab(1), 12);
    EXPECT_EQ(pageOfTab(3), 6);
    EXPECT_EQ(pageOfTab(4), std::nullopt);
    EXPECT_EQ(pageOfTab(-1), std::nullopt);
}

TEST(Destinations, SettingsHoldsTheLogPagesAndExploreItsThree)
{
    // Pages 10 and 11 belong to destination 4 although no row of the case table leads to them.
    EXPECT_TRUE(destinationHoldsPage(4, 10));
    EXPECT_TRUE(destinationHoldsPage(4, 11));
    EXPECT_FALSE(destinationHoldsPage(4, 12));
    EXPECT_TRUE(destinationHoldsPage(1, 2));
    EXPECT_FALSE(destinationHoldsPage(1, 4));
    EXPECT_FALSE(destinationHoldsPage(0, 2));
    EXPECT_TRUE(destinationHoldsPage(3, 5));
    // Stops the test here on a wrong size, so that at(4) below stays within range.
    ASSERT_EQ(destinations().size(), 5);
    EXPECT_EQ(destinations().at(4).subDestinations.size(), 4);
    EXPECT_EQ(compactTabs().at(1).label, assistantDisplayName());
}

TEST(MainNavigationController, OpensOnHomeAndMapsTabsOnlyInTheCompactLayout)
{
    MainNavigationController navigation;
    EXPECT_EQ(navigation.selectedIndex(), 0);
    navigation.handleScreenChanged(1);
    EXPECT_EQ(navigation.selectedIndex(), 1);
    navigation.setCompactLayout(true);
    // The same index 1 gave page 1 in the wide layout; in the compact one it is read as a tab and
    // gives page 12.
    navigation.handleScreenChanged(1);
    EXPECT_EQ(navigation.selectedIndex(), 12);
    // Tab 4 has no page, so the selection stays at 12.
    navigation.handleScreenChanged(4);
    EXPECT_EQ(navigation.selectedIndex(), 12);
    navigation.handleScreenChanged(2);
    EXPECT_EQ(navigation.selectedIndex(), 5);
}

TEST(MainNavigationController, FirstWidthDecidesTheSidebarOnce)
{
    MainNavigationController wide;
    wide.initializeWindowWidth(1250);
    EXPECT_TRUE(wide.isSidebarExpanded());
    // Only the first call counts: this one changes neither the sidebar nor the stored width, which
    // is why the narrow case needs its own controller.
    wide.initializeWindowWidth(1000);
    EXPECT_TRUE(wide.isSidebarExpanded());
    EXPECT_EQ(wide.windowWidth(), 1250);

    MainNavigationController narrow;
    narrow.initializeWindowWidth(1000);
    EXPECT_FALSE(narrow.isSidebarExpanded());
}

TEST(MainNavigationController, NarrowingCollapsesAfterTheWidthSettlesAndWideningKeepsItCollapsed)
{
    MainNavigationController navigation;
    navigation.initializeWindowWidth(1300);
    ASSERT_TRUE(navigation.isSidebarExpanded());
    // The spy must exist before the event loop runs, or it would miss the signal.
    QSignalSpy collapsed(&navigation, &MainNavigationController::sidebarExpandedChanged);
    navigation.updateWindowWidth(1200);
    navigation.updateWindowWidth(1100);
    EXPECT_TRUE(navigation.isSidebarExpanded());   // not before 150 ms of quiet
    EXPECT_EQ(navigation.windowWidth(), 1300);
    // Waiting runs the event loop so the pending width can be applied. The 10000 ms are an upper
    // limit; wait returns as soon as the signal comes. Of the two updates, the last one, 1100, is
    // the width that remains.
    ASSERT_TRUE(collapsed.wait(10000));
    EXPECT_FALSE(navigation.isSidebarExpanded());
    EXPECT_EQ(navigation.windowWidth(), 1100);

    // Watches the width this time, because widening leaves the sidebar collapsed and its signal
    // could not end the wait.
    QSignalSpy width(&navigation, &MainNavigationController::windowWidthChanged);
    navigation.updateWindowWidth(1300);
    ASSERT_TRUE(width.wait(10000));
    EXPECT_EQ(navigation.windowWidth(), 1300);
    EXPECT_FALSE(navigation.isSidebarExpanded());
}

TEST(MainNavigationController, HotKeyAsksForThePalette)
{
    // Declared before the controller, which holds a pointer to it, so it is destroyed after it.
    testing::FakeHotKeyService hotKeys;
    MainNavigationController navigation(&hotKeys);
    navigation.onInit();
    QSignalSpy requested(&navigation, &MainNavigationController::commandPaletteRequested);
    EXPECT_TRUE(hotKeys.press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)));
    // Nothing waits here, so the request has to be emitted during press itself.
    EXPECT_EQ(requested.count(), 1);
    EXPECT_FALSE(navigation.hotKeyId().isEmpty());
}

TEST(MainNavigationController, ABrokenHotKeyServiceLeavesTheNavigationWorking)
{
    testing::FakeHotKeyService hotKeys;
    // Set before onInit, so that start-up already meets the broken service; selecting page 3 must
    // still work afterwards.
    hotKeys.broken = true;
    MainNavigationController navigation(&hotKeys);
    navigation.onInit();
    navigation.handleScreenChanged(3);
    EXPECT_EQ(navigation.selectedIndex(), 3);
}

} // namespace
} // namespace zavoriz
