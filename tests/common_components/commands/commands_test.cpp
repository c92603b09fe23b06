/*
 * Exercises the command layer: the service that builds the global commands, the palette that
 * filters and runs them, and the dialog that shows them. The fixture puts fake dashboards and sync
 * progress into a registry, fixes the clock and replaces the hooks with recorders, so a test runs
 * a command's action and then reads what was recorded. Syncs and searches are futures, which a
 * test awaits directly or through a signal or condition while the event loop turns. Global
 * commands are picked by position, so the test of the list's order is the key to the index numbers
 * used in the others.
 */
#include "core/service_registry.h"
#include "app/commands/command_palette_controller.h"
#include "app/commands/global_command_service.h"
#include "app/commands/views/command_dialog.h"
#include "common_components/material_icons.h"
#include "navigation/dashboard_state.h"
#include "navigation/main_navigation_controller.h"
#include "navigation/sync_progress_source.h"
#include "integrations/provider_sync.h"
#include "providers/sync_function.h"
#include "data/database.h"
#include "data/search/search_controller.h"

#include "app/await_future.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace zavoriz {
namespace {

using testing::awaitFuture;

// A future that has already succeeded. The promise must be finished before it goes out of scope,
// since Qt cancels the future of a QPromise destroyed unfinished; the returned future keeps the
// shared state alive.
QFuture<void> doneFuture()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Records what commands ask of the dashboards instead of doing it. Switching only notes the name,
// so the current dashboard stays the first of the names. The public fields are what tests set up
// and read back.
class FakeDashboards final : public DashboardState {
public:
    bool isEditing() const override { return editing; }
    bool isLoading() const override { return false; }
    QStringList dashboardNames() const override { return names; }
    // value(0) gives an empty string, not an access out of range, when a test empties the names.
    QString currentDashboardName() const override { return names.value(0); }
    void setEditing(bool value) override { editing = value; }
    void setAddWidgetPanelShown(bool shown) override { panelShown = shown; }
    void clearSelectedWidget() override { ++cleared; }
    QFuture<void> switchToDashboard(const QString &name) override
    {
        switched << name;
        return doneFuture();
    }
    QFuture<void> loadDashboards() override { return doneFuture(); }
    QFuture<void> saveDashboard() override { return doneFuture(); }

    bool editing = false;
    bool panelShown = false;
    int cleared = 0;
    QStringList names{QStringLiteral("default"), QStringLiteral("Running")};
    QStringList switched;
};

// Sync state that a test sets by hand. The two fields are independent: progress entries do not
// make an integration count as running, so a finished sync is staged with entries in progress and
// nothing in running.
class FakeSyncProgress final : public SyncProgressSource {
public:
    bool isSyncing() const override { return !running.isEmpty(); }
    bool isIntegrationSyncing(const QString &integration) const override { return running.contains(integration); }
    QMap<QString, QList<SyncProgressEntry>> getAllSyncProgress() const override { return progress; }

    QStringList running;
    QMap<QString, QList<SyncProgressEntry>> progress;
};

struct Notice {
    CommandNoticeKind kind;
    QString title;
    QString text;
};

struct SyncCall {
    QString integration;
    QDateTime start;
    QDateTime end;
};

// Shared ground for the service and palette tests. The fakes are reachable both through the
// registry, under their interface types, and through the fixture's own pointers, so a test can
// change them after the service exists and then ask the service again.
class Commands : public ::testing::Test {
protected:
    Commands()
    {
        registry.registerNow<DashboardState>(dashboards);
        registry.registerNow<SyncProgressSource>(progress);
        // The registry keeps the service alive; the fixture's pointer does not own it.
        service = &registry.registerNow<GlobalCommandService>(std::make_shared<GlobalCommandService>(registry));
        // The clock reads the member when it is called, so sync ranges are measured from a fixed
        // noon rather than from the time of the test run.
        service->setClock([this] { return now; });
        CommandHooks hooks;
        hooks.notify = [this](CommandNoticeKind kind, const QString &title, const QString &text) {
            notices.append({kind, title, text});
        };
        hooks.openView = [this](const ViewRequest &request) {
            views.append(request);
            // Opening and closing go into one common list, because two separate records could not
            // show which of them came first.
            opened.append(QStringLiteral("view"));
        };
        hooks.closeTopmostRoute = [this] { opened.append(QStringLiteral("close")); };
        service->setHooks(hooks);
    }

