// The metrics explorer page offscreen over a real database, the real query, saved views in a
// temporary settings folder and the real graph card.

#include "metrics/views/metrics_page.h"

#include "metrics/views/graph_widget_editor.h"
#include "navigation/views/zavoriz_app_bar.h"
#include "navigation/views/zavoriz_page_stack.h"

#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/graph_editor_rules.h"
#include "common_components/graph/graph_with_control_buttons_controller.h"
#include "common_components/graph/views/data_graph_with_control_buttons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "common_components/popover_controller.h"
#include "filter/views/filter_input.h"
#include "metrics/metrics_explorer_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTest>

namespace zavoriz {
namespace {

using namespace zavoriz::testing;

// These tests drive a real metrics page offscreen, backed by a world of test services and a
// registry that hands out controllers by tag. A test usually registers a controller holding one
// calories graph, opens the page over that registry in a window, then clicks actions or calls the
// controller and checks both sides. Saving, loading and animations finish later, so tests pump the
// event loop or wait up to 10 seconds before checking. Later fixtures reuse this setup to vary the
// page width beside the chat and to edit a graph widget stored in a dashboard file. The page has
// to be destroyed before the registry is cleared, and teardown keeps that order.
class MetricsPageTest : public ::testing::Test {
protected:
    // Start from the light theme, the same one shoot() restores, so a test begins from a known
    // look whatever ran before it.
    void SetUp() override { applyApplicationTheme(false); }
    void TearDown() override
    {
        // The window owns the page, which was built with a reference to the registry, so the page
        // goes first while its controllers still exist. Afterwards the raw page and controller
        // pointers dangle.
        window.reset();
        registry.clear();
    }

    // The explorer's controller (one graph of calories over the first 20 days of March) and the
    // page over it in a window of the width.
    // The controller under the tag: one graph of calories over the first 20 days of March.
    MetricsPageController *ensureController(const QString &tag = {})
    {
        // A second call with the same tag returns the existing controller unchanged, so the
        // seeding below happens once per tag and a test may call this before open().
        if (MetricsPageController *found = registry.find<MetricsPageController>(tag))
            return found;
        MetricsPageServices services = world.services();
        // Both callbacks capture the fixture and go to its registry, so the toolbar controllers
        // the explorer finds or removes are the very ones the tests look up by graph id.
        services.toolbarController = [this](const QString &id) { return registry.find<GraphWithControlButtonsController>(id); };
        services.removeToolbarController = [this](const QString &id) { registry.unregister<GraphWithControlButtonsController>(id); };
        // The fixed id lets tests address this graph without asking the controller for it.
        GraphConfiguration graph = MetricsPageController::newGraph("[#00001]", 0, false);
        graph.variables = {exploreVariable("[#000a1]", "garmin.training.calories")};
        MetricsPageController::Initial initial;
        initial.graphConfiguration = graph;
        initial.dashboardWidgetTimeRange = exploreRange();
        auto *made = &registry.registerNow<MetricsPageController>(std::make_shared<MetricsPageController>(services, initial), tag);
        // The first update is run here, before a page exists, because tests expect the card to
        // have data straight after open() without waiting.
        settled(made->updateData());
        return made;
    }

    // The page over the controller of the tag, in a window of the width.
    MetricsPage *open(MetricsPage::Parameters parameters = {}, int width = 1300, const QString &tag = {})
    {
        // The controller has to be registered before the page is built, since the page is handed
        // the registry and not the controller. Widget editor tests pass the same string as tag and
        // as widgetId.
        controller = ensureController(tag);
        window = std::make_unique<QWidget>();
        window->resize(width, 1000);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new MetricsPage(std::move(parameters), registry);
        // Adding the page to the layout makes the window its parent, so the page must not be
        // deleted separately.
        layout->addWidget(page);
        window->show();
        refreshKitControls(window.get());
        QApplication::processEvents();
        return page;
    }

    // Looked up afresh on each call, so comparing the result with null tells whether a dialog is
    // open right now.
    ZavorizDialog *dialog() const { return ZavorizDialog::topmost(page); }

