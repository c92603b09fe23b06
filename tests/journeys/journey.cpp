/*
 * Walks the shared app through its pages with simulated mouse and key events and waits for the app
 * to answer. SetUp takes the shared app, tidies it, gives it the case's size and waits for the
 * sidebar; the steps then go through showPage and click, and TearDown tidies again. The app
 * outlives the case, so stored data is met again by later ones. Waiting runs the event loop, so a
 * widget found before a wait may be gone after it. A failed ASSERT leaves only the function it
 * stands in: a caller that must stop too wraps the call in ASSERT_NO_FATAL_FAILURE.
 */
#include "journeys/journey.h"

#include "home/views/home_page.h"
#include "home/home_page_controller.h"
#include "core/service_registry.h"

#include "app/views/zavoriz_window.h"
#include "app/commands/command_palette_controller.h"
#include "app/commands/views/command_dialog.h"
#include "common_components/sidebar/views/sidebar.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "app/navigation/views/desktop_sidebar_navigation.h"
#include "navigation/zavoriz_destination.h"
#include "planning/calendar/views/multi_level_calendar_widget.h"
#include "planning/state/planning_state.h"
#include "planning/views/planning_page.h"
#include "settings_pages/mobile/settings_page_mobile.h"
#include "settings_pages/views/settings_page.h"
#include "support/test_support.h"
#include "utils/logging/zavoriz_logger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace zavoriz::testing {

QList<JourneyPage> everyJourneyPage()
{
    return {
        {HomePageIndex, "home"},
        {SessionExplorerPageIndex, "sessions"},
        {SleepExplorerPageIndex, "sleep"},
        {MetricsExplorerPageIndex, "metrics"},
        {PlanningPageIndex, "planning"},
        {IntegrationsPageIndex, "integrations"},
        {SettingsPageIndex, "settings"},
        {SettingsMetricsPageIndex, "custom_metrics"},
        {SettingsTagsPageIndex, "tags"},
        {SettingsCustomScriptsPageIndex, "custom_scripts"},
        {HttpLogsPageIndex, "request_log"},
        {ApplicationLogsPageIndex, "application_logs"},
    };
}

namespace {

// The sidebar destination of a page, and the sub-destination (-1 for none).
std::pair<int, int> destinationOfPage(int page)
{
    if (page == HomePageIndex)
        return {0, -1};
    // The distance from the group's first page is the sub-destination, so SessionExplorerPageIndex
    // gives {1, 0}. The page indices must therefore run in the order of the group's entries.
    if (page >= SessionExplorerPageIndex && page <= MetricsExplorerPageIndex)
        return {1, page - SessionExplorerPageIndex};
    if (page == PlanningPageIndex)
        return {2, -1};
    if (page == IntegrationsPageIndex)
        return {3, -1};
    // Whatever is not matched above lands here, so showPage branches off the two log pages before
    // it asks. SettingsPageIndex gives {4, 0}: the settings page is itself the first entry of its
    // group, not -1.
    return {4, page - SettingsPageIndex};
}

// These must match the popup's own layout, since showPage aims at a row by position. The middle of
// row n is 8 + 36n + 18: 26 for the first row, 62 for the second.
constexpr int popupRowTop = 8;
constexpr int popupRowHeight = 36;

}  // namespace

// GoogleTest allows only letters, digits and underscores in a parameter's name, hence the plain
// "x" between the numbers.
std::string journeySizeName(const ::testing::TestParamInfo<QSize> &info)
{
    return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
}

void Journey::SetUp()
{
    m_app = &JourneyApp::shared();
    // shared() hands back the app even when its start failed, so this check is what ends the case.
    // GoogleTest then skips the test body but still runs TearDown.
    ASSERT_TRUE(m_app->isRunning()) << m_app->startError().toStdString();
    m_app->tidy();
    m_app->resize(GetParam());
    // JourneyApp::resize gives up waiting without a word, so a size the window did not take is
    // reported here.
    ASSERT_EQ(window().size(), GetParam());
    // The new width has settled as the app takes it (it waits a moment, then may fold the
    // sidebar) and the sidebar stands still, so no step acts on controls about to be rebuilt.
    ASSERT_TRUE(waitUntil([&] { return sidebarHasSettled(); }))
        << "the sidebar did not settle after the resize to " << GetParam().width() << "x" << GetParam().height();
    // The app has the focus, as when a person works in it (hot keys act only then).
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), 10000));
}

bool Journey::sidebarHasSettled() const
{
    // Asked first because a fold may still be to come: until then the sidebar has its old full
    // width and would pass the comparison below.
    if (m_app->registry().get<MainNavigationController>().isWidthSettling())
        return false;
    DesktopSidebarNavigation *sidebar = navigation().sidebar();
    if (!sidebar)
        return true;   // the compact layout has none
    // The collapsed flag tells where the sidebar is heading; any other width than that state's
    // final one counts as still moving.
    return sidebar->width() ==
           (sidebar->isCollapsed() ? DesktopSidebarNavigation::kCollapsedWidth : DesktopSidebarNavigation::kExpandedWidth);
}

