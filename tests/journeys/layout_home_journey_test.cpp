// The dashboards pass the layout check at each window size in both themes: the three pre-made
// dashboards and one with the other widget kinds, over an athlete's recent data; a graph shown
// full screen; the edit panel of a graph and of a list; the add-widget panel; the new-dashboard
// dialog on both tabs.

#include "journeys/layout_data.h"
#include "journeys/layout_journey.h"

#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_tabs.h"
#include "core/service_registry.h"
#include "core/zavoriz_metric_query.h"
#include "support/test_support.h"
#include "data/database.h"
#include "common_components/graph/views/graph_data_selector.h"
#include "common_components/graph/views/graph_limit_editor.h"
#include "activity/components/views/activity_details_view.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/zavoriz_button.h"
#include "sleep/components/views/sleep_card.h"
#include "training/components/views/training_session_card.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/views/zavoriz_window_manager_widget.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "data/connection.h"
#include "data/table_statements.h"
#include "data/tables/oura_activity.h"
#include "home/dashboard/premade_dashboards.h"
#include "home/dashboard_grid_v2/views/dashboard_grid.h"
#include "home/dashboard_grid_v2/views/dashboard_grid_layout_view.h"
#include "home/dashboard_grid_v2/views/dashboard_widget_with_action_buttons.h"
#include "home/home_page_controller.h"
#include "home/views/add_dashboard_dialog_content.h"
#include "home/views/home_page.h"
#include "home/widget_edit/views/edit_widget_panel.h"
#include "home/widgets/calendar/views/progress_calendar.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "home/widget_add/question_response.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "app/views/zavoriz_app.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTabBar>
#include <QTest>

namespace zavoriz::testing {
namespace {

class HomeLayout : public LayoutJourney {
protected:
    void SetUp() override
    {
        LayoutJourney::SetUp();
        if (HasFatalFailure())
            return;
        static bool seeded = false;
        if (!seeded) {
            seedRecentData(app().registry().get<ZavorizDatabase>(), QDate::currentDate());
            seeded = true;
        }
    }
    HomePageController &home() const { return app().registry().get<HomePageController>(); }

