/*
 * Runs the account code against a fake account service and a fake backend: sign-in, restored and
 * expired sessions, token refresh, sign-out, deletion and the user record. AccountFlows builds the
 * clients and only records the synchronisations the notifier asks for; startApp rebuilds client
 * and notifier over the same session file to stand for a restart. Much of the work follows from
 * queued auth events, so tests wait with waitFor for a future, with waitUntil for a state, and
 * with settle when nothing further should happen. GetMe and AccountSecrets reuse the fixture, the
 * latter with the request log and the log file in use.
 */
#include "platform/http_client.h"
#include "platform/zavoriz_config.h"
#include "http_logs/request_log_interceptor.h"
#include "http_logs/request_log_provider.h"
#include "authentication/account_setup.h"
#include "authentication/auth_notifier.h"
#include "authentication/user_endpoints.h"
#include "platform/cloud_account_client.h"

#include "fakes/fake_account_service.h"
#include "fakes/fake_backend.h"
#include "support/log_capture.h"
#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zavoriz;
using zavoriz::testing::FakeAccountService;
using zavoriz::testing::FakeBackend;
using zavoriz::testing::FakeCall;
using zavoriz::testing::LogCapture;

namespace {

// Runs the event loop until the future is done (the work itself is never timed).
template <typename T> QFuture<T> waitFor(QFuture<T> future)
{
    // A failed future counts as finished too: its exception stays inside and comes out only when
    // the test calls result or waitForFinished on what is returned. After 20 seconds the loop
    // gives up and the expectation below fails.
    QElapsedTimer guard;
    guard.start();
    while (!future.isFinished() && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(future.isFinished());
    return future;
}

template <typename Predicate> bool waitUntil(Predicate predicate)
{
    QElapsedTimer guard;
    guard.start();
    while (!predicate() && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so the result is right also when the condition came true in the last round
    // or the time ran out.
    return predicate();
}

// Drains queued events (auth-state deliveries) and the work they start.
void settle()
{
    // A round ends as soon as no event is pending, so this is short and does not wait for an
    // answer still under way; waitUntil is for that.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct SyncCall {
    QString integration;
    QDateTime start;
    QDateTime end;
};

} // namespace

// The fakes first: members are destroyed in reverse order, so every client goes before them.
class AccountFlows : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeAccountService service;
    // Looks a token up at the account service, so both fakes agree on which user it stands for.
    FakeBackend backend{[this](const std::string &token) { return service.userForAccessToken(token); }};
    std::string userId = service.addUser("athlete@example.com", "correct horse");
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<UserEndpoints> users;
    std::unique_ptr<CloudAccountClient> client;
    std::unique_ptr<AuthNotifier> notifier;
    std::vector<SyncCall> syncs;
    QString failingSync; // the integration whose synchronisation fails

    void SetUp() override
    {
        HttpClientOptions options;
        options.consoleTrace = false;
        http = std::make_unique<HttpClient>(options);
        users = std::make_unique<UserEndpoints>(*http, backend.baseUrl());
        // Three links are recorded, of which strava is not one the app synchronises; a complete
        // synchronisation therefore leaves 2 entries in syncs.
        backend.addUserRecord({userId, "athlete@example.com"}, {"polar", "strava", "garmin"});
        startApp();
    }

    void TearDown() override
    {
        // The notifier refers to client and users, and users to http, so each goes before what it
        // refers to.
        notifier.reset();
        client.reset();
        users.reset();
        http.reset();
    }

    QString sessionFile() const { return dir.filePath(QStringLiteral("account/session.json")); }

    // A fresh start of the app: a new account client over the stored session and a new notifier.
    void startApp()
    {
        // The old notifier refers to the old client, so it has to go before the client is
        // replaced.
        notifier.reset();
        client = std::make_unique<CloudAccountClient>(
            CloudAccountClient::Options{service.baseUrl(), QStringLiteral("test-key"), sessionFile(), 20000});
        notifier = std::make_unique<AuthNotifier>(
            *client, *users, [this](const AvailableIntegration &entry, const SyncDateRange &range) {
                // Recorded before the outcome is decided, so a failing integration appears in
                // syncs as well.
                syncs.push_back({entry.name, range.start, range.end});
                QPromise<void> done;
                done.start();
                if (entry.name == failingSync)
                    done.setException(std::make_exception_ptr(std::runtime_error("the provider refused")));
                done.finish();
                return done.future();
            });
    }

    void signInThroughClient()
    {
        // Goes past the notifier and leaves a stored session behind, which startApp then finds as
        // if from an earlier run.
        waitFor(client->signInWithPassword(QStringLiteral("athlete@example.com"),
                                           QStringLiteral("correct horse")));
    }

    QString currentToken() const
    {
        // Empty without a session, so a test that needs the token after a sign-out has to fetch it
        // before.
        return client->currentSession() ? client->currentSession()->accessToken : QString();
    }
};

TEST_F(AccountFlows, StartWithoutStoredSessionIsSignedOutWithoutBackendCalls)
{
    waitFor(notifier->initialize());
    // Gives calls that must not come a chance to show up before the lists are checked.
    settle();
    EXPECT_FALSE(notifier->sessionUser().has_value());
    EXPECT_FALSE(notifier->userInfo().has_value());
    EXPECT_FALSE(notifier->idToken().has_value());
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_TRUE(syncs.empty());
}

TEST_F(AccountFlows, SignInLoadsTheRecordAndSynchronisesTheLinkedIntegrations)
{
    waitFor(notifier->initialize());
    QSignalSpy changed(notifier.get(), &AuthNotifier::changed);
    const AccountSession session =
        waitFor(notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                     QStringLiteral("correct horse")))
            .result();
    EXPECT_FALSE(session.accessToken.isEmpty());
    ASSERT_TRUE(notifier->userInfo().has_value());
    EXPECT_EQ(notifier->userInfo()->user.email, QStringLiteral("athlete@example.com"));
    EXPECT_GE(changed.count(), 1);
    // The synchronisation may start only after the sign-in future is done, from a queued event, so
    // it is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return syncs.size() == 2; }));
    EXPECT_EQ(notifier->sessionUser()->id, QString::fromStdString(userId));
    EXPECT_EQ(notifier->idToken(), session.accessToken);
    // polar and garmin in the record's order; strava is not an integration of the app.
    EXPECT_EQ(syncs[0].integration, QStringLiteral("polar"));
    EXPECT_EQ(syncs[1].integration, QStringLiteral("garmin"));
    // 28 days of 24 hours, which is 2,419,200 seconds.
    EXPECT_EQ(syncs[0].start.secsTo(syncs[0].end), 28 * 24 * 3600);
    // The password travelled only to the account service, in the sign-in body.
    for (const FakeCall &call : backend.calls())
        EXPECT_EQ(call.body.find("correct horse"), std::string::npos);
}