    // Installs the sync function under the tag that refreshes look it up by. It notes the
    // integration and range before it asks result for a future, so a call is recorded even when
    // the sync then fails. A test that leaves this out runs with no sync function at all.
    void registerSync(std::function<QFuture<void>()> result = doneFuture)
    {
        registry.registerNow<SyncFunction>(std::make_shared<SyncFunction>(
                                               [this, result](const AvailableIntegration &integration, const SyncDateRange &range) {
                                                   syncCalls.append({integration.name, range.start, range.end});
                                                   return result();
                                               }),
                                           QString::fromLatin1(syncFunctionTag));
    }

    QStringList names(const QList<Command> &commands) const
    {
        QStringList result;
        for (const Command &command : commands)
            result << command.name;
        return result;
    }

    ServiceRegistry registry;
    std::shared_ptr<FakeDashboards> dashboards = std::make_shared<FakeDashboards>();
    std::shared_ptr<FakeSyncProgress> progress = std::make_shared<FakeSyncProgress>();
    GlobalCommandService *service = nullptr;
    QDateTime now = QDateTime(QDate(2024, 5, 20), QTime(12, 0));
    QList<Notice> notices;
    QList<ViewRequest> views;
    QStringList opened;   // "close" and "view" in the order the hooks ran
    QList<SyncCall> syncCalls;
};

TEST_F(Commands, GlobalListKeepsItsOrderWithTheDashboardsInTheMiddle)
{
    const QStringList list = names(service->getGlobalCommands({}));
    // Nineteen entries, from 0 to 18. The two Open dashboard rows, at 12 and 13, come from the two
    // names in the fake, so a third name there would move the entries after them by one, and
    // Manage tags would no longer be found at 16.
    const QStringList expected{QStringLiteral("Create new dashboard"), QStringLiteral("Edit dashboard"),
                               QStringLiteral("Add widget"), QStringLiteral("Rename dashboard"),
                               QStringLiteral("Delete dashboard"), QStringLiteral("Import dashboard"),
                               QStringLiteral("Export dashboard"), QStringLiteral("Refresh Polar integration"),
                               QStringLiteral("Refresh Oura integration"), QStringLiteral("Refresh Garmin integration"),
                               QStringLiteral("Refresh Polar for time range"), QStringLiteral("Refresh Oura for time range"),
                               QStringLiteral("Open dashboard"), QStringLiteral("Open dashboard"),
                               QStringLiteral("Import training file (.tcx, .fit)"), QStringLiteral("Custom metrics"),
                               QStringLiteral("Manage tags"), QStringLiteral("Open settings"), QStringLiteral("Refresh settings")};
    EXPECT_EQ(list, expected);
    const QList<Command> commands = service->getGlobalCommands({});
    EXPECT_EQ(commands.at(12).secondaryText, QStringLiteral("default"));
    // The dashboard's name is part of the key, which keeps the two rows with equal command names
    // distinct.
    EXPECT_EQ(commands.at(13).key(), QStringLiteral("Open dashboard|Running|home"));
    // Set by position, the context's first field makes the list end with Refresh dashboard, where
    // the empty context ends with Refresh settings.
    EXPECT_EQ(names(service->getGlobalCommands(CommandContext{true})).last(), QStringLiteral("Refresh dashboard"));
}

TEST_F(Commands, EditCommandFollowsTheEditModeAndFlipsIt)
{
    // Must be set before the list is built. A command holds its name as a plain value, so the
    // entry at 1 reads Save dashboard only if the fake is already in edit mode, and it does not
    // change when the action flips the mode.
    dashboards->editing = true;
    const QList<Command> commands = service->getGlobalCommands({});
    EXPECT_EQ(commands.at(1).name, QStringLiteral("Save dashboard"));
    commands.at(1).action();
    EXPECT_FALSE(dashboards->editing);
    commands.at(13).action();
    EXPECT_EQ(dashboards->switched, QStringList{QStringLiteral("Running")});
    // Opening the panel also drops the widget selection, and does so exactly once.
    commands.at(2).action();
    EXPECT_TRUE(dashboards->panelShown);
    EXPECT_EQ(dashboards->cleared, 1);
}

TEST_F(Commands, DialogCommandsAskForTheirViews)
{
    const QList<Command> commands = service->getGlobalCommands({});
    // Entries 3 and 16 are Rename dashboard and Manage tags. The rename view is handed the current
    // dashboard's name, default, as its text.
    commands.at(3).action();
    commands.at(16).action();
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(views.at(0).slot, ViewSlot::RenameDashboard);
    EXPECT_EQ(views.at(0).text, QStringLiteral("default"));
    EXPECT_EQ(views.at(1).slot, ViewSlot::TagList);
}

TEST_F(Commands, AddWidgetOnAMobileWindowPushesThePanelTitledAddWidget)
{
    CommandContext mobile;
    mobile.mobile = true;
    const QList<Command> commands = service->getGlobalCommands(mobile);
    ASSERT_EQ(commands.at(2).name, QStringLiteral("Add widget"));
    // The same entry as on a wide window, but another path: it asks for a view through the hook
    // and leaves the dashboard's panel flag alone. The view's title has a capital W, unlike the
    // command's name.
    commands.at(2).action();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views.at(0).slot, ViewSlot::AddWidget);
    EXPECT_EQ(views.at(0).title, QStringLiteral("Add Widget"));
    EXPECT_FALSE(dashboards->panelShown);
}

