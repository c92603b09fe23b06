// The explorers and details of an athlete's sessions and nights pass the layout check at each
// window size in both themes: the session list, filtered and with a session's menu; the details
// of a run with its chart, laps and route, of a swim of 99 laps and of a session that is gone,
// with the window's placement menu; the sleep list, a night's chart and the details of a night.
// On the phone-sized window the details open as pages.

#include "journeys/layout_data.h"
#include "journeys/layout_journey.h"

#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_text_field.h"
#include "app/views/zavoriz_window.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/views/zavoriz_window_manager_widget.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "core/service_registry.h"
#include "data/database.h"
#include "tags/abstract_tag.h"
#include "app/navigation/views/base_navigation.h"
#include "app/navigation/views/view_opener.h"
#include "navigation/view_request.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "app/views/zavoriz_app.h"
#include "sleep/sleep_explorer/sleep_explorer_state.h"
#include "sleep/sleep_explorer/views/sleep_explorer_page_with_drawer.h"
#include "sleep/sleep_explorer/views/sleep_multi_session_graph.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_popover.h"
#include "training/components/map/views/map_controls.h"
#include "training/components/views/session_metadata_header.h"
#include "training/details_view/views/training_session_details_view.h"
#include "training/session_explorer/session_explorer_list_model.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_explorer_page.h"
#include "training/session_explorer/views/session_explorer_side_list.h"
#include "training/session_explorer/views/session_item_delegate.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>

namespace zavoriz::testing {
namespace {

class SessionsLayout : public LayoutJourney {
protected:
    void SetUp() override
    {
        LayoutJourney::SetUp();
        if (HasFatalFailure())
            return;
        // Once per run of the binary: the app keeps its database between the cases.
        static LayoutData stored;
        if (stored.run.isEmpty())
            stored = seedRecentData(app().registry().get<ZavorizDatabase>(), QDate::currentDate());
        m_data = stored;
    }
    SessionExplorerPageWithDrawer *explorer()
    {
        return qobject_cast<SessionExplorerPageWithDrawer *>(navigation().page(SessionExplorerPageIndex));
    }
    // The explorer lists the stored sessions, their newest month open.
    void showSessions()
    {
        ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
        SessionExplorerState &state = explorer()->state();
        auto listed = [&] {
            for (const TrainingSessionSearchResult &s : state.sessions())
                if (s.id == m_data.swim)
                    return true;
            return false;
        };
        if (!listed())
            state.loadTrainingSessions();
        ASSERT_TRUE(waitUntil([&] {
            if (!listed() && !state.isLoading())
                state.loadTrainingSessions();
            return listed();
        })) << [&] {
            std::string ids;
            for (const TrainingSessionSearchResult &s : state.sessions())
                ids += s.id.toStdString() + " ";
            return ids;
        }();
        // The months of the last weeks open, as a person opens them with their headers.
        QStringList recent;
        for (const QString &key : state.sortedMonthKeys())
            if (key >= QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM")))
                recent << key;
        state.setExpandedMonths(recent);
        // The months have opened once their sessions have slid in.
        ASSERT_TRUE(waitUntil(
            [&] { return rowOf(m_data.swim) >= 0 && !explorer()->sideList()->model().isAnimating(); }));
    }
    int rowOf(const QString &sessionId)
    {
        SessionExplorerListModel &model = explorer()->sideList()->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.kindAt(row) == SessionExplorerListModel::RowKind::Session && model.sessionAt(row).id == sessionId)
                return row;
        return -1;
    }
    // The details of a session as the app opens them: an in-app window, a page on a phone.
    // Gives the window's frame or the page, once the session has loaded.
    QWidget *openDetails(const QString &sessionId, bool expectLoaded = true)
    {
        openTrainingSessionDetailsById(sessionId);
        QWidget *shown = nullptr;
        auto loaded = [&](QWidget *root) {
            if (!root || !expectLoaded)
                return true;
            return root->findChild<QWidget *>(QStringLiteral("TagsSection")) != nullptr;
        };
        waitUntil([&] {
            if (isNarrow()) {
                ZavorizPageStack &pages = *app().root().pageStack();
                shown = pages.canPop() ? pages.topPage() : nullptr;
            } else {
                auto &windows = app().registry().get<ZavorizWindowManagerController>();
                shown = windows.windows().isEmpty() ? nullptr : navigation().windowLayer()->frameOf(windows.windows().last().id);
            }
            return shown && shown->isVisible() && loaded(shown);
        });
        settle();
        return shown;
    }
    void closeDetails()
    {
        popPushedPages();
        auto &windows = app().registry().get<ZavorizWindowManagerController>();
        while (!windows.windows().isEmpty())
            windows.removeDetailViewWindow(0);
        settle();
    }

