/*
 * Pins the arithmetic that places dashboard widgets on a grid: how many columns a width gives, how
 * high a slot is, and how a stored layout is fitted into the columns and rows. Layouts are written
 * as x, y, width, height. The later tests cover which of a widget's layouts is used on small and
 * large screens, and which differences make two widget lists unequal.
 */
#include "home/dashboard_grid_v2/dashboard_grid_layout.h"

#include "home/home_test_widgets.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

using testing::dashboardTestWidget;
namespace grid = dashboard_grid;

TEST(DashboardGridColumns, FollowTheWindowWidth)
{
    EXPECT_EQ(grid::calculateGridColumns(1320, false), 12);
    EXPECT_EQ(grid::calculateGridColumns(880, false), 8);
    EXPECT_EQ(grid::calculateGridColumns(850, false), 8);
    EXPECT_EQ(grid::calculateGridColumns(840, false), 8);
    EXPECT_EQ(grid::calculateGridColumns(500, false), 6);
    // The flag outweighs the width: 1320 gives 12 columns without it and 2 with it.
    EXPECT_EQ(grid::calculateGridColumns(1320, true), 2);
}

TEST(DashboardGridSlotHeight, FollowsTheKindsAndTheWidth)
{
    using T = ZavorizWidgetType;
    // Builds a list from kinds alone, with the ids 0, 1, 2 and so on.
    const auto widgets = [](std::initializer_list<T> types) {
        std::vector<ZavorizWidget> out;
        int i = 0;
        for (T type : types)
            out.push_back(dashboardTestWidget(QString::number(i++), type));
        return out;
    };
    // At width 900 a graph beside a query value raises the slot from 75 to 110, and a session map
    // raises it to 90.
    EXPECT_DOUBLE_EQ(grid::calculateSlotHeight(widgets({T::QueryValue, T::Graph}), 900), 110);
    EXPECT_DOUBLE_EQ(grid::calculateSlotHeight(widgets({T::QueryValue, T::SessionMap}), 900), 90);
    EXPECT_DOUBLE_EQ(grid::calculateSlotHeight(widgets({T::QueryValue}), 900), 75);
    EXPECT_DOUBLE_EQ(grid::calculateSlotHeight(widgets({T::QueryValue, T::QueryValue, T::QueryValue, T::QueryValue, T::QueryValue}), 400), 120);
    EXPECT_DOUBLE_EQ(grid::calculateSlotHeight(widgets({T::Graph, T::QueryValue, T::QueryValue, T::QueryValue, T::QueryValue}), 400), 171);
    EXPECT_DOUBLE_EQ(grid::calculateSlotHeight(widgets({T::ClockGraph}), 500), 150);
}

struct PlaceCase {
    const char *name;
    DashboardItemLayout record;
    int columns;
    DashboardItemLayout placed;
};
class DashboardGridPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(DashboardGridPlace, FitsTheColumnsAndRows)
{
    EXPECT_EQ(grid::validatePosition(GetParam().record, GetParam().columns), GetParam().placed);
}

// The size is limited first and the position is then moved to suit it. For too_wide, 12 columns
// shrink to 8 and x becomes 8 - 8 = 0. For past_the_edge, 7 + 3 exceeds 8, so x becomes 8 - 3 = 5
// and the width stays. Rows work alike with a limit of 1000: a height of 4 puts y at 996 at most.
INSTANTIATE_TEST_SUITE_P(Layouts, DashboardGridPlace,
                         ::testing::Values(PlaceCase{"too_wide", {3, 0, 12, 2}, 8, {0, 0, 8, 2}},
                                           PlaceCase{"past_the_edge", {7, 1, 3, 2}, 8, {5, 1, 3, 2}},
                                           PlaceCase{"negative_y", {0, -4, 2, 2}, 8, {0, 0, 2, 2}},
                                           PlaceCase{"negative_x", {-3, 0, 2, 2}, 8, {0, 0, 2, 2}},
                                           PlaceCase{"zero_width", {2, 0, 0, 2}, 8, {2, 0, 1, 2}},
                                           PlaceCase{"below_the_last_row", {0, 999'999, 2, 4}, 8, {0, 996, 2, 4}},
                                           PlaceCase{"taller_than_the_grid", {0, 5, 2, 5000}, 8, {0, 0, 2, 1000}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DashboardGridPlace, MobileUsesTheSmallScreenFieldsAndFallsBackToTheDesktopOnes)
{
    ZavorizWidget widget = dashboardTestWidget("a", ZavorizWidgetType::Graph, 3, 4, 6, 3);
    // No small screen fields are set yet, so 3, 4, 6, 3 is fitted into two columns: width 2, x 0,
    // with y and height unchanged.
    EXPECT_EQ(grid::itemLayout(widget, 2, true, {}), (DashboardItemLayout{0, 4, 2, 3}));
    widget.smallScreenX = 1;
    widget.smallScreenY = 9;
    widget.smallScreenWidth = 1;
    widget.smallScreenHeight = 2;
    EXPECT_EQ(grid::itemLayout(widget, 2, true, {}), (DashboardItemLayout{1, 9, 1, 2}));
    EXPECT_EQ(grid::itemLayout(widget, 12, false, {}), (DashboardItemLayout{3, 4, 6, 3}));
    // The remembered layout wins.
    EXPECT_EQ(grid::itemLayout(widget, 12, false, {{"a", DashboardItemLayout{5, 0, 2, 2}}}), (DashboardItemLayout{5, 0, 2, 2}));
    const ZavorizWidget moved = grid::withLayout(widget, {0, 1, 2, 2}, true);
    // A mobile move writes the small screen fields only; the desktop place must stay as it was.
    EXPECT_EQ((std::tuple{moved.x, moved.y, moved.width, moved.height}), (std::tuple{3, 4, 6, 3}));
    EXPECT_EQ(moved.smallScreenY, 1);
}

TEST(DashboardGridPlace, WidgetListsCompareByIdSizeAndPlace)
{
    const std::vector<ZavorizWidget> a{dashboardTestWidget("a"), dashboardTestWidget("b")};
    std::vector<ZavorizWidget> b = a;
    // Neither a new name nor a new small screen place makes the lists differ; a new x does, and so
    // does another order.
    b[0].name = "renamed";
    b[1].smallScreenX = 4;
    EXPECT_TRUE(grid::widgetsEqual(a, b));
    b[1].x = 4;
    EXPECT_FALSE(grid::widgetsEqual(a, b));
    EXPECT_FALSE(grid::widgetsEqual(a, {a[1], a[0]}));
}

}  // namespace
}  // namespace zavoriz