TEST_F(Commands, GarminRefreshAnnouncesAllDataAndSyncsTheLast27Days)
{
    registerSync();
    awaitFuture(service->refreshIntegration(QStringLiteral("garmin"), QStringLiteral("Garmin")));
    ASSERT_EQ(syncCalls.size(), 1);
    // 27 days of 86'400 seconds make 2'332'800. The notice speaks of all available data all the
    // same, so the text and the range are checked separately.
    EXPECT_EQ(syncCalls.at(0).start.secsTo(syncCalls.at(0).end), 2'332'800);
    EXPECT_EQ(syncCalls.at(0).end, now);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.at(0).title, QStringLiteral("Syncing Garmin"));
    EXPECT_EQ(notices.at(0).text, QStringLiteral("Starting sync for all available data..."));
    EXPECT_EQ(notices.at(1).title, QStringLiteral("Sync Complete"));
    EXPECT_EQ(notices.at(1).text, QStringLiteral("Successfully synced Garmin data"));
}

TEST_F(Commands, CompletedProgressEntriesMakeTheMessage)
{
    registerSync();
    // With nothing in running the sync counts as over, and the closing notice is made from these
    // entries: the completed texts are joined with a comma in list order, and the failed one is
    // left out. Without entries the notice is the plain "Successfully synced" text, as in the
    // Garmin test.
    progress->progress.insert(QStringLiteral("polar"),
                              {{SyncProgressEntry::Status::Completed, QStringLiteral("3 training sessions synced")},
                               {SyncProgressEntry::Status::Failed, QStringLiteral("sleep records sync failed")},
                               {SyncProgressEntry::Status::Completed, QStringLiteral("7 sleep records synced")}});
    awaitFuture(service->refreshIntegration(QStringLiteral("polar"), QStringLiteral("Polar")));
    EXPECT_EQ(notices.at(0).text, QStringLiteral("Starting sync for the past 28 days..."));
    EXPECT_EQ(notices.last().text, QStringLiteral("3 training sessions synced, 7 sleep records synced"));
}

TEST_F(Commands, AFailedSyncIsReportedWithItsError)
{
    // The failure travels inside the future instead of being thrown by the sync function itself.
    // The refresh turns it into an error notice that ends with the exception's own text, boom, and
    // posts no completion.
    registerSync([] {
        QPromise<void> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("boom")));
        promise.finish();
        return promise.future();
    });
    awaitFuture(service->refreshIntegration(QStringLiteral("polar"), QStringLiteral("Polar")));
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.at(1).kind, CommandNoticeKind::Error);
    EXPECT_EQ(notices.at(1).title, QStringLiteral("Sync Failed"));
    EXPECT_EQ(notices.at(1).text, QStringLiteral("Failed to sync Polar data: boom"));
}

