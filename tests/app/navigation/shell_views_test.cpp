// The shell's views as real widgets: the main navigation at desktop, collapsed and mobile
// widths, the in-app windows, the command palette; screenshots shell_<view>_<light|dark>.png.

#include "account_without_address.h"
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "app/commands/command_palette_controller.h"
#include "app/commands/global_command_service.h"
#include "app/commands/views/command_dialog.h"
#include "common_components/tabs/views/window_tab_bar_widget.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/views/zavoriz_window_manager_widget.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "app/navigation/views/desktop_sidebar_navigation.h"
#include "app/navigation/views/ios_tab_bar.h"
#include "app/navigation/views/view_opener.h"
#include "navigation/dashboard_state.h"
#include "authentication/views/login_view.h"
#include "navigation/views/placeholder_page.h"
#include "navigation/views/zavoriz_app_bar.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "platform/hot_key_service.h"
#include "support/fake_hot_key_service.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

using testing::saveScreenshot;

// The shell's views find their controllers in the process-wide registry; each test starts
// from an empty one.
class ShellViews : public ::testing::TestWithParam<bool> {
protected:
    // Order matters here: the two controllers take the raw pointer of the fake hot key service,
    // and the views built later look up what is registered now. GetParam picks the theme, false
    // for light and true for dark, and it is applied before a test builds a widget.
    void SetUp() override
    {
        // The registry outlives a single test, and a first registration wins over a later one, so
        // a leftover entry would keep this test's own controllers out.
        ServiceRegistry::instance().clear();
        loadApplicationFonts();
        dark = GetParam();
        registry().registerNow<ThemeController>(std::make_shared<ThemeController>());
        registry().get<ThemeController>().setDarkMode(dark);
        applyApplicationTheme(dark);
        // Registered under the interface type, so a lookup of HotKeyService finds the fake. The
        // fixture shares ownership, which keeps the raw pointer given to the controllers below
        // valid until after TearDown has cleared the registry.
        registry().registerNow<HotKeyService>(hotKeys);
        registry().registerNow<ZavorizWindowManagerController>(
            std::make_shared<ZavorizWindowManagerController>(hotKeys.get()));
        registry().registerNow<MainNavigationController>(std::make_shared<MainNavigationController>(hotKeys.get()));
        registry().registerNow<GlobalCommandService>(std::make_shared<GlobalCommandService>(registry()));
    }
    void TearDown() override
    {
        // The widgets go first, because they use controllers that the registry owns; clearing it
        // first would leave them with dangling references while they are destroyed.
        host.reset();
        ServiceRegistry::instance().clear();
    }
    static ServiceRegistry &registry() { return ServiceRegistry::instance(); }
    QString theme() const { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

    // Builds the page stack with the main navigation as its root page, at the width under test. A
    // second call in the same test builds the new stack first and then destroys the old one, so
    // pointers into the earlier widgets must not be used afterwards.
    BaseNavigation *showMain(int width, int height = 900)
    {
        host = std::make_unique<ZavorizPageStack>();
        // Has to be set before show(): the widget then counts as shown, so layouts run and
        // isVisible() answers as usual, but no window appears on the screen.
        host->setAttribute(Qt::WA_DontShowOnScreen);
        auto *navigation = new BaseNavigation;
        host->setRootPage(navigation);
        // The size is set before show(), so the first layout already happens at the tested width
        // and not at a default one.
        host->resize(width, height);
        host->show();
        // Delivers the posted layout and show events, so that a test can read visibility and sizes
        // right after this returns.
        QCoreApplication::processEvents();
        return navigation;
    }
    // Waits (on the event loop) until a condition holds: a width settled, an animation ended.
    static void settle(const std::function<bool()> &done)
    {
        // qWaitFor keeps the event loop running and tests the condition again until it holds or
        // 10,000 ms have passed; a timeout is recorded as a failure.
        ASSERT_TRUE(QTest::qWaitFor(done, 10000));
    }

    bool dark = true;
    // GoogleTest creates a new fixture object for each test, so the fake starts fresh every time.
    std::shared_ptr<testing::FakeHotKeyService> hotKeys = std::make_shared<testing::FakeHotKeyService>();
    std::unique_ptr<ZavorizPageStack> host;
};

TEST_P(ShellViews, DesktopShowsHomeWithTheExpandedSidebar)
{
    BaseNavigation *navigation = showMain(1400);
    // The sidebar's width is waited for, not read once, since it may not have its final value
    // right after the first events. The null check comes first because sidebar() is null in the
    // compact layout.
    settle([&] { return navigation->sidebar() && navigation->sidebar()->width() == DesktopSidebarNavigation::kExpandedWidth; });
    EXPECT_FALSE(navigation->sidebar()->isCollapsed());
    EXPECT_FALSE(navigation->isCompactLayout());
    EXPECT_FALSE(navigation->appBar()->isVisible());
    // The cast gives null for a page of another class, so the assertion below checks the type
    // before the name is read.
    auto *home = qobject_cast<PlaceholderPage *>(navigation->currentPage());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->name(), QStringLiteral("HomePage"));
    EXPECT_TRUE(navigation->topBar()->commandField()->isVisible());
    EXPECT_FALSE(navigation->topBar()->searchButton()->isVisible());
    // Compares just the nine characters of the label "Version: ", so the test does not depend on
    // the version number that follows.
    EXPECT_EQ(navigation->sidebar()->versionText().left(9), QStringLiteral("Version: "));
    saveScreenshot(*host, QStringLiteral("shell_main_desktop_") + theme());
}