PlanningPage *Journey::openPlanner()
{
    // The assertion contains a bare return, which does not compile in a function that returns a
    // pointer, so a void lambda holds it. It leaves only the lambda: after a failure the wait
    // below still runs.
    [&] { ASSERT_NO_FATAL_FAILURE(showPage(PlanningPageIndex)); }();
    PlanningPage *page = nullptr;
    const bool shown = waitUntil([&] {
        page = firstShown<PlanningPage>(&window());
        return page && !page->planningState().isLoading() && page->calendarState() && page->calendar() &&
               page->calendar()->monthView() && page->sidebar();
    });
    EXPECT_TRUE(shown);
    // After a timeout page may point to a planner that is only half loaded, so the result of the
    // wait decides, not the pointer.
    return shown ? page : nullptr;
}

void Journey::TearDown()
{
    // A failed journey shows the end of the app's log, where the app says what went wrong.
    if (HasFailure()) {
        QFile log(LogManager::logFilePath());
        if (log.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            std::fprintf(stderr, "--- the last lines of the app's log (%s)\n", qPrintable(log.fileName()));
            // The lower bound keeps the index from going negative: 100 lines start at 60, 25 lines
            // start at 0.
            for (qsizetype i = std::max<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
                std::fprintf(stderr, "%s\n", qPrintable(lines[i]));
        }
    }
    // After a failed start m_app is set but the app is not running, and there is nothing to tidy.
    if (m_app && m_app->isRunning())
        m_app->tidy();
}

QWidget &Journey::window() const
{
    return m_app->window();
}

ZavorizToaster &Journey::toaster() const
{
    return *ZavorizToaster::of(&m_app->window());
}

QString Journey::sizeName() const
{
    return QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height());
}

bool Journey::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // The condition is called again and again between rounds of the event loop, so it must bear
    // repeating and should look up afresh what may be rebuilt.
    return QTest::qWaitFor(condition, timeoutMs);
}

void Journey::openDashboardOfItsOwn(const QString &name, const std::vector<ZavorizWidget> &widgets)
{
    ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
    HomePageController &home = app().registry().get<HomePageController>();
    // A dashboard left by an earlier case is used as it stands, and widgets is then ignored; a
    // journey that needs its own set needs a name of its own.
    if (!home.dashboards().contains(name)) {
        QFuture<void> added = home.addDashboard(name, widgets);
        ASSERT_TRUE(waitUntil([&] { return added.isFinished(); }));
    }
    // Read after the adding has finished, so the switch is made only if the dashboard is not
    // current by then.
    if (home.currentDashboard() != name) {
        QFuture<void> switched = home.switchToDashboard(name);
        ASSERT_TRUE(waitUntil([&] { return switched.isFinished(); }));
    }
    ASSERT_TRUE(waitUntil([&] { return homePage() && !home.isLoading(); }));
}

HomePage *Journey::homePage() const
{
    QWidget *page = navigation().page(HomePageIndex);
    // The navigation's page may be the HomePage itself or a widget that contains it.
    if (auto *home = qobject_cast<HomePage *>(page))
        return home;
    return page ? page->findChild<HomePage *>() : nullptr;
}

void Journey::pointAt(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    const QPoint centre = widget->rect().center();
    QTest::mouseMove(widget, centre);
    // The event carries the same point three times: in the widget, in the window and on the
    // screen. sendEvent delivers it at once, so the handlers have run when this returns.
    QEnterEvent enter(QPointF(centre), QPointF(widget->mapTo(&window(), centre)),
                      QPointF(widget->mapToGlobal(centre)));
    QApplication::sendEvent(widget, &enter);
}

void Journey::click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    // The waits below run the event loop, which may delete the widget. The QPointer turns null
    // then, while the raw pointer would dangle.
    QPointer<QWidget> target(widget);
    keepWindowActive();
    // What a person clicks is on screen and laid out (a control made a moment ago may not be yet).
    waitUntil([&] { return !target || (target->isVisible() && !target->size().isEmpty()); }, 10000);
    // The wait also ends when the widget is gone, and its result is dropped, so these checks tell
    // which case it was before widget is used again.
    ASSERT_FALSE(target.isNull()) << "the widget went away before the click";
    ASSERT_TRUE(widget->isVisible()) << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    ASSERT_TRUE(widget->isEnabled()) << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

int Journey::shownCommandPosition(const CommandDialog &palette, const QString &name)
{
    const QList<Command> &commands = palette.controller().shownCommands();
    for (int i = 0; i < commands.size(); ++i)
        if (commands[i].name == name)
            return i;
    return -1;
}

void Journey::keepWindowActive()
{
    // An active dialog or an open pop-up keeps the keyboard; the main window is activated only
    // when there is neither.
    if (QApplication::activeWindow() || QApplication::activePopupWidget())
        return;
    window().activateWindow();
    // A platform without window activation (offscreen) leaves it inactive: the keys still reach it.
    static_cast<void>(QTest::qWaitForWindowActive(&window(), 10000));
}