// Signed out, a run fails for want of the account's token: the notice says so in plain words.
TEST_F(Commands, ASyncWithoutAnAccountSaysToSignIn)
{
    registerSync([] {
        QPromise<void> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(MissingTokenError()));
        promise.finish();
        return promise.future();
    });
    awaitFuture(service->refreshIntegration(QStringLiteral("garmin"), QStringLiteral("Garmin")));
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.at(1).kind, CommandNoticeKind::Error);
    EXPECT_EQ(notices.at(1).title, QStringLiteral("Sync Failed"));
    EXPECT_EQ(notices.at(1).text,
              QStringLiteral("Failed to sync Garmin data: you are not signed in. Sign in to your Zavoriz account first."));
}

TEST_F(Commands, ARefreshOfARunningSyncReportsNoCompletion)
{
    registerSync();
    // Naming oura as running before the refresh leaves the start notice alone in the list: success
    // must not be claimed while the progress source still says that the sync is going on.
    progress->running << QStringLiteral("oura");
    awaitFuture(service->refreshIntegration(QStringLiteral("oura"), QStringLiteral("Oura")));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0).title, QStringLiteral("Syncing Oura"));
}

TEST_F(Commands, WithoutASyncFunctionTheRefreshFails)
{
    // Nothing is registered under the sync tag here. The refresh still finishes, so the await
    // returns, and the lack is reported like a failed sync in the second notice.
    awaitFuture(service->refreshIntegration(QStringLiteral("oura"), QStringLiteral("Oura")));
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.at(1).title, QStringLiteral("Sync Failed"));
}

TEST_F(Commands, TimeRangeCancelStartsNothingAndStartSyncsTheChosenRange)
{
    registerSync();
    // Empty stands for a cancelled choice. The hook below captures this by reference, so filling
    // it later changes the answer that the second run gets.
    std::optional<std::pair<QDateTime, QDateTime>> answer;
    QDateTime offeredStart;
    // Starts from the fixture's hooks because setHooks is given a complete set: a fresh
    // CommandHooks would lose the notice recorder that the last check reads.
    CommandHooks hooks = service->hooks();
    hooks.chooseSyncRange = [&](const QString &, const QDateTime &start, const QDateTime &end) {
        offeredStart = start;
        QPromise<std::optional<std::pair<QDateTime, QDateTime>>> promise;
        promise.start();
        promise.addResult(answer ? answer : std::nullopt);
        promise.finish();
        Q_UNUSED(end);
        return promise.future();
    };
    service->setHooks(hooks);
    awaitFuture(service->refreshIntegrationWithTimeRange(QStringLiteral("polar"), QStringLiteral("Polar")));
    EXPECT_TRUE(syncCalls.isEmpty());
    // 28 days of 86'400 seconds, counted back from the fixed clock. The range is offered before
    // the answer is known, so it is set even in the cancelled run.
    EXPECT_EQ(offeredStart.secsTo(now), 2'419'200);
    answer = std::make_pair(offeredStart, now);
    awaitFuture(service->refreshIntegrationWithTimeRange(QStringLiteral("polar"), QStringLiteral("Polar")));
    ASSERT_EQ(syncCalls.size(), 1);
    EXPECT_EQ(syncCalls.at(0).start, offeredStart);
    // As this is the first notice of the whole test, it also shows that the cancelled run
    // announced nothing.
    EXPECT_EQ(notices.at(0).text, QStringLiteral("Starting sync for selected date range..."));
}

