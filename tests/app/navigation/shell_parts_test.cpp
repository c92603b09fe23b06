// The shell's smaller views on their own: the window frame, the sidebar, the top bar, the real
// hot keys.

#include "platform/http_client.h"
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "app/views/qt_hot_key_service.h"
#include "authentication/auth_notifier.h"
#include "authentication/user_endpoints.h"
#include "common_components/sidebar/views/sidebar.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "common_components/top_bar/views/on_hover_context_menu.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "navigation/dashboard_state.h"
#include "navigation/main_navigation_controller.h"
#include "navigation/sync_progress_source.h"
#include "app/navigation/views/desktop_sidebar_navigation.h"
#include "navigation/zavoriz_destination.h"
#include "platform/cloud_account_client.h"
#include "account_without_address.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QEnterEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace zavoriz {
namespace {

// One movement as a frame callback told it. The direction is empty for a drag of the title bar and
// set for a resize.
struct Report {
    double dx = 0, dy = 0;
    std::optional<ResizeDirection> direction;
};

// The frame does not act on the pointer by itself here: its callbacks write what was asked for
// into the counters and lists below, and the tests compare those with the mouse events they sent.
class Frame : public ::testing::Test {
protected:
    void SetUp() override { loadApplicationFonts(); }

    // The host owns the frame, and a second call adds another frame beside the first instead of
    // replacing it. Without callbacks the struct keeps its empty functions, which is the case the
    // unframed test builds.
    ZavorizResizableWindow *makeFrame(bool framed, bool withCallbacks)
    {
        ZavorizResizableWindow::Callbacks callbacks;
        if (withCallbacks) {
            callbacks.close = [this] { ++closed; };
            callbacks.hide = [this] { ++hidden; };
            callbacks.snap = [this](SnapPosition position) { snaps.append(position); };
            callbacks.drag = [this](double dx, double dy) { drags.append({dx, dy, std::nullopt}); };
            callbacks.resize = [this](double dx, double dy, ResizeDirection direction) {
                resizes.append({dx, dy, direction});
            };
        }
        auto *frame =
            new ZavorizResizableWindow(QStringLiteral("Training Session"),
                                       new QLabel(QStringLiteral("content")), framed, true, callbacks, &host);
        frame->setGeometry(0, 0, 600, 400);
        host.resize(800, 600);
        host.show();
        return frame;
    }
    // Sends a single move between press and release, and releases where the move ended, so one
    // drag is expected to give one report. Both points are in the widget's own coordinates.
    void drag(QWidget *widget, QPoint from, QPoint by)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(widget, from + by);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, from + by);
    }

    QWidget host;
    int closed = 0, hidden = 0;
    QList<SnapPosition> snaps;
    QList<Report> drags, resizes;
};

TEST_F(Frame, UnframedShowsOnlyTheSnapButtonAndNoHandles)
{
    ZavorizResizableWindow *frame = makeFrame(false, false);
    // The snap button is there although the frame has neither border nor callbacks; the other
    // buttons and the handles are not merely hidden but absent, hence the null pointers.
    EXPECT_NE(frame->snapButton(), nullptr);
    EXPECT_EQ(frame->hideButton(), nullptr);
    EXPECT_EQ(frame->closeButton(), nullptr);
    EXPECT_EQ(frame->resizeHandle(ResizeDirection::Left), nullptr);
}

TEST_F(Frame, StripsReportTheirDirectionWithTheUnusedComponentZero)
{
    ZavorizResizableWindow *frame = makeFrame(true, true);
    drag(frame->resizeHandle(ResizeDirection::TopLeft), QPoint(4, 4), QPoint(-10, -5));
    // The pointer goes 10 to the left and 7 down, but a left edge can only move sideways: the
    // report has to be (-10, 0). The corner above it keeps both components, (-10, -5).
    drag(frame->resizeHandle(ResizeDirection::Left), QPoint(4, 100), QPoint(-10, 7));
    // The second argument picks another handle for the same corner, and its reports carry the same
    // direction as a strip would.
    drag(frame->resizeHandle(ResizeDirection::BottomRight, true), QPoint(8, 8), QPoint(20, 30));
    ASSERT_EQ(resizes.size(), 3);
    EXPECT_EQ(resizes.at(0).direction, ResizeDirection::TopLeft);
    EXPECT_EQ(resizes.at(0).dx, -10);
    EXPECT_EQ(resizes.at(0).dy, -5);
    EXPECT_EQ(resizes.at(1).direction, ResizeDirection::Left);
    EXPECT_EQ(resizes.at(1).dx, -10);
    EXPECT_EQ(resizes.at(1).dy, 0);
    EXPECT_EQ(resizes.at(2).direction, ResizeDirection::BottomRight);
    EXPECT_FALSE(frame->isResizing());
}

TEST_F(Frame, TitleBarDragsThickenTheBorderAndDoubleClickAsksForFullScreen)
{
    ZavorizResizableWindow *frame = makeFrame(true, true);
    EXPECT_DOUBLE_EQ(frame->borderWidth(), 1.5);
    QTest::mousePress(frame->titleBar(), Qt::LeftButton, {}, QPoint(100, 10));
    // The drag begins with the move, so the state is checked between it and the release. From
    // (100, 10) to (130, 20) the one report is (30, 10), and the release at the same point must
    // not add a second.
    QTest::mouseMove(frame->titleBar(), QPoint(130, 20));
    EXPECT_TRUE(frame->isDragging());
    EXPECT_DOUBLE_EQ(frame->borderWidth(), 2);
    QTest::mouseRelease(frame->titleBar(), Qt::LeftButton, {}, QPoint(130, 20));
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags.at(0).dx, 30);
    EXPECT_EQ(drags.at(0).dy, 10);
    EXPECT_DOUBLE_EQ(frame->borderWidth(), 1.5);
    QTest::mouseDClick(frame->titleBar(), Qt::LeftButton, {}, QPoint(100, 10));
    // The list must hold exactly one entry: the presses that make up the double click may not ask
    // for a snap of their own.
    EXPECT_EQ(snaps, QList<SnapPosition>{SnapPosition::FullScreen});
}

