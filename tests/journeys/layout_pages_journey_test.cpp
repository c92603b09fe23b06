// Every page of the main navigation, reached as a person reaches it, passes the layout check
// at each window size in both themes (screenshots <page>_<size>_<theme>.png). On the phone-sized
// window the compact layout's four tabs and the pages the mobile settings list pushes.

#include "journeys/layout_journey.h"

#include "app/commands/views/command_dialog.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "chat/views/agent_chat_page.h"
#include "common_components/graph/views/data_graph_with_control_buttons.h"
#include "common_components/graph/views/graph_data_selector.h"
#include "common_components/graph/views/graph_variable_list.h"
#include "common_components/popover_controller.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "core/service_registry.h"
#include "metrics/metrics_page_controller.h"
#include "metrics/views/metrics_page.h"
#include "common_components/views/ios_settings.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "app/navigation/views/desktop_sidebar_navigation.h"
#include "app/navigation/views/ios_tab_bar.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "app/views/zavoriz_app.h"
#include "settings_pages/mobile/settings_page_mobile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zavoriz::testing {
namespace {

class PagesLayout : public LayoutJourney {
protected:
    ZavorizPageStack &pages() const { return *app().root().pageStack(); }
    // The metrics explorer from the sidebar, once its graph cards are shown.
    MetricsPage *showMetricsExplorer()
    {
        [&] { ASSERT_NO_FATAL_FAILURE(showPage(MetricsExplorerPageIndex)); }();
        auto *page = qobject_cast<MetricsPage *>(navigation().currentPage());
        return page && waitUntil([&] { return !page->graphCards().isEmpty(); }) ? page : nullptr;
    }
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

// The metrics explorer's graph editor: a new metric row with its metric picker open, then its
// colour dialog (on a phone the picker is a sheet of its own, which the metrics journeys reach).
TEST_P(PagesLayout, TheMetricsExplorersRowWithItsMetricPickerOpen)
{
    if (isNarrow())
        return;
    MetricsPage *page = showMetricsExplorer();
    ASSERT_NE(page, nullptr);
    const QString graphId = app().registry().get<MetricsPageController>().graphs().front().id;
    DataGraphWithControlButtons *card = page->graphCard(graphId);
    ASSERT_NE(card, nullptr);
    const size_t before = card->inputs().variables.size();
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(card, QStringLiteral("addMetricButton"))));
    ASSERT_TRUE(waitUntil([&] { return (card = page->graphCard(graphId)) && card->inputs().variables.size() == before + 1; }));
    const QString key = card->inputs().variables.back().key;
    const auto picker = [&]() -> QuerableMetricsDropdown2 * {
        DataGraphWithControlButtons *shown = page->graphCard(graphId);
        GraphDataSelector *row = shown ? shown->variableList()->rowOf(key) : nullptr;
        return row && row->isVisible() ? row->metricPicker() : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    settle();
    checkView(QStringLiteral("metrics_variable_row"));
    ASSERT_NE(picker(), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(picker()->trigger()));
    ASSERT_TRUE(waitUntil([&] { return picker() && picker()->isPopoverOpen(); }));
    settle();
    checkView(QStringLiteral("metrics_metric_picker"));
    if (QuerableMetricsDropdown2 *open = picker())
        open->popoverController().hide();
    settle();
    // The row's colour, from its colour dialog (left with Escape: the colour stays).
    if (DataGraphWithControlButtons *shown = page->graphCard(graphId))
        if (GraphDataSelector *row = shown->variableList()->rowOf(key))
            row->showColorDialog();
    QWidget *colours = waitForDialog();
    ASSERT_NE(colours, nullptr);
    checkView(QStringLiteral("metrics_color_dialog"), colours);
    closeDialogs();
    // The new, empty row goes again so the other cases see the page as it was.
    auto &controller = app().registry().get<MetricsPageController>();
    if (const GraphConfiguration *graph = controller.graph(graphId)) {
        std::vector<ZavorizVariable> variables = graph->variables;
        variables.erase(std::remove_if(variables.begin(), variables.end(),
                                       [&](const ZavorizVariable &v) { return v.key == key; }),
                        variables.end());
        QFuture<void> saved = controller.saveVariables(graphId, variables);
        ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    }
    settle();
}

// The metrics explorer's dialogs: saving the view under a name, deleting a saved view, adding a
// graph to a dashboard, a graph card full screen and its own filters (on a phone the explorer's
// actions are the metrics journeys').
TEST_P(PagesLayout, TheMetricsExplorersDialogs)
{
    if (isNarrow())
        return;
    MetricsPage *page = showMetricsExplorer();
    ASSERT_NE(page, nullptr);
    auto &controller = app().registry().get<MetricsPageController>();
    const QString graphId = controller.graphs().front().id;

    QFuture<QString> saved = controller.saveCurrentView(QStringLiteral("Threshold block"));
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    ASSERT_TRUE(saved.result().isEmpty()) << saved.result().toStdString();
    page->chooseSavedView(QStringLiteral("Threshold block"));
    ASSERT_TRUE(waitUntil([&] { return controller.selectedSavedView().has_value(); }));
    const SavedView view = *controller.selectedSavedView();
    // The saved view's graphs are drawn anew: the first card of the page as it is now.
    const auto shownCard = [&]() -> DataGraphWithControlButtons * {
        DataGraphWithControlButtons *card = nullptr;
        waitUntil([&] { return !page->graphCards().isEmpty() && (card = page->graphCards().front()) && card->isVisible(); });
        return card;
    };

    struct Dialog {
        const char *name;
        std::function<void()> open;
    };
    for (const Dialog &dialog : {Dialog{"metrics_save_view", [&] { page->openSaveViewDialog(); }},
                                 Dialog{"metrics_delete_view", [&] { page->openDeleteViewDialog(); }},
                                 Dialog{"metrics_add_to_dashboard", [&] { page->openAddToDashboard(graphId); }},
                                 Dialog{"metrics_graph_full_screen", [&] { if (auto *card = shownCard()) card->openFullScreen(); }},
                                 Dialog{"metrics_graph_filters", [&] { if (auto *card = shownCard()) card->openFilterSheet(); }}}) {
        SCOPED_TRACE(dialog.name);
        dialog.open();
        ASSERT_NO_FATAL_FAILURE(checkDialog(QString::fromUtf8(dialog.name)));
    }
    QFuture<QString> deleted = controller.deleteSavedView(view);
    ASSERT_TRUE(waitUntil([&] { return deleted.isFinished(); }));
    settle();
}

// The application logs' date button opens the date picker (days with a log can be chosen).
TEST_P(PagesLayout, TheDatePickerOfTheApplicationLogs)
{
    if (isNarrow())
        GTEST_SKIP() << "the logs are pages of a desktop window";
    ASSERT_NO_FATAL_FAILURE(showPage(ApplicationLogsPageIndex));
    QWidget *dateButton = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dateButton = firstShown<QWidget>(&window(), QStringLiteral("dateButton"))) != nullptr; }));
    settle();
    ASSERT_NO_FATAL_FAILURE(click(dateButton));
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("date_picker"), dialog);
    closeDialogs();
}

