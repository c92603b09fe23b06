// Every page of the main navigation, reached as a person reaches it, passes the layout check
// at each window size in both themes (screenshots <page>_<size>_<theme>.png). On the phone-sized
// window the compact layout's four tabs and the pages the mobile settings list pushes.

#include "journeys/layout_journey.h"

#include "app/commands/views/command_dialog.h"
#include "common_components/views/ios_settings.h"
#include "navigation/main_navigation_controller.h"
#include "navigation/shell/views/base_navigation.h"
#include "navigation/shell/views/desktop_sidebar_navigation.h"
#include "navigation/shell/views/ios_tab_bar.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "app/views/zavoriz_app.h"
#include "settings/mobile/settings_page_mobile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zavoriz::testing {
namespace {

class PagesLayout : public LayoutJourney {
protected:
    ZavorizPageStack &pages() const { return *app().root().pageStack(); }
};

TEST_P(PagesLayout, EveryPageIsReadableInBothThemes)
{
    if (isNarrow()) {
        struct TabCase {
            int tab;
            const char *name;
        };
        for (const TabCase &c : {TabCase{0, "home"}, TabCase{1, "assistant"}, TabCase{2, "integrations"}, TabCase{3, "settings"}}) {
            SCOPED_TRACE(c.name);
            ASSERT_NO_FATAL_FAILURE(showCompactTab(c.tab));
            checkView(QString::fromLatin1(c.name));
        }
        // The rows of the mobile settings list push their pages.
        auto *settings = navigation().currentPage()->findChild<SettingsPageMobile *>();
        ASSERT_NE(settings, nullptr);
        for (const char *row : {"General", "Athlete", "Custom Metrics", "Tags", "Custom Scripts", "Licenses"}) {
            SCOPED_TRACE(row);
            IosSettingsListTile *tile = settings->row(QString::fromLatin1(row));
            ASSERT_NE(tile, nullptr);
            ASSERT_NO_FATAL_FAILURE(click(tile));
            ASSERT_TRUE(waitUntil([&] { return pages().canPop() && pages().topPage() && pages().topPage()->isVisible(); }));
            checkView(QStringLiteral("settings_list_") + QString::fromLatin1(row).toLower().replace(QLatin1Char(' '), QLatin1Char('_')));
            pages().pop();
            ASSERT_TRUE(waitUntil([&] { return !pages().canPop(); }));
        }
        return;
    }
    const QList<JourneyPage> cases = everyJourneyPage();
    for (const JourneyPage &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showPage(c.page));
        checkView(QString::fromLatin1(c.name));
    }
}

// The command palette with search results under its field, and the sign-in dialog the sidebar's
// button opens (on a phone the palette is the same; signing in is a page of the settings tab).
TEST_P(PagesLayout, ThePaletteWithResultsAndTheSignInDialog)
{
    if (!isNarrow())
        ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
    ASSERT_NO_FATAL_FAILURE(press(&window(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(waitUntil([] { return openCommandDialog() != nullptr; }));
    typeIntoFocus(QStringLiteral("dash"));
    ASSERT_TRUE(waitUntil([] {
        CommandDialog *palette = openCommandDialog();
        return palette && shownCommandPosition(*palette, QStringLiteral("Create new dashboard")) >= 0;
    }));
    settle();
    checkView(QStringLiteral("command_palette"), [] { return static_cast<QWidget *>(openCommandDialog()); });
    ASSERT_NE(openCommandDialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(press(openCommandDialog()->searchField(), Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([] { return openCommandDialog() == nullptr; }));
    if (isNarrow())
        return;

    setSidebarOpen(true);
    auto *signIn = window().findChild<QWidget *>(QStringLiteral("desktop_nav_sign_in_button"));
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(waitUntil([&] { return signIn->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(click(signIn));
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    settle();
    checkView(QStringLiteral("sign_in"), dialog);
    closeDialogs();
    setSidebarOpen(false);
    settle();
}

LAYOUT_JOURNEY_AT_ALL_SIZES(PagesLayout);

}  // namespace
}  // namespace zavoriz::testing