    // Matches the button's full text, case included. The result is null when no dialog is open or
    // no action has that text, and callers click it unchecked, so the dialog has to be open first.
    QAbstractButton *dialogButton(const QString &text) const
    {
        ZavorizDialog *d = dialog();
        if (!d)
            return nullptr;
        for (QAbstractButton *b : d->actionButtons())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // Saves the window once in each theme under a name built from the view, so "list" gives
    // metrics_explorer_list_dark and metrics_explorer_list_light, and fails the test if no path
    // comes back.
    void shoot(const QString &view)
    {
        for (bool dark : {false, true}) {
            applyApplicationTheme(dark);
            refreshKitControls(window.get());
            // Nested wrapping rows settle over a few layout passes.
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
            EXPECT_FALSE(saveScreenshot(*window, QStringLiteral("metrics_explorer_%1_%2").arg(view, dark ? "dark" : "light")).isEmpty());
        }
        // The loop ends in dark, so light is put back for the checks that follow.
        applyApplicationTheme(false);
    }

    // Members are destroyed in reverse order, so the world, whose services the controllers use,
    // outlives the registry and the window.
    ExplorerWorld world;
    ServiceRegistry registry;
    // Borrowed from the registry, while page below is borrowed from the window; both are set by
    // open().
    MetricsPageController *controller = nullptr;
    std::unique_ptr<QWidget> window;
    MetricsPage *page = nullptr;
};

TEST_F(MetricsPageTest, ShowsTheRealCardWithTheGraphsDataAndRegistersItsToolbar)
{
    open();
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(page->graphCards().size(), 1);
    DataGraphWithControlButtons *card = page->graphCards()[0];
    EXPECT_TRUE(card->isShowingGraph());
    EXPECT_EQ(card->inputs().graphHeight, 440);
    EXPECT_FALSE(card->inputs().data.empty());
    EXPECT_TRUE(bool(card->inputs().onAddToDashboard));
    // The page and the registry must hand out the same toolbar controller object, not two with
    // equal state.
    EXPECT_EQ(registry.find<GraphWithControlButtonsController>("[#00001]"), page->toolbarController("[#00001]"));
    shoot("list");
}

TEST_F(MetricsPageTest, WithoutSavedViewsTheSelectorIsAbsentAndSaveViewOffered)
{
    open();
    EXPECT_EQ(page->savedViewSelector(), nullptr);
    EXPECT_EQ(page->action("deleteViewButton"), nullptr);
    EXPECT_EQ(page->action("updateViewButton"), nullptr);
    EXPECT_NE(page->action("saveViewButton"), nullptr);
    EXPECT_NE(page->action("chatButton"), nullptr);
    ASSERT_NE(page->action("layoutToggle"), nullptr);
    // The tooltip names the layout a click would switch to, so the grid text shows that the page
    // is in list layout.
    EXPECT_EQ(page->action("layoutToggle")->toolTip(), "Switch to grid layout");
    ASSERT_NE(page->timeRangePicker(), nullptr);
    EXPECT_EQ(page->timeRangePicker()->timeRange(), exploreRange());
}

TEST_F(MetricsPageTest, AddGraphAddsACardAndRemovingItUnregistersItsToolbar)
{
    open();
    page->action("addGraphButton")->click();
    QApplication::processEvents();
    ASSERT_EQ(page->graphCards().size(), 2);
    // The new graph is appended after the fixture's own, hence index 1. The id is copied because
    // the graph is gone by the time it is used for the last lookup.
    const QString added = controller->graphs()[1].id;
    EXPECT_NE(registry.find<GraphWithControlButtonsController>(added), nullptr);
    // Calls the callback the page gave the card, which covers the page's side of removal without
    // going through the card's own controls.
    page->graphCard(added)->inputs().onRemoveGraph();
    QApplication::processEvents();
    EXPECT_EQ(page->graphCards().size(), 1);
    EXPECT_EQ(registry.find<GraphWithControlButtonsController>(added), nullptr);
}

TEST_F(MetricsPageTest, ABlankNameKeepsTheSaveDialogOpenAndATrimmedOneSaves)
{
    open();
    page->action("saveViewButton")->click();
    QApplication::processEvents();
    ASSERT_NE(dialog(), nullptr);
    shoot("save_dialog");
    auto *field = dialog()->findChild<ZavorizDenseTextField *>("viewNameField");
    ASSERT_NE(field, nullptr);
    // Spaces alone count as blank: the dialog must stay open and nothing may be stored.
    field->setText("   ");
    dialogButton("Save")->click();
    QApplication::processEvents();
    EXPECT_NE(dialog(), nullptr);
    // Passes when there is no settings file, or when there is one but the controller lists no
    // views.
    EXPECT_FALSE(QFile::exists(world.savedViewsFile()) && controller->savedViews().size() > 0);

    // The surrounding spaces must be dropped, so both the stored view and the message say
    // 'Morning'.
    field->setText("  Morning  ");
    dialogButton("Save")->click();
    // The dialog closes only once the save has gone through, so this wait also guards the checks
    // on the saved list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 10000));
    ASSERT_EQ(controller->savedViews().size(), 1);
    EXPECT_EQ(controller->savedViews()[0].name, "Morning");
    EXPECT_EQ(ZavorizToaster::of(page)->description(), "View saved as 'Morning'");
    QApplication::processEvents();
    ASSERT_NE(page->savedViewSelector(), nullptr);
    // Saving a view does not select it: the selector now exists but shows its placeholder, and
    // there is nothing to update yet.
    EXPECT_EQ(page->savedViewSelector()->shownText(), "Select View");
    EXPECT_EQ(page->action("updateViewButton"), nullptr);
}

TEST_F(MetricsPageTest, ChoosingAViewOffersUpdateAndDeleteAndCurrentViewKeepsTheGraphs)
{
    open();
    // Saved through the controller, since the dialog has its own test; the events that follow let
    // the page build its selector.
    settled(controller->saveCurrentView("A"));
    QApplication::processEvents();
    page->chooseSavedView("A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->action("updateViewButton") != nullptr; }, 10000));
    EXPECT_NE(page->action("deleteViewButton"), nullptr);
    EXPECT_EQ(page->savedViewSelector()->shownText(), "A");
    const QString loadedId = controller->graphs()[0].id;
    EXPECT_NE(loadedId, "[#00001]");   // loaded graphs get new ids

    page->action("updateViewButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizToaster::of(page)->description() == QString("View 'A' updated"); }, 10000)) << "ZavorizToaster::of(page)->description()";

    // A null name stands for the current view. It drops the selection, and with it the update and
    // delete actions, but must leave the graphs alone.
    page->chooseSavedView(QString());
    QApplication::processEvents();
    EXPECT_EQ(page->action("updateViewButton"), nullptr);
    EXPECT_EQ(page->action("deleteViewButton"), nullptr);
    ASSERT_EQ(controller->graphs().size(), 1u);
    // A reload would have produced a new id, so an equal id shows that the graph was kept and not
    // loaded again.
    EXPECT_EQ(controller->graphs()[0].id, loadedId);
}

TEST_F(MetricsPageTest, DeletingTheSelectedViewAsksAndRemovesIt)
{
    open();
    settled(controller->saveCurrentView("A"));
    // Loading the view is what makes it the selected one, which the delete action needs in order
    // to appear.
    settled(controller->loadSavedView(controller->savedViews()[0]));
    QApplication::processEvents();
    page->action("deleteViewButton")->click();
    QApplication::processEvents();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel *>("deleteViewText")->text(), "Are you sure you want to delete the view 'A'?");
    dialogButton("Delete")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 10000));
    EXPECT_TRUE(controller->savedViews().isEmpty());
    EXPECT_EQ(ZavorizToaster::of(page)->description(), "View 'A' deleted");
    QApplication::processEvents();
    // 'A' was the sole view, so the selector disappears along with it.
    EXPECT_EQ(page->savedViewSelector(), nullptr);
}

TEST_F(MetricsPageTest, TheGridKeepsTheGraphsAndTheirDataAtHalfHeightWithoutRegistering)
{
    open();
    page->action("layoutToggle")->click();
    QApplication::processEvents();
    EXPECT_EQ(controller->layoutMode(), GraphLayoutMode::Grid);
    ASSERT_EQ(page->graphCards().size(), 1);
    DataGraphWithControlButtons *card = page->graphCards()[0];
    // Half of the list layout's 440.
    EXPECT_EQ(card->inputs().graphHeight, 220);
    EXPECT_TRUE(card->isShowingGraph());
    // The list layout registers this toolbar, as the first test shows; switching to the grid must
    // take it out of the registry again.
    EXPECT_EQ(registry.find<GraphWithControlButtonsController>("[#00001]"), nullptr);
    QWidget *frame = card;
    // Climbs from the graph to the card that encloses it, stopping at null if there is none.
    while (frame && !qobject_cast<ZavorizCard *>(frame))
        frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    // For the 1300-wide window this is 1180 / 2 - 32 = 558.
    EXPECT_EQ(frame->width(), (1300 - 120) / 2 - 32);
    EXPECT_EQ(page->action("layoutToggle")->toolTip(), "Switch to list layout");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->graphsArea()->graphicsEffect() == nullptr; }, 10000));   // the fade ended
    page->action("addGraphButton")->click();
    QApplication::processEvents();
    shoot("grid");
}

