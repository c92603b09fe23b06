#include "agent/api/chat_qanda.h"

#include "agent/api/wait_for_future.h"
#include "app/http_client.h"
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
    ChatQandAService::Config config()
    {
        ChatQandAService::Config c;
        c.backend.token = [this] { return token; };
        c.backend.backendBaseAddress = [this] { return backend.baseUrl(); };
        c.backend.notifyError = [this](const QString &title, const QString &message) {
            notices << title + " / " + message;
        };
        c.integrationNames = [] { return readyFuture(QStringList{"garmin", "oura", "garmin"}); };
        c.hasCustomAssistantAddress = [this] { return custom; };
        return c;
    }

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
    bool custom = false;
    QStringList notices;
    ChatQandAService service{client, config()};
};

TEST_F(ChatQandACall, AnAnswerFollowsTheHistory)
{
    backend.setChatAnswer(200,
                          R"({"answer":{"question":"q","widgets":[{"type":"queryValue","name":"Distance"}],
                                   "explanation":"One value","similarQuestions":["and pace?"]}})");
    const std::vector<ChatQandA> answers = ask("Show my distance");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].explanation, "One value");
    ASSERT_EQ(answers[0].widgets.size(), 1u);
    EXPECT_EQ(answers[0].widgets[0]["name"].toQString(), "Distance");
    EXPECT_EQ(answers[0].similarQuestions, QStringList{"and pace?"});
    EXPECT_TRUE(notices.isEmpty());

    const auto calls = backend.callsTo("POST", "/api/chat");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].authorization, "Bearer secret-token");
    const nlohmann::json body = nlohmann::json::parse(calls[0].body);
    EXPECT_EQ(body["question"], "Show my distance integrations: garmin, oura");
    EXPECT_TRUE(body["history"].is_array() && body["history"].empty());
}

struct RefusalCase {
    const char *name;
    int status;
    const char *notice;
};

class ChatQandARefusal : public ChatQandACall, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ChatQandARefusal, GivesNoAnswerAndTellsTheUser)
{
    backend.setChatAnswer(GetParam().status, R"({"error":"scripted"})");
    EXPECT_TRUE(ask("Show my distance").empty());
    EXPECT_EQ(notices, QStringList{GetParam().notice});
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ChatQandARefusal,
    ::testing::Values(
        RefusalCase{"rate_limited", 429,
                    "Too many messages / Please wait a few moments before sending another message"},
        RefusalCase{"server_error", 500, "Error / An error occurred while sending the message"},
        RefusalCase{"not_found", 404, "Error / An error occurred while sending the message"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChatQandACall, SendsNothingWithoutATokenOrWithACustomAssistant)
{
    token.reset();
    QFuture<std::vector<ChatQandA>> signedOut = service.getChatQandA("q", {});
    EXPECT_TRUE(waitForFuture(signedOut));
    EXPECT_THROW(signedOut.result(), std::exception);
    token = QStringLiteral("secret-token");
    custom = true;
    QFuture<std::vector<ChatQandA>> customAddress = service.getChatQandA("q", {});
    EXPECT_TRUE(waitForFuture(customAddress));
    EXPECT_THROW(customAddress.result(), std::exception);
    EXPECT_TRUE(backend.callsTo("POST", "/api/chat").empty());
}

} // namespace
} // namespace zavoriz