    // Opens the dashboard of that name with these widgets, made once; waits until its grid
    // shows every widget and their data have come.
    void openDashboard(const QString &name, const std::vector<ZavorizWidget> &widgets)
    {
        ASSERT_NO_FATAL_FAILURE(showHome());
        if (!home().dashboards().contains(name)) {
            QFuture<void> added = home().addDashboard(name, widgets);
            ASSERT_TRUE(waitUntil([&] { return added.isFinished(); }));
        }
        if (home().currentDashboard() != name) {
            QFuture<void> switched = home().switchToDashboard(name);
            ASSERT_TRUE(waitUntil([&] { return switched.isFinished(); }));
        }
        ASSERT_TRUE(waitUntil([&] {
            HomePage *page = homePage();
            if (!page || home().isLoading() || home().currentDashboard() != name)
                return false;
            return int(page->findChildren<DashboardWidgetWithActionButtons *>().size()) ==
                   int(home().widgets().size());
        }));
        settleQueries();
    }
    void showHome()
    {
        if (isNarrow()) {
            ASSERT_NO_FATAL_FAILURE(showCompactTab(0));
        } else {
            ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
        }
    }
    // The widgets' queries run on the pools: once they are done and the answers have been
    // drawn, the grid shows what it will show.
    void settleQueries()
    {
        for (int round = 0; round < 3; ++round) {
            metricQueryPool().waitForDone(10000);
            settleBackgroundWork();
            settle();
        }
    }
    DashboardWidgetWithActionButtons *itemOf(ZavorizWidgetType type)
    {
        for (auto *item : homePage()->findChildren<DashboardWidgetWithActionButtons *>())
            if (item->widget().type == type)
                return item;
        return nullptr;
    }
};

TEST_P(HomeLayout, ThePremadeDashboardsAndTheOtherKindsOverRecentData)
{
    const DashboardList premade = getPremadeDashboards(QStringLiteral("garmin"), QStringLiteral("oura"));
    for (const NamedDashboard &dashboard : premade) {
        SCOPED_TRACE(dashboard.name.toStdString());
        ASSERT_NO_FATAL_FAILURE(openDashboard(dashboard.name, dashboard.widgets));
        checkView(QStringLiteral("dashboard_") + dashboard.name.section(QLatin1Char(' '), 0, 0).toLower());
    }
    // Each other kind at its default size, showing what an athlete's data gives it: a progress
    // far over its target, a sum of many metres, a week of runs, the nights' bed and wake times.
    std::vector<ZavorizWidget> others;
    for (ZavorizWidgetType type : {ZavorizWidgetType::CircularProgressBar, ZavorizWidgetType::QueryValue,
                                   ZavorizWidgetType::RecentTraining, ZavorizWidgetType::RecentSleep,
                                   ZavorizWidgetType::BasicCalendar, ZavorizWidgetType::ClockGraph}) {
        ZavorizWidget widget = newClassicWidget(widgetTypeDisplayName(type), type);
        if (type == ZavorizWidgetType::CircularProgressBar)
            widget.progressTarget =
                ProgressTarget{CalculationType::Sum, ProgressTargetGranularity::Monthly, 30,
                               QStringLiteral("garmin.training.distance"), LimitType::LessThan};
        if (type == ZavorizWidgetType::QueryValue)
            widget.queryVariable = TextQueryVariable{QStringLiteral("garmin.training.distance"),
                                                     CalculationType::Sum, CalculationTimeType::Daily};
        if (type == ZavorizWidgetType::ClockGraph) {
            ClockGraphConfiguration clock;
            clock.id = widget.id;
            clock.variables = {QStringLiteral("oura.sleep.bedtime_start"),
                               QStringLiteral("oura.sleep.bedtime_end"),
                               QStringLiteral("garmin.training.start_time")};
            widget.clockGraphConfiguration = clock;
        }
        others.push_back(std::move(widget));
    }
    ASSERT_NO_FATAL_FAILURE(openDashboard(QStringLiteral("Other kinds"), others));
    checkView(QStringLiteral("dashboard_other_kinds"));
    // The names a card shortens with "…" keep their words at the default size: the sport, the
    // night's date, the value.
    const auto shownWhole = [this](ZavorizWidgetType type,
                                   const std::function<bool(const ElidingLabel *)> &judged) {
        DashboardWidgetWithActionButtons *item = itemOf(type);
        ASSERT_NE(item, nullptr) << widgetTypeDisplayName(type).toStdString();
        int seen = 0;
        for (const ElidingLabel *label : item->findChildren<ElidingLabel *>())
            if (label->isVisible() && !label->fullText().isEmpty() && judged(label)) {
                ++seen;
                EXPECT_EQ(label->shownText().toStdString(), label->fullText().toStdString())
                    << widgetTypeDisplayName(type).toStdString();
            }
        EXPECT_GT(seen, 0) << widgetTypeDisplayName(type).toStdString();
    };
    if (!isNarrow()) {
        shownWhole(ZavorizWidgetType::RecentTraining, [](const ElidingLabel *label) {
            auto *card = qobject_cast<TrainingSessionCard *>(label->parentWidget());
            return card && label->fullText() == card->titleText();
        });
        shownWhole(ZavorizWidgetType::RecentSleep, [](const ElidingLabel *) { return true; });
        shownWhole(ZavorizWidgetType::QueryValue,
                   [](const ElidingLabel *label) { return label->objectName() == QStringLiteral("value"); });
    }
}

TEST_P(HomeLayout, AGraphFullScreenAndTheWidgetPanels)
{
    const DashboardList premade = getPremadeDashboards(QStringLiteral("garmin"), QStringLiteral("oura"));
    ASSERT_NO_FATAL_FAILURE(openDashboard(premade.front().name, premade.front().widgets));
    DashboardWidgetWithActionButtons *graph = itemOf(ZavorizWidgetType::Graph);
    ASSERT_NE(graph, nullptr);
    const ZavorizWidget graphWidget = graph->widget();
    homePage()->showFullScreenWidget(graphWidget);
    QWidget *full = nullptr;
    if (isNarrow()) {
        ZavorizPageStack &pages = *app().root().pageStack();
        ASSERT_TRUE(waitUntil([&] { return pages.canPop() && pages.topPage()->isVisible(); }));
        full = pages.topPage();
    } else {
        full = waitForDialog();
    }
    settleQueries();
    if (!isNarrow()) {
        // 32 from every edge of the window: on 1400 x 900, a box of 1336 x 836.
        auto *dialog = qobject_cast<ZavorizDialog *>(full);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->panel()->geometry(), window().rect().adjusted(32, 32, -32, -32));
        EXPECT_NE(dialog->content()->findChild<QWidget *>(QStringLiteral("closeFullScreen")), nullptr);
    }
    checkView(QStringLiteral("widget_fullscreen"), full);
    closeDialogs();
    popPushedPages();
    if (isNarrow())
        return; // the editors open as pages of their own on a phone (see the metrics journeys)

