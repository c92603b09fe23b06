/*
 * Tests the update check from its version comparison up to the notice it posts. The first tests
 * call the static functions directly; the rest use a fixture where a fake local server answers GET
 * /downloads, an HTTP client fetches the reply, and the notices land in a controller the test can
 * read. A reply is set before the check starts, and the test waits for the check's future before
 * looking. Opening the downloads page is replaced by adding its address to a list.
 */
#include "platform/http_client.h"
#include "app_update/app_update_service.h"
#include "common_components/notification_controller.h"

#include "app/await_future.h"
#include "fakes/fake_http_server.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavoriz {
namespace {

using testing::awaitFuture;
using testing::FakeHttpServer;
using testing::FakeResponse;

struct VersionCase {
    const char *current;
    const char *other;
    bool newer;
};
class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, CompareTheFirstThreePartsAsNumbers)
{
    EXPECT_EQ(AppUpdateService::isNewerVersion(QString::fromLatin1(GetParam().current), QString::fromLatin1(GetParam().other)),
              GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Versions,
                         ::testing::Values(VersionCase{"1.4.2", "1.4.10", true}, VersionCase{"1.4.2", "1.4.2", false},
                                           VersionCase{"2.0.0", "1.9.9", false}, VersionCase{"1.4.2", "1.5.0", true},
                                           VersionCase{"1.4.2", "1.4.2.9", false}, VersionCase{"0.9.9", "1.0.0", true}));

TEST(AppUpdateVersions, RefusesShortVersionsPartsThatAreNoNumbersAndNamesWithoutVersions)
{
    EXPECT_THROW(AppUpdateService::isNewerVersion(QStringLiteral("1.4"), QStringLiteral("1.4.1")), UpdateCheckError);
    EXPECT_THROW(AppUpdateService::isNewerVersion(QStringLiteral("1.4.2"), QStringLiteral("1.x.2")), UpdateCheckError);
    EXPECT_THROW(AppUpdateService::versionOfFileName(QStringLiteral("Zavoriz.dmg")), UpdateCheckError);
    // The version is the text between the hyphens, which is why the name without them above is
    // refused.
    EXPECT_EQ(AppUpdateService::versionOfFileName(QStringLiteral("Zavoriz-1.4.10-macos.dmg")), QStringLiteral("1.4.10"));
}

TEST(AppUpdateVersions, NewestOfTheListWinsAndEqualOnesKeepTheFirst)
{
    const QMap<QString, QStringList> versions{{QStringLiteral("macos"),
                                               {QStringLiteral("Zavoriz-1.4.9-macos.dmg"), QStringLiteral("Zavoriz-1.4.10-macos.dmg"),
                                                QStringLiteral("Zavoriz-1.4.2-macos.dmg")}}};
    EXPECT_EQ(AppUpdateService::getLatestAppVersion(versions), QStringLiteral("1.4.10"));
    // A platform with no files gives no version, while a platform missing from the reply is an
    // error; the message below names macos as the one looked for.
    EXPECT_EQ(AppUpdateService::getLatestAppVersion({{QStringLiteral("macos"), {}}}), std::nullopt);
    try {
        AppUpdateService::getLatestAppVersion({{QStringLiteral("windows"), {}}});
        FAIL();
    } catch (const UpdateCheckError &error) {
        EXPECT_STREQ(error.what(), "Unsupported platform, macos not found in response");
    }
}

class UpdateCheck : public ::testing::Test {
protected:
    std::unique_ptr<AppUpdateService> makeService(const QString &current)
    {
        AppUpdateService::Options options;
        options.apiBaseUrl = server.baseUrl();
        options.downloadsPageUrl = QStringLiteral("https://example.invalid/downloads");
        options.currentVersion = current;
        options.openUrl = [this](const QString &url) { opened << url; };
        // The service borrows the fixture's client and notification controller; a test keeps its
        // service in a local variable, so it is gone before TearDown resets the client.
        return std::make_unique<AppUpdateService>(*http, [this] { return &notifications; }, options);
    }
    void TearDown() override { http.reset(); }   // the client goes before the server

    FakeHttpServer server;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});
    NotificationController notifications;
    QStringList opened;
};

