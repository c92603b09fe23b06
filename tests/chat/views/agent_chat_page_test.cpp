#include "chat/views/agent_chat_page.h"

#include "agent/api/mcp_service.h"
#include "agent/api/wait_for_future.h"
#include "app/http_client.h"
#include "chat/agent_chat_state_notifier.h"
#include "chat/views/agent_message_widget.h"
#include "chat/views/chat_view_test_support.h"
#include "common_components/views/zavoriz_button.h"
#include "fakes/fake_assistant_backend.h"
#include "app/service_registry.h"
#include "common_components/views/zavoriz_tabs.h"
#include "home/home_page_controller.h"
#include "home/widget_edit/views/edit_widget_panel.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace zavoriz {
namespace {

using testing::FakeAssistantBackend;

class ChatPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        AgentChatApp::resetSharedState();
        backend.scriptStream({FakeAssistantBackend::event(R"({"type": "response", "message": "An answer"})"),
                              FakeAssistantBackend::event(R"({"type": "done"})")});
    }
    void TearDown() override { AgentChatApp::resetSharedState(); }

    AssistantBackendConfig config()
    {
        AssistantBackendConfig c;
        c.token = [] { return std::optional<QString>(QStringLiteral("token")); };
        c.assistantAddress = [this] { return backend.assistantAddress(); };
        c.backendBaseAddress = [this] { return backend.baseUrl(); };
        return c;
    }

    std::unique_ptr<AgentChatApp> makeApp(AgentChatApp::Options options = {})
    {
        options.page.agentService = &service;
        auto app = std::make_unique<AgentChatApp>(std::move(options));
        app->setAttribute(Qt::WA_DontShowOnScreen);
        app->resize(1000, 800);
        app->show();
        QCoreApplication::processEvents();
        return app;
    }

    // Lets the turn that is running end.
    void settle(AgentChatStateNotifier &notifier)
    {
        QSignalSpy changed(&notifier, &AgentChatStateNotifier::stateChanged);
        for (int i = 0; i < 200 && (notifier.state().isLoading || changed.count() == 0); ++i)
            changed.wait(50);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QList<AgentMessage> messages(const AgentChatApp &app) const
    {
        return app.notifier()->state().currentConversation->messages;
    }

    FakeAssistantBackend backend;
    MCP registry;
    HttpClient client{HttpClientOptions{.consoleTrace = false}};
    MCPService service{registry, client, config(), [] { return readyFuture(QStringList()); }};
};

TEST_F(ChatPage, TappingAnExampleQuestionSendsItAndMovesTheInputBelow)
{
    auto app = makeApp();
    AgentChatPage *page = app->page();
    ASSERT_TRUE(page->welcomeView());
    EXPECT_TRUE(page->welcomeView()->isVisible());
    auto examples = page->findChildren<KitButton *>(QStringLiteral("exampleQuestion"));
    ASSERT_EQ(examples.size(), 4);
    examples[0]->click();
    settle(*app->notifier());
    ASSERT_EQ(messages(*app).size(), 2);
    EXPECT_EQ(messages(*app)[0].content, "Show me my sleep data for last week");
    EXPECT_EQ(messages(*app)[1].content, "An answer");
    EXPECT_FALSE(page->welcomeView()->isVisible());
    EXPECT_GT(page->input()->parentWidget()->y(), page->height() / 2);
}

TEST_F(ChatPage, RetryingTheSecondOfThreeQuestionsDropsItAndLaterMessages)
{
    auto app = makeApp();
    AgentChatStateNotifier &notifier = *app->notifier();
    const AgentMessage q1 = AgentMessage::user("one"),
                       q2 = AgentMessage::user("sent two", QStringLiteral("two")),
                       q3 = AgentMessage::user("three");
    for (const AgentMessage &m : {q1, q2, q3})
        notifier.addMessage(m);
    app->page()->retryMessage(q2);
    settle(notifier);
    const QList<AgentMessage> now = messages(*app);
    ASSERT_EQ(now.size(), 3);
    EXPECT_EQ(now[0].id, q1.id);
    EXPECT_EQ(now[1].content, "two");
    EXPECT_EQ(now[2].type, AgentMessageType::Assistant);
    EXPECT_EQ(backend.sessionStarts().size(), 1u);
}

TEST_F(ChatPage, ClearingAllConversationsDisablesTheInputUntilANewOne)
{
    auto app = makeApp();
    AgentChatPage *page = app->page();
    ASSERT_TRUE(waitForFuture(page->clearAllConversations(false)));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->input()->hintText(), "Start a new conversation first");
    EXPECT_TRUE(page->input()->editor()->isReadOnly());
    ASSERT_TRUE(page->emptyState());
    ASSERT_TRUE(waitForFuture(page->newConversation(), 15000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->emptyState());
    EXPECT_EQ(page->input()->hintText(), "Ask...");
    EXPECT_TRUE(page->welcomeView()->isVisible());
}

