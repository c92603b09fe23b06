/*
 * Checks the arithmetic that places windows inside the main window, then the controller that keeps
 * the open windows. The geometry functions are called directly and compared with fixed rectangles
 * for opening, snapping, dragging, resizing and fitting into a smaller layer. The controller tests
 * share a fixture with a fake hot key service and watch two separate orders: windows() is the
 * stack with the top window last, tabs() the order of opening. They also settle which window is
 * active, which calls send signals and who deletes the content.
 */
#include "common_components/window/window_geometry.h"
#include "common_components/window/zavoriz_window_manager_controller.h"

#include "support/fake_hot_key_service.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zavoriz {
namespace {

const QSizeF kMain(1400, 900);

TEST(WindowGeometry, WindowsCascadeFrom44AndStartOverOnceTheyWouldOverflow)
{
    // Each index moves the window 30 right and down from 44. Index 3 gives 44 + 3 * 30 = 134,
    // still within the limit of 144; index 4 would give 164 and goes back to 44.
    EXPECT_EQ(openingRectangle(kMain, 0), QRectF(44, 44, 700, 712));
    EXPECT_EQ(openingRectangle(kMain, 1), QRectF(74, 74, 700, 712));
    EXPECT_EQ(openingRectangle(kMain, 2), QRectF(104, 104, 700, 712));
    EXPECT_EQ(openingRectangle(kMain, 3), QRectF(134, 134, 700, 712));
    // top > H - h - 44 = 144 from the fifth window on
    EXPECT_EQ(openingRectangle(kMain, 4), QRectF(44, 44, 700, 712));
    EXPECT_EQ(openingRectangle(std::nullopt, 0), QRectF(44, 44, 334, 412));
}

struct SnapCase {
    SnapPosition position;
    QRectF expected;
};
class Snapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapping, GivesTheFixedRectanglesOfA1400By900Window)
{
    EXPECT_EQ(snapRectangle(GetParam().position, kMain), GetParam().expected);
}

// Halves and quarters are 694 wide: the left ones span 4 to 698, the right ones 701 to 1395, with
// 3 between them. Quarters are 414 high, so the upper ones end at 448 and the lower ones begin at
// 456. FullScreen has a size of its own and is not two halves joined.
INSTANTIATE_TEST_SUITE_P(Positions, Snapping,
                         ::testing::Values(SnapCase{SnapPosition::FullScreen, QRectF(4, 34, 1352, 786)},
                                           SnapCase{SnapPosition::LeftHalf, QRectF(4, 34, 694, 862)},
                                           SnapCase{SnapPosition::RightHalf, QRectF(701, 34, 694, 862)},
                                           SnapCase{SnapPosition::TopLeft, QRectF(4, 34, 694, 414)},
                                           SnapCase{SnapPosition::TopRight, QRectF(701, 34, 694, 414)},
                                           SnapCase{SnapPosition::BottomLeft, QRectF(4, 456, 694, 414)},
                                           SnapCase{SnapPosition::BottomRight, QRectF(701, 456, 694, 414)}));

TEST(WindowGeometry, DraggingKeeps100OfTheWidthInsideAndTheTopAt30)
{
    const QRectF window(100, 100, 700, 500);
    // A window may leave the layer sideways until 100 of its width is left: 100 - 700 = -600 on
    // the left, 1400 - 100 = 1300 on the right. Downwards its top stops at 900 - 60 = 840,
    // whatever then lies below the edge.
    EXPECT_EQ(dragRectangle(window, -2000, 0, kMain).left(), -600);
    EXPECT_EQ(dragRectangle(window, 2000, 0, kMain).left(), 1300);
    EXPECT_EQ(dragRectangle(window, 0, -500, kMain).top(), 30);
    EXPECT_EQ(dragRectangle(window, 0, 5000, kMain).top(), 840);
    EXPECT_EQ(dragRectangle(window, 10, 20, kMain), QRectF(110, 120, 700, 500));
}

struct ResizeCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    QRectF window;
    double dx, dy;
    ResizeDirection direction;
    // nullopt means the resize is refused, not that the window gets an empty rectangle.
    std::optional<QRectF> expected;
};
class Resizing : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(Resizing, MovesOnlyTheNamedEdgesWithinTheLimits)
{
    const ResizeCase &c = GetParam();
    EXPECT_EQ(resizeRectangle(c.window, c.dx, c.dy, c.direction, kMain), c.expected);
}