TEST_F(MetricsPageTest, FiltersTypedButNotAppliedOutliveLayoutSwitchesAndShowWhenThePopoverOpens)
{
    open();
    // Finds the graph's card anew on each call, so it does not rely on a card surviving a layout
    // switch, and clicks the Filters control only while the popover is closed. Returns null if
    // there is no card or the popover did not open.
    const auto openEditor = [&]() -> FilterInput * {
        DataGraphWithControlButtons *card = page->graphCard("[#00001]");
        if (!card)
            return nullptr;
        if (!card->filterPopover().isOpen())
            qobject_cast<QAbstractButton *>(card->toolbarControl(ToolbarControl::Filters))->click();
        QApplication::processEvents();
        return card->filterPopover().isOpen() ? card->filterInput() : nullptr;
    };
    FilterInput *input = openEditor();
    ASSERT_NE(input, nullptr);
    input->setText(QStringLiteral("tag = race"));
    // Turns the typed text into a chip; the input then holds one filter on the field "tag", while
    // the graph itself still has none.
    input->selectText();
    ASSERT_EQ(input->filters().size(), 1u);
    ASSERT_TRUE(controller->graph("[#00001]")->filters.empty()); // typed, not applied

    // The page starts in list layout, so the first click leads to the grid and the second back to
    // the list. The modes have to stand in that order.
    for (GraphLayoutMode mode : {GraphLayoutMode::Grid, GraphLayoutMode::List}) {
        page->action("layoutToggle")->click();
        QApplication::processEvents();
        ASSERT_EQ(controller->layoutMode(), mode);
        GraphWithControlButtonsController *toolbar = page->toolbarController("[#00001]");
        ASSERT_NE(toolbar, nullptr);
        // Checked before the popover opens, so the filter is known to live in the toolbar
        // controller and not merely in the input widget.
        ASSERT_EQ(toolbar->filters().size(), 1u);
        EXPECT_EQ(toolbar->filters().front().dataField(), QStringLiteral("tag"));
        input = openEditor();
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->chips().size(), 1);
        EXPECT_EQ(input->filters(), toolbar->filters());
        EXPECT_TRUE(controller->graph("[#00001]")->filters.empty());
    }
}