    // The edit panel of a list and the add-widget panel beside the grid.
    DashboardWidgetWithActionButtons *list = itemOf(ZavorizWidgetType::TrainingList);
    ASSERT_NE(list, nullptr);
    homePage()->openWidgetEditor(list->widget());
    ASSERT_TRUE(waitUntil([&] { return homePage()->sidePanel() && homePage()->sidePanel()->isVisible(); }));
    settleQueries();
    checkView(QStringLiteral("widget_editor_list"),
              [this]() -> QWidget * { return homePage()->sidePanelFrame(); });
    // Its "AI Chat" tab: the widget's chip and the question above the field, whole.
    auto *panel = qobject_cast<EditWidgetPanel *>(homePage()->sidePanel());
    ASSERT_NE(panel, nullptr);
    panel->tabs()->setCurrentIndex(1);
    settle();
    checkView(QStringLiteral("widget_editor_assistant"),
              [this]() -> QWidget * { return homePage()->sidePanelFrame(); });
    home().setEditingWidget(std::nullopt);
    home().openAddWidgetPanel();
    ASSERT_TRUE(waitUntil([&] { return homePage()->sidePanel() && homePage()->sidePanel()->isVisible(); }));
    settle();
    checkView(QStringLiteral("widget_add_panel"),
              [this]() -> QWidget * { return homePage()->sidePanelFrame(); });
    home().setAddWidgetPanelShown(false);
    settle();
}

TEST_P(HomeLayout, TheNewDashboardDialogOnBothTabs)
{
    ASSERT_NO_FATAL_FAILURE(showHome());
    ASSERT_NO_FATAL_FAILURE(
        runFromPalette(QStringLiteral("new dashboard"), QStringLiteral("Create new dashboard")));
    AddDashboardDialogContent *form = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (form = firstShown<AddDashboardDialogContent>(&window())) != nullptr; }));
    QWidget *dialog = waitForDialog();
    checkView(QStringLiteral("new_dashboard_manual"), dialog ? dialog : form);
    QTabBar *tabs = form->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    settle();
    checkView(QStringLiteral("new_dashboard_premade"), dialog ? dialog : form);
    closeDialogs();
    popPushedPages();
}