class Palette : public Commands {
protected:
    // Builds the palette from three sources: the service's global commands, the caller's extras,
    // and the entry that refreshes the integrations. The caller owns the palette, which counts as
    // open for as long as it lives.
    std::unique_ptr<CommandPaletteController> openPalette(const QList<Command> &extra = {})
    {
        const QList<Command> commands = CommandPaletteController::buildPaletteCommands(
            service->getGlobalCommands({}), extra, CommandPaletteController::refreshIntegrationsCommand(registry));
        return std::make_unique<CommandPaletteController>(commands, registry, CommandPaletteController::Options{});
    }
    // Sets the query and waits for the rebuilt list. QSignalSpy::wait counts only signals that
    // arrive while it waits, so this relies on the list changing after setQuery has returned. An
    // empty text is not waited for: the full list is expected back by the time setQuery returns. A
    // failed wait leaves only this helper, and the calling test goes on to its own checks.
    void type(CommandPaletteController &palette, const QString &text)
    {
        QSignalSpy shown(&palette, &CommandPaletteController::shownCommandsChanged);
        palette.setQuery(text);
        if (!text.isEmpty())
            ASSERT_TRUE(shown.wait(10000));
    }
};

TEST_F(Palette, ExtraCommandsAreNotDoubledAndRefreshIntegrationsComesLast)
{
    // The extras repeat the whole global list. Nineteen commands and Refresh integrations must
    // come out as 20: doubled extras would give 39, and dropping entries by name alone would lose
    // one Open dashboard row and give 19.
    auto palette = openPalette(service->getGlobalCommands({}));
    EXPECT_EQ(palette->commands().size(), service->getGlobalCommands({}).size() + 1);
    EXPECT_EQ(palette->commands().last().name, QStringLiteral("Refresh integrations"));
    // The AI entry is put in front of the shown list only; it is not among commands(), so the
    // shown list is one longer.
    EXPECT_EQ(palette->shownCommands().first().name, QStringLiteral("Ask Zavoriz AI"));
    EXPECT_EQ(palette->shownCommands().first().secondaryParts,
              QStringList{QStringLiteral("Open AI chat to ask anything about your data")});
}

TEST_F(Palette, TypingFiltersByNameIgnoringCase)
{
    auto palette = openPalette();
    type(*palette, QStringLiteral("POLAR"));
    EXPECT_EQ(names(palette->shownCommands()),
              (QStringList{QStringLiteral("Ask Zavoriz AI"), QStringLiteral("Refresh Polar integration"),
                           QStringLiteral("Refresh Polar for time range")}));
    // The AI entry stays through the filter and repeats the query as typed, capitals included,
    // although the matching ignores case.
    EXPECT_EQ(palette->shownCommands().first().secondaryParts, QStringList{QStringLiteral("Ask: POLAR")});
    EXPECT_EQ(palette->selectedIndex(), 0);
    type(*palette, QStringLiteral("dash"));
    // The AI entry, the six dashboard commands at 0, 1 and 3 to 6 of the global list, and the two
    // Open dashboard rows. Add widget, at 2, has no "dash" in its name and stays out.
    EXPECT_EQ(palette->shownCommands().size(), 1 + 6 + 2);
    type(*palette, QString());
    EXPECT_EQ(palette->shownCommands().size(), palette->commands().size() + 1);
}

TEST_F(Palette, ArrowsWrapAroundTheList)
{
    auto palette = openPalette();
    const int count = int(palette->shownCommands().size());
    // The selection starts at the top. With 19 global commands, Refresh integrations and the AI
    // entry there are 21 rows, so it goes from 0 to 20 and then back to 0.
    palette->moveSelection(-1);
    EXPECT_EQ(palette->selectedIndex(), count - 1);
    palette->moveSelection(1);
    EXPECT_EQ(palette->selectedIndex(), 0);
}

TEST_F(Palette, OnlyOnePaletteIsOpenAtATime)
{
    // This state is shared by the whole process, so the check also needs palettes from earlier
    // tests to be gone.
    EXPECT_FALSE(CommandPaletteController::isAnyOpen());
    {
        auto first = openPalette();
        EXPECT_TRUE(CommandPaletteController::isAnyOpen());
        auto second = openPalette();
        // Destroying the second palette must not clear the open state while the first still lives;
        // it ends with the first, at the close of this block.
        second.reset();
        EXPECT_TRUE(CommandPaletteController::isAnyOpen());
    }
    EXPECT_FALSE(CommandPaletteController::isAnyOpen());
}