TEST_P(ShellViews, AThousandWideWindowCollapsesTheSidebarAndShowsTheSearchButton)
{
    BaseNavigation *navigation = showMain(1000);
    // At 1000 the layout is still a desktop one, so a sidebar exists, but it has to settle at the
    // collapsed width. The command field gives way to the search button, the reverse of what the
    // 1400 wide test expects.
    settle([&] { return navigation->sidebar() && navigation->sidebar()->width() == DesktopSidebarNavigation::kCollapsedWidth; });
    EXPECT_TRUE(navigation->sidebar()->isCollapsed());
    EXPECT_FALSE(navigation->topBar()->commandField()->isVisible());
    EXPECT_TRUE(navigation->topBar()->searchButton()->isVisible());
    // Moves to another screen through the controller, not by a click, so the screenshot shows the
    // collapsed sidebar beside a page other than the start page.
    registry().get<MainNavigationController>().handleScreenChanged(2);
    QCoreApplication::processEvents();
    // processEvents() alone does not deliver deleteLater() requests here, as no event loop is
    // running around the test. Sending them explicitly removes widgets waiting for deletion before
    // the screenshot; the next call handles the layout changes that follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    saveScreenshot(*host, QStringLiteral("shell_main_collapsed_") + theme());
}

TEST_P(ShellViews, BelowSixHundredTheCompactLayoutHasAppBarAndTabs)
{
    // 500 lies below the limit of 600, so the app bar and the tab bar replace the sidebar, which
    // is not merely hidden: sidebar() returns null.
    BaseNavigation *navigation = showMain(500);
    EXPECT_TRUE(navigation->isCompactLayout());
    EXPECT_EQ(navigation->sidebar(), nullptr);
    EXPECT_TRUE(navigation->appBar()->isVisible());
    EXPECT_TRUE(navigation->tabBar()->isVisible());
    MainNavigationController &controller = registry().get<MainNavigationController>();
    // tabRect() is in the tab bar's own coordinates, which is what mouseClick expects for its
    // position.
    QTest::mouseClick(navigation->tabBar(), Qt::LeftButton, {}, navigation->tabBar()->tabRect(1).center());
    // The position of a tab is not the controller's index: the tab at position 1 selects index 12.
    // Reordering tabs or screens has to keep this mapping right.
    EXPECT_EQ(controller.selectedIndex(), 12);
    EXPECT_EQ(navigation->appBar()->title(), QStringLiteral("Zavoriz AI"));
    // Goes back to the first tab so that the screenshot shows the start page.
    QTest::mouseClick(navigation->tabBar(), Qt::LeftButton, {}, navigation->tabBar()->tabRect(0).center());
    saveScreenshot(*host, QStringLiteral("shell_main_mobile_") + theme());
}