// The day menu of a calendar widget, opened by a click on a day as a person opens it (a menu on
// a desktop window, a sheet on a phone), and the dialogs of its own entries: a custom metric's
// manual input and assigning a tag.
TEST_P(HomeLayout, TheDayMenuOfACalendarAndTheDialogsItsEntriesOpen)
{
    // The sleep dashboard's calendar of the last 28 nights.
    const DashboardList premade = getPremadeDashboards(QStringLiteral("garmin"), QStringLiteral("oura"));
    std::vector<ZavorizWidget> calendars;
    for (const NamedDashboard &dashboard : premade)
        for (const ZavorizWidget &widget : dashboard.widgets)
            if (widget.type == ZavorizWidgetType::ProgressCalendar && calendars.empty())
                calendars.push_back(widget);
    ASSERT_FALSE(calendars.empty());
    ASSERT_NO_FATAL_FAILURE(openDashboard(QStringLiteral("Calendar"), calendars));
    ProgressCalendar *calendar = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (calendar = firstShown<ProgressCalendar>(&window())) && !calendar->cells().empty(); }));
    settle();
    // The menu, from a click on the calendar's last day; the entry with that text, chosen.
    const auto openMenu = [&] {
        // A record stored just before (below) makes the widget read again: its calendar comes back.
        // A store change the dashboard follows can also replace the calendar between the look-up
        // and the click, so a click that opened nothing is made again on the calendar now shown.
        bool opened = false;
        for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
            ProgressCalendar *shown = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                return (shown = firstShown<ProgressCalendar>(&window())) && !shown->cells().empty();
            }));
            QTest::mouseClick(shown, Qt::LeftButton, {}, shown->cells().back().rect.center().toPoint());
            opened = isNarrow()
                         ? waitUntil([&] { return ZavorizDialog::topmost(&window()) != nullptr; }, 3000)
                         : waitUntil([&] { return openContextMenu(&window()) != nullptr; }, 3000);
        }
        ASSERT_TRUE(opened);
        if (isNarrow())
            ASSERT_NE(waitForDialog(), nullptr);
        settle();
    };
    const auto choose = [&](const QString &entry) {
        if (QMenu *menu = openContextMenu(&window())) {
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions())
                if (action->text() == entry)
                    chosen = action;
            ASSERT_NE(chosen, nullptr) << entry.toStdString();
            menu->close();
            chosen->trigger();
            return;
        }
        auto *sheet = qobject_cast<ZavorizDialog *>(ZavorizDialog::topmost(&window()));
        ASSERT_NE(sheet, nullptr);
        QAbstractButton *row = nullptr;
        for (QAbstractButton *button : sheet->findChildren<QAbstractButton *>())
            if (button->text() == entry && button->isVisible())
                row = button;
        ASSERT_NE(row, nullptr) << entry.toStdString();
        ASSERT_NO_FATAL_FAILURE(click(row));
    };

    ASSERT_NO_FATAL_FAILURE(openMenu());
    if (isNarrow())
        checkView(QStringLiteral("day_menu"), ZavorizDialog::topmost(&window()));
    else
        checkView(QStringLiteral("day_menu"), [&]() -> QWidget * { return openContextMenu(&window()); });
    for (const auto &choice : {std::pair{"Custom Metric Manual Input", "day_manual_input"},
                               std::pair{"Assign Tag", "day_assign_tag"}}) {
        const QString entry = QString::fromUtf8(choice.first);
        const QString name = QString::fromUtf8(choice.second);
        SCOPED_TRACE(choice.first);
        if (!openContextMenu(&window()) && !ZavorizDialog::topmost(&window()))
            ASSERT_NO_FATAL_FAILURE(openMenu());
        ASSERT_NO_FATAL_FAILURE(choose(entry));
        // On a phone the menu's sheet closes first; the entry's dialog comes after it.
        const auto isTheMenu = [&](QWidget *shown) {
            for (QAbstractButton *b : shown->findChildren<QAbstractButton *>())
                if (b->text() == entry)
                    return true;
            return false;
        };
        ASSERT_TRUE(waitUntil([&] {
            QWidget *top = ZavorizDialog::topmost(&window());
            return top && top->isVisible() && !isTheMenu(top);
        }));
        QWidget *dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        checkView(name, dialog);
        closeDialogs();
    }

    // A day with an Oura daily activity: its menu opens the activity's details (an in-app window,
    // a page on a phone), whose full-screen button shows the class timeline. The record goes again
    // afterwards, as the dashboards of the other cases are drawn without it.
    ZavorizDatabase &database = app().registry().get<ZavorizDatabase>();
    OuraActivity activity;
    activity.id = QStringLiteral("layout-day-activity");
    activity.day = QDateTime(calendar->cells().back().input.date.date(), QTime(0, 0));
    activity.metSampleTimeStamp = activity.day;
    activity.steps = 9100;
    activity.targetMeters = 10000;
    activity.activeCalories = 420;
    activity.totalCalories = 2350;
    activity.targetCalories = 500;
    activity.lowActivityTime = 9000;
    activity.mediumActivityTime = 2400;
    activity.highActivityTime = 600;
    activity.sedentaryTime = 30000;
    activity.restingTime = 28000;
    activity.score = 81;
    for (int slot = 0; slot < 288; ++slot)
        activity.class5min += QLatin1Char(slot < 84 || slot > 270 ? '1' : char('2' + slot % 4));
    QFuture<int> stored = database.transaction<int>([activity](Connection &c) {
        insertRow(c, ouraActivitySummaryTable(), activity);
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return stored.isFinished(); }));
    struct RemoveActivity {
        std::function<void()> remove;
        ~RemoveActivity() { remove(); }
    } removeActivity{[&] {
        closeDialogs();
        popPushedPages();
        auto &windows = app().registry().get<ZavorizWindowManagerController>();
        while (!windows.windows().isEmpty())
            windows.removeDetailViewWindow(0);
        QFuture<qint64> removed = database.write<qint64>([](Connection &c) {
            return c.execute(QStringLiteral("DELETE FROM oura_activity_summary WHERE id = ?"),
                             {QStringLiteral("layout-day-activity")});
        });
        waitUntil([&] { return removed.isFinished(); });
        settle();
    }};
    if (!openContextMenu(&window()) && !ZavorizDialog::topmost(&window()))
        ASSERT_NO_FATAL_FAILURE(openMenu());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Open oura activity")));
    ActivityDetailsView *details = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (details = firstShown<ActivityDetailsView>(&window())) != nullptr; }));
    settle();
    const auto shownDetails = [this]() -> QWidget * {
        if (isNarrow()) {
            ZavorizPageStack &pages = *app().root().pageStack();
            return pages.canPop() ? pages.topPage() : nullptr;
        }
        auto &windows = app().registry().get<ZavorizWindowManagerController>();
        return windows.windows().isEmpty() ? nullptr
                                           : navigation().windowLayer()->frameOf(windows.windows().last().id);
    };
    ASSERT_NE(shownDetails(), nullptr);
    checkView(QStringLiteral("day_activity_details"), shownDetails);
    details = firstShown<ActivityDetailsView>(&window());
    ASSERT_NE(details, nullptr);
    ASSERT_NE(details->fullScreenButton(), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(details->fullScreenButton()));
    QWidget *full = waitForDialog();
    ASSERT_NE(full, nullptr);
    checkView(QStringLiteral("day_activity_full_screen"), full);
}