TEST_F(Palette, ACommandForAnotherPageSwitchesThereAndRunsLater)
{
    MainNavigationController &navigation = registry.registerNow<MainNavigationController>(std::make_shared<MainNavigationController>());
    navigation.showPage(3);
    int runs = 0;
    Command command;
    command.name = QStringLiteral("X");
    command.requiredPage = RequiredPage::Integrations;
    command.action = [&] { ++runs; };
    CommandPaletteController::runCommand(command, registry);
    // Page 3 is not the one the command needs. The switch to page 5 happens within the call, but
    // the action is put off until the event loop runs, so runs is still 0 here and becomes 1 only
    // during the wait below.
    EXPECT_EQ(navigation.selectedIndex(), 5);
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 10000));
    CommandPaletteController::runCommand(command, registry);
    EXPECT_EQ(runs, 2);   // already on the page: at once
}

TEST_F(Palette, SearchRowsBecomeCommands)
{
    // Durations are seconds: 3725 / 60 gives the 62 min of the training row, and 27000 / 3600
    // gives the 7.5 hours of the sleep row. The distance 10012.34 is shown with one decimal, as
    // 10012.3m. A sleep score of 0 counts as no score and adds no part. The last row's kind is
    // unknown, yet it still becomes a command, with general texts.
    const QList<Value> rows{
        Value::map({{QStringLiteral("resultType"), QStringLiteral("training")},
                    {QStringLiteral("integration"), QStringLiteral("garmin")},
                    {QStringLiteral("type"), QStringLiteral("running")},
                    {QStringLiteral("startTime"), QStringLiteral("2024-05-01T07:30:15")},
                    {QStringLiteral("distance"), 10012.34},
                    {QStringLiteral("duration"), int64_t(3725)},
                    {QStringLiteral("tags"), Value::list({Value::map({{QStringLiteral("color"), QStringLiteral("#3B82F6")},
                                                                      {QStringLiteral("tagTypeCode"), QStringLiteral("race")}})})}}),
        Value::map({{QStringLiteral("resultType"), QStringLiteral("sleep")},
                    {QStringLiteral("integration"), QStringLiteral("oura")},
                    {QStringLiteral("date"), QStringLiteral("2024-05-02")},
                    {QStringLiteral("sleepScore"), int64_t(0)},
                    {QStringLiteral("duration"), int64_t(27000)}}),
        Value::map({{QStringLiteral("resultType"), QStringLiteral("other")}})};
    const QList<Command> commands = CommandPaletteController::commandsFromSearchRows(rows, QStringLiteral("yyyy-MM-dd"), registry);
    ASSERT_EQ(commands.size(), 3);
    EXPECT_EQ(commands.at(0).name, QStringLiteral("running"));
    EXPECT_EQ(commands.at(0).icon, materialIcon("directions_run"));
    EXPECT_EQ(commands.at(0).secondaryParts.last(), QStringLiteral("62 min"));
    EXPECT_TRUE(commands.at(0).secondaryParts.contains(QStringLiteral("10012.3m")));
    ASSERT_EQ(commands.at(0).tags.size(), 1);
    EXPECT_EQ(commands.at(0).tags.at(0).label, QStringLiteral("race"));
    EXPECT_EQ(commands.at(1).name, QStringLiteral("Sleep Session"));
    EXPECT_FALSE(commands.at(1).secondaryParts.join(QString()).contains(QStringLiteral("Score:")));
    EXPECT_EQ(commands.at(1).secondaryParts.last(), QStringLiteral("Duration: 7.5 hours"));
    EXPECT_EQ(commands.at(2).name, QStringLiteral("Item"));
    EXPECT_EQ(commands.at(2).secondaryParts.last(), QStringLiteral("Type: Unknown"));
    commands.at(0).action();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views.at(0).slot, ViewSlot::TrainingSessionDetails);
    EXPECT_EQ(views.at(0).title, QStringLiteral("Training Session"));
    // A result closes what lies on top of the window before it opens its view; an unknown kind
    // only closes.
    EXPECT_EQ(opened, (QStringList{"close", "view"}));
    commands.at(2).action();
    EXPECT_EQ(opened, (QStringList{"close", "view", "close"}));
}

