/*
 * Drives the integration page controllers against fakes for the account service and the backend. A
 * test usually signs in, builds a controller from world.services(), waits for the future it
 * returns and then compares the controller's state with what the world recorded, such as backend
 * calls and toasts. waitFor and waitUntil run the Qt event loop, so replies are handled while the
 * test waits. The sign-in has to come before a status check that expects a link, since the links
 * are read from the account's record.
 */
#include "integrations/integration_view_controller.h"
#include "integrations/integrations_page_controller.h"
#include "integrations/oauth/oauth_helper.h"

#include "integrations/pages/integration_pages_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

class IntegrationPages : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the recorded calls and toasts start empty.
    // The default world links polar, strava and garmin; oura stays unlinked.
    IntegrationPagesWorld world;
};

struct DisconnectCase {
    const char *name;
    int status;
    bool staysConnected;
    const char *toastMessage;   // "" for none
};

class Disconnect : public IntegrationPages, public ::testing::WithParamInterface<DisconnectCase> {};

}  // namespace

// Only 200 and 204 drop the connection. With 404, for example, the page stays connected, shows one
// error toast worded for that status and logs the address it called.
TEST_P(Disconnect, AcceptsOnly200Or204AndToastsARefusal)
{
    const DisconnectCase &c = GetParam();
    world.signIn();
    world.backend.setConnectionDeleteStatus(c.status);
    PolarIntegrationInfoController polar(world.services(), world.polarImport());
    waitFor(polar.checkWebIntegrationStatus());
    // Without this, the success cases would also pass on a page that had never been connected.
    ASSERT_TRUE(polar.isConnected());

    LogCapture log;
    waitFor(polar.disconnectOauth());

    EXPECT_EQ(polar.isConnected(), c.staysConnected);
    const auto calls = world.backend.callsTo("DELETE", "/api/polar/connection-status");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].authorization, "Bearer " + world.account->idToken()->toStdString());
    // An empty message starts with its terminating zero, so 204 and 200 take the else branch,
    // where no toast may appear.
    if (*c.toastMessage) {
        ASSERT_EQ(world.toasts.size(), 1u);
        EXPECT_EQ(world.toasts[0].title, "Error");
        EXPECT_EQ(world.toasts[0].message, QString::fromUtf8(c.toastMessage));
        EXPECT_EQ(world.toasts[0].type, SnackbarType::Error);
        EXPECT_TRUE(log.contains(QStringLiteral("Error disconnecting from ") + world.backend.baseUrl() +
                                 QStringLiteral("/api/polar/connection-status")));
    } else {
        EXPECT_TRUE(world.toasts.empty());
    }
    // The token never reaches the log.
    EXPECT_FALSE(log.contains(*world.account->idToken()));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, Disconnect,
    ::testing::Values(DisconnectCase{"no_content", 204, false, ""}, DisconnectCase{"ok", 200, false, ""},
                      DisconnectCase{"not_found", 404, true, "Resource not found in Polar Flow"},
                      DisconnectCase{"unauthorized", 401, true, "Your Polar Flow connection has expired. Please reconnect."},
                      DisconnectCase{"server_error", 500, true, "An unexpected error occurred. Please try again later."}),
    [](const auto &info) { return std::string(info.param.name); });

// The account's cached record still names polar after the disconnect. The next check has to go
// past it to the backend, or the page would turn back to connected.
TEST_F(IntegrationPages, AfterADisconnectTheNextCheckReadsTheBackendAgain)
{
    world.signIn();
    PolarIntegrationInfoController polar(world.services(), world.polarImport());
    waitFor(polar.checkWebIntegrationStatus());
    ASSERT_TRUE(polar.isConnected());
    waitFor(polar.disconnectOauth());
    // Counted after the disconnect, so the one extra read expected below belongs to the check
    // alone. signIn() has already waited for the notifier's own background read.
    const size_t reads = world.backend.callsTo("GET", "/api/users/me").size();

    // Within the account's 30 seconds; the cached record still lists polar.
    waitFor(polar.checkWebIntegrationStatus());

    EXPECT_FALSE(polar.isConnected());
    EXPECT_EQ(world.backend.callsTo("GET", "/api/users/me").size(), reads + 1);
}