TEST_F(MetricsPageTest, TheLayoutToggleIsAbsentOnAMobileWindowWhereTheGridStillApplies)
{
    // Stored before the controller is made, and read back under the same key when the layout is
    // restored.
    world.preferences->setString(MetricsPageController::layoutModeKey, "GraphLayoutMode.grid");
    open({}, 420);
    // Run by hand after the page is open, so the stored grid layout has to reach a page that is
    // already showing.
    controller->onInit();
    QApplication::processEvents();
    EXPECT_EQ(page->action("layoutToggle"), nullptr);
    ASSERT_EQ(page->graphCards().size(), 1);
    // The grid's height applies although a 420-wide window offers no way to toggle it.
    EXPECT_EQ(page->graphCards()[0]->inputs().graphHeight, 220);
}

TEST_F(MetricsPageTest, WithoutDashboardsAddingToADashboardShowsAnErrorAndNoDialog)
{
    open();
    page->openAddToDashboard("[#00001]");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizToaster::of(page)->description() == QString("No dashboards available"); }, 10000)) << "ZavorizToaster::of(page)->description()";
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(MetricsPageTest, ADashboardChoiceAddsTheGraphAndCloses)
{
    // Both writes are waited for, so the dashboards exist before the page asks for the list.
    world.dashboards.writeSingleDashboard("Main", {}).waitForFinished();
    world.dashboards.writeSingleDashboard("Recovery", {}).waitForFinished();
    open();
    page->graphCards()[0]->inputs().onAddToDashboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr; }, 10000));
    QList<ZavorizButton *> choices = dialog()->findChildren<ZavorizButton *>("dashboardChoice");
    ASSERT_EQ(choices.size(), 2);
    shoot("add_to_dashboard_dialog");
    // Picks by text, so the test does not depend on the order in which the dashboards are listed.
    ZavorizButton *recovery = choices[0]->text() == "Recovery" ? choices[0] : choices[1];
    recovery->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 10000));
    EXPECT_EQ(ZavorizToaster::of(page)->description(), "Added to dashboard");
    // Reads the dashboard back through the service, which shows that the graph was stored in the
    // chosen one and not just announced.
    const std::vector<ZavorizWidget> widgets = world.dashboards.getDashboardWidgets("Recovery").result();
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0].name, "New graph");
}