TEST_F(Frame, TheSnapMenuListsTheSevenPositionsAndClosesOnAChoice)
{
    ZavorizResizableWindow *frame = makeFrame(true, true);
    frame->openSnapMenu();
    ASSERT_NE(frame->snapMenu(), nullptr);
    QStringList labels;
    for (QAction *action : frame->snapMenu()->actions())
        labels << action->text();
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("fullScreen"), QStringLiteral("leftHalf"),
                           QStringLiteral("rightHalf"), QStringLiteral("topLeft"), QStringLiteral("topRight"),
                           QStringLiteral("bottomLeft"), QStringLiteral("bottomRight")}));
    // Index 2 is "rightHalf" in the list just compared, so the order of the labels and the
    // positions they stand for are checked together.
    frame->snapMenu()->actions().at(2)->trigger();
    EXPECT_EQ(snaps, QList<SnapPosition>{SnapPosition::RightHalf});
    EXPECT_FALSE(frame->isSnapMenuOpen());
    frame->hideButton()->click();
    frame->closeButton()->click();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(closed, 1);
}

// The title bar is the kit's secondary colour at 30 %, at 60 % while dragged; the one shadow
// follows the frame's state as its table gives it.
TEST_F(Frame, TitleBarColourAndShadowFollowTheFrameState)
{
    ZavorizResizableWindow *frame = makeFrame(true, true);
    const ThemeColors &t = currentTheme();
    EXPECT_EQ(frame->titleBarColor(), withOpacity(t.kitMuted, 0.3));
    // Reads the shadow anew at each call, so the same helper serves every state the frame is put
    // in below.
    auto expectShadow = [&](const QColor &color, double spread, double blur) {
        const ZavorizResizableWindow::Shadow shadow = frame->shadow();
        EXPECT_EQ(shadow.color, color);
        EXPECT_DOUBLE_EQ(shadow.spread, spread);
        EXPECT_DOUBLE_EQ(shadow.blur, blur);
    };
    // Two things vary apart from each other. The size follows whether the frame is active: spread
    // 2 and blur 10, or 1 and 8. The colour follows what is done with it: the primary colour at
    // 0.1 at rest, at 0.2 while dragged or resized, and black at 0.1 when inactive and at rest.
    expectShadow(withOpacity(t.primary, 0.1), 2, 10);
    QTest::mousePress(frame->titleBar(), Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(frame->titleBar(), QPoint(130, 20));
    EXPECT_EQ(frame->titleBarColor(), withOpacity(t.kitMuted, 0.6));
    expectShadow(withOpacity(t.primary, 0.2), 2, 10);
    QTest::mouseRelease(frame->titleBar(), Qt::LeftButton, {}, QPoint(130, 20));
    frame->setActive(false);
    expectShadow(withOpacity(QColor(Qt::black), 0.1), 1, 8);
    // An inactive frame being resized takes the primary colour back but keeps the smaller size,
    // which shows that the two are chosen separately.
    frame->setResizing(true);
    expectShadow(withOpacity(t.primary, 0.2), 1, 8);
    frame->setResizing(false);
}

// The shadow is drawn around the frame, below it, on what lies under the frame; it goes with
// the frame when the frame moves, hides or is raised, and an unframed frame has none.
TEST_F(Frame, TheShadowLiesAroundAndBelowTheFrame)
{
    // The theme is shared by the process. The test sets it to light for its comparison with white
    // and puts it back to dark at its end.
    setDarkTheme(false);
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    // A filled white host gives a known background: a pixel with lightness 255 has no shadow on
    // it, and anything lower has.
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    // Made before the frame, so it lies under it. The shadow has to fall on this sibling too, not
    // only on the host.
    auto *other = new QLabel(QStringLiteral("under"), &host);
    other->setGeometry(0, 0, 800, 600);
    ZavorizResizableWindow *frame = makeFrame(true, true);
    frame->setActive(false);
    frame->setGeometry(100, 100, 400, 300);
    QApplication::processEvents();
    QWidget *shadow = frame->shadowWidget();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->geometry().contains(frame->geometry()));
    EXPECT_GT(shadow->geometry().width(), frame->width());
    // The order of a widget's children is their stacking order, the lowest first. The shadow
    // therefore has to come after the label and before the frame.
    const QObjectList &children = host.children();
    EXPECT_LT(children.indexOf(shadow), children.indexOf(frame));
    EXPECT_GT(children.indexOf(shadow), children.indexOf(other));
    // Just outside the border the white below is darkened; far from it, it is not.
    const QImage image = host.grab().toImage();
    // The frame covers the rows 100 to 399, so 401 lies just below its border and 415 well beyond.
    // An inactive frame's shadow has spread 1 and blur 8, which ends before the second row.
    EXPECT_LT(image.pixelColor(300, 100 + 300 + 1).lightness(), 255);
    EXPECT_EQ(image.pixelColor(300, 100 + 300 + 15).lightness(), 255);
    // No events are processed between the move and the check: the shadow has to follow at once,
    // not at the next turn of the event loop.
    frame->move(150, 120);
    EXPECT_TRUE(shadow->geometry().contains(frame->geometry()));
    // Raising the label puts it above both. Raising the frame must then bring the shadow along,
    // directly beneath it; otherwise it would stay hidden under the label.
    other->raise();
    frame->raise();
    EXPECT_EQ(host.children().indexOf(shadow) + 1, host.children().indexOf(frame));
    frame->hide();
    EXPECT_FALSE(shadow->isVisible());
    frame->show();
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(makeFrame(false, false)->shadowWidget(), nullptr);
    setDarkTheme(true);
}