// The assistant's question before it clears every conversation.
TEST_P(PagesLayout, TheAssistantsClearAllConfirmation)
{
    // A tab on a phone; on a desktop window the palette's "Ask" opens the chat beside the page.
    if (isNarrow())
        ASSERT_NO_FATAL_FAILURE(showCompactTab(1));
    else
        ASSERT_NO_FATAL_FAILURE(runFromPalette(QString(), QStringLiteral("Ask Zavoriz AI")));
    AgentChatPage *chat = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chat = firstShown<AgentChatPage>(&window())) != nullptr; }));
    settle();
    QFuture<void> asked = chat->clearAllConversations(true);
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("chat_clear_all"), dialog);
    closeDialogs();
    EXPECT_TRUE(waitUntil([&] { return asked.isFinished(); }));
    popPushedPages();
    auto &windows = app().registry().get<ZavorizWindowManagerController>();
    while (!windows.windows().isEmpty())
        windows.removeDetailViewWindow(0);
    settle();
}

LAYOUT_JOURNEY_AT_ALL_SIZES(PagesLayout);

// A window below the least size of the main window, as on a small screen: every page beside
// the open sidebar.
class SmallWindowPagesLayout : public PagesLayout {};

TEST_P(SmallWindowPagesLayout, EveryPageBesideTheOpenSidebar)
{
    setSidebarOpen(true);
    for (const JourneyPage &c : everyJourneyPage()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showPage(c.page));
        checkView(QString::fromLatin1(c.name));
    }
    setSidebarOpen(false);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindowPagesLayout, ::testing::Values(QSize(800, 700)), layoutSizeName);

}  // namespace
}  // namespace zavoriz::testing