TEST_F(MetricsPageTest, TheChatPanelOpensToItsWidth)
{
    open();
    EXPECT_EQ(page->chatPanel()->width(), 0);
    page->action("chatButton")->click();
    // The controller's flag changes at once, while the panel's width reaches its target later and
    // has to be waited for.
    EXPECT_TRUE(controller->isChatVisible());
    EXPECT_EQ(page->chatPanelTargetWidth(), MetricsPage::chatPanelWidth);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chatPanel()->width() == MetricsPage::chatPanelWidth; }, 10000)) << "page->chatPanel()->width()";
    // Closing through the controller instead of the button must shrink the panel as well.
    controller->toggleChatVisible();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chatPanel()->width() == 0; }, 10000)) << "page->chatPanel()->width()";
}

// Beside a page of any width the open chat leaves the graphs room, and its own close button
// closes it.
struct ChatBesideAPage {
    // Becomes the suffix of the test's name, so it has to be unique in the list and made of
    // letters, digits and underscores.
    const char *name;
    int pageWidth;
    // The width the panel should settle at once it is open.
    int chatPanelWidth;
};

class MetricsChatBesideAPage : public MetricsPageTest,
                               public ::testing::WithParamInterface<ChatBesideAPage> {};

TEST_P(MetricsChatBesideAPage, LeavesTheGraphsRoomAndClosesByItsOwnButton)
{
    const ChatBesideAPage &c = GetParam();
    open({}, c.pageWidth);
    page->action("chatButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chatPanel()->width() == c.chatPanelWidth; }, 10000))
        << "the panel is " << page->chatPanel()->width() << " wide";
    auto *graphs = page->findChild<QWidget *>("metricsPageScroll");
    ASSERT_NE(graphs, nullptr);
    // A page too narrow for both minimums lets the chat keep its own, and the graphs get what
    // remains. At a page width of 1000 with a 600-wide chat, 400 is left for the graphs.
    EXPECT_GE(graphs->width(),
              std::min(MetricsPage::minimumGraphsWidth, c.pageWidth - MetricsPage::minimumChatPanelWidth));
    auto *close = page->chatPanel()->findChild<QAbstractButton *>("closeChatButton");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    // Maps the button's right edge into page coordinates and compares it with the panel's width,
    // which works because the panel starts at the page's left edge.
    EXPECT_LE(close->mapTo(page, QPoint(close->width(), 0)).x(), page->chatPanel()->width())
        << "the close button lies outside the shown part of the chat";
    close->click();
    EXPECT_FALSE(controller->isChatVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chatPanel()->width() == 0; }, 10000))
        << "page->chatPanel()->width()";
}