// A content that paints every pixel it is given keeps inside the frame's rounded corners:
// the corners stay the frame's, framed; unframed the content fills them.
TEST_F(Frame, ContentIsClippedToTheRoundedCornersWhenFramed)
{
    for (const bool framed : {true, false}) {
        SCOPED_TRACE(framed ? "framed" : "unframed");
        // The content paints its whole rectangle in one plain colour, so a pixel that is not red
        // belongs to the frame or to what lies behind it.
        auto *content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Qt::red);
        content->setPalette(palette);
        auto *frame =
            new ZavorizResizableWindow(QStringLiteral("Training Session"), content, framed, true, {}, &host);
        frame->setGeometry(0, 0, 300, 200);
        host.resize(400, 300);
        host.show();
        QApplication::processEvents();
        const QImage image = frame->grab().toImage();
        // The match is exact: a pixel in which red is blended with the border at a rounded edge
        // does not count as red.
        const auto isRed = [&image](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::red); };
        const int w = frame->width(), h = frame->height();
        // Well inside, the content shows.
        EXPECT_TRUE(isRed(w / 2, h / 2));
        // Four rows from the bottom the middle is still content, so the corners below are missing
        // because they are rounded and not because the content ends higher up.
        EXPECT_TRUE(isRed(w / 2, h - 4));
        // The bottom corners, just inside the border's straight edges.
        EXPECT_EQ(isRed(2, h - 3), !framed);
        EXPECT_EQ(isRed(w - 3, h - 3), !framed);
        // Both turns use the same host and the same place, so the first frame has to go before the
        // second is made.
        delete frame;
    }
}

// The registry starts empty, so a test that needs an account registers it before it calls make().
// What the sidebar asks of the application is noted in picks and toggles.
class Sidebar : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadApplicationFonts();
        ServiceRegistry::instance().clear();
    }
    // Gives the sidebar the width that belongs to its state, 80 collapsed and 250 expanded. The
    // toggle callback only counts, so a test that wants the other state calls setCollapsed itself.
    DesktopSidebarNavigation *make(int page, bool collapsed, int height = 800)
    {
        auto *sidebar = new DesktopSidebarNavigation(
            destinations(), page, [this](int picked) { picks.append(picked); }, collapsed,
            [this] { ++toggles; }, &host);
        host.resize(1000, height);
        sidebar->setGeometry(0, 0, collapsed ? 80 : 250, height);
        host.show();
        QCoreApplication::processEvents();
        return sidebar;
    }
    QWidget host;
    QList<int> picks;
    int toggles = 0;
};

// Signed out, the expanded sidebar centres its "Not signed in" line, 8 pixels between the user
// icon and the text.
TEST_F(Sidebar, SignedOutTheAccountLineIsCentredWithItsIconCloseToTheText)
{
    // The session file is named inside a fresh, empty folder, so there is no stored session to
    // restore and the account starts signed out.
    QTemporaryDir dir;
    HttpClientOptions options;
    options.consoleTrace = false;
    HttpClient http(options);
    UserEndpoints users(http, QStringLiteral("http://127.0.0.1:9"));
    CloudAccountClient client(
        CloudAccountClient::Options{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("test-key"),
                                    dir.filePath(QStringLiteral("session.json")), 1000});
    auto account = std::make_shared<AuthNotifier>(
        client, users,
        [](const AvailableIntegration &, const SyncDateRange &) { return QtFuture::makeReadyFuture(); });
    // Registered before the sidebar is built, so that the account section finds it.
    ServiceRegistry::instance().registerNow<AuthNotifier>(account);
    DesktopSidebarNavigation *sidebar = make(HomePageIndex, false);
    QWidget *section = sidebar->findChild<QWidget *>(QStringLiteral("authSection"));
    ASSERT_NE(section, nullptr);
    auto *text = section->findChild<QLabel *>(QStringLiteral("authText"));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->text(), QStringLiteral("Not signed in"));
    QLabel *icon = nullptr;
    // The icon has no name to look it up by: it is the label in the section that is not the text.
    for (QLabel *label : section->findChildren<QLabel *>())
        if (label != text)
            icon = label;
    ASSERT_NE(icon, nullptr);
    // The labels may lie in nested widgets, so both boxes are brought into the section's
    // coordinates before they are compared.
    const QRect iconBox(icon->mapTo(section, QPoint(0, 0)), icon->size());
    const QRect textBox(text->mapTo(section, QPoint(0, 0)), text->size());
    // A label can be wider than what it shows, so the end of the line is taken from the measured
    // text and not from the label's box.
    const int textWidth = QFontMetrics(text->font()).horizontalAdvance(text->text());
    // QRect::right() is the last column inside the box, one less than left plus width, hence the
    // added 1.
    EXPECT_EQ(textBox.left() - (iconBox.right() + 1), 8);
    const int rowLeft = iconBox.left();
    const int rowRight = textBox.left() + textWidth;
    // The space left of the icon should equal the space right of the text. A row from 70 to 180 in
    // a section 250 wide would leave 70 on both sides; up to 4 pixels of difference are allowed.
    EXPECT_NEAR(rowLeft, section->width() - rowRight, 4)
        << rowLeft << " " << rowRight << " of " << section->width();
    // "Sign In" is written a size larger than the kit's buttons.
    auto *signIn = sidebar->findChild<KitButton *>(QStringLiteral("desktop_nav_sign_in_button"));
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->labelSize(), 12);
    // The sidebar goes first and the registry's hold on the account next, while the client and the
    // endpoints the account was built on are still in scope.
    delete sidebar;
    ServiceRegistry::instance().clear();
}