// Dashboards with one current name, enough for the compact app bar's title.
class NamedDashboards final : public DashboardState {
public:
    explicit NamedDashboards(QString name) : m_name(std::move(name)) {}
    bool isEditing() const override { return false; }
    bool isLoading() const override { return false; }
    QStringList dashboardNames() const override { return {m_name}; }
    QString currentDashboardName() const override { return m_name; }
    // The setters do nothing, so isEditing() stays false whatever the views request.
    void setEditing(bool) override {}
    void setAddWidgetPanelShown(bool) override {}
    void clearSelectedWidget() override {}
    // The futures are already finished, so code waiting on them can go on at once. The requested
    // name is ignored and the current one stays.
    QFuture<void> switchToDashboard(const QString &) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> loadDashboards() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> saveDashboard() override { return QtFuture::makeReadyFuture(); }

private:
    QString m_name;
};

// A short dashboard name that fits the bar is drawn whole: the title is never cut by its own
// rounding of the text's width (a cut title carries the whole name as its tooltip).
TEST_P(ShellViews, TheCompactDashboardTitleShowsAShortNameWhole)
{
    // The names vary in length and letter widths, from a single "A" to "Ironman 2027", because a
    // rounding error in the measured width may show up for some texts only.
    for (const QString &name : {QStringLiteral("default"), QStringLiteral("Running"), QStringLiteral("A"),
                                QStringLiteral("Base week"), QStringLiteral("Ironman 2027")}) {
        SCOPED_TRACE(name.toStdString());
        // The registry keeps the first registration, so without this the second pass would still
        // show "default" and the other names would go untested.
        ServiceRegistry::instance().unregister<DashboardState>();
        registry().registerNow<DashboardState>(std::make_shared<NamedDashboards>(name));
        // The main view is built anew for each name, after the registration, so its title starts
        // with no tooltip from the pass before.
        BaseNavigation *navigation = showMain(500);
        QWidget *title = navigation->appBar()->titleView();
        ASSERT_NE(title, nullptr);
        title->grab(); // paints, which is where a cut name sets its tooltip
        EXPECT_EQ(title->toolTip(), QString());
    }
}

TEST_P(ShellViews, TheCompactProfileSheetOfAnAccountWithoutAnAddressSaysUnknownUser)
{
    // Signed in before the main view is built, so the view meets the account from the start.
    testing::AccountWithoutAddress account;
    ASSERT_TRUE(account.signIn());
    BaseNavigation *navigation = showMain(500);
    auto *button = qobject_cast<QAbstractButton *>(navigation->appBar()->leading());
    ASSERT_NE(button, nullptr);
    button->click();
    ZavorizDialog *sheet = nullptr;
    // The condition also stores the dialog it finds, so the pointer is set by the same call that
    // ends the wait.
    settle([&] { return (sheet = ZavorizDialog::topmost(navigation)) != nullptr; });
    // Collects the text of all labels at any depth, so a failure prints everything the sheet shows
    // and not just the missing text.
    QStringList texts;
    for (const QLabel *label : sheet->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Signed in as"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Unknown user"))) << texts.join(" | ").toStdString();
    sheet->dismiss();
    // The local account is destroyed when the test body ends, before TearDown runs. Resetting the
    // host here makes the views go while the account still exists.
    host.reset();
}