// The cases cover the full panel, the minimum panel and a width in between; each case's name
// replaces the numeric index in the test output.
INSTANTIATE_TEST_SUITE_P(
    Widths, MetricsChatBesideAPage,
    ::testing::Values(ChatBesideAPage{"wide", 1300, MetricsPage::chatPanelWidth},
                      // a 1000-wide window with the sidebar open
                      ChatBesideAPage{"beside_the_open_sidebar", 750, MetricsPage::minimumChatPanelWidth},
                      ChatBesideAPage{"between", 1000, 600},
                      ChatBesideAPage{"narrow", 560, MetricsPage::minimumChatPanelWidth}),
    [](const auto &info) { return std::string(info.param.name); });

// Beside the open navigation sidebar (the page narrower than its window) the grid's cards keep
// inside the list while the chat is open, and take their half-window width again once it closes.
TEST_F(MetricsPageTest, GridCardsStayInsideTheListBesideTheOpenChat)
{
    // The window is built by hand here instead of through open(), because the page needs a sibling
    // that takes part of the width.
    controller = ensureController();
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    auto *row = new QHBoxLayout(window.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *sidebar = new QWidget;
    // Leaves the page 1000 - 250 = 750 of the window.
    sidebar->setFixedWidth(250);
    row->addWidget(sidebar);
    page = new MetricsPage({}, registry);
    row->addWidget(page, 1);
    window->show();
    refreshKitControls(window.get());
    QApplication::processEvents();
    page->action("layoutToggle")->click();
    QApplication::processEvents();
    ASSERT_EQ(controller->layoutMode(), GraphLayoutMode::Grid);
    auto *scroll = page->findChild<QScrollArea *>("metricsPageScroll");
    ASSERT_NE(scroll, nullptr);
    // Fetches the card again on each call; value(0) gives null for an empty list, so the loop is
    // skipped and the result is null.
    const auto frameOf = [&]() -> QWidget * {
        QWidget *frame = page->graphCards().value(0);
        while (frame && !qobject_cast<ZavorizCard *>(frame))
            frame = frame->parentWidget();
        return frame;
    };
    ASSERT_NE(frameOf(), nullptr);
    // Counted from the window's 1000 and not the page's 750: 880 / 2 - 32 = 408.
    EXPECT_EQ(frameOf()->width(), (1000 - 120) / 2 - 32);

    page->action("chatButton")->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->chatPanel()->width() == page->chatPanelTargetWidth(); }, 10000));
    QApplication::processEvents();
    QWidget *frame = frameOf();
    ASSERT_NE(frame, nullptr);
    // The right edge in viewport coordinates, so it can be compared directly with the visible
    // width of the list.
    const int right = frame->mapTo(scroll->viewport(), QPoint(frame->width(), 0)).x();
    EXPECT_LE(right, scroll->viewport()->width()) << "the card reaches past the list's right edge";

    controller->toggleChatVisible();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chatPanel()->width() == 0; }, 10000));
    QApplication::processEvents();
    // Back to 408, so the narrowing lasts only while the chat takes up room.
    EXPECT_EQ(frameOf()->width(), (1000 - 120) / 2 - 32);
}

// --- the editor of a dashboard graph widget ---------------------------------------------------

TEST_F(MetricsPageTest, TheEditorHandsBackTheFirstGraphAndNoTitleWhenEmpty)
{
    // The callback below keeps a reference to this local, so it may run only while the test body
    // does.
    std::vector<MetricsPageSaveResult> saved;
    MetricsPage::Parameters parameters;
    parameters.title = QString();
    parameters.widgetId = "w1";
    parameters.onSave = [&saved](const MetricsPageSaveResult &result) { saved.push_back(result); };
    open(parameters, 1300, "w1");
    // Given a widget to edit, the page drops the explorer's own actions: adding graphs, saving
    // views and adding to a dashboard.
    EXPECT_EQ(page->action("addGraphButton"), nullptr);
    EXPECT_EQ(page->action("saveViewButton"), nullptr);
    EXPECT_FALSE(bool(page->graphCards()[0]->inputs().onAddToDashboard));
    page->action("saveWidgetButton")->click();
    ASSERT_EQ(saved.size(), 1u);
    // A null title comes back as an absent optional, not as an empty string.
    EXPECT_FALSE(saved[0].title);
    ASSERT_TRUE(saved[0].configuration);
    EXPECT_EQ(saved[0].configuration->id, "[#00001]");
    EXPECT_EQ(variableKeys(saved[0].variables), QStringList{"[#000a1]"});
    EXPECT_EQ(saved[0].timeRange, exploreRange());
}