// An account without an e-mail address: the expanded footer reads "Signed in" and the collapsed
// icon "Signed in as user".
TEST_F(Sidebar, AnAccountWithoutAnAddressReadsSignedInAndSignedInAsUser)
{
    testing::AccountWithoutAddress account;
    // The sidebar is built only after the sign-in has succeeded, so both states below start from a
    // signed-in account.
    ASSERT_TRUE(account.signIn());
    DesktopSidebarNavigation *expanded = make(HomePageIndex, false);
    auto *text = expanded->findChild<QLabel *>(QStringLiteral("authText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Signed in"));
    auto *signOut = expanded->findChild<KitButton *>(QStringLiteral("desktop_nav_sign_out_button"));
    ASSERT_NE(signOut, nullptr);
    EXPECT_EQ(signOut->labelSize(), 12);
    // Removed before the collapsed one is made, so that two sidebars do not share the host.
    delete expanded;
    DesktopSidebarNavigation *collapsed = make(HomePageIndex, true);
    // Asked of the sidebar itself, since the expanded footer's label is not what carries this text
    // when collapsed.
    EXPECT_EQ(collapsed->authText(), QStringLiteral("Signed in as user"));
    delete collapsed;
}

TEST_F(Sidebar, StartingOnCustomMetricsUnfoldsSettingsOnly)
{
    DesktopSidebarNavigation *sidebar = make(SettingsMetricsPageIndex, false);
    // The indexes are places in the sidebar's top level, counted from 0: 4 is the Settings group,
    // which holds the starting page, and 1 is the other group, which stays folded.
    EXPECT_TRUE(sidebar->isGroupUnfolded(4));
    EXPECT_FALSE(sidebar->isGroupUnfolded(1));
    EXPECT_EQ(sidebar->versionText().right(5), QStringLiteral("-beta"));
}

TEST_F(Sidebar, ACollapsedGroupIconOpensItsPopupAndAPickClosesIt)
{
    // Starts on a page of the other group, so that the pick of a Settings page is a real change of
    // page.
    DesktopSidebarNavigation *sidebar = make(SleepExplorerPageIndex, true);
    sidebar->pointerEnteredItem(4);
    ASSERT_NE(sidebar->popup(), nullptr);
    EXPECT_EQ(sidebar->popup()->rowCount(), 4);
    // Rows count from 0, so row 2 is the third of four. The same row is picked below and has to
    // report the same page.
    EXPECT_EQ(sidebar->popup()->pageOfRow(2), SettingsTagsPageIndex);
    // The popup is already due to hide by itself when it opens, even if the pointer never reaches
    // it.
    EXPECT_TRUE(sidebar->popup()->isAutoHidePending());
    sidebar->popup()->pick(2);
    EXPECT_EQ(picks, QList<int>{SettingsTagsPageIndex});
    EXPECT_EQ(sidebar->popup(), nullptr);
    EXPECT_EQ(sidebar->popupIndex(), std::nullopt);
}

TEST_F(Sidebar, ExpandingRemovesAnOpenPopupAndALeafIconClosesIt)
{
    DesktopSidebarNavigation *sidebar = make(HomePageIndex, true);
    sidebar->pointerEnteredItem(1);
    ASSERT_NE(sidebar->popup(), nullptr);
    // Item 0 has no pages under it: pointing at it closes the open popup and puts none in its
    // place.
    sidebar->pointerEnteredItem(0);
    EXPECT_EQ(sidebar->popup(), nullptr);
    // Opened once more, because the step before closed it and the expanding below needs one to
    // remove.
    sidebar->pointerEnteredItem(1);
    ASSERT_NE(sidebar->popup(), nullptr);
    sidebar->setCollapsed(false);
    EXPECT_EQ(sidebar->popup(), nullptr);
}

// The toggle's glyph lies half a turn round in the expanded sidebar and turns over to the
// collapsed one and back, its tooltip naming what a press does.
TEST_F(Sidebar, TheToggleTurnsHalfARoundWhenExpanded)
{
    DesktopSidebarNavigation *sidebar = make(HomePageIndex, false);
    // The button is looked up at each use, so the test does not rely on setCollapsed keeping the
    // same object.
    auto toggle = [sidebar] { return qobject_cast<KitButton *>(sidebar->toggleButton()); };
    ASSERT_NE(toggle(), nullptr);
    EXPECT_EQ(toggle()->glyphRotation(), 180);
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Collapse sidebar"));
    sidebar->setCollapsed(true);
    // The turn is animated, so the end value is waited for; 0 and 180 are where the animation
    // comes to rest and can be compared exactly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle()->glyphRotation() == 0; }, 5000))
        << toggle()->glyphRotation();
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Expand sidebar"));
    sidebar->setCollapsed(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle()->glyphRotation() == 180; }, 5000))
        << toggle()->glyphRotation();
    delete sidebar;
    // A sidebar that is built collapsed has its glyph at 0 from the start, without a turn to wait
    // for.
    DesktopSidebarNavigation *collapsed = make(HomePageIndex, true);
    EXPECT_EQ(qobject_cast<KitButton *>(collapsed->toggleButton())->glyphRotation(), 0);
    delete collapsed;
}

// Pointing at a collapsed icon brings its tint and size up over 150 ms, and leaving takes them
// back down the same way.
TEST_F(Sidebar, ACollapsedIconGrowsAndTintsGraduallyWhilePointedAt)
{
    DesktopSidebarNavigation *sidebar = make(HomePageIndex, true);
    QWidget *planning = sidebar->itemOf(2);
    ASSERT_NE(planning, nullptr);
    // The item publishes how far its hover has come as a property from 0 to 1, so the test needs
    // nothing of the item's own type.
    auto progress = [planning] { return planning->property("hoverProgress").toDouble(); };
    EXPECT_EQ(progress(), 0.0);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // The event is sent straight to the item, so the real pointer's place does not matter.
    // Directly after it the progress must be below 1: a jump to the end would fail here.
    QCoreApplication::sendEvent(planning, &enter);
    EXPECT_LT(progress(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress() == 1.0; }, 5000)) << progress();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(planning, &leave);
    // The same check on the way back: just after leaving, the value may not have dropped to 0
    // already.
    EXPECT_GT(progress(), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress() == 0.0; }, 5000)) << progress();
    delete sidebar;
}