    LayoutData m_data;
};

TEST_P(SessionsLayout, TheSessionListFilteredAndASessionsMenu)
{
    if (isNarrow())
        GTEST_SKIP() << "the compact layout has no session explorer";
    ASSERT_NO_FATAL_FAILURE(showSessions());
    checkView(QStringLiteral("sessions_list"));

    SessionExplorerPageSideList *list = explorer()->sideList();
    ASSERT_NO_FATAL_FAILURE(click(list->filterField()->lineEdit()));
    QTest::keyClicks(list->filterField()->lineEdit(), QStringLiteral("swim"));
    ASSERT_TRUE(waitUntil([&] { return rowOf(m_data.run) < 0 && rowOf(m_data.swim) >= 0; }));
    checkView(QStringLiteral("sessions_filtered"));

    const QRect card = list->listView()->visualRect(list->model().index(rowOf(m_data.swim)));
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, SessionItemDelegate::moreButtonRect(card).center());
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = openContextMenu(&window())) && menu->isVisible(); }));
    checkView(QStringLiteral("sessions_context_menu"), [&]() -> QWidget * { return openContextMenu(&window()); });
    if (QMenu *open = openContextMenu(&window()))
        open->close();
    list->filterField()->lineEdit()->clear();
    settle();
}

// A tag chosen from a session's menu: its snackbar offers "Tag similar sessions", whose dialog
// lists the sessions like it. The tag goes again through the menu's "Remove tag".
TEST_P(SessionsLayout, TagSimilarSessionsAfterATagIsAssigned)
{
    if (isNarrow())
        GTEST_SKIP() << "the compact layout has no session explorer";
    static bool kindMade = false;
    if (!kindMade) {
        QFuture<void> made = insertAbstractTag(app().registry().get<ZavorizDatabase>(),
                                               AbstractTag{QStringLiteral("layout-intervals"), QStringLiteral("intervals"),
                                                           QStringLiteral("Intervals"), QStringLiteral("zavoriz"),
                                                           QStringLiteral("#43a047")});
        ASSERT_TRUE(waitUntil([&] { return made.isFinished(); }));
        kindMade = true;
    }
    ASSERT_NO_FATAL_FAILURE(showSessions());
    SessionExplorerPageSideList *list = explorer()->sideList();
    // The first entry of a submenu of the run's menu that `entry` takes, triggered; false when
    // the menu did not open or had no such entry.
    const auto chooseInMenu = [&](const QString &submenu, const std::function<bool(const QString &)> &entry) {
        const int row = rowOf(m_data.run);
        if (row < 0)
            return false;
        const QRect card = list->listView()->visualRect(list->model().index(row));
        QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, SessionItemDelegate::moreButtonRect(card).center());
        QMenu *menu = nullptr;
        if (!waitUntil([&] { return (menu = openContextMenu(&window())) && menu->isVisible(); }))
            return false;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == submenu && action->menu())
                for (QAction *inner : action->menu()->actions())
                    if (!chosen && inner->isEnabled() && entry(inner->text()))
                        chosen = inner;
        menu->close();
        if (chosen)
            chosen->trigger();
        return chosen != nullptr;
    };
    // The tag kinds are read after the menu first opens: until then the submenu says it is loading.
    QString tagName;
    ASSERT_TRUE(waitUntil([&] {
        return chooseInMenu(QStringLiteral("Add tag"), [&](const QString &text) {
            if (text != QStringLiteral("Open tag dialog...") && text != QStringLiteral("Loading tags..."))
                tagName = text;
            return !tagName.isEmpty();
        });
    }));
    // The snackbar's button.
    QAbstractButton *similar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (similar = shownButton(nullptr, QStringLiteral("Tag similar sessions"))) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(click(similar));
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    // One title, the panel's own.
    QStringList titles;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        if (label->isVisibleTo(dialog) &&
            label->text().compare(QStringLiteral("Tag Similar Sessions"), Qt::CaseInsensitive) == 0)
            titles << label->text();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Tag Similar Sessions")});
    checkView(QStringLiteral("sessions_tag_similar"), dialog);
    closeDialogs();
    const auto tagCount = [&] {
        const int row = rowOf(m_data.run);
        return row >= 0 ? int(list->model().sessionAt(row).tags.size()) : -1;
    };
    ASSERT_TRUE(waitUntil([&] { return tagCount() > 0; }));
    const int tags = tagCount();
    ASSERT_TRUE(chooseInMenu(QStringLiteral("Remove tag"), [&](const QString &text) { return text == tagName; }));
    EXPECT_TRUE(waitUntil([&] { return tagCount() == tags - 1; }));
    settle();
}