// On a phone a graph widget's editor is a page whose metric rows edit in sheets: a row's "Edit
// Metric" sheet, its "Metric specific Filters" sheet, and in it the "Extra Visualizations" list
// and the "Edit Visualization" sheet of a line. Left with Escape and Back: nothing is saved.
TEST_P(HomeLayout, TheSheetsOfAGraphsMetricRowOnAPhone)
{
    if (!isNarrow())
        GTEST_SKIP() << "a desktop window edits a metric row in place (see the pages journeys)";
    const DashboardList premade = getPremadeDashboards(QStringLiteral("garmin"), QStringLiteral("oura"));
    ASSERT_NO_FATAL_FAILURE(openDashboard(premade.front().name, premade.front().widgets));
    DashboardWidgetWithActionButtons *graph = itemOf(ZavorizWidgetType::Graph);
    ASSERT_NE(graph, nullptr);
    homePage()->openWidgetEditor(graph->widget());
    ZavorizPageStack &pages = *app().root().pageStack();
    GraphDataSelector *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget *top = pages.canPop() ? pages.topPage() : nullptr;
        row = top ? firstShown<GraphDataSelector>(top) : nullptr;
        return row && row->isMobileLayout();
    }));
    settleQueries();
    struct LeaveEditor {
        std::function<void()> leave;
        ~LeaveEditor() { leave(); }
    } leave{[this] {
        closeDialogs();
        popPushedPages();
    }};

    row->showEditBottomSheet();
    QWidget *sheet = waitForDialog();
    ASSERT_NE(sheet, nullptr);
    checkView(QStringLiteral("metrics_edit_metric_sheet"), sheet);
    // The filter sheet over the edit sheet, as its filter row opens it.
    row->showFilterEditorBottomSheet();
    ASSERT_TRUE(waitUntil([&] { return ZavorizDialog::topmost(&window()) != sheet; }));
    QWidget *filters = waitForDialog();
    ASSERT_NE(filters, nullptr);
    checkView(QStringLiteral("metrics_metric_filters_sheet"), filters);
    closeDialogs();

    // The limit editor of the row's edit sheet.
    row = firstShown<GraphDataSelector>(pages.topPage());
    ASSERT_NE(row, nullptr);
    row->showEditBottomSheet();
    ASSERT_NE(waitForDialog(), nullptr);
    GraphLimitEditorMobile *limits = nullptr;
    const auto findLimits = [&] {
        limits = row->editSheet() ? firstShown<GraphLimitEditorMobile>(row->editSheet()) : nullptr;
        return limits != nullptr;
    };
    ASSERT_TRUE(waitUntil(findLimits));
    if (limits->state().limits().empty()) {
        // A line of 150; the sheet is drawn anew with it.
        limits->state().setNewValueText(QStringLiteral("150"));
        ASSERT_TRUE(limits->state().addLimit());
        settle();
        ASSERT_TRUE(waitUntil([&] { return findLimits() && !limits->state().limits().empty(); }));
    }
    limits->showBottomSheet();
    ASSERT_TRUE(waitUntil([&] { return limits->sheet() != nullptr; }));
    checkView(QStringLiteral("metrics_extra_visualizations_sheet"), waitForDialog());
    limits->showEditLimitBottomSheet(0);
    ASSERT_TRUE(waitUntil([&] { return limits->editedIndex() == 0; }));
    checkView(QStringLiteral("metrics_edit_visualization_sheet"), waitForDialog());
}