TEST_F(Sidebar, TappingEmptySpaceOfTheCollapsedSidebarExpandsIt)
{
    DesktopSidebarNavigation *sidebar = make(HomePageIndex, true);
    // The point is in the middle of the 80 pixel strip and low in its 800 pixels, where no item
    // takes the click. It must ask for the toggle once and pick no page.
    QTest::mouseClick(sidebar, Qt::LeftButton, {}, QPoint(40, 700));
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(picks.isEmpty());
}

// In a low window with both groups unfolded the items keep their height and scroll: none is
// pressed onto its neighbour.
TEST_F(Sidebar, BothGroupsUnfoldedInALowWindowScrollInsteadOfSquashing)
{
    // The starting page already unfolds Settings, so only the other group is left to open by hand.
    DesktopSidebarNavigation *sidebar = make(SettingsMetricsPageIndex, false, 520);
    auto *explore = qobject_cast<FSidebarItem *>(sidebar->itemOf(1));
    ASSERT_NE(explore, nullptr);
    explore->toggle();
    // The rows grow while the group unfolds, so their heights mean something only once the value
    // has reached 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return explore->unfoldValue() == 1.0; }, 5000));
    QCoreApplication::processEvents();
    QList<FSidebarItem *> rows;
    // Rows of a folded group exist as well; isVisibleTo leaves out those that would not show in
    // this sidebar.
    for (FSidebarItem *item : sidebar->findChildren<FSidebarItem *>())
        if (item->isVisibleTo(sidebar))
            rows << item;
    // Five entries at the top level, three under the first group and four under Settings. The
    // exact count makes sure that the height check below covers both unfolded groups.
    ASSERT_EQ(rows.size(), 5 + 3 + 4);
    for (FSidebarItem *item : rows)
        EXPECT_GE(item->row()->height(), item->row()->sizeHint().height())
            << item->label().toStdString() << " is squashed";
    auto *scroll = sidebar->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the unfolded list should scroll in a low window";
    delete sidebar;
}

// A dashboard state held in memory. The setters write plain fields that a test can set and read
// directly, and they send no signals; switching and loading succeed without doing anything.
class FakeDashboards final : public DashboardState {
public:
    bool isEditing() const override { return editing; }
    bool isLoading() const override { return loading; }
    QStringList dashboardNames() const override
    {
        return {QStringLiteral("default"), QStringLiteral("Running")};
    }
    QString currentDashboardName() const override { return QStringLiteral("default"); }
    void setEditing(bool value) override { editing = value; }
    void setAddWidgetPanelShown(bool shown) override { panelShown = shown; }
    void clearSelectedWidget() override {}
    QFuture<void> switchToDashboard(const QString &) override { return done(); }
    QFuture<void> loadDashboards() override { return done(); }
    // A failure arrives through the returned future, as one from real storage would, and is not
    // thrown at the caller. The text in saveError becomes the message of the exception.
    QFuture<void> saveDashboard() override
    {
        if (saveError.isEmpty())
            return done();
        return QtFuture::makeExceptionalFuture(
            std::make_exception_ptr(std::runtime_error(saveError.toStdString())));
    }
    // A promise that is started and finished on the spot gives a future that is already done, so
    // code waiting on it need not wait for another thread.
    static QFuture<void> done()
    {
        QPromise<void> promise;
        promise.start();
        promise.finish();
        return promise.future();
    }
    bool loading = false;
    bool editing = false;
    // Starts as shown, so that closing the panel leaves a trace.
    bool panelShown = true;
    QString saveError; // empty: saves succeed
};

// The bar finds its services in the registry, so they are registered before make() builds one. The
// dashboards are registered under their interface; a test that wants the fake's fields casts back.
class TopBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadApplicationFonts();
        ServiceRegistry::instance().clear();
        registry().registerNow<ThemeController>(std::make_shared<ThemeController>());
        registry().registerNow<MainNavigationController>(std::make_shared<MainNavigationController>());
        registry().registerNow<DashboardState>(std::make_shared<FakeDashboards>());
    }
    void TearDown() override
    {
        // The bar goes before the services it uses.
        window.reset();
        ServiceRegistry::instance().clear();
    }
    static ServiceRegistry &registry() { return ServiceRegistry::instance(); }
    // Puts a bar into a new window of the given width. The previous window is destroyed with its
    // bar, so a pointer from an earlier call must not be used after the next one. Without margins
    // the bar is as wide as the window.
    DesktopWindowTopBar *make(int width)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new DesktopWindowTopBar([this] { ++opened; });
        layout->addWidget(bar);
        layout->addStretch(1);
        window->resize(width, 300);
        window->show();
        QCoreApplication::processEvents();
        return bar;
    }
    std::unique_ptr<QWidget> window;
    int opened = 0;
};