TEST_P(ShellViews, WindowsFloatOverThePagesWithTheirTabs)
{
    BaseNavigation *navigation = showMain(1400);
    ZavorizWindowManagerController &windows = registry().get<ZavorizWindowManagerController>();
    // Two windows are opened with the same view name and title. They still get separate ids,
    // window_0 and window_1, and the second one's title gains a number: "Training Session 2".
    ASSERT_TRUE(ZavorizNavigator::to(new PlaceholderPage(QStringLiteral("TrainingSessionDetailsView"), QStringLiteral("One session.")),
                                     QStringLiteral("Training Session")));
    ZavorizNavigator::to(new PlaceholderPage(QStringLiteral("TrainingSessionDetailsView"), QStringLiteral("Another session.")),
                         QStringLiteral("Training Session"));
    QCoreApplication::processEvents();
    ASSERT_EQ(windows.windows().size(), 2);
    EXPECT_EQ(navigation->windowLayer()->frameCount(), 2);
    ZavorizResizableWindow *second = navigation->windowLayer()->frameOf(QStringLiteral("window_1"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title(), QStringLiteral("Training Session 2"));
    // The window opened last is the active one, and the 1.5 border belongs to that state.
    EXPECT_TRUE(second->isActive());
    EXPECT_DOUBLE_EQ(second->borderWidth(), 1.5);
    ASSERT_NE(navigation->topBar()->tabBar(), nullptr);
    // The tabs in the top bar mirror the windows, one for each, and the bar has to be visible at
    // its full height as soon as windows exist.
    EXPECT_EQ(navigation->topBar()->tabBar()->tabWidgets().size(), 2);
    EXPECT_TRUE(navigation->topBar()->tabBar()->isVisible());
    EXPECT_EQ(navigation->topBar()->tabBar()->height(), WindowTabBarWidget::kHeight);
    // A click inside the lower window brings it to the top.
    ZavorizResizableWindow *first = navigation->windowLayer()->frameOf(QStringLiteral("window_0"));
    QTest::mouseClick(first->content(), Qt::LeftButton, {}, QPoint(20, 20));
    // The controller's list runs from the lowest window to the topmost. The click turns window_0,
    // window_1 into window_1, window_0, so the last entry is now window_0.
    EXPECT_EQ(windows.windows().last().id, QStringLiteral("window_0"));
    // After the reordering, index 0 is window_1, the window held in second. The wait lets its
    // frame reach the position the controller stores, so the screenshot does not catch it on the
    // way.
    settle([&] { return second->geometry() == windows.windows().at(0).position.toRect(); });
    QCoreApplication::processEvents();
    saveScreenshot(*host, QStringLiteral("shell_windows_") + theme());
}

TEST_P(ShellViews, PaletteOpensOnceAndListsTheCommands)
{
    BaseNavigation *navigation = showMain(1400);
    navigation->openCommandPalette();
    // The second request must find the open palette and not stack another on it; the count of
    // dialogs below the host proves this.
    navigation->openCommandPalette();
    QCoreApplication::processEvents();
    CommandDialog *palette = openCommandDialog();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(host->findChildren<CommandDialog *>().size(), 1);
    QTest::keyClicks(palette->searchField(), QStringLiteral("refresh"));
    // The results follow the typing with a delay, so reading them at once could still show the old
    // list. The wait is asserted in the test itself, so a timeout ends the test before the results
    // are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !palette->controller().isSearchPending(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(palette->controller().shownCommands().first().name, QStringLiteral("Ask Zavoriz AI"));
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    // One press of Down has to leave index 1, the second entry, although the keys go to the search
    // field and not to the list.
    EXPECT_EQ(palette->controller().selectedIndex(), 1);
    saveScreenshot(*host, QStringLiteral("shell_palette_") + theme());
}

// What the user types right after opening the palette lands in its search field.
TEST_P(ShellViews, ThePaletteOpensWithTheFocusInItsSearchField)
{
    BaseNavigation *navigation = showMain(1400);
    navigation->openCommandPalette();
    QCoreApplication::processEvents();
    CommandDialog *palette = openCommandDialog();
    ASSERT_NE(palette, nullptr);
    // Asks the host and not QApplication: a window's focusWidget() names the child that holds its
    // focus even while the window is not active, as can be the case for one kept off the screen.
    EXPECT_EQ(host->focusWidget(), palette->searchField());
}

// Coming back to the application gives the keys to the main view only when nothing over it holds
// them: the palette (or a dialog, or a pushed page) that had them keeps them.
TEST_P(ShellViews, ComingBackKeepsTheKeysInTheViewThatHadThem)
{
    BaseNavigation *navigation = showMain(1400);
    MainNavigationController &controller = registry().get<MainNavigationController>();
    navigation->openCommandPalette();
    QCoreApplication::processEvents();
    CommandDialog *palette = openCommandDialog();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(host->focusWidget(), palette->searchField());
    // Emitting the controller's signal stands in for the return to the application, so the test
    // needs no real change of the active window.
    emit controller.focusRequested();
    EXPECT_EQ(host->focusWidget(), palette->searchField());
    // Types into whichever widget has the focus, not into the field by name, so the text arrives
    // only if the focus really stayed there.
    QTest::keyClicks(host->focusWidget(), QStringLiteral("polar"));
    EXPECT_EQ(palette->searchField()->text(), QStringLiteral("polar"));

    // With the focus cleared, nothing over the main view holds the keys, even though the palette
    // is still open. This is the other branch: the same signal now has to give the focus to the
    // navigation.
    palette->searchField()->clearFocus();
    ASSERT_EQ(host->focusWidget(), nullptr);
    emit controller.focusRequested();
    EXPECT_EQ(host->focusWidget(), navigation);
}

// A click on the palette beside its entries leaves the focus in the search field, so the arrows,
// Enter and typing still reach the palette.
TEST_P(ShellViews, AClickBesideTheEntriesKeepsTheKeysInThePalette)
{
    BaseNavigation *navigation = showMain(1400);
    navigation->openCommandPalette();
    QCoreApplication::processEvents();
    CommandDialog *palette = openCommandDialog();
    ASSERT_NE(palette, nullptr);
    QTest::keyClicks(palette->searchField(), QStringLiteral("polar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !palette->controller().isSearchPending(); }, 10000));
    QCoreApplication::processEvents();
    const int shown = int(palette->controller().shownCommands().size());
    // Down can move to index 1 only when there is a second entry, so fewer than two results would
    // make the check further below meaningless.
    ASSERT_GE(shown, 2);
    QWidget *list = palette->listView();
    // A point four pixels above the list's lower edge. The size hint is taken as the height of the
    // entries: with a list 400 high and entries taking 120, y is 396 and lies well below the last
    // one.
    const QPoint below(list->width() / 2, list->height() - 4);
    ASSERT_GT(below.y(), list->sizeHint().height()); // no entry there
    QTest::mouseClick(list, Qt::LeftButton, {}, below);
    QCoreApplication::processEvents();
    ASSERT_EQ(openCommandDialog(), palette); // still open
    EXPECT_EQ(host->focusWidget(), palette->searchField());
    QTest::keyClick(host->focusWidget(), Qt::Key_Down);
    EXPECT_EQ(palette->controller().selectedIndex(), 1);
    // The new text has to be appended. If the click had moved the cursor or selected the field's
    // text, the result would not be "polar flow".
    QTest::keyClicks(host->focusWidget(), QStringLiteral(" flow"));
    EXPECT_EQ(palette->searchField()->text(), QStringLiteral("polar flow"));
}

// Every way to the sign-in dialog on a desktop window (the sidebar's button through
// showLoginView, the onboarding's and the settings page's request) gives one heading, the
// view's "Sign In", in a dialog 500 to 600 wide.
TEST_P(ShellViews, TheSignInDialogHasOneHeadingAndItsWidth)
{
    showMain(1400);
    // The two ways in are run one after the other over the same host, so both face identical
    // checks.
    const std::vector<std::function<void()>> openers = {
        [this] { showLoginView(host.get()); },
        [this] { openRequestedView(ViewRequest{ViewSlot::Login, {}, {}, {}, {}}, host.get()); }};
    for (const auto &openLogin : openers) {
        openLogin();
        ZavorizDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = ZavorizDialog::topmost(host.get())) != nullptr; }, 10000));
        QCoreApplication::processEvents();
        // The dialog's own title stays empty because the view inside brings the heading; filling
        // both would show "Sign In" twice.
        EXPECT_TRUE(dialog->title().isEmpty());
        EXPECT_GE(dialog->panel()->width(), 500);
        EXPECT_LE(dialog->panel()->width(), 600 + 48); // the view and the kit dialog's margins
        QStringList headings;
        // Counts visible labels in any letter case, so a second heading written "SIGN IN" would be
        // caught too. The comparison below then requires exactly one, spelled "Sign In".
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisibleTo(dialog) && label->text().compare(QStringLiteral("Sign In"), Qt::CaseInsensitive) == 0)
                headings << label->text();
        EXPECT_EQ(headings, QStringList{QStringLiteral("Sign In")});
        saveScreenshot(*host, QStringLiteral("shell_sign_in_dialog_") + theme());
        dialog->dismiss();
        // The next pass looks for the topmost dialog, so this one must be gone first, or the
        // second opener would be judged by the first one's dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizDialog::topmost(host.get()) == nullptr; }, 10000));
    }
}

// Runs every test of the suite twice, once for each theme. The generator turns the parameter into
// the end of the test's name, which has to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Themes, ShellViews, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("dark") : std::string("light"); });

} // namespace
} // namespace zavoriz