// Over the cards that carry their own open button in their top right corner (last night's
// sleep, the latest training), the widget's bar of actions stands beside that button, not over
// it: the athlete's click on the button opens the night or the session, and the widget stays.
TEST_P(HomeLayout, TheCardsOwnOpenButtonsStayFreeOfTheWidgetsBar)
{
    if (isNarrow())
        GTEST_SKIP() << "a narrow window shows the bar only on a long press";
    std::vector<ZavorizWidget> cards{
        newClassicWidget(QStringLiteral("Last night"), ZavorizWidgetType::RecentSleep),
        newClassicWidget(QStringLiteral("Last run"), ZavorizWidgetType::RecentTraining)};
    ASSERT_NO_FATAL_FAILURE(openDashboard(QStringLiteral("Cards with buttons"), cards));
    auto openButtonOf = [this](ZavorizWidgetType type) -> QWidget * {
        DashboardWidgetWithActionButtons *item = itemOf(type);
        if (!item)
            return nullptr;
        if (type == ZavorizWidgetType::RecentSleep) {
            SleepCard *card = firstShown<SleepCard>(item);
            return card ? card->openButton() : nullptr;
        }
        TrainingSessionCard *card = firstShown<TrainingSessionCard>(item);
        return card ? firstShown<ZavorizIconButton>(card) : nullptr;
    };
    // With the sidebar open the cards are narrower than the whole bar beside their button.
    for (bool sidebarOpen : {false, true})
        for (ZavorizWidgetType type : {ZavorizWidgetType::RecentSleep, ZavorizWidgetType::RecentTraining}) {
            SCOPED_TRACE(widgetTypeDisplayName(type).toStdString() +
                         (sidebarOpen ? " beside the open sidebar" : ""));
            ASSERT_NO_FATAL_FAILURE(setSidebarOpen(sidebarOpen));
            ASSERT_TRUE(waitUntil([&] { return openButtonOf(type) && openButtonOf(type)->isVisible(); }));
            DashboardWidgetWithActionButtons *item = itemOf(type);
            // The pointer comes over the card on its way to the button.
            ASSERT_NO_FATAL_FAILURE(pointAt(item));
            ASSERT_TRUE(waitUntil([&] { return item->isActionBarShown(); }));
            settle();
            QWidget *button = openButtonOf(type);
            ASSERT_NE(button, nullptr);
            // What lies under the pointer at the button's centre is the button.
            const QPoint centre = button->mapTo(&window(), button->rect().center());
            QWidget *hit = window().childAt(centre);
            ASSERT_NE(hit, nullptr);
            EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
                << "under the open button: " << hit->objectName().toStdString();
            EXPECT_FALSE(item->actionBar()->geometry().intersects(
                QRect(button->mapTo(item, QPoint(0, 0)), button->size())));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(item, &leave);
        }
    // A click where the sleep card's button is, with the bar shown, opens the night; the two
    // widgets stay on the dashboard.
    DashboardWidgetWithActionButtons *sleepItem = itemOf(ZavorizWidgetType::RecentSleep);
    ASSERT_NO_FATAL_FAILURE(pointAt(sleepItem));
    ASSERT_TRUE(waitUntil([&] { return sleepItem->isActionBarShown(); }));
    settle();
    QWidget *open = openButtonOf(ZavorizWidgetType::RecentSleep);
    ASSERT_NE(open, nullptr);
    QWidget *under = window().childAt(open->mapTo(&window(), open->rect().center()));
    ASSERT_NE(under, nullptr);
    ZavorizPageStack &pages = *app().root().pageStack();
    ASSERT_NO_FATAL_FAILURE(click(under));
    EXPECT_TRUE(waitUntil([&] { return pages.canPop() && pages.topPage()->isVisible(); }));
    EXPECT_EQ(home().widgets().size(), 2u);
    popPushedPages();
}

