/*
 * Sends questions through ChatQandAService to a fake backend and checks both directions: the JSON
 * that reaches POST /api/chat, and the list, exception or user notice that comes back. The fixture
 * hands the service callbacks instead of values, so a test can change the token or an address
 * after the service is built and the next question uses it. Outcomes fall into three groups: an
 * answer appended to the history, a refusal that gives an empty list and one notice, and a failure
 * that leaves an exception in the future and no notice. The backend's answer has to be scripted
 * before the question is asked.
 */
#include "agent/api/chat_qanda.h"

#include "agent/api/wait_for_future.h"
#include "platform/http_client.h"
#include "fakes/fake_backend.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zavoriz {
namespace {

using testing::FakeAccountUser;
using testing::FakeBackend;

class ChatQandACall : public ::testing::Test {
protected:
    // The lambdas capture this and read the members when called, which is why resetting the token
    // inside a test body still takes effect.
    ChatQandAService::Config config()
    {
        ChatQandAService::Config c;
        c.backend.token = [this] { return token; };
        // A test that sets backendAddress moves the backend away from the fake; left empty, the
        // fake's own URL is used.
        c.backend.backendBaseAddress = [this] { return backendAddress.isEmpty() ? backend.baseUrl() : backendAddress; };
        // Joins title and message, so that comparing one string checks both: "Error" and "failed"
        // become "Error / failed".
        c.backend.notifyError = [this](const QString &title, const QString &message) {
            notices << title + " / " + message;
        };
        // "garmin" is repeated on purpose: the question sent must name it once.
        c.integrationNames = [] { return readyFuture(QStringList{"garmin", "oura", "garmin"}); };
        c.backend.assistantAddress = [this] { return customAddress; };
        c.hasCustomAssistantAddress = [this] { return !customAddress.isEmpty(); };
        return c;
    }

    // Asks with an empty history. result() rethrows an exception stored in the future, so tests
    // that expect a failure or need a history call the service directly.
    std::vector<ChatQandA> ask(const QString &question)
    {
        QFuture<std::vector<ChatQandA>> answer = service.getChatQandA(question, {});
        EXPECT_TRUE(waitForFuture(answer));
        return answer.result();
    }

    FakeBackend backend{[](const std::string &token) -> std::optional<FakeAccountUser> {
        if (token == "secret-token")
            return FakeAccountUser{"user-1", "athlete@example.com"};
        return std::nullopt;
    }};
    HttpClient client{HttpClientOptions{.consoleTrace = false}};
    std::optional<QString> token = QStringLiteral("secret-token");
    QString customAddress;
    QString backendAddress;   // the fake backend's when empty
    QStringList notices;
    // Declared last because its initializer uses client and config() reads the members above.
    // Destruction runs in reverse, so the service goes before the client and the backend.
    ChatQandAService service{client, config()};
};

TEST_F(ChatQandACall, AnAnswerFollowsTheHistory)
{
    backend.setChatAnswer(200,
                          R"({"answer":{"question":"q","widgets":[{"type":"queryValue","name":"Distance"}],
                                   "explanation":"One value","similarQuestions":["and pace?"]}})");
    const std::vector<ChatQandA> answers = ask("Show my distance");
    // ASSERT, not EXPECT: the lines below index element 0 and must not run on an empty vector.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].question, "Show my distance");   // as asked, not as the answer names it
    EXPECT_EQ(answers[0].explanation, "One value");
    ASSERT_EQ(answers[0].widgets.size(), 1u);
    EXPECT_EQ(answers[0].widgets[0]["name"].toQString(), "Distance");
    EXPECT_EQ(answers[0].similarQuestions, QStringList{"and pace?"});
    EXPECT_TRUE(notices.isEmpty());

    const auto calls = backend.callsTo("POST", "/api/chat");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].authorization, "Bearer secret-token");
    const nlohmann::json body = nlohmann::json::parse(calls[0].body);
    // The integrations are appended to the text sent, with garmin, oura, garmin reduced to
    // "garmin, oura". The question in the returned answer stays without this suffix.
    EXPECT_EQ(body["question"], "Show my distance integrations: garmin, oura");
    // An empty history must travel as an empty array, not as null or a missing key.
    EXPECT_TRUE(body["history"].is_array() && body["history"].empty());
}

struct RefusalCase {
    const char *name;
    int status;
    const char *notice;
};

class ChatQandARefusal : public ChatQandACall, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal finishes the future normally, otherwise result() inside ask() would throw. Comparing
// the whole list also proves that there was exactly one notice.
TEST_P(ChatQandARefusal, GivesNoAnswerAndTellsTheUser)
{
    backend.setChatAnswer(GetParam().status, R"({"error":"scripted"})");
    EXPECT_TRUE(ask("Show my distance").empty());
    EXPECT_EQ(notices, QStringList{GetParam().notice});
}