// The account is never signed in here, so the disconnect has to end in an error toast before a
// request is sent.
TEST_F(IntegrationPages, DisconnectWhileSignedOutSendsNothing)
{
    GarminIntegrationInfoController garmin(world.services(), world.garminImport());
    waitFor(garmin.disconnectOauth());
    EXPECT_TRUE(world.backend.callsTo("DELETE", "/api/garmin/connection-status").empty());
    ASSERT_EQ(world.toasts.size(), 1u);
    EXPECT_EQ(world.toasts[0].title, "Error");
}

TEST_F(IntegrationPages, StatusFollowsTheNamesTheAccountLists)
{
    world.signIn();   // polar, strava, garmin
    GarminIntegrationInfoController garmin(world.services(), world.garminImport());
    PolarIntegrationInfoController polar(world.services(), world.polarImport());
    OuraIntegrationInfoController oura(world.services());
    // Attached before the check, because a spy counts only signals sent after it exists. It
    // watches garmin alone, so the count of 1 is garmin's change to connected.
    QSignalSpy changed(&garmin, &IntegrationInfoController::isConnectedChanged);
    waitFor(garmin.checkWebIntegrationStatus());
    waitFor(polar.checkWebIntegrationStatus());
    waitFor(oura.checkWebIntegrationStatus());
    EXPECT_TRUE(garmin.isConnected());
    EXPECT_TRUE(polar.isConnected());
    EXPECT_FALSE(oura.isConnected());
    EXPECT_EQ(changed.count(), 1);
}

// Covers an account object without a user and an accessor that returns no account at all. In both
// cases the check must still finish.
TEST_F(IntegrationPages, SignedOutEveryPageIsDisconnected)
{
    waitFor(world.account->initialize());
    OuraIntegrationInfoController oura(world.services());
    oura.onInit();
    waitFor(oura.checkWebIntegrationStatus());
    EXPECT_FALSE(oura.isConnected());
    IntegrationPageServices none = world.services();
    none.account = [] { return nullptr; };
    OuraIntegrationInfoController withoutAccount(none);
    waitFor(withoutAccount.checkWebIntegrationStatus());
    EXPECT_FALSE(withoutAccount.isConnected());
}

TEST_F(IntegrationPages, StartSyncHandsItsOwnEntryAndTheRange)
{
    OuraIntegrationInfoController oura(world.services());
    const SyncDateRange week = SyncDateRange::lastDays(7);
    waitFor(oura.startSync(week));
    ASSERT_EQ(world.syncs.size(), 1u);
    EXPECT_EQ(world.syncs[0].entry, AvailableIntegration::oura());
    EXPECT_EQ(world.syncs[0].range, week);
    // The default range is the 365 days before the controller was made.
    EXPECT_EQ(oura.dateRange().start.secsTo(oura.dateRange().end), 365LL * 24 * 3600);
}