// A result leaves out a figure its row does not hold instead of showing 0: a session without a
// distance, a day without calories.
TEST_F(Palette, SearchRowsLeaveOutFiguresTheRowDoesNotHold)
{
    // The strength row has no distance, and the activity row has steps but no calories. The parts
    // are compared as whole lists, so a leftover bullet would be noticed as well as a false 0:
    // 1800 seconds give 30 min, with a single bullet between it and the integration.
    const QList<Value> rows{Value::map({{QStringLiteral("resultType"), QStringLiteral("training")},
                                        {QStringLiteral("integration"), QStringLiteral("garmin")},
                                        {QStringLiteral("type"), QStringLiteral("strength")},
                                        {QStringLiteral("startTime"), QStringLiteral("2024-05-01T07:30:15")},
                                        {QStringLiteral("duration"), int64_t(1800)}}),
                            Value::map({{QStringLiteral("resultType"), QStringLiteral("activity")},
                                        {QStringLiteral("integration"), QStringLiteral("garmin")},
                                        {QStringLiteral("date"), QStringLiteral("2024-05-02")},
                                        {QStringLiteral("steps"), int64_t(11066)}})};
    const QList<Command> commands =
        CommandPaletteController::commandsFromSearchRows(rows, QStringLiteral("yyyy-MM-dd"), registry);
    ASSERT_EQ(commands.size(), 2);
    // The start is shown as the date in the given pattern, a space and the time of day. Each
    // bullet is a part of its own.
    EXPECT_EQ(commands.at(0).secondaryParts,
              (QStringList{QStringLiteral("2024-05-01 07:30:15"), QStringLiteral("•"),
                           QStringLiteral("garmin"), QStringLiteral("•"), QStringLiteral("30 min")}));
    EXPECT_EQ(commands.at(1).secondaryParts,
              (QStringList{QStringLiteral("2024-05-02"), QStringLiteral("•"), QStringLiteral("garmin"),
                           QStringLiteral("•"), QStringLiteral("11066 steps")}));
}

// Every training session found by the search is listed with the runner, whatever its sport.
TEST_F(Palette, SearchRowsOfEverySportShowTheRunner)
{
    // These rows hold only kind, integration and sport, with no start time or duration; each must
    // still become a command.
    QList<Value> rows;
    for (const char *type : {"bike", "commute", "pool swim", "walking"})
        rows << Value::map({{QStringLiteral("resultType"), QStringLiteral("training")},
                            {QStringLiteral("integration"), QStringLiteral("garmin")},
                            {QStringLiteral("type"), QString::fromLatin1(type)}});
    const QList<Command> commands =
        CommandPaletteController::commandsFromSearchRows(rows, QStringLiteral("yyyy-MM-dd"), registry);
    ASSERT_EQ(commands.size(), 4);
    for (const Command &command : commands)
        EXPECT_EQ(command.icon, materialIcon("directions_run")) << command.name.toStdString();
}

TEST_F(Palette, TheNewestSearchWins)
{
    // Holds the unfinished promise of each search in the order the searches began, so the test
    // decides when and in which order they are answered.
    QList<std::shared_ptr<QPromise<QList<Value>>>> pending;
    registry.registerNow<PaletteSearchFunction>(std::make_shared<PaletteSearchFunction>([&](const QString &) {
        auto promise = std::make_shared<QPromise<QList<Value>>>();
        promise->start();
        pending.append(promise);
        return promise->future();
    }));
    auto palette = openPalette();
    palette->setQuery(QStringLiteral("a"));
    // The search may begin only after setQuery has returned. Waiting for it here makes sure that
    // the search for "a" is really under way when "ab" is typed; otherwise there might be no older
    // answer to ignore.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.size() == 1; }, 10000));
    palette->setQuery(QStringLiteral("ab"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.size() == 2; }, 10000));
    QSignalSpy shown(palette.get(), &CommandPaletteController::shownCommandsChanged);
    pending.at(1)->addResult(QList<Value>{Value::map({{QStringLiteral("resultType"), QStringLiteral("other")}})});
    pending.at(1)->finish();
    ASSERT_TRUE(shown.wait(10000));
    // The late answer to "a" is empty. If it were taken, Item would vanish, and as no command name
    // contains "ab", the AI entry would be the last row.
    pending.at(0)->addResult(QList<Value>{});
    pending.at(0)->finish();
    // Lets a continuation queued by the late answer run, and then one that it queues in turn,
    // before the list is read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(palette->shownCommands().last().name, QStringLiteral("Item"));
    EXPECT_EQ(palette->shownCommands().first().secondaryParts, QStringList{QStringLiteral("Ask: ab")});
}