// One integration that cannot be synchronised does not keep the others from it; the failure is
// still passed on once all were asked.
TEST_F(AccountFlows, AFailedSynchronisationStillLetsTheNextIntegrationsSynchronise)
{
    // polar comes first in the record, so garmin shows whether the work went on after the failure.
    failingSync = QStringLiteral("polar");
    waitFor(notifier->initialize());
    waitFor(notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                 QStringLiteral("correct horse")));
    ASSERT_TRUE(waitUntil([&] { return syncs.size() == 2; }));
    EXPECT_EQ(syncs[1].integration, QStringLiteral("garmin"));

    // Emptied so that the 2 entries expected below come from the direct call alone.
    syncs.clear();
    QFuture<void> again = notifier->syncAllIntegrations();
    waitFor(again);
    ASSERT_EQ(syncs.size(), 2u);
    // waitForFinished throws the exception kept in the future; waitFor has only seen that the
    // future ended.
    EXPECT_THROW(again.waitForFinished(), std::runtime_error);
}

TEST_F(AccountFlows, WrongPasswordFailsWithTheServiceErrorCode)
{
    waitFor(notifier->initialize());
    auto future = waitFor(
        notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"), QStringLiteral("no")));
    // Caught by hand rather than with EXPECT_THROW, because the code and status inside the error
    // are checked too.
    try {
        future.waitForFinished();
        ADD_FAILURE() << "sign-in succeeded";
    } catch (const AccountError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("invalid_credentials"));
        EXPECT_EQ(e.status(), 400);
    }
    EXPECT_FALSE(notifier->sessionUser().has_value());
    EXPECT_FALSE(QFile::exists(sessionFile()));
}