// The name becomes the last part of the opened path, so an unsuitable one must give false and open
// nothing: after four calls the list holds one address.
TEST(OAuthStart, OpensOnlyTheStartPageOfACatalogueName)
{
    QStringList opened;
    UrlOpener::setHandler([&opened](const QString &url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(waitFor(OAuthHelper::startOAuthFlow("polar", "https://web.example")).result());
    EXPECT_FALSE(waitFor(OAuthHelper::startOAuthFlow("../admin", "https://web.example")).result());
    EXPECT_FALSE(waitFor(OAuthHelper::startOAuthFlow("apple_health", "https://web.example")).result());
    EXPECT_FALSE(waitFor(OAuthHelper::startOAuthFlow("", "https://web.example")).result());
    // The handler refers to the local list, so it is removed before that list goes out of scope.
    UrlOpener::setHandler({});
    EXPECT_EQ(opened, QStringList{"https://web.example/oauth-start/polar"});
    EXPECT_EQ(webDashboardAddress("https://web.example:8443"), "web.example:8443/dashboard");
    EXPECT_EQ(webDashboardAddress("https://app.zavoriz.example"), "app.zavoriz.example/dashboard");
}

// Passing in the current time makes the defaults exact: 28 days before 10 May 12:00 is 12 April
// 12:00. The default start counts from now, not from the picked end.
TEST(SyncRangeFromPick, MissingStartIs28DaysBackAndMissingEndIsNow)
{
    const QDateTime now(QDate(2024, 5, 10), QTime(12, 0));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    const QDateTime end(QDate(2024, 2, 1), QTime(0, 0));
    EXPECT_EQ(syncRangeFromPick(start, end, now), (SyncDateRange{start, end}));
    EXPECT_EQ(syncRangeFromPick(std::nullopt, end, now), (SyncDateRange{now.addDays(-28), end}));
    EXPECT_EQ(syncRangeFromPick(start, std::nullopt, now), (SyncDateRange{start, now}));
    EXPECT_EQ(syncRangeFromPick(std::nullopt, std::nullopt, now), (SyncDateRange{now.addDays(-28), now}));
}

TEST_F(IntegrationPages, PageControllerListsTheAccountsIntegrationsAndKeepsTheSelection)
{
    IntegrationsPageController signedOut([] { return nullptr; });
    waitFor(signedOut.checkZavorizProIntegrations());
    EXPECT_TRUE(signedOut.activeIntegrations().isEmpty());

    world.signIn();
    IntegrationsPageController page([this] { return world.account.get(); });
    waitFor(page.checkZavorizProIntegrations());
    QStringList names;
    for (const IntegrationWithMethod &link : page.activeIntegrations())
        names << link.name;
    EXPECT_EQ(names, (QStringList{"polar", "strava", "garmin"}));
    QSignalSpy selected(&page, &IntegrationsPageController::selectedIntegrationChanged);
    page.setSelectedIntegration(AvailableIntegration::polar());
    // Choosing the entry that is already selected sends no signal, so the two calls count as one
    // change.
    page.setSelectedIntegration(AvailableIntegration::polar());
    EXPECT_EQ(selected.count(), 1);
    page.setSelectedIntegration(std::nullopt);
    EXPECT_FALSE(page.selectedIntegration().has_value());
}

// The controller starts before the account signs in: following the account, it lists the
// account's integrations once signed in.
TEST_F(IntegrationPages, PageControllerFollowsAnAccountThatSignsInLater)
{
    IntegrationsPageController page([this] { return world.account.get(); });
    page.followAccount(*world.account);
    ASSERT_TRUE(waitUntil([&] { return page.activeIntegrations().isEmpty(); }));
    world.signIn();
    // Nothing here asks the page to check again, so the three entries can only come from following
    // the account.
    ASSERT_TRUE(waitUntil([&] { return page.activeIntegrations().size() == 3; }));
}

TEST_F(IntegrationPages, ViewControllerTellsWhetherTheShownEntryIsConnected)
{
    world.signIn();
    IntegrationViewController view([this] { return world.account.get(); });
    view.setIntegration(AvailableIntegration::garmin());
    // The lookup's end shows as isLoading turning false; isEnabled is read only after that, so
    // that it speaks for the entry now shown.
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading(); }));
    EXPECT_TRUE(view.isEnabled());
    view.setIntegration(AvailableIntegration::oura());
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading(); }));
    EXPECT_FALSE(view.isEnabled());
    view.setIntegration(AvailableIntegration::appleHealth());
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading(); }));
    EXPECT_FALSE(view.isEnabled());
}