TEST_P(SessionsLayout, TheDetailsOfARunASwimAndAMissingSession)
{
    QWidget *run = openDetails(m_data.run);
    ASSERT_NE(run, nullptr);
    checkView(QStringLiteral("session_details_run"), run);
    if (auto *frame = qobject_cast<ZavorizResizableWindow *>(run)) {
        frame->openSnapMenu();
        ASSERT_TRUE(waitUntil([&] { return frame->isSnapMenuOpen(); }));
        checkView(QStringLiteral("session_details_placement_menu"), [frame]() -> QWidget * { return frame->snapMenu(); });
        if (frame->snapMenu())
            frame->snapMenu()->close();
    }
    closeDetails();

    QWidget *swim = openDetails(m_data.swim);
    ASSERT_NE(swim, nullptr);
    checkView(QStringLiteral("session_details_swim"), swim);
    closeDetails();

    QWidget *missing = openDetails(QStringLiteral("no-such-session"), false);
    ASSERT_NE(missing, nullptr);
    checkView(QStringLiteral("session_details_not_found"), missing);
    closeDetails();
}

// The dialogs a run's details open: its notes, and its route full screen.
TEST_P(SessionsLayout, TheNotesAndTheFullScreenRouteOfARun)
{
    QWidget *run = openDetails(m_data.run);
    ASSERT_NE(run, nullptr);
    SessionMetadataHeader *header = firstShown<SessionMetadataHeader>(run);
    ASSERT_NE(header, nullptr);
    QFuture<void> notes = header->editNotes();
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("session_edit_notes"), dialog);
    closeDialogs();
    EXPECT_TRUE(waitUntil([&] { return notes.isFinished(); }));

    ZoomControls *controls = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (controls = firstShown<ZoomControls>(run)) && controls->fullScreenButton(); }));
    ASSERT_NO_FATAL_FAILURE(click(controls->fullScreenButton()));
    dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("session_route_full_screen"), dialog);
    closeDialogs();
    closeDetails();
}