// The top bar's list of dashboards, opened from its dropdown (on a phone a picker of its own).
TEST_P(HomeLayout, TheTopBarsListOfDashboards)
{
    const DashboardList premade = getPremadeDashboards(QStringLiteral("garmin"), QStringLiteral("oura"));
    ASSERT_NO_FATAL_FAILURE(openDashboard(premade.front().name, premade.front().widgets));
    auto *dropdown =
        firstShown<ZavorizDropdownButton>(navigation().topBar(), QStringLiteral("dashboardDropdown"));
    ASSERT_NE(dropdown, nullptr);
    if (dropdown->isMobileVariant()) {
        ASSERT_NO_FATAL_FAILURE(click(dropdown->mobileField()));
        ASSERT_NO_FATAL_FAILURE(checkDialog(QStringLiteral("top_bar_dashboards")));
        return;
    }
    QComboBox *combo = dropdown->comboBox();
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    ASSERT_TRUE(waitUntil([&] { return combo->view()->isVisible(); }));
    settle();
    checkView(QStringLiteral("top_bar_dashboards"), [combo]() -> QWidget * {
        return combo->view()->isVisible() ? combo->view()->window() : nullptr;
    });
    combo->hidePopup();
    settle();
}

LAYOUT_JOURNEY_AT_ALL_SIZES(HomeLayout);

} // namespace
} // namespace zavoriz::testing