TEST_F(AccountFlows, StoredSessionIsKeptInAUserOnlyFileAndRestoredAtStartUp)
{
    signInThroughClient();
    const QString token = currentToken();
    ASSERT_TRUE(QFile::exists(sessionFile()));
    struct stat info {};
    ASSERT_EQ(::stat(sessionFile().toLocal8Bit().constData(), &info), 0);
    // 0777 cuts the permission bits out of the mode; 0600 leaves reading and writing to the owner
    // and nothing to group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    startApp();
    // The new client holds the stored session from its construction on, before initialize is
    // called.
    ASSERT_TRUE(client->currentSession().has_value());
    EXPECT_EQ(client->currentSession()->accessToken, token);
    waitFor(notifier->initialize());
    EXPECT_TRUE(notifier->userInfo().has_value()); // asked during initialize
    EXPECT_GE(backend.callsTo("GET", "/api/users/me").size(), 1u);
    // The initial-session event asks again and synchronises.
    ASSERT_TRUE(waitUntil([&] { return syncs.size() == 2; }));
    // One request from initialize and one from the event make 2; more would pass as well.
    EXPECT_GE(backend.callsTo("GET", "/api/users/me").size(), 2u);
}

TEST_F(AccountFlows, ExpiredStoredSessionIsRefreshedAtStartUp)
{
    // A lifetime of -60 seconds makes the token expired from the moment it is issued, so the test
    // need not wait for it to run out.
    service.setAccessTokenLifetime(-60);
    signInThroughClient();
    const QString expired = currentToken();
    // Set back before the restart, so the refreshed token is valid for an hour.
    service.setAccessTokenLifetime(3600);
    startApp();
    ASSERT_TRUE(client->currentSession()->isExpired());
    waitFor(notifier->initialize());
    EXPECT_EQ(service.callsTo("/auth/v1/token").back().query, "grant_type=refresh_token");
    ASSERT_TRUE(notifier->userInfo().has_value());
    EXPECT_NE(currentToken(), expired);
    EXPECT_EQ(notifier->idToken(), currentToken());
    EXPECT_EQ(backend.callsTo("GET", "/api/users/me").back().authorization,
              "Bearer " + currentToken().toStdString());
}

TEST_F(AccountFlows, ExpiredSessionWhoseRefreshFailsEndsSignedOut)
{
    service.setAccessTokenLifetime(-60);
    signInThroughClient();
    // With the access token expired and the refresh token refused nothing usable is left, so the
    // client has to drop the session and its file.
    service.revokeRefreshTokens();
    startApp();
    LogCapture log;
    waitFor(notifier->initialize());
    settle();
    EXPECT_FALSE(notifier->sessionUser().has_value());
    EXPECT_FALSE(notifier->userInfo().has_value());
    EXPECT_FALSE(client->currentSession().has_value());
    EXPECT_FALSE(QFile::exists(sessionFile()));
    EXPECT_TRUE(log.contains(QStringLiteral("Refreshing the stored session failed")));
    EXPECT_TRUE(syncs.empty());
}