TEST_F(TopBar, TheCommandFieldNeedsMoreThan1100)
{
    // 1101 and 1100 lie on the two sides of the limit, so a comparison with "at least" instead of
    // "more than" would fail on the second bar.
    DesktopWindowTopBar *wide = make(1101);
    EXPECT_TRUE(wide->commandField()->isVisible());
    EXPECT_FALSE(wide->searchButton()->isVisible());
    QTest::mouseClick(wide->commandField(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    DesktopWindowTopBar *narrow = make(1100);
    EXPECT_FALSE(narrow->commandField()->isVisible());
    EXPECT_TRUE(narrow->searchButton()->isVisible());
}

TEST_F(TopBar, DashboardControlsOnlyOnHome)
{
    DesktopWindowTopBar *bar = make(1400);
    EXPECT_TRUE(bar->dashboardControls()->isVisible());
    // Screen 0 is Home and 3 is another page. The controls must follow the change directly, with
    // no events processed in between.
    registry().get<MainNavigationController>().handleScreenChanged(3);
    EXPECT_FALSE(bar->dashboardControls()->isVisible());
    registry().get<MainNavigationController>().handleScreenChanged(0);
    EXPECT_TRUE(bar->dashboardControls()->isVisible());
}

// Back on Home after another page, the dropdown, refresh and edit are there again at their size.
TEST_F(TopBar, DashboardControlsComeBackWhole)
{
    DesktopWindowTopBar *bar = make(1400);
    QWidget *controls = bar->dashboardControls();
    // The dropdown (240), the two buttons (26 each) and the two gaps of 8.
    const auto whole = [&] {
        return controls->isVisible() && controls->size() == controls->sizeHint() && controls->width() == 308;
    };
    ASSERT_TRUE(QTest::qWaitFor(whole, 10000)) << controls->width() << "x" << controls->height();
    registry().get<MainNavigationController>().handleScreenChanged(3);
    // Lets the layout settle without the controls, so that their return starts from a bar that has
    // really closed up.
    QCoreApplication::processEvents();
    registry().get<MainNavigationController>().handleScreenChanged(0);
    EXPECT_TRUE(QTest::qWaitFor(whole, 10000)) << controls->width() << "x" << controls->height();
    int shown = 0;
    // Counts the direct children that show and checks that none is cut off by the edge of the
    // controls; hidden children are left out of both.
    for (QWidget *child : controls->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        ++shown;
        EXPECT_TRUE(controls->rect().contains(child->geometry())) << child->objectName().toStdString();
    }
    EXPECT_EQ(shown, 3);
}

// The dashboard controls stand 80 pixels in from the left edge, also when the dashboards
// change while the window is hidden.
TEST_F(TopBar, DashboardControlsKeepTheirPlaceAfterAChangeWhileHidden)
{
    DesktopWindowTopBar *bar = make(1400);
    EXPECT_EQ(bar->dashboardControls()->x(), 80);
    window->hide();
    // The fake has changed nothing; the signal alone makes the bar bring its controls up to date,
    // here while it has no visible window to lay them out in.
    emit registry().get<DashboardState>().dashboardStateChanged();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->dashboardControls()->isVisible());
    EXPECT_EQ(bar->dashboardControls()->x(), 80);
}

// The dropdown, the refresh button and the edit button stand 8 pixels apart.
TEST_F(TopBar, DashboardControlsAreEightPixelsApart)
{
    DesktopWindowTopBar *bar = make(1400);
    QList<QWidget *> controls;
    for (QWidget *child : bar->dashboardControls()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            controls << child;
    // findChildren does not promise the order from left to right, so the controls are sorted by
    // position before neighbours are measured.
    std::sort(controls.begin(), controls.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    ASSERT_EQ(controls.size(), 3);
    EXPECT_EQ(controls.at(0)->objectName(), QStringLiteral("dashboardDropdown"));
    // right() is the last column inside the box, so the next free column is right() + 1 and the
    // gap is counted from there.
    EXPECT_EQ(controls.at(1)->x() - (controls.at(0)->geometry().right() + 1), 8);
    EXPECT_EQ(controls.at(2)->x() - (controls.at(1)->geometry().right() + 1), 8);
}

// "Save changes" ends editing once the dashboard is stored; a save that fails keeps editing on
// and reaches the home page's error notice.
TEST_F(TopBar, SaveChangesEndsEditingOnlyOnceStored)
{
    // One turn with a save that works and one with a save that fails; editingAfter also tells
    // whether the panel stays open.
    struct Case {
        QString saveError;
        bool editingAfter;
        int failures;
    };
    for (const Case &c : {Case{QString(), false, 0}, Case{QStringLiteral("disk full"), true, 1}}) {
        auto &dashboards = static_cast<FakeDashboards &>(registry().get<DashboardState>());
        // Both turns use the same fake, so its fields are set back before the bar is built: the
        // first turn has ended editing and closed the panel.
        dashboards.editing = true;
        dashboards.panelShown = true;
        dashboards.saveError = c.saveError;
        DesktopWindowTopBar *bar = make(1400);
        // A new spy for each turn counts only that turn's failures.
        QSignalSpy failures(&dashboards, &DashboardState::saveFailed);
        auto *edit = bar->dashboardControls()->findChild<KitButton *>(QStringLiteral("editDashboardButton"));
        ASSERT_NE(edit, nullptr);
        // Editing is on, so this press saves instead of starting to edit.
        edit->click();
        // The save settles: the panel closes on success, the failure is told otherwise.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dashboards.panelShown || failures.count() > 0; }, 10000));
        // On failure editing and the panel both stay as they were, so the unsaved changes can
        // still be worked on; on success both are off.
        EXPECT_EQ(dashboards.editing, c.editingAfter) << c.saveError.toStdString();
        EXPECT_EQ(failures.count(), c.failures);
        EXPECT_EQ(dashboards.panelShown, c.editingAfter);
        // The argument of the first signal is the text for the notice: a fixed beginning followed
        // by the message of the exception.
        if (c.failures > 0)
            EXPECT_EQ(failures.first().first().toString(),
                      QStringLiteral("Error saving dashboard: disk full"));
    }
}

TEST_F(TopBar, TheThemeButtonSwitchesTheAppearance)
{
    DesktopWindowTopBar *bar = make(1400);
    ThemeController &theme = registry().get<ThemeController>();
    const bool dark = theme.isDarkMode();
    bar->themeButton()->click();
    EXPECT_NE(theme.isDarkMode(), dark);
    // Leaves the appearance dark, whichever of the two the click switched to.
    theme.setDarkMode(true);
}

TEST(SyncIndicator, TheCardKeepsItsDistanceFromTheBadge)
{
    // The argument is the window's width and the result the distance from the badge's right edge
    // to the card's. The 160 for 1400 is measured on a real card further down.
    EXPECT_DOUBLE_EQ(OnHoverContextMenu::calculateTooltipPosition(1400), 160);
    EXPECT_DOUBLE_EQ(OnHoverContextMenu::calculateTooltipPosition(1000), 20);
}

// A sync that a test switches on and off. It gives the same answer for any integration, and a
// change to the progress map is noticed only when the test sends progressChanged itself.
class FakeProgress final : public SyncProgressSource {
public:
    bool isSyncing() const override { return syncing; }
    bool isIntegrationSyncing(const QString &) const override { return syncing; }
    QMap<QString, QList<SyncProgressEntry>> getAllSyncProgress() const override { return progress; }
    void set(bool value)
    {
        // The flag is set before the signal goes out, so that a receiver asking isSyncing() gets
        // the new answer.
        syncing = value;
        emit isSyncingChanged(value);
    }
    bool syncing = false;
    QMap<QString, QList<SyncProgressEntry>> progress{
        {QStringLiteral("garmin"),
         {{SyncProgressEntry::Status::Syncing, QStringLiteral("Syncing training sessions (3/10)")}}}};
};

TEST(SyncIndicator, ShowsOnlyWhileSyncingAndItsCardGoesWithTheSync)
{
    QWidget window;
    window.resize(1400, 300);
    FakeProgress progress;
    auto *indicator = new OnHoverContextMenu(&progress, &window);
    window.show();
    EXPECT_FALSE(indicator->isVisible());
    progress.set(true);
    EXPECT_TRUE(indicator->isVisible());
    indicator->showTooltip();
    EXPECT_TRUE(indicator->isCardShown());
    ASSERT_NE(indicator->card(), nullptr);
    // The end of the sync takes the card away at once: the pointer is null right after the signal,
    // with no fading out to wait for.
    progress.set(false);
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(indicator->isCardShown());
    EXPECT_EQ(indicator->card(), nullptr);
}

TEST(SyncIndicator, TheCardFadesInAndGrowsFromNinetyPercent)
{
    QWidget window;
    window.resize(1400, 300);
    FakeProgress progress;
    auto *indicator = new OnHoverContextMenu(&progress, &window);
    window.show();
    progress.set(true);
    indicator->showTooltip();
    // Paused, the animation stands where setCurrentTime puts it, so the values do not depend on
    // how fast the test runs.
    indicator->animation()->pause();
    for (const int ms : {0, 100, 200}) {
        indicator->animation()->setCurrentTime(ms);
        const double fade = indicator->animation()->currentValue().toDouble();
        EXPECT_DOUBLE_EQ(indicator->cardOpacity(), fade) << ms;
        // The scale follows the same fade as the opacity: 0 gives 0.9, a half gives 0.95 and 1
        // gives the full size. The last time, 200 ms, is the end of the animation.
        EXPECT_DOUBLE_EQ(indicator->cardScale(), 0.9 + 0.1 * fade) << ms;
    }
    EXPECT_DOUBLE_EQ(indicator->cardScale(), 1.0);
}

// The sync badge in a window 1400 wide, a synchronisation running and its card faded in.
struct ShownSyncCard {
    // The indicator is a child of the window and reads from the progress beside it, so the three
    // are kept together for the length of a test.
    QWidget window;
    FakeProgress progress;
    OnHoverContextMenu *indicator = nullptr;

    ShownSyncCard()
    {
        window.resize(1400, 400);
        indicator = new OnHoverContextMenu(&progress, &window);
        // Placed by hand, as there is no top bar to do it, far enough to the right to leave room
        // for the card on its left.
        indicator->move(1200, 10);
        window.show();
        progress.set(true);
        indicator->showTooltip();
        // Jumps to the end of the fade, so that the tests start with a card at full opacity and
        // size.
        indicator->animation()->setCurrentTime(200);
    }
};

// A card shown while the synchronisation goes on lists what it reaches, without fading in again.
TEST(SyncIndicator, TheShownCardFollowsTheProgress)
{
    ShownSyncCard shown;
    FakeProgress &progress = shown.progress;
    OnHoverContextMenu *indicator = shown.indicator;
    const QRect before = indicator->cardBox();
    ASSERT_TRUE(before.isValid());
    // A second integration with two lines gives the card more to list. The map is changed
    // directly, so the signal after it is what tells the indicator.
    progress.progress.insert(QStringLiteral("oura"),
                             {{SyncProgressEntry::Status::Syncing, QStringLiteral("Syncing sleep (1/4)")},
                              {SyncProgressEntry::Status::Completed, QStringLiteral("12 tags synced")}});
    emit progress.progressChanged();
    const QRect after = indicator->cardBox();
    EXPECT_GT(after.height(), before.height());
    // The upper right corner is the fixed point: the card grows downwards and does not move away
    // from the badge.
    EXPECT_EQ(after.topRight(), before.topRight());
    EXPECT_TRUE(indicator->isCardShown());
    // A fade started anew would put the opacity back near 0 at this moment.
    EXPECT_DOUBLE_EQ(indicator->cardOpacity(), 1.0);
}

// The card's box lies 30 below the badge's top and 160 left of its right edge in a window 1400
// wide; its shadow falls below the box and fades out before the edge of the room it is given.
TEST(SyncIndicator, TheCardStandsBelowTheBadgeOverItsShadow)
{
    ShownSyncCard shown;
    FakeProgress &progress = shown.progress;
    OnHoverContextMenu *indicator = shown.indicator;
    const QRect box = indicator->cardBox();
    ASSERT_TRUE(box.isValid());
    EXPECT_EQ(box.top(), indicator->y() + 30);
    // Both right edges are last columns inside their boxes, so their difference needs no added 1.
    EXPECT_EQ(indicator->geometry().right() - box.right(), 160);
    EXPECT_EQ(box.width(), 320);

    QWidget *card = indicator->card();
    // Painted on a transparent picture and without the window's background, the alpha of a pixel
    // is what the card itself has drawn there.
    QImage picture(card->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    testing::saveScreenshotImage(picture, QStringLiteral("sync_progress_card"));
    // The box is given in the window's coordinates, the picture begins at the card's corner. The
    // card's widget is larger than the box, to leave room for the shadow.
    const QPoint boxInCard = box.topLeft() - card->pos();
    const int middle = boxInCard.x() + box.width() / 2;
    // Box top plus height is the first row under the box, so this is the fifth row below it; the
    // other sample lies 7 rows above its top.
    const int below = boxInCard.y() + box.height() + 4;
    const int underBox = qAlpha(picture.pixel(middle, below));
    const int aboveBox = qAlpha(picture.pixel(middle, boxInCard.y() - 7));
    EXPECT_GT(underBox, 20);           // in the shadow's spread
    // With an alpha of 30 below, the one above must stay under 10, which places the shadow lower
    // than the box and not evenly around it.
    EXPECT_LT(aboveBox, underBox / 3); // above: only its faded edge
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
}

// The badge appears only once a synchronisation starts: it must then stand 8 pixels left of the
// next button (the search button up to 1100 wide, the theme button above), never over it.
class TopBarWhileSyncing : public TopBar, public ::testing::WithParamInterface<int> {};

// The parameter is the window's width. The badge is hidden while the bar is laid out and has to
// find its place by itself when the sync begins.
TEST_P(TopBarWhileSyncing, TheBadgeStandsLeftOfTheButtons)
{
    auto progress = std::make_shared<FakeProgress>();
    // Registered before the bar is built, so that its badge gets this source.
    registry().registerNow<SyncProgressSource>(progress);
    DesktopWindowTopBar *bar = make(GetParam());
    // Away from Home (the integrations page, where an export is imported): nothing else places
    // the bar again once it has settled.
    registry().get<MainNavigationController>().handleScreenChanged(3);
    QCoreApplication::processEvents();
    // The sync starts only after the layout has settled, and no events are processed before the
    // checks: the badge must be in place as soon as it shows.
    progress->set(true);
    OnHoverContextMenu *badge = bar->syncIndicator();
    ASSERT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->size(), QSize(20, 20));
    // The two buttons have different types, so both sides are cast to QWidget for the choice
    // between them.
    QWidget *next = bar->searchButton()->isVisible() ? static_cast<QWidget *>(bar->searchButton())
                                                     : static_cast<QWidget *>(bar->themeButton());
    EXPECT_FALSE(badge->geometry().intersects(bar->themeButton()->geometry()));
    EXPECT_FALSE(badge->geometry().intersects(bar->searchButton()->geometry()));
    EXPECT_EQ(next->x() - (badge->geometry().right() + 1), 8);
    // Boxes of even and odd height have centres that round differently, so one pixel of difference
    // is allowed.
    EXPECT_LE(std::abs(badge->geometry().center().y() - next->geometry().center().y()),
              1); // centred in the strip
}

// One width on each side of the 1100 limit: 1000 shows the search button, 1400 the command field.
INSTANTIATE_TEST_SUITE_P(Widths, TopBarWhileSyncing, ::testing::Values(1000, 1400));

// Without a colour of its own a tab is transparent until pointed at, then the primary colour
// at 70 %; with one, that colour at 30 % and 70 %.
TEST(ExplorerTab, TakesItsColourFromTheHover)
{
    // What a tab with or without its own colour shows at rest and while pointed at.
    struct Case {
        std::optional<QColor> own;
        QColor resting;
        QColor hovered;
    };
    const QColor primary = currentTheme().primary;
    const QColor own(200, 40, 40);
    const Case cases[] = {
        {std::nullopt, QColor(Qt::transparent), withOpacity(primary, 0.7)},
        {own, withOpacity(own, 0.3), withOpacity(own, 0.7)},
    };
    for (const Case &c : cases) {
        // Collects what the hover callback is told, to be compared with one entering and one
        // leaving.
        QList<bool> hovers;
        ZavorizExplorerTab tab(
            nullptr, QStringLiteral("2026-12-01"), [] {}, c.own, [&hovers](bool on) { hovers << on; });
        tab.show();
        // Compared through rgba(), with 8 bits to a channel, since two QColor objects can differ
        // in finer steps or in how they store the same colour.
        EXPECT_EQ(tab.tabColor().rgba(), c.resting.rgba());
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&tab, &enter);
        EXPECT_TRUE(tab.isHovered());
        EXPECT_EQ(tab.tabColor().rgba(), c.hovered.rgba());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&tab, &leave);
        // After the pointer leaves, the tab must be back at its resting colour and not keep a
        // trace of the hover.
        EXPECT_EQ(tab.tabColor().rgba(), c.resting.rgba());
        EXPECT_EQ(hovers, (QList<bool>{true, false}));
    }
}

TEST(HotKeys, CtrlWClosesTheTopmostWindowWhileTheAppHasFocus)
{
    QWidget window;
    window.resize(800, 600);
    // The service is bound to this window and handed to the controller, so the key press travels
    // from the window through the service to the list of open windows.
    QtHotKeyService hotKeys(&window);
    ZavorizWindowManagerController windows(&hotKeys);
    windows.onInit();
    windows.setMainSize(QSizeF(1400, 900));
    // Opened one after the other, B lies on top of A, so the first Ctrl+W has to leave A.
    windows.openInDetailView(new QObject, QStringLiteral("A"));
    windows.openInDetailView(new QObject, QStringLiteral("B"));
    window.show();
    window.activateWindow();
    // The hot key works only while the window has the focus, so the key is sent after the window
    // has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(windows.windows().size(), 1);
    EXPECT_EQ(windows.windows().at(0).title, QStringLiteral("A"));
    // Closing the controller gives the hot key up: the second Ctrl+W finds nobody listening and A
    // stays in the list.
    windows.onClose();
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(windows.windows().size(), 1);
}

} // namespace
} // namespace zavoriz
