/*
 * Tests two configurations that the app builds at start-up. The first connects the assistant
 * service to the app's toasts: the service runs against a fake backend that refuses in several
 * ways, and the fixture collects the toasts that the registered toast service asks for. The second
 * supplies the names of the integrations with data: it is asked before and after a row is saved,
 * and must give the cached answer.
 */
#include "app/agent_start_up.h"

#include "agent/api/mcp_service.h"
#include "agent/tools/mcp.h"
#include "common_components/toast_service.h"
#include "core/service_registry.h"
#include "data/database.h"
#include "fakes/fake_assistant_backend.h"
#include "platform/http_client.h"
#include "support/test_support.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

using testing::FakeAssistantBackend;
using testing::FakeResponse;

// The assistant's notices as the app wires them: each one is a toast of the app's toast
// service, which the main window's toaster shows.
class AgentStartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before any test calls config(), which builds the assistant's configuration
        // from this registry.
        toasts = &registry.registerNow<ToastService>(std::make_shared<ToastService>());
        QObject::connect(toasts, &ToastService::toastRequested, [this](const Toast &toast) { shown.push_back(toast); });
    }

    AssistantBackendConfig config()
    {
        AssistantBackendConfig c = assistantBackendFrom(registry);
        // The account and the addresses stand in for the signed-in user's; the notices stay the app's.
        c.token = [] { return std::optional<QString>(QStringLiteral("token")); };
        c.assistantAddress = [this] { return backend.assistantAddress(); };
        c.backendBaseAddress = [this] { return backend.baseUrl(); };
        return c;
    }

    std::vector<SSEEvent> send(MCPService &service)
    {
        std::vector<SSEEvent> events;
        AgentStream *stream = service.processMessageWithStreaming(QStringLiteral("How was my week?"));
        QObject::connect(stream, &AgentStream::eventReceived, stream,
                         [&events](const SSEEvent &event) { events.push_back(event); });
        // Waiting on the spy runs the event loop, and `events` is filled meanwhile.
        QSignalSpy finished(stream, &AgentStream::finished);
        // After 15 s without the signal the test is marked as failed, but the events so far are
        // still returned. ASSERT_TRUE cannot stand here, because it needs a function that returns
        // void.
        EXPECT_TRUE(finished.wait(15000));
        return events;
    }

    FakeAssistantBackend backend;
    ServiceRegistry registry;
    ToastService *toasts = nullptr;
    std::vector<Toast> shown;
    MCP tools;
    HttpClient client{HttpClientOptions{.consoleTrace = false}};
};

TEST_F(AgentStartUp, TheAssistantsRefusalsAreErrorToastsOfTheApp)
{
    MCPService service(tools, client, config(), [] { return readyFuture(QStringList()); });
    struct Case {
        const char *what;
        int sessionStatus;
        int streamStatus;
        Toast expected;
    };
    // The refused start comes first, so it meets a service that has not had a session yet. Each
    // case has one failing status, which ties the toast to that step. Status 429 has its own
    // wording, while 404 is shown with its code, as "HTTP 404: Not Found".
    const Case cases[] = {
        {"a refused session start",
         403,
         200,
         {QStringLiteral("MCP Error"), QStringLiteral("An error occurred while starting the session"),
          SnackbarType::Error}},
        {"too many requests",
         200,
         429,
         {QStringLiteral("Too many requests"),
          QStringLiteral("Please wait a few moments before sending another message"), SnackbarType::Error}},
        {"a refused stream",
         200,
         404,
         {QStringLiteral("Streaming Error"), QStringLiteral("HTTP 404: Not Found"), SnackbarType::Error}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share the fixture, so the toast of the case before has to go, or the count
        // below would be wrong.
        shown.clear();
        if (c.sessionStatus != 200)
            backend.server().on("POST", "/api/v2/chat/session/start", FakeResponse::json(c.sessionStatus, "{}"));
        else
            backend.server().on("POST", "/api/v2/chat/session/start",
                                FakeResponse::json(200, R"({"session_id": "s1", "message": "started"})"));
        // The body holds a "done" event even for 429 and 404, yet the last event must be an error:
        // the status decides, not the body.
        backend.scriptStream({FakeAssistantBackend::event(R"({"type": "done"})")}, c.streamStatus);
        const std::vector<SSEEvent> events = send(service);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().type, SSEEventType::Error);
        // Exactly one: a refusal reported twice would fail here. The check also has to stop the
        // test before `shown[0]` is read from an empty list.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.expected);
    }
}

// The add-widget panel's question names the integrations with data; the database is asked at most
// every 30 seconds, so a row saved meanwhile shows in a later question.
TEST_F(AgentStartUp, TheQuestionCallAsksTheDatabaseForItsIntegrationsThroughTheCache)
{
    QTemporaryDir dir;
    ZavorizDatabase database(dir.path());
    const ChatQandAService::Config qanda = chatQandAConfigFrom(registry, database);
    QFuture<QStringList> first = qanda.integrationNames();
    // qWaitFor keeps the event loop running, which a blocking result() would not, so steps queued
    // to this thread can finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished(); }, 10000));
    database
        .execute(QStringLiteral("INSERT INTO oura_stress_entities (id, date, stress_high, recovery_high, day_summary, "
                                "contributor_sleep_recovery, contributor_daytime_recovery, stress, level) "
                                "VALUES ('s', 0, 1, 1, 'normal', 1, 1, 1, 1)"))
        .waitForFinished();
    // The insert has finished by now, so an answer without the new row can only come from the
    // cache, not from a late write.
    QFuture<QStringList> second = qanda.integrationNames();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isFinished(); }, 10000));
    EXPECT_EQ(second.result(), first.result());
    // Equality alone would also hold if "oura" had been in both answers; this rules that out.
    EXPECT_FALSE(second.result().contains(QStringLiteral("oura")));
    // Has to come before the end of the test, where `database` and then its folder are destroyed.
    testing::settleBackgroundWork();
}

}  // namespace
}  // namespace zavoriz