TEST_F(AccountFlows, TokenRefreshReloadsTheRecordWithoutSyncOrThrottle)
{
    signInThroughClient();
    startApp();
    waitFor(notifier->initialize());
    ASSERT_TRUE(waitUntil([&] { return syncs.size() == 2; }));
    // The work of the start-up has to be over before the counts are taken, or late requests would
    // be put down to the refresh.
    settle();
    const size_t gets = backend.callsTo("GET", "/api/users/me").size();
    const std::optional<QDateTime> lastReload = notifier->lastReload();
    QSignalSpy changed(notifier.get(), &AuthNotifier::changed);
    waitFor(client->refreshSession());
    // Exactly one further request is expected: the refreshed token brings the record anew at once,
    // without regard to the 30 seconds between reloads.
    ASSERT_TRUE(waitUntil(
        [&] { return backend.callsTo("GET", "/api/users/me").size() == gets + 1 && changed.count() > 0; }));
    settle();
    EXPECT_EQ(syncs.size(), 2u);
    // An unchanged lastReload shows that this path leaves the limit on reload alone.
    EXPECT_EQ(notifier->lastReload(), lastReload);
    EXPECT_EQ(backend.callsTo("GET", "/api/users/me").back().authorization,
              "Bearer " + currentToken().toStdString());
}

TEST_F(AccountFlows, SignOutClearsTheStateTheSessionAndTheFile)
{
    waitFor(notifier->initialize());
    waitFor(notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                 QStringLiteral("correct horse")));
    // Kept now, since the client holds no session after the sign-out; the logout call must still
    // have carried this token.
    const std::string token = currentToken().toStdString();
    QSignalSpy changed(notifier.get(), &AuthNotifier::changed);
    waitFor(notifier->signOut());
    settle();
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(notifier->userInfo().has_value());
    EXPECT_FALSE(notifier->sessionUser().has_value());
    EXPECT_FALSE(notifier->idToken().has_value());
    EXPECT_FALSE(QFile::exists(sessionFile()));
    ASSERT_FALSE(service.callsTo("/auth/v1/logout").empty());
    EXPECT_EQ(service.callsTo("/auth/v1/logout").back().authorization, "Bearer " + token);
}

TEST_F(AccountFlows, LateUserRecordNeverBringsBackAUserAfterSignOut)
{
    signInThroughClient();
    startApp();
    waitFor(notifier->initialize());
    settle();
    // 300 ms hold the answer back so that the sign-out can overtake it.
    backend.setMeDelay(std::chrono::milliseconds(300));
    QFuture<void> reload = notifier->reload(); // its answer is on its way ...
    waitFor(notifier->signOut());              // ... while the user signs out
    // The late answer must have arrived before the checks, or they would prove nothing.
    waitFor(reload);
    settle();
    EXPECT_FALSE(notifier->userInfo().has_value());
    EXPECT_FALSE(notifier->sessionUser().has_value());
}

TEST_F(AccountFlows, ReloadAsksTheBackendAtMostOnceIn30Seconds)
{
    signInThroughClient();
    waitFor(notifier->reload());
    const size_t gets = backend.callsTo("GET", "/api/users/me").size();
    QSignalSpy changed(notifier.get(), &AuthNotifier::changed);
    // Follows at once, inside the 30 seconds, so it must neither ask the backend nor announce a
    // change.
    waitFor(notifier->reload());
    EXPECT_EQ(backend.callsTo("GET", "/api/users/me").size(), gets);
    EXPECT_EQ(changed.count(), 0);
    const QList<IntegrationWithMethod> links = waitFor(notifier->getActiveIntegrations()).result();
    // All 3 links come back, strava included, though only 2 of them are synchronised.
    EXPECT_EQ(links.size(), 3);
}