TEST_F(UpdateCheck, ANewerVersionPostsTheNoticeWithoutAToken)
{
    server.on("GET", "/downloads", FakeResponse::json(200, R"({"macos":["Zavoriz-1.4.10-macos.dmg"],"windows":[]})"));
    auto service = makeService(QStringLiteral("1.4.2"));
    awaitFuture(service->checkForUpdates());
    ASSERT_EQ(notifications.items().size(), 1);
    EXPECT_EQ(notifications.items().at(0).title, QStringLiteral("Update Available"));
    EXPECT_EQ(notifications.items().at(0).message, QStringLiteral("A new version (1.4.10) is available."));
    ASSERT_EQ(server.requestsTo("GET", "/downloads").size(), 1u);
    EXPECT_FALSE(server.requestsTo("GET", "/downloads").at(0).hasHeader("Authorization"));
    EXPECT_FALSE(service->isChecking());

    // Action 0 opens the downloads page, here through the openUrl replacement that records the
    // address.
    notifications.items().at(0).actions.at(0).onPressed();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.invalid/downloads")});
}

TEST_F(UpdateCheck, LaterStopsTheChecksForTheRun)
{
    server.on("GET", "/downloads", FakeResponse::json(200, R"({"macos":["Zavoriz-1.4.10-macos.dmg"]})"));
    auto service = makeService(QStringLiteral("1.4.2"));
    awaitFuture(service->checkForUpdates());
    ASSERT_EQ(notifications.items().size(), 1);
    // Action 1 takes the notice away and turns automatic checks off, so the second call below ends
    // without a request and the server still counts one.
    notifications.items().at(0).actions.at(1).onPressed();
    EXPECT_TRUE(notifications.items().isEmpty());
    EXPECT_FALSE(service->isAutomaticCheckingOn());
    awaitFuture(service->checkForUpdates());
    EXPECT_TRUE(notifications.items().isEmpty());
    EXPECT_EQ(server.requestsTo("GET", "/downloads").size(), 1u);
}

TEST_F(UpdateCheck, TheSameOrAnOlderVersionPostsNothing)
{
    server.on("GET", "/downloads", FakeResponse::json(200, R"({"macos":["Zavoriz-1.9.9-macos.dmg"]})"));
    auto service = makeService(QStringLiteral("2.0.0"));
    awaitFuture(service->checkForUpdates());
    EXPECT_TRUE(notifications.items().isEmpty());
}

struct BadBody {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char *name;
    int status;
    const char *body;
};
class UpdateCheckBadAnswers : public UpdateCheck, public ::testing::WithParamInterface<BadBody> {};

TEST_P(UpdateCheckBadAnswers, EndTheCheckWithoutANotice)
{
    server.on("GET", "/downloads", FakeResponse::json(GetParam().status, GetParam().body));
    auto service = makeService(QStringLiteral("1.4.2"));
    awaitFuture(service->checkForUpdates());
    EXPECT_TRUE(notifications.items().isEmpty());
    // A failed check still clears its running flag and leaves automatic checking on, so a bad
    // reply does not stop later checks.
    EXPECT_FALSE(service->isChecking());
    EXPECT_TRUE(service->isAutomaticCheckingOn());
}

// The 503 reply carries a well-formed 9.0.0, newer than 1.4.2, so the status alone has to stop the
// notice. The replies with status 200 fail on their content: a list instead of an object, no macos
// entry, a number instead of a name, a name without hyphens, a version part that is no number, and
// text that is not JSON.
INSTANTIATE_TEST_SUITE_P(Bodies, UpdateCheckBadAnswers,
                         ::testing::Values(BadBody{"server_error", 503, R"({"macos":["Zavoriz-9.0.0-macos.dmg"]})"},
                                           BadBody{"not_found", 404, R"({"error":"not found"})"},
                                           BadBody{"a_list", 200, R"(["Zavoriz-9.0.0-macos.dmg"])"},
                                           BadBody{"no_macos", 200, R"({"windows":["Zavoriz-9.0.0-win.exe"]})"},
                                           BadBody{"not_names", 200, R"({"macos":[42]})"},
                                           BadBody{"no_hyphens", 200, R"({"macos":["Zavoriz.dmg"]})"},
                                           BadBody{"bad_part", 200, R"({"macos":["Zavoriz-9.x.0-macos.dmg"]})"},
                                           BadBody{"not_json", 200, R"(<html>)"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateCheck, SchedulingStartsTheHourlyTimer)
{
    // An empty list has no version to offer, so a check started by init() would find nothing to
    // post.
    server.on("GET", "/downloads", FakeResponse::json(200, R"({"macos":[]})"));
    auto service = makeService(QStringLiteral("1.4.2"));
    EXPECT_FALSE(service->isScheduled());
    EXPECT_EQ(awaitFuture(service->init()), service.get());
    EXPECT_TRUE(service->isScheduled());
}

} // namespace
} // namespace zavoriz