TEST_F(MetricsPageTest, AHiddenHeaderOpensWithTheTitleFieldHiddenAndShowTitleUnchecked)
{
    MetricsPage::Parameters parameters;
    parameters.title = "Calories";
    parameters.widgetId = "w2";
    parameters.hideHeader = true;
    open(parameters, 1300, "w2");
    ASSERT_NE(page->showTitleCheckbox(), nullptr);
    // The checkbox means "show title", the opposite of hideHeader, so a hidden header starts it
    // unchecked.
    EXPECT_FALSE(page->showTitleCheckbox()->state());
    EXPECT_FALSE(page->titleField()->isVisible());
    page->showTitleCheckbox()->click();
    EXPECT_FALSE(page->hideHeader());
    EXPECT_TRUE(page->showTitleField());
    // Being visible is not enough: the field widens after it appears and is done once its maximum
    // width reaches 300.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->titleField()->isVisible() && page->titleField()->maximumWidth() == 300; }, 10000));
    // The title survived being hidden, so showing the header again does not lose it.
    EXPECT_EQ(page->saveResult().title, std::optional<QString>("Calories"));
    EXPECT_FALSE(page->saveResult().hideHeader);
    shoot("editor");
}


// --- editing a dashboard graph widget from the home page --------------------------------------

class GraphWidgetEditing : public MetricsPageTest {
protected:
    // Writes a dashboard with a graph widget and a second one, loads it into the home controller,
    // then opens the editor on the graph. The order matters: the stack and the explorer's
    // controller have to exist before the editor is opened.
    void SetUp() override
    {
        MetricsPageTest::SetUp();
        ZavorizWidget graph;
        graph.id = "w1";
        graph.name = "Calories";
        graph.type = ZavorizWidgetType::Graph;
        GraphConfiguration configuration = MetricsPageController::newGraph("[#00007]", 0, false);
        configuration.variables = {exploreVariable("[#000b1]", "garmin.training.calories")};
        graph.graphConfiguration = configuration;
        graph.timeRange = exploreRange();
        graph.width = 6;
        // A neighbour that is not edited, so the tests can see that saving keeps the rest of the
        // dashboard.
        ZavorizWidget other;
        other.id = "w2";
        other.name = "Other";
        other.y = 4;
        world.dashboards.writeSingleDashboard("Main", {graph, other}).waitForFinished();
        settled(world.home->loadDashboards());
        ASSERT_EQ(world.home->currentDashboard(), "Main");
        stack = std::make_unique<ZavorizPageStack>();
        stack->setRootPage(new QWidget);
        stack->resize(1300, 900);
        stack->show();
        ensureController();   // the explorer, whose services the widget's controller shares
        // Taken after the dashboard is written and loaded but before the editor opens, so a write
        // caused merely by opening would show up too.
        before = dashboardBytes();
        pushed = editGraphWidgetInExplorer(*world.home, world.home->widgets()[0], registry);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The pushed editor uses controllers from the registry, so the stack goes before the base
        // class clears it.
        stack.reset();
        MetricsPageTest::TearDown();
    }