TEST_F(AccountFlows, IdTokenNeedsTheSessionUserEvenIfTheClientHoldsASession)
{
    signInThroughClient();
    EXPECT_TRUE(client->currentSession().has_value());
    EXPECT_FALSE(notifier->idToken().has_value()); // not initialised: no session user yet
    // Asking for the integrations is enough to set the session user, after which idToken gives the
    // client's token.
    EXPECT_TRUE(waitFor(notifier->getActiveIntegrations()).result().size() == 3);
    EXPECT_EQ(notifier->idToken(), currentToken());
}

TEST_F(AccountFlows, DeleteSelfSignsOutOnSuccessAndStaysSignedInOnRefusal)
{
    waitFor(notifier->initialize());
    auto noUser = waitFor(notifier->deleteSelf());
    EXPECT_THROW(noUser.waitForFinished(), AccountOperationError);

    waitFor(notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                 QStringLiteral("correct horse")));
    // The refusal's status ends up in the error message, and the user stays signed in because
    // nothing was deleted.
    backend.setDeleteStatus(404);
    auto refused = waitFor(notifier->deleteSelf());
    try {
        refused.waitForFinished();
        ADD_FAILURE();
    } catch (const AccountOperationError &e) {
        EXPECT_STREQ(e.what(), "Failed to delete account, 404");
    }
    EXPECT_TRUE(notifier->userInfo().has_value());

    backend.setDeleteStatus(204);
    // A failure would be thrown here and fail the test, as waitFor alone does not show it.
    waitFor(notifier->deleteSelf()).waitForFinished();
    EXPECT_FALSE(notifier->userInfo().has_value());
    EXPECT_FALSE(client->currentSession().has_value());
    EXPECT_FALSE(backend.hasUserRecord(userId));
}

TEST_F(AccountFlows, EveryBackendCallCarriesTheBearerToken)
{
    waitFor(notifier->initialize());
    waitFor(notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                 QStringLiteral("correct horse")));
    // The user record arrives with the signed-in event's getMe; delete needs it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->userInfo().has_value(); }, 10000));
    settle();
    backend.setDeleteStatus(204);
    // Taken before deleteSelf, which ends the session; the recorded requests are compared with it
    // afterwards.
    const std::string token = currentToken().toStdString();
    waitFor(notifier->deleteSelf()).waitForFinished();
    // The record is read once or twice (sign-in and its auth event may overlap), then deleted.
    ASSERT_FALSE(backend.callsTo("GET", "/api/users/me").empty());
    ASSERT_EQ(backend.callsTo("DELETE", "/api/users/me").size(), 1u);
    for (const FakeCall &call : backend.calls())
        EXPECT_EQ(call.authorization, "Bearer " + token) << call.method << " " << call.path;
    for (const FakeCall &call : service.calls())
        EXPECT_EQ(call.apiKey, "test-key");
}

TEST_F(AccountFlows, TokensAndPasswordsNeverReachTheLog)
{
    LogCapture log;
    waitFor(notifier->initialize());
    waitFor(notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                 QStringLiteral("correct horse")));
    settle();
    waitFor(client->refreshSession());
    settle();
    waitFor(notifier->signOut());
    settle();
    // Shows that the capture works at all; without this the loop below would also pass on an empty
    // list.
    EXPECT_TRUE(log.contains(QStringLiteral("Auth state changed: ")));
    for (const QString &message : log.messages()) {
        EXPECT_FALSE(message.contains(QStringLiteral("access-"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("refresh-"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("correct horse"))) << message.toStdString();
    }
}

// getMe against the fake backend.
class GetMe : public AccountFlows {
protected:
    std::optional<ZavorizUserInfo> getMe(const QString &token)
    {
        // result throws if the future failed, so the tests rely on getMe reporting failures as an
        // empty optional.
        return waitFor(users->getMe(token)).result();
    }
};

TEST_F(GetMe, CreatesTheUserOn404AndAsksAgain)
{
    // Known to the account service but without a record in the backend, so the first request is
    // answered with 404.
    const std::string newUser = service.addUser("new@example.com", "pw");
    waitFor(client->signInWithPassword(QStringLiteral("new@example.com"), QStringLiteral("pw")));
    const std::optional<ZavorizUserInfo> info = getMe(currentToken());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->user.id, QString::fromStdString(newUser));
    EXPECT_EQ(backend.callsTo("POST", "/api/user").size(), 1u);
    // One request answered with 404, then the creation, then one that succeeds.
    EXPECT_EQ(backend.callsTo("GET", "/api/users/me").size(), 2u);
    EXPECT_TRUE(backend.callsTo("POST", "/api/user")[0].body.empty());
}