// 429 has a wording of its own, while 401 and 404 share the general one. The last argument turns
// each name into the test's suffix, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ChatQandARefusal,
    ::testing::Values(
        RefusalCase{"rate_limited", 429,
                    "Too many messages / Please wait a few moments before sending another message"},
        RefusalCase{"unauthorized", 401, "Error / An error occurred while sending the message"},
        RefusalCase{"not_found", 404, "Error / An error occurred while sending the message"}),
    [](const auto &info) { return std::string(info.param.name); });

// Failures the user is not told about here: the caller (the add-widget panel) logs them and shows
// that no widget came.
struct FailureCase {
    const char *name;
    int status;
    const char *body;
};
class ChatQandAFailure : public ChatQandACall, public ::testing::WithParamInterface<FailureCase> {};

// waitForFuture() reports true for a future that finished with an exception, too; the exception
// only surfaces in result().
TEST_P(ChatQandAFailure, FailsTheCall)
{
    backend.setChatAnswer(GetParam().status, GetParam().body);
    QFuture<std::vector<ChatQandA>> answer = service.getChatQandA("Show my distance", {});
    EXPECT_TRUE(waitForFuture(answer));
    EXPECT_THROW(answer.result(), std::exception);
    EXPECT_TRUE(notices.isEmpty());
}

// Three of the four cases answer 200 with a malformed body: one bad field fails the whole call
// instead of giving a partial answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, ChatQandAFailure,
    ::testing::Values(FailureCase{"server_error", 500, R"({"error":"scripted"})"},
                      FailureCase{"no_answer", 200, R"({"result":{}})"},
                      FailureCase{"explanation_not_text", 200,
                                  R"({"answer":{"widgets":[],"explanation":5,"similarQuestions":[]}})"},
                      FailureCase{"widget_not_a_map", 200,
                                  R"({"answer":{"widgets":[3],"explanation":"x","similarQuestions":[]}})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChatQandACall, ASignedOutQuestionStillGoesOutAndItsRefusalIsAnswered)
{
    token.reset();
    backend.setChatAnswer(401, R"({"error":"unauthorized"})");
    EXPECT_TRUE(ask("q").empty());
    const auto calls = backend.callsTo("POST", "/api/chat");
    ASSERT_EQ(calls.size(), 1u);
    // Without a token the header is still sent, with nothing after the scheme; trimming makes a
    // trailing space irrelevant.
    EXPECT_EQ(QString::fromStdString(calls[0].authorization).trimmed(), "Bearer");
    EXPECT_EQ(notices, QStringList{"Error / An error occurred while sending the message"});
}

TEST_F(ChatQandACall, TheHistoryTravelsAndAnswersAfterIt)
{
    // The number 7 among the similar questions is read as the text "7", whereas a number as
    // explanation fails the call.
    backend.setChatAnswer(200, R"({"answer":{"widgets":[],"explanation":"Second","similarQuestions":[7]}})");
    ChatQandA first;
    first.question = QStringLiteral("First");
    first.explanation = QStringLiteral("One");
    QFuture<std::vector<ChatQandA>> answer = service.getChatQandA("Then?", {first});
    ASSERT_TRUE(waitForFuture(answer));
    // The result is the history passed in plus the new answer: one earlier entry gives two, with
    // the new one at index 1.
    ASSERT_EQ(answer.result().size(), 2u);
    EXPECT_EQ(answer.result()[1].explanation, "Second");
    EXPECT_EQ(answer.result()[1].similarQuestions, QStringList{"7"});
    const nlohmann::json body = nlohmann::json::parse(backend.callsTo("POST", "/api/chat")[0].body);
    ASSERT_EQ(body["history"].size(), 1u);
    EXPECT_EQ(body["history"][0]["question"], "First");
    EXPECT_EQ(first.toString(), "ChatQandA(question: First, widgets: [], explanation: One, similarQuestions: [])");
}

TEST_F(ChatQandACall, ACustomAssistantAddressIsAskedInstead)
{
    // The backend's own address leads nowhere: only the custom address can answer.
    backendAddress = QStringLiteral("http://127.0.0.1:1");
    // The custom address already contains "/api", which the backend's base URL does not; both lead
    // to /api/chat.
    customAddress = backend.baseUrl() + QStringLiteral("/api");
    backend.setChatAnswer(200, R"({"answer":{"widgets":[],"explanation":"Local","similarQuestions":[]}})");
    const std::vector<ChatQandA> answers = ask("q");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].explanation, "Local");
    EXPECT_EQ(backend.callsTo("POST", "/api/chat").size(), 1u);
}

} // namespace
} // namespace zavoriz