void Journey::typeIntoFocus(const QString &text)
{
    // The focus is read once: the whole text goes to this widget, even if the focus moves on while
    // typing.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has the keyboard focus";
    QTest::keyClicks(focused, text);
}

void Journey::press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(widget, nullptr);
    QTest::keyClick(widget, key, modifiers);
}

void Journey::showPage(int page)
{
    MainNavigationController &controller = m_app->registry().get<MainNavigationController>();
    if (page == HttpLogsPageIndex || page == ApplicationLogsPageIndex) {
        // Goes one level deep only, as SettingsPageIndex takes the other branch.
        showPage(SettingsPageIndex);
        auto *settings = qobject_cast<SettingsPage *>(navigation().page(SettingsPageIndex));
        ASSERT_NE(settings, nullptr);
        if (SettingsPageMobile *mobile = settings->mobilePage()) {
            // A desktop window of mobile size lists the settings; two rows lead to the logs.
            IosSettingsListTile *row =
                mobile->row(page == HttpLogsPageIndex ? QStringLiteral("Request Log")
                                                      : QStringLiteral("Application Logs"));
            ASSERT_NE(row, nullptr) << "the settings list has no row to the log page";
            click(row);
        } else {
            click(page == HttpLogsPageIndex ? settings->requestLogButton()
                                            : settings->applicationLogsButton());
        }
    } else {
        const auto [destination, sub] = destinationOfPage(page);
        // The sidebar is rebuilt on some changes (theme, collapse): look it up each time, once it
        // stands still (its items move while it folds or opens out).
        ASSERT_TRUE(waitUntil([&] { return navigation().sidebar() != nullptr && sidebarHasSettled(); }));
        DesktopSidebarNavigation *sidebar = navigation().sidebar();
        ASSERT_NE(sidebar->itemOf(destination), nullptr);
        if (sidebar->isCollapsed()) {
            QWidget *item = sidebar->itemOf(destination);
            ASSERT_NE(item, nullptr);
            if (sub < 0) {
                click(item);
            } else {
                // Pointing at the group's icon opens its popup beside it. The pointer comes from
                // the sidebar's empty foot, as a hand does: a pointer already resting where the
                // icon now is (left there by an earlier step) would never enter it.
                QTest::mouseMove(sidebar, QPoint(sidebar->width() / 2, sidebar->height() - 4));
                QTest::mouseMove(item, item->rect().center());
                ASSERT_TRUE(waitUntil([&] { return navigation().sidebar()->popup() && navigation().sidebar()->popup()->isVisible(); }))
                    << "the popup of destination " << destination << " did not open";
                SubNavigationPopup *popup = navigation().sidebar()->popup();
                // For the second entry (sub 1) the height is 8 + 36 + 18 = 62, the middle of its
                // row.
                const QPoint row(popup->width() / 2, popupRowTop + sub * popupRowHeight + popupRowHeight / 2);
                QTest::mouseMove(popup, row);
                QTest::mouseClick(popup, Qt::LeftButton, {}, row);
            }
        } else {
            auto *item = qobject_cast<FSidebarItem *>(sidebar->itemOf(destination));
            ASSERT_NE(item, nullptr);
            if (sub < 0) {
                click(item->row());
            } else {
                // A group that is already unfolded is left as it is; only a folded one gets the
                // click.
                if (!item->isUnfolded())
                    click(item->row());
                const QString label = destinations().at(destination).subDestinations.at(sub).label;
                FSidebarItem *child = nullptr;
                // Each round starts from nullptr, so no match of an earlier round survives. A
                // child counts only once the group is fully unfolded, because its row moves until
                // then and the click aims at its middle.
                ASSERT_TRUE(waitUntil([&] {
                    child = nullptr;
                    for (FSidebarItem *candidate : item->findChildren<FSidebarItem *>())
                        if (candidate->label() == label && candidate->row()->isVisible() && candidate->row()->height() > 0 &&
                            item->unfoldValue() >= 1.0)
                            child = candidate;
                    return child != nullptr;
                })) << "the item " << label.toStdString() << " did not unfold";
                click(child->row());
            }
        }
    }
    // The controller's index and the widget on screen are waited for one after the other, since a
    // selected page need not be shown yet.
    ASSERT_TRUE(waitUntil([&] { return controller.selectedIndex() == page; })) << "page " << page << " was not selected";
    ASSERT_TRUE(waitUntil([&] {
        QWidget *shownPage = navigation().currentPage();
        // Without the null check, a missing current page would equal a page not yet built.
        return shownPage && shownPage == navigation().page(page) && shownPage->isVisible();
    })) << "page " << page << " is not shown";
    QCoreApplication::processEvents();
}

void Journey::screenshot(const QString &name)
{
    // processEvents alone can leave widgets marked with deleteLater alive, and they could still be
    // in the picture. They are deleted first, then the layout and repaint that follow are run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(window(), QStringLiteral("journey_%1_%2").arg(name, sizeName())).isEmpty());
}

}  // namespace zavoriz::testing

// Stands in the global namespace because QSize does: GoogleTest finds PrintTo by the namespace of
// its argument and would miss it inside zavoriz::testing.
void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << "x" << size.height();
}