TEST_P(SessionsLayout, TheSleepListANightsChartAndTheNightsDetails)
{
    if (!isNarrow()) {
        ASSERT_NO_FATAL_FAILURE(showPage(SleepExplorerPageIndex));
        auto *page = qobject_cast<SleepExplorerPageWithDrawer *>(navigation().page(SleepExplorerPageIndex));
        ASSERT_NE(page, nullptr);
        SleepExplorerState &state = page->state();
        if (state.sessions().size() < 21)
            state.loadSleepSessions();
        ASSERT_TRUE(waitUntil([&] { return state.sessions().size() >= 21 && !state.isLoading(); }));
        checkView(QStringLiteral("sleep_list"));
        if (state.workbench().empty())
            state.addToWorkbench(state.sessions().front().id);
        ASSERT_TRUE(waitUntil([&] { return !state.workbench().empty(); }));
        checkView(QStringLiteral("sleep_night_chart"));
        // The chart's "Visualizations" pop-up, opened from its button.
        SleepMultiSessionGraph *graph = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (graph = firstShown<SleepMultiSessionGraph>(&window())) != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(click(graph->visualizationsButton()));
        const auto popover = [this]() -> QWidget * {
            SleepMultiSessionGraph *shown = firstShown<SleepMultiSessionGraph>(&window());
            QWidget *popup = shown ? shown->visualizationsPopover() : nullptr;
            return popup && popup->isVisible() ? popup : nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return popover() != nullptr; }));
        settle();
        checkView(QStringLiteral("sleep_visualizations"), popover);
        if (SleepMultiSessionGraph *shown = firstShown<SleepMultiSessionGraph>(&window()))
            shown->popoverController()->close();
        settle();
        state.clearWorkbench();
    }
    // The details of last night, as the palette's search opens them.
    auto &database = app().registry().get<ZavorizDatabase>();
    (void)database;
    ViewRequest request;
    request.slot = ViewSlot::SleepDetails;
    request.text = QStringLiteral("layout-night-") + QDate::currentDate().toString(Qt::ISODate);
    request.integration = QStringLiteral("oura");
    request.title = QStringLiteral("Sleep");
    openRequestedView(request, &window());
    QWidget *shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (isNarrow()) {
            ZavorizPageStack &pages = *app().root().pageStack();
            shown = pages.canPop() ? pages.topPage() : nullptr;
        } else {
            auto &windows = app().registry().get<ZavorizWindowManagerController>();
            shown = windows.windows().isEmpty() ? nullptr : navigation().windowLayer()->frameOf(windows.windows().last().id);
        }
        return shown && shown->isVisible();
    }));
    settle();
    checkView(QStringLiteral("sleep_details"), shown);
    closeDetails();
}

LAYOUT_JOURNEY_AT_ALL_SIZES(SessionsLayout);

// A window below the least size of the main window, as on a small screen: the details of a run,
// opened while the window was larger, stay whole with their close button on screen once it
// shrinks; opened at the small size they come as a page.
class SmallWindowSessionsLayout : public SessionsLayout {};

TEST_P(SmallWindowSessionsLayout, TheDetailsOfARunOpenWhileTheWindowShrinks)
{
    const QSize small = GetParam();
    app().resize(QSize(ZavorizWindow::minimumWidth, ZavorizWindow::minimumHeight));
    QWidget *run = openDetails(m_data.run);
    ASSERT_NE(run, nullptr);
    auto *frame = qobject_cast<ZavorizResizableWindow *>(run);
    ASSERT_NE(frame, nullptr);
    // Placed on the right half, where a smaller window would cut its close button off.
    frame->openSnapMenu();
    ASSERT_TRUE(waitUntil([&] { return frame->isSnapMenuOpen(); }));
    frame->snapMenu()->actions().at(2)->trigger();
    settle();
    app().resize(small);
    settle();
    QWidget *main = &app().window();
    const QRect close(frame->closeButton()->mapTo(main, QPoint(0, 0)), frame->closeButton()->size());
    EXPECT_TRUE(main->rect().contains(close)) << "the close button lies outside the window";
    checkView(QStringLiteral("session_details_run_shrunk"), run);
    closeDetails();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindowSessionsLayout, ::testing::Values(QSize(800, 700)),
                         layoutSizeName);

}  // namespace
}  // namespace zavoriz::testing