TEST_F(Palette, SearchRowsComeFromTheGenericSearchOverTheDatabase)
{
    QTemporaryDir dir;
    auto &database = registry.registerNow<ZavorizDatabase>(std::make_shared<ZavorizDatabase>(dir.path()));
    // With foreign keys not enforced, the session can name device d, for which no row is inserted.
    // Both statements are waited for, so the session is stored before the palette searches.
    database.write<qint64>([](Connection &c) { return c.execute(QStringLiteral("PRAGMA foreign_keys = OFF")); }).waitForFinished();
    database
        .execute(QStringLiteral("INSERT INTO training_sessions (id, integration, type, device_id, start_time, total_distance, "
                                "duration_seconds) VALUES ('s1', 'polar', 'trail_running', 'd', 1704465000, 12000.0, 3600)"))
        .waitForFinished();
    auto palette = openPalette();
    // The test registers neither a search function nor this controller: opening the palette must
    // leave the controller in the registry, and the search reaches the database through it.
    ASSERT_TRUE(registry.isRegistered<SearchController>());
    type(*palette, QStringLiteral("trail"));
    ASSERT_FALSE(palette->shownCommands().isEmpty());
    const Command &row = palette->shownCommands().last();
    EXPECT_EQ(row.name, QStringLiteral("trail_running"));
    EXPECT_TRUE(row.secondaryParts.contains(QStringLiteral("polar")));
    EXPECT_EQ(row.secondaryParts.last(), QStringLiteral("60 min"));
    // The single hit must also be held by the controller itself, not only be shown as a palette
    // row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return registry.get<SearchController>().results().size() == 1; }, 10000));
    // Taken down from the user to the used: palette, search controller, database. The registry
    // belongs to the fixture and outlives this body, while dir removes its folder when the body
    // ends, so the database has to leave the registry before that.
    palette.reset();
    registry.unregister<SearchController>();
    registry.unregister<ZavorizDatabase>();
}

// The selected entry comes into view whole: arrow up on the first entry wraps to the last one
// and scrolls the list to its very end, its second line and rounded corners included.
TEST(PaletteView, ArrowUpOnTheFirstEntryShowsTheWholeLastEntry)
{
    QList<Command> commands;
    // Enough two-line rows to overflow the dialog's list. With the AI entry in front there are 31
    // rows, so the last index is 30, not 29.
    for (int i = 0; i < 30; ++i) {
        Command command;
        command.name = QStringLiteral("Command %1").arg(i);
        command.secondaryText = QStringLiteral("Second line");
        commands << command;
    }
    QWidget host;
    host.resize(1000, 800);
    // The host owns the dialog and is given no layout, so nothing else sizes the dialog; that is
    // done by hand on the next line.
    auto *dialog = new CommandDialog(commands, false, &host);
    dialog->resize(dialog->sizeHint());
    host.show();
    auto *scroll = dialog->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QWidget *list = dialog->listView();
    // Waits until the layout has run and the list overflows its view. Until then the scroll bar's
    // maximum is 0, and comparing value with maximum would pass without any scrolling.
    QTRY_VERIFY(list->height() >= list->minimumHeight() && scroll->verticalScrollBar()->maximum() > 0);
    // The keys go to the search field, not to the list: the arrows have to move the selection
    // while the focus stays where the user types.
    QTest::keyClick(dialog->searchField(), Qt::Key_Up);
    ASSERT_EQ(dialog->controller().selectedIndex(), 30);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    // One step down from the last row wraps to index 0, and the list must scroll back to the very
    // top with it.
    QTest::keyClick(dialog->searchField(), Qt::Key_Down);
    ASSERT_EQ(dialog->controller().selectedIndex(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace zavoriz