TEST_F(ChatPage, AStreamedUpdateRedrawsOnlyItsMessageAndLoadingAloneDoesNotScroll)
{
    auto app = makeApp();
    AgentChatStateNotifier &notifier = *app->notifier();
    for (const char *text : {"one", "two"})
        notifier.addMessage(AgentMessage::user(text));
    const AgentMessage answer = AgentMessage::assistant();
    notifier.addMessage(answer);
    QCoreApplication::processEvents();
    AgentChatPage *page = app->page();
    const QList<AgentMessageWidget *> views = page->messageViews();
    ASSERT_EQ(views.size(), 3);
    const int scrolls = page->scrollRequests();
    notifier.setLoading(true);
    EXPECT_EQ(page->scrollRequests(), scrolls);
    notifier.updateMessage(answer.id, answer.copyWith({.content = QStringLiteral("Streaming text")}));
    EXPECT_EQ(page->scrollRequests(), scrolls + 1);
    EXPECT_EQ(page->messageViews(), views);
    EXPECT_EQ(views[0]->rebuildCount(), 1);
    EXPECT_EQ(views[1]->rebuildCount(), 1);
    EXPECT_EQ(views[2]->rebuildCount(), 2);
}

TEST_F(ChatPage, TheInitialMessageIsSentOnceAndOnlyWhenAsked)
{
    AgentChatApp::Options ask;
    ask.page.initialMessage = QStringLiteral("How did I sleep?");
    ask.page.autoSendInitialMessage = true;
    ask.forceNewState = true;
    auto app = makeApp(ask);
    settle(*app->notifier());
    EXPECT_EQ(backend.streamRequests().size(), 1u);
    AgentChatApp::Options quiet = ask;
    quiet.page.autoSendInitialMessage = false;
    auto other = makeApp(quiet);
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.streamRequests().size(), 1u);
    EXPECT_NE(other->notifier(), app->notifier());
}

TEST_F(ChatPage, WhileATurnRunsTheFieldTakesNothingAndTheSpinnerShows)
{
    auto app = makeApp();
    AgentChatStateNotifier &notifier = *app->notifier();
    QCoreApplication::processEvents();
    notifier.setLoading(true);
    AgentChatInputWidget *input = app->page()->input();
    EXPECT_TRUE(input->editor()->isReadOnly());
    EXPECT_TRUE(input->isSpinnerShown());
    EXPECT_TRUE(input->cancelButton()->isVisibleTo(input));
    input->editor()->setPlainText(QStringLiteral("   "));
    input->submit();
    EXPECT_EQ(messages(*app).size(), 0);
}

class PageScreenshots : public ChatPage, public ::testing::WithParamInterface<bool> {};

TEST_P(PageScreenshots, WelcomePage)
{
    const bool dark = GetParam();
    applyApplicationTheme(dark);
    auto app = makeApp();
    app->resize(1000, 700);
    QCoreApplication::processEvents();
    testing::saveScreenshot(*app, QStringLiteral("chat_welcome_%1").arg(dark ? "dark" : "light"));
    applyApplicationTheme(true);
}

INSTANTIATE_TEST_SUITE_P(Themes, PageScreenshots, ::testing::Values(false, true), [](const auto &info) {
    return info.param ? std::string("dark") : std::string("light");
});

// The edit-widget panel's chat: a conversation of its own, the hint, and every message sent with
// the edit instructions and the widget's JSON.
TEST_F(ChatPage, TheEditWidgetChatSendsTheRequestWithTheWidget)
{
    registerChatViews();
    ServiceRegistry::instance().registerNow<MCPService>(
        std::shared_ptr<MCPService>(&service, [](MCPService *) {}));
    QTemporaryDir dir;
    const QString path = dir.path();
    HomePageController controller(DashboardRepository([path] { return QtFuture::makeReadyFuture(path); }),
                                  {});
    ZavorizWidget widget;
    widget.id = QStringLiteral("w-chat");
    widget.name = QStringLiteral("Weekly distance");
    widget.type = ZavorizWidgetType::QueryValue;
    {
        EditWidgetPanel panel(controller, widget, QStringLiteral("default"), {});
        panel.resize(400, 700);
        panel.show();
        panel.tabs()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        auto *chat = panel.findChild<AgentChatApp *>();
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->page()->input()->hintText(), "Describe the changes...");
        chat->page()->sendMessage(QStringLiteral("make it monthly"));
        settle(*chat->notifier());
        ASSERT_EQ(backend.streamRequests().size(), 1u);
        const std::string sent = nlohmann::json::parse(backend.streamRequests().at(0).body)["user_input"];
        EXPECT_NE(sent.find("<user_input>\nmake it monthly\n</user_input>"), std::string::npos);
        EXPECT_NE(sent.find("<current_widget_json>\n{\"type\":\"queryValue\""), std::string::npos) << sent;
        EXPECT_EQ(messages(*chat).value(0).originalContent.value_or(""), "make it monthly");
    }
    ServiceRegistry::instance().unregister<MCPService>();
}

} // namespace
} // namespace zavoriz