TEST_F(GetMe, GivesUpWhenTheBackendKeepsAnswering404)
{
    service.addUser("ghost@example.com", "pw");
    waitFor(client->signInWithPassword(QStringLiteral("ghost@example.com"), QStringLiteral("pw")));
    backend.setCreateWorks(false);
    EXPECT_FALSE(getMe(currentToken()).has_value());
    // Each round creates once and asks once more, on top of the first request. With 3 rounds, for
    // example, that would be 3 POST and 4 GET calls.
    EXPECT_EQ(backend.callsTo("POST", "/api/user").size(), size_t(UserEndpoints::maxCreationRounds));
    EXPECT_EQ(backend.callsTo("GET", "/api/users/me").size(), size_t(UserEndpoints::maxCreationRounds + 1));
}

TEST_F(GetMe, FailuresGiveNoRecord)
{
    signInThroughClient();
    EXPECT_FALSE(getMe(QStringLiteral("not-a-token")).has_value()); // 401 error object
    backend.setMeStatus(500);
    EXPECT_FALSE(getMe(currentToken()).has_value());
    // Takes the forced status away; the next call shows that the earlier failures leave nothing
    // behind.
    backend.setMeStatus(std::nullopt);
    EXPECT_TRUE(getMe(currentToken()).has_value());
    UserEndpoints unreachable(*http, QStringLiteral("http://127.0.0.1:1"));
    EXPECT_FALSE(waitFor(unreachable.getMe(currentToken())).result().has_value());
}

TEST_F(AccountFlows, ClientFromTheConfigurationReachesTheConfiguredService)
{
    qputenv("ZAVORIZ_AUTH_URL", service.baseUrl().toUtf8());
    qputenv("ZAVORIZ_AUTH_KEY", "test-key");
    const ZavorizConfig config = ZavorizConfig::fromEnvironment();
    // Removed as soon as the configuration is read, so that later tests in this process do not see
    // them.
    qunsetenv("ZAVORIZ_AUTH_URL");
    qunsetenv("ZAVORIZ_AUTH_KEY");
    // Uses a session file of its own, so it shares no stored session with the fixture's client.
    CloudAccountClient configured(accountClientOptions(config, dir.filePath(QStringLiteral("other.json"))));
    const AccountSession session =
        waitFor(configured.signInWithPassword(QStringLiteral("athlete@example.com"),
                                              QStringLiteral("correct horse")))
            .result();
    EXPECT_EQ(session.user.email, QStringLiteral("athlete@example.com"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("other.json"))));
}

TEST_F(AccountFlows, RequestLogOfTheSharedClientNeverHoldsTheToken)
{
    signInThroughClient();
    RequestLogProvider requestLog;
    HttpClientOptions options;
    options.consoleTrace = false;
    {
        // The block ends the shared client before the log is read, and requestLog, declared
        // outside, outlives the client that writes to it.
        std::shared_ptr<HttpClient> shared = createZavorizHttpClient(requestLog, options);
        UserEndpoints endpoints(*shared, backend.baseUrl());
        ASSERT_TRUE(waitFor(endpoints.getMe(currentToken())).result().has_value());
        settle();
    }
    ASSERT_GE(requestLog.size(), 1);
    for (const HttpRequestLog &entry : requestLog.logs()) {
        for (const QString &value : entry.requestHeaders)
            EXPECT_FALSE(value.contains(currentToken())) << value.toStdString();
        EXPECT_FALSE(entry.url.contains(currentToken()));
    }
}