    // The raw file content, or an empty array if the file cannot be opened.
    QByteArray dashboardBytes() const
    {
        QFile file(QDir(world.settingsPath()).filePath("dashboards/Main.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    MetricsPage *editor() const { return pushed ? pushed->findChild<MetricsPage *>() : nullptr; }
    // The editor's controller is registered under the widget's id, apart from the explorer's,
    // which has an empty tag.
    MetricsPageController *widgetController() { return registry.find<MetricsPageController>("w1"); }

    std::unique_ptr<ZavorizPageStack> stack;
    QByteArray before;
    QWidget *pushed = nullptr;
};

TEST_F(GraphWidgetEditing, SaveRewritesTheDashboardAndAnEmptyTitleKeepsTheName)
{
    ASSERT_NE(editor(), nullptr);
    ASSERT_FALSE(before.isEmpty());
    // The root page is not counted, so 1 means the editor is open and 0 that it was left.
    EXPECT_EQ(stack->depth(), 1);
    MetricsPageController *seeded = widgetController();
    ASSERT_NE(seeded, nullptr);
    ASSERT_EQ(seeded->graphs().size(), 1u);
    // The widget's own graph, not the explorer's "[#00001]", so the editor did not borrow the
    // explorer's state.
    EXPECT_EQ(seeded->graphs()[0].id, "[#00007]");
    EXPECT_EQ(seeded->dashboardWidgetTimeRange(), exploreRange());
    EXPECT_EQ(editor()->currentTitle(), "Calories");

    std::vector<ZavorizVariable> variables = seeded->graphs()[0].variables;
    variables.push_back(exploreVariable("[#000b2]", "polar.training.calories"));
    settled(seeded->saveVariables("[#00007]", variables));
    // Clears the title the way a user would: start editing, empty the field, commit.
    editor()->titleField()->startEditing();
    editor()->titleField()->field()->setText(QString());
    editor()->titleField()->save();
    editor()->action("saveWidgetButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(stack->depth(), 0);
    // The page is popped at once but the file is written later, so wait for its bytes to change
    // before reading it back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboardBytes() != before; }, 10000));
    const std::vector<ZavorizWidget> widgets = world.dashboards.getDashboardWidgets("Main").result();
    ASSERT_EQ(widgets.size(), 2u);
    const auto edited = std::find_if(widgets.begin(), widgets.end(), [](const ZavorizWidget &w) { return w.id == "w1"; });
    ASSERT_NE(edited, widgets.end());
    // The empty title leaves the stored name as it was, while the added variable is saved and the
    // widget's width of 6 is kept.
    EXPECT_EQ(edited->name, "Calories");
    ASSERT_TRUE(edited->graphConfiguration);
    EXPECT_EQ(variableKeys(edited->graphConfiguration->variables), (QStringList{"[#000b1]", "[#000b2]"}));
    EXPECT_EQ(edited->width, 6);
}

TEST_F(GraphWidgetEditing, LeavingWithoutSavingKeepsTheFileByteIdentical)
{
    ASSERT_NE(editor(), nullptr);
    MetricsPageController *seeded = widgetController();
    // Makes an unsaved edit, so leaving has something to discard.
    seeded->setGraphSpecificTimeRange("[#00007]", exploreRange(2, 5));
    auto *bar = qobject_cast<ZavorizAppBar *>(editor()->headerBar());
    ASSERT_NE(bar, nullptr);
    auto *back = qobject_cast<QAbstractButton *>(bar->leading());
    ASSERT_NE(back, nullptr);
    back->click();
    QApplication::processEvents();
    EXPECT_EQ(stack->depth(), 0);
    EXPECT_EQ(dashboardBytes(), before);
    // The home controller's widget in memory is unchanged as well, so the editor worked on its own
    // copy of the graph.
    EXPECT_EQ(world.home->widgets()[0].graphConfiguration->datetimerange, std::nullopt);
}

TEST_F(GraphWidgetEditing, AWidgetThatIsNotOnTheOpenDashboardOpensNothing)
{
    ZavorizWidget stranger;
    // The open dashboard holds just w1 and w2, so this id has no match: no page may be returned
    // and no controller left behind in the registry.
    stranger.id = "nowhere";
    stranger.type = ZavorizWidgetType::Graph;
    EXPECT_EQ(editGraphWidgetInExplorer(*world.home, stranger, registry), nullptr);
    EXPECT_FALSE(registry.isRegistered<MetricsPageController>("nowhere"));
}

}  // namespace
}  // namespace zavoriz