// A dragged edge stops 8 inside the layer, or at 28 at the top, and no side goes under 200. In
// left_stops_at_width_200 the right edge stays at 500, so the left one asks for 450 and stops at
// 500 - 200 = 300. A resize is refused when no place fits: with the right edge at 100, a width of
// 200 needs the left edge at -100, which is below 8.
INSTANTIATE_TEST_SUITE_P(
    Edges, Resizing,
    ::testing::Values(
        ResizeCase{"left_stops_at_width_200", QRectF(100, 100, 400, 400), 350, 0, ResizeDirection::Left, QRectF(300, 100, 200, 400)},
        ResizeCase{"left_not_below_8", QRectF(100, 100, 400, 400), -500, 0, ResizeDirection::Left, QRectF(8, 100, 492, 400)},
        ResizeCase{"top_left_grows_both", QRectF(100, 100, 400, 400), -20, -20, ResizeDirection::TopLeft, QRectF(80, 80, 420, 420)},
        ResizeCase{"bottom_right_stops_8_inside", QRectF(1000, 100, 300, 300), 500, 0, ResizeDirection::BottomRight, QRectF(1000, 100, 392, 300)},
        ResizeCase{"top_not_above_28", QRectF(100, 100, 400, 400), 0, -500, ResizeDirection::Top, QRectF(100, 28, 400, 472)},
        ResizeCase{"bottom_at_least_200", QRectF(100, 100, 400, 400), 0, -400, ResizeDirection::Bottom, QRectF(100, 100, 400, 200)},
        ResizeCase{"left_edge_dragged_out_refuses", QRectF(-600, 100, 700, 400), 10, 0, ResizeDirection::Left, std::nullopt},
        ResizeCase{"right_edge_beyond_layer_refuses", QRectF(1300, 100, 700, 400), 10, 0, ResizeDirection::Right, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct ShrinkCase {
    const char *name;
    QRectF window;
    QSizeF before, after;
    std::optional<QRectF> expected;
};
class ShrinkingLayer : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(ShrinkingLayer, BringsTheEdgesItCrossedBackInside)
{
    const ShrinkCase &c = GetParam();
    EXPECT_EQ(rectangleInShrunkLayer(c.window, c.before, c.after), c.expected);
}

// A layer of 800 by 654 allows edges up to 792 and 646. A window that fits is moved at its size:
// 792 - 500 = 292. One that is too large is cut down: a height of 700 becomes 646 - 28 = 618. An
// edge that was already outside is left alone, as in dragged_out_stays_out, where the right edge
// lay at 1300 in a layer 1000 wide.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ShrinkingLayer,
    ::testing::Values(ShrinkCase{"still_inside", QRectF(44, 44, 500, 566), QSizeF(1000, 754),
                                 QSizeF(800, 654), std::nullopt},
                      ShrinkCase{"moves_left_at_its_size", QRectF(450, 44, 500, 400), QSizeF(1000, 754),
                                 QSizeF(800, 654), QRectF(292, 44, 500, 400)},
                      ShrinkCase{"narrower_than_the_layer_allows", QRectF(100, 44, 900, 400),
                                 QSizeF(1400, 854), QSizeF(800, 654), QRectF(8, 44, 784, 400)},
                      ShrinkCase{"moves_up_and_gets_lower", QRectF(44, 300, 400, 700), QSizeF(1400, 1054),
                                 QSizeF(800, 654), QRectF(44, 28, 400, 618)},
                      ShrinkCase{"dragged_out_stays_out", QRectF(900, 44, 400, 400), QSizeF(1000, 754),
                                 QSizeF(800, 654), std::nullopt},
                      ShrinkCase{"a_growing_layer_changes_nothing", QRectF(450, 44, 500, 400),
                                 QSizeF(1000, 754), QSizeF(1400, 854), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

class WindowManager : public ::testing::Test {
protected:
    WindowManager()
    {
        // Set before a window opens, because the size decides the cascade position and whether a
        // window is made at all or a page is pushed instead.
        windows.setMainSize(kMain);
        windows.onInit();
    }
    QString open(const QString &title) { return windows.openInDetailView(new QObject, title); }

    // Declared before the controller so that it outlives it: the controller gives back its hot key
    // when it is destroyed.
    testing::FakeHotKeyService hotKeys;
    ZavorizWindowManagerController windows{&hotKeys};
};

TEST_F(WindowManager, SameTitlesAreNumberedByOpeningAndCloseUp)
{
    open(QStringLiteral("Training Session"));
    open(QStringLiteral("Training Session"));
    open(QStringLiteral("Training Session"));
    EXPECT_EQ(windows.getUniqueWindowTitle(0), QStringLiteral("Training Session"));
    EXPECT_EQ(windows.getUniqueWindowTitle(1), QStringLiteral("Training Session 2"));
    EXPECT_EQ(windows.getUniqueWindowTitle(2), QStringLiteral("Training Session 3"));
    windows.focusWindow(windows.windows().at(0).id);   // stacking order does not renumber
    EXPECT_EQ(windows.tabs().at(0).title, QStringLiteral("Training Session"));
    EXPECT_EQ(windows.tabs().at(2).title, QStringLiteral("Training Session 3"));
    // Numbers depend on the tabs still open: once the first is gone, the second loses its number
    // and the third becomes 2.
    windows.removeTab(windows.tabs().at(0).id);
    EXPECT_EQ(windows.tabs().at(0).title, QStringLiteral("Training Session"));
    EXPECT_EQ(windows.tabs().at(1).title, QStringLiteral("Training Session 2"));
    EXPECT_EQ(windows.getUniqueWindowTitle(-1), QStringLiteral("Detail View"));
    EXPECT_EQ(windows.getUniqueWindowTitle(2), QStringLiteral("Detail View"));
}

TEST_F(WindowManager, OpensAtTheCascadePositionsWithIdsNeverReused)
{
    EXPECT_EQ(open(QStringLiteral("A")), QStringLiteral("window_0"));
    EXPECT_EQ(open(QStringLiteral("B")), QStringLiteral("window_1"));
    EXPECT_EQ(windows.getDetailViewPosition(0), QRectF(44, 44, 700, 712));
    EXPECT_EQ(windows.getDetailViewPosition(1), QRectF(74, 74, 700, 712));
    windows.closeTopDetailView();
    // The id is window_2 although only one other window is open, so an id kept from the closed
    // window_1 cannot reach a different window.
    EXPECT_EQ(open(QStringLiteral("C")), QStringLiteral("window_2"));
    EXPECT_EQ(windows.activeWindowId(), QStringLiteral("window_2"));
}

TEST_F(WindowManager, CtrlWClosesAHiddenTopmostWindow)
{
    open(QStringLiteral("Below"));
    open(QStringLiteral("Top"));
    windows.hideDetailViewWindow(1);
    // Hiding leaves a window in the stack, so the key closes the hidden "Top" and not the visible
    // window below it.
    ASSERT_TRUE(hotKeys.press(QKeySequence(Qt::CTRL | Qt::Key_W)));
    ASSERT_EQ(windows.windows().size(), 1);
    EXPECT_EQ(windows.windows().at(0).title, QStringLiteral("Below"));
}

TEST_F(WindowManager, FocusMovesToTheTopWhileTabsKeepTheirOrder)
{
    open(QStringLiteral("A"));
    open(QStringLiteral("B"));
    open(QStringLiteral("C"));
    windows.focusWindow(QStringLiteral("window_0"));
    EXPECT_EQ(windows.windows().last().id, QStringLiteral("window_0"));
    const QList<WindowTab> tabs = windows.tabs();
    EXPECT_EQ(tabs.at(0).id, QStringLiteral("window_0"));
    EXPECT_TRUE(tabs.at(0).topmost);
    EXPECT_FALSE(tabs.at(2).topmost);
}

TEST_F(WindowManager, RestoringAHiddenWindowLeavesItsPlaceInTheStack)
{
    open(QStringLiteral("A"));
    open(QStringLiteral("B"));
    windows.hideDetailViewWindow(0);
    EXPECT_EQ(windows.tabs().at(0).type, WindowTabType::Hidden);
    // Hiding made A the active window, though B was opened later and still lies on top. Active and
    // topmost are separate states.
    EXPECT_EQ(windows.activeWindowId(), QStringLiteral("window_0"));
    windows.restoreTab(QStringLiteral("window_0"));
    EXPECT_EQ(windows.windows().at(0).id, QStringLiteral("window_0"));
    EXPECT_TRUE(windows.windows().at(0).visible);
    EXPECT_TRUE(windows.tabs().at(1).topmost);
}

TEST_F(WindowManager, ClosingTheActiveTabHandsActivityToTheHiddenOther)
{
    open(QStringLiteral("A"));
    open(QStringLiteral("B"));
    windows.hideDetailViewWindow(0);
    // Hiding A made it active, so B must be activated again for the removal to hit the active tab.
    windows.setActiveTab(QStringLiteral("window_1"));
    windows.removeTab(QStringLiteral("window_1"));
    EXPECT_EQ(windows.activeWindowId(), QStringLiteral("window_0"));
    windows.removeTab(QStringLiteral("window_0"));
    EXPECT_EQ(windows.activeWindowId(), std::nullopt);
    EXPECT_FALSE(windows.hasTabs());
}

TEST_F(WindowManager, UnknownIdsAndIndicesChangeNothing)
{
    open(QStringLiteral("A"));
    // The spies start after the opening, so its signals are not counted.
    QSignalSpy changed(&windows, &ZavorizWindowManagerController::windowsChanged);
    QSignalSpy updated(&windows, &ZavorizWindowManagerController::updated);
    windows.focusWindow(QStringLiteral("window_9"));
    windows.removeTab(QStringLiteral("nope"));
    windows.hideDetailViewWindow(5);
    windows.removeDetailViewWindow(-1);
    windows.updateDetailViewPosition(3, QRectF(1, 1, 1, 1));
    windows.setActiveTab(QStringLiteral("nope"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(windows.windows().size(), 1);
}

TEST_F(WindowManager, MovesReplaceTheRecordWithoutSignallingTheTabBar)
{
    open(QStringLiteral("A"));
    QSignalSpy updated(&windows, &ZavorizWindowManagerController::updated);
    windows.updateDetailViewPosition(0, QRectF(10, 40, 300, 300));
    EXPECT_EQ(windows.windows().at(0).position, QRectF(10, 40, 300, 300));
    EXPECT_FALSE(windows.windows().at(0).animate);
    // A move changes nothing that the tabs show, so this signal stays silent while the stored
    // position is replaced.
    EXPECT_EQ(updated.count(), 0);
}

TEST_F(WindowManager, ClosingDeletesTheContent)
{
    auto *content = new QObject;
    QSignalSpy destroyed(content, &QObject::destroyed);
    windows.openInDetailView(content, QStringLiteral("A"));
    windows.removeDetailViewWindow(0);
    // wait() reports only a signal sent while it runs, so this passes when the content is deleted
    // from the event loop, after removeDetailViewWindow() has returned.
    EXPECT_TRUE(destroyed.wait(10000));
}

TEST_F(WindowManager, AMobileSizeWindowPushesAPageInstead)
{
    windows.setMainSize(QSizeF(800, 900));
    QObject *pushed = nullptr;
    QString pushedTitle;
    windows.setPagePusher([&](QObject *view, const QString &title) {
        pushed = view;
        pushedTitle = title;
    });
    auto *content = new QObject;
    // No window is made, so the returned id is empty. The content goes to the page pusher and the
    // controller does not keep it, which is why the test deletes it at the end.
    EXPECT_TRUE(windows.openInDetailView(content, QStringLiteral("Sleep")).isEmpty());
    EXPECT_EQ(pushed, content);
    EXPECT_EQ(pushedTitle, QStringLiteral("Sleep"));
    EXPECT_FALSE(windows.hasTabs());
    delete content;
}

// A main window made smaller keeps an open window's title bar, with its close button, on
// screen.
TEST_F(WindowManager, AShrinkingMainWindowKeepsEachWindowsCloseButtonOnScreen)
{
    windows.setMainSize(QSizeF(1000, 754));
    open(QStringLiteral("Run"));
    windows.updateDetailViewPosition(0, QRectF(450, 60, 500, 600));
    QSignalSpy changed(&windows, &ZavorizWindowManagerController::windowsChanged);
    // By the rules of the shrinking cases above, the right edge goes from 950 to 792 and the left
    // one to 292; the bottom goes from 660 to 646 and the top to 46. Both corrections arrive in
    // one signal.
    windows.setMainSize(QSizeF(800, 654));
    EXPECT_EQ(changed.count(), 1);
    const QRectF moved = windows.getDetailViewPosition(0);
    EXPECT_LE(moved.right(), 792);
    EXPECT_LE(moved.bottom(), 646);
    EXPECT_GE(moved.top(), 28);
    EXPECT_FALSE(windows.windows()[0].animate);
}

TEST(WindowManagerHotKey, IsReleasedWhenTheControllerCloses)
{
    testing::FakeHotKeyService hotKeys;
    {
        // The inner scope destroys the controller while the service lives on, so its list of
        // registrations can still be read afterwards.
        ZavorizWindowManagerController windows(&hotKeys);
        windows.onInit();
        EXPECT_EQ(hotKeys.registrations.size(), 1);
    }
    EXPECT_TRUE(hotKeys.registrations.isEmpty());
}

} // namespace
} // namespace zavoriz