// The app's own path: the shared client with the request log and its console trace, and the day's
// log file, through a sign-in, the user record and the synchronisation it starts.
class AccountSecrets : public AccountFlows {
protected:
    RequestLogProvider requestLog;
    std::shared_ptr<HttpClient> loggedHttp;

    // Replaces the base SetUp without calling it, so http stays empty and users works over the
    // logging client. Logging is started first so that it can take in all that follows.
    void SetUp() override
    {
        ASSERT_TRUE(LogManager::initialize(dir.path()));
        loggedHttp = createZavorizHttpClient(requestLog);
        users = std::make_unique<UserEndpoints>(*loggedHttp, backend.baseUrl());
        backend.addUserRecord({userId, "athlete@example.com"}, {"polar", "strava", "garmin"});
        startApp();
    }

    void TearDown() override
    {
        // The base ends notifier, client and users, which has to happen before the HTTP client
        // under them goes. Logging ends last; shutdown is called here even when the test has
        // already done so.
        AccountFlows::TearDown();
        loggedHttp.reset();
        LogManager::shutdown();
    }
};

// After a sign-in and a sync, neither the password nor a token nor an Authorization value is in
// the day's log, the request log or any file of the app folder but the session store; files
// there are the user's only (0600) and folders too (0700).
TEST_F(AccountSecrets, NoSecretIsLoggedOrStoredOpenly)
{
    waitFor(notifier->initialize());
    const AccountSession session =
        waitFor(notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                     QStringLiteral("correct horse")))
            .result();
    ASSERT_TRUE(waitUntil([&] { return syncs.size() == 2; }));
    ASSERT_FALSE(session.accessToken.isEmpty());
    ASSERT_GE(requestLog.logs().size(), 1);
    // Ends the logging before the search, so the day's file is read in its final state.
    LogManager::shutdown();

    // The password is looked for in plain form and also in Base64, which a search for the plain
    // text would miss.
    const QList<QByteArray> secrets{session.accessToken.toUtf8(), session.refreshToken.toUtf8(),
                                    QByteArrayLiteral("correct horse"),
                                    QByteArrayLiteral("correct horse").toBase64()};
    for (const HttpRequestLog &entry : requestLog.logs()) {
        QByteArray text = entry.url.toUtf8() + entry.errorMessage.value_or(QString()).toUtf8();
        for (auto it = entry.requestHeaders.begin(); it != entry.requestHeaders.end(); ++it)
            text += it.key().toUtf8() + ": " + it.value().toUtf8() + "\n";
        for (const QByteArray &secret : secrets) {
            // An empty array is contained in any text, so it would fail the check without a secret
            // being there.
            if (!secret.isEmpty())
                EXPECT_FALSE(text.contains(secret)) << "request log entry " << entry.url.toStdString();
        }
    }
    int files = 0;
    // Hidden entries are included and subfolders entered; the temporary directory itself is not
    // visited.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
        if (S_ISDIR(info.st_mode)) {
            EXPECT_EQ(info.st_mode & 0777, 0700u) << path.toStdString();
            continue;
        }
        ++files;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path.toStdString();
        // The session store has to hold the tokens, so its content is exempt from the search; its
        // permissions have been checked just above.
        if (path == sessionFile())
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray content = file.readAll();
        for (const QByteArray &secret : secrets) {
            if (!secret.isEmpty())
                EXPECT_FALSE(content.contains(secret)) << path.toStdString();
        }
        EXPECT_FALSE(content.contains("Bearer ey")) << path.toStdString();
    }
    EXPECT_GE(files, 2);   // the day's log and the session store at least
}
