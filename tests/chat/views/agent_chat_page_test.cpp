#include "chat/views/agent_chat_page.h"

#include "agent/api/mcp_service.h"
#include "agent/api/wait_for_future.h"
#include "platform/http_client.h"
#include "chat/agent_chat_state_notifier.h"
#include "chat/views/agent_message_widget.h"
#include "chat/views/chat_view_test_support.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "fakes/fake_assistant_backend.h"
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_tabs.h"
#include "home/home_page_controller.h"
#include "home/widget_edit/views/edit_widget_panel.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QVariantAnimation>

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

    // Lets the turn that was asked for start and end. A retry first opens a new session and
    // changes the messages before the turn starts loading, so the first change is not the end.
    void settle(AgentChatStateNotifier &notifier)
    {
        bool started = notifier.state().isLoading;
        const QMetaObject::Connection watch =
            QObject::connect(&notifier, &AgentChatStateNotifier::stateChanged, [&] {
                if (notifier.state().isLoading)
                    started = true;
            });
        const bool ended = QTest::qWaitFor([&] { return started && !notifier.state().isLoading; }, 10000);
        QObject::disconnect(watch);
        EXPECT_TRUE(ended) << "the turn did not start and end within 10 s";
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

TEST_F(ChatPage, TheWelcomeHeadingShowsOnlyOnADesktopSizeWindow)
{
    auto app = makeApp();
    const auto heading = [&app] {
        const QWidget *welcome = app->page()->welcomeView();
        return welcome && welcome->isVisible() &&
               welcome->findChild<QLabel *>(QStringLiteral("welcomeHeading"));
    };
    EXPECT_TRUE(heading());
    app->resize(700, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heading(); }, 10000));
    ASSERT_TRUE(app->page()->welcomeView());
    EXPECT_TRUE(app->page()->welcomeView()->isVisible());
    app->resize(1000, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return heading(); }, 10000));

    // A page first shown in a narrow window has none.
    AgentChatApp::Options narrowOptions;
    narrowOptions.page.agentService = &service;
    narrowOptions.forceNewState = true;
    auto narrow = std::make_unique<AgentChatApp>(std::move(narrowOptions));
    narrow->setAttribute(Qt::WA_DontShowOnScreen);
    narrow->resize(600, 800);
    narrow->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(narrow->page()->welcomeView());
    EXPECT_FALSE(narrow->page()->welcomeView()->findChild<QLabel *>(QStringLiteral("welcomeHeading")));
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

// The confirmation of "Clear All Conversations": a text button dismisses it and keeps the
// conversations, the red button clears them.
TEST_F(ChatPage, ClearAllAsksWithATextCancelAndARedClearAll)
{
    auto app = makeApp();
    AgentChatPage *page = app->page();
    const auto buttonOf = [](ZavorizDialog *dialog, const QString &label) {
        return dialog ? dialog->findChild<QAbstractButton *>(label) : nullptr;
    };
    const auto showsText = [](QWidget *root, const QString &text) {
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root) && label->text() == text)
                return true;
        return false;
    };
    QFuture<void> kept = page->clearAllConversations(true);
    ZavorizDialog *dialog = ZavorizDialog::topmost(app.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(
        showsText(dialog, "Are you sure you want to clear all conversations? This action cannot be undone."));
    EXPECT_NE(qobject_cast<ZavorizTextButton *>(buttonOf(dialog, "Cancel")), nullptr);
    EXPECT_NE(qobject_cast<ZavorizButtonDestructive *>(buttonOf(dialog, "Clear All")), nullptr);
    QTest::mouseClick(buttonOf(dialog, "Cancel"), Qt::LeftButton);
    ASSERT_TRUE(waitForFuture(kept));
    EXPECT_TRUE(page->input()->hintText() != "Start a new conversation first");

    QFuture<void> cleared = page->clearAllConversations(true);
    dialog = ZavorizDialog::topmost(app.get());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(buttonOf(dialog, "Clear All"), Qt::LeftButton);
    ASSERT_TRUE(waitForFuture(cleared));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->input()->hintText(), "Start a new conversation first");
    // With no conversation left the page offers a new one.
    QWidget *empty = page->findChild<QWidget *>(QStringLiteral("noConversation"));
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty->isVisible(); }, 10000));
    EXPECT_TRUE(showsText(empty, "No Conversation Selected"));
    EXPECT_TRUE(showsText(empty, "Start a new conversation to begin"));
    auto *start = empty->findChild<QAbstractButton *>(QStringLiteral("newConversation"));
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->welcomeView() && page->welcomeView()->isVisible(); }, 10000));
    EXPECT_NE(page->input()->hintText(), "Start a new conversation first");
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

// Waits for a size animation to end (a stopped one has ended already).
bool animationEnds(QAbstractAnimation *animation)
{
    return animation->state() == QAbstractAnimation::Stopped ||
           QSignalSpy(animation, &QAbstractAnimation::finished).wait(10000);
}

TEST_F(ChatPage, TheButtonsGrowInAndShrinkAway)
{
    auto app = makeApp();
    AgentChatInputWidget *input = app->page()->input();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->notifier()->state().currentConversation.has_value(); }, 10000));
    QWidget *slot = input->sendSlot();
    EXPECT_FALSE(slot->isVisible());
    input->editor()->setPlainText(QStringLiteral("How did I sleep?"));
    QVariantAnimation *grow = input->sendSlotAnimation();
    EXPECT_EQ(grow->duration(), 200);
    EXPECT_EQ(grow->state(), QAbstractAnimation::Running);
    EXPECT_EQ(grow->startValue().toInt(), 0);
    EXPECT_EQ(grow->endValue().toInt(), slot->sizeHint().width());
    EXPECT_TRUE(slot->isVisible());
    ASSERT_TRUE(animationEnds(grow));
    QCoreApplication::processEvents();
    EXPECT_EQ(slot->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(slot->width(), slot->sizeHint().width());
    EXPECT_TRUE(input->sendButton()->isVisible());

    app->notifier()->setLoading(true);
    QVariantAnimation *cancel = input->cancelAnimation();
    EXPECT_EQ(cancel->duration(), 200);
    EXPECT_EQ(cancel->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(input->isSpinnerShown());
    ASSERT_TRUE(animationEnds(cancel));
    QCoreApplication::processEvents();
    EXPECT_EQ(input->cancelButton()->width(), input->cancelButton()->sizeHint().width());
    app->notifier()->setLoading(false);
    EXPECT_EQ(cancel->endValue().toInt(), 0);
    ASSERT_TRUE(animationEnds(cancel));
    EXPECT_TRUE(input->cancelButton()->isHidden());
    EXPECT_EQ(input->cancelButton()->maximumWidth(), QWIDGETSIZE_MAX);

    input->editor()->clear();
    EXPECT_EQ(grow->endValue().toInt(), 0);
    EXPECT_TRUE(slot->isVisible()); // shrinking
    ASSERT_TRUE(animationEnds(grow));
    EXPECT_TRUE(slot->isHidden());
    EXPECT_EQ(slot->maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_F(ChatPage, TheInputAreaGrowsToItsNewHeight)
{
    auto app = makeApp();
    AgentChatPage *page = app->page();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->notifier()->state().currentConversation.has_value(); }, 10000));
    QCoreApplication::processEvents();
    QWidget *area = page->inputArea();
    const int before = area->height();
    QVariantAnimation *size = page->inputAreaAnimation();
    EXPECT_EQ(size->duration(), 300);
    page->input()->editor()->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return size->state() == QAbstractAnimation::Running; }, 10000));
    EXPECT_EQ(size->startValue().toInt(), before);
    EXPECT_GT(size->endValue().toInt(), before);
    ASSERT_TRUE(animationEnds(size));
    QCoreApplication::processEvents();
    EXPECT_EQ(area->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(area->height(), area->layout()->sizeHint().height());
    EXPECT_GT(area->height(), before);
}

// Every label of a message view has the height its text needs at the width it got.
void expectTextFits(const AgentMessageWidget &view)
{
    const QList<QLabel *> labels = view.findChildren<QLabel *>(QStringLiteral("markdownText"));
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel *label : labels) {
        EXPECT_LE(label->width(), view.width());
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
}

// Where every message view and its text labels stand now.
QList<QRect> messageGeometries(const AgentChatPage &page)
{
    QList<QRect> geometries;
    for (const AgentMessageWidget *view : page.messageViews()) {
        geometries << view->geometry();
        for (const QLabel *label : view->findChildren<QLabel *>(QStringLiteral("markdownText")))
            geometries << label->geometry();
    }
    return geometries;
}

// Lets the page lay itself out and, when the list was asked to, scroll to its end: done when
// nothing has moved for a few turns of the event loop, however long a busy machine takes.
void settleLayout(const AgentChatPage &page, bool scrolls = true)
{
    const QScrollBar *bar = page.findChild<QScrollArea *>(QStringLiteral("messageList"))->verticalScrollBar();
    QElapsedTimer waited;
    waited.start();
    QList<QRect> last;
    int stillTurns = 0;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        const QList<QRect> now = messageGeometries(page);
        stillTurns = now == last ? stillTurns + 1 : 0;
        last = now;
    } while (((scrolls && bar->value() != bar->maximum()) || page.findChild<QPropertyAnimation *>() ||
              stillTurns < 3) &&
             waited.elapsed() < 10000);
}

class PageLayout : public ChatPage, public ::testing::WithParamInterface<bool> {};

// A long conversation: finished answers wrap again when the page gets narrower, the streamed
// answer grows below them with its text fully shown, and the list follows it to the bottom.
TEST_P(PageLayout, MessagesWrapToTheWidthAndTheStreamedAnswerGrowsAtTheBottom)
{
    const bool dark = GetParam();
    applyApplicationTheme(dark);
    auto app = makeApp();
    AgentChatStateNotifier &notifier = *app->notifier();
    notifier.createConversation();
    for (int i = 0; i < 6; ++i) {
        notifier.addMessage(AgentMessage::user(QStringLiteral("How did I sleep on night %1?").arg(i + 1)));
        AgentMessage answer = AgentMessage::assistant();
        answer.status = AgentMessageStatus::Completed;
        answer.isStreaming = false;
        answer.content =
            QStringLiteral(
                "Your **sleep** score averaged %1 over the week, with most of the deep sleep early "
                "in the night and a long REM phase before waking.\n\n- deep: 1h 20m\n- REM: 1h 45m")
                .arg(70 + i);
        if (i == 5) {
            const Value arguments = Value::map({{"query", "SELECT score FROM sleep"}, {"days", 7}});
            answer.toolResults << AgentToolResult{
                QStringLiteral("sqlite_query"), true, arguments, {},
                QDateTime::currentDateTime(),   {},   {},        Value::map({{"rows", 7}})};
        }
        notifier.addMessage(answer);
    }
    const AgentMessage streamed = AgentMessage::assistant();
    notifier.addMessage(streamed);
    AgentChatPage *page = app->page();
    settleLayout(*page);
    const QList<AgentMessageWidget *> views = page->messageViews();
    ASSERT_EQ(views.size(), 13);
    AgentMessageWidget *finished = views[11];
    const int wideHeight = finished->height();
    expectTextFits(*finished);

    // A view made again (its tool details shown and hidden) takes the height of what it now shows.
    finished->toggleToolDetails(QStringLiteral("sqlite_query_0"));
    settleLayout(*page, false);
    EXPECT_GT(finished->height(), wideHeight);
    expectTextFits(*finished);
    finished->toggleToolDetails(QStringLiteral("sqlite_query_0"));
    settleLayout(*page, false);
    EXPECT_EQ(finished->height(), wideHeight);

    app->resize(520, 800);
    settleLayout(*page, false);
    EXPECT_GT(finished->height(), wideHeight);
    expectTextFits(*finished);

    AgentMessageWidget *growing = views[12];
    QList<QRect> above;
    for (int i = 0; i < 12; ++i)
        above << views[i]->geometry();
    QString text = QStringLiteral("Looking at your nights,");
    int lastHeight = 0;
    for (int step = 0; step < 4; ++step) {
        text += QStringLiteral(" the deep sleep came early and the REM phases were long before waking");
        notifier.updateMessage(streamed.id, streamed.copyWith({.content = text,
                                                               .status = AgentMessageStatus::Streaming,
                                                               .streamingContent = text}));
        settleLayout(*page);
        expectTextFits(*growing);
        EXPECT_GT(growing->height(), lastHeight);
        lastHeight = growing->height();
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(views[i]->geometry(), above[i]) << i;
        EXPECT_GE(growing->geometry().top(), finished->geometry().bottom());
    }
    const QScrollBar *bar =
        page->findChild<QScrollArea *>(QStringLiteral("messageList"))->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect shown = growing->rect().translated(growing->mapTo(page, QPoint()));
    EXPECT_LE(shown.bottom(), page->height());

    app->resize(1000, 800);
    settleLayout(*page, false);
    EXPECT_EQ(finished->height(), wideHeight);
    expectTextFits(*growing);
    testing::saveScreenshot(*app, QStringLiteral("chat_conversation_%1").arg(dark ? "dark" : "light"));
    applyApplicationTheme(true);
}

// The list that has scrolled to its end stays there when it grows later with no new message (its
// layout settling after the scroll arrived, as on a busy machine, or the page getting narrower);
// scrolled away by the user, it stays where the user left it.
TEST_F(ChatPage, AListAtItsEndStaysThereAsItGrows)
{
    auto app = makeApp();
    AgentChatStateNotifier &notifier = *app->notifier();
    app->resize(1000, 500);
    app->show();
    for (int i = 0; i < 6; ++i) {
        notifier.addMessage(
            AgentMessage::user(QStringLiteral("Question %1 about the long ride of the weekend").arg(i)));
        AgentMessage answer = AgentMessage::assistant();
        answer.status = AgentMessageStatus::Completed;
        answer.content =
            QStringLiteral("The ride was long and steady, with the heart rate low on the climbs and the "
                           "cadence even on the flats; answer %1.")
                .arg(i);
        notifier.addMessage(answer);
    }
    AgentChatPage *page = app->page();
    settleLayout(*page);
    QScrollBar *bar = page->findChild<QScrollArea *>(QStringLiteral("messageList"))->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());
    const int scrolls = page->scrollRequests();

    app->resize(520, 500); // the answers wrap to more lines
    settleLayout(*page, false);
    EXPECT_EQ(page->scrollRequests(), scrolls) << "no new scroll was asked for";
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(bar->maximum() / 2);
    const int left = bar->value();
    app->resize(480, 500);
    settleLayout(*page, false);
    EXPECT_EQ(bar->value(), left);
}

INSTANTIATE_TEST_SUITE_P(Themes, PageLayout, ::testing::Values(false, true), [](const auto &info) {
    return info.param ? std::string("dark") : std::string("light");
});

// The send button that can be pressed is filled with the accent colour and the cancel button
// with the error colour, so that their icons (the accent's own colour, white) can be read on
// the page in either theme.
struct RoundButtonCase {
    const char *name;
    bool dark;
    bool cancel;
};

class InputButtonFill : public ChatPage, public ::testing::WithParamInterface<RoundButtonCase> {};

TEST_P(InputButtonFill, TheButtonIsFilledAndRound)
{
    const RoundButtonCase c = GetParam();
    applyApplicationTheme(c.dark);
    auto app = makeApp();
    AgentChatInputWidget *input = app->page()->input();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->notifier()->state().currentConversation.has_value(); }, 10000));
    input->editor()->setPlainText(QStringLiteral("How did I sleep?"));
    if (c.cancel)
        app->notifier()->setLoading(true);
    ASSERT_TRUE(animationEnds(input->sendSlotAnimation()));
    ASSERT_TRUE(animationEnds(input->cancelAnimation()));
    QCoreApplication::processEvents();
    KitButton *button = c.cancel ? input->cancelButton() : input->sendButton();
    ASSERT_TRUE(button->isVisible());
    const QImage image = button->grab().toImage();
    const QColor wanted = c.cancel ? currentTheme().error : currentTheme().primary;
    const auto distance = [&wanted](const QColor &colour) {
        return std::abs(colour.red() - wanted.red()) + std::abs(colour.green() - wanted.green()) +
               std::abs(colour.blue() - wanted.blue());
    };
    // Beside the glyph, at the middle of the left edge: filled.
    const QColor beside = image.pixelColor(3, image.height() / 2);
    EXPECT_LE(distance(beside), 12) << beside.name().toStdString() << " wanted "
                                    << wanted.name().toStdString();
    // A circle: its corners show the page.
    EXPECT_GT(distance(image.pixelColor(1, 1)), 100) << image.pixelColor(1, 1).name().toStdString();
    if (c.cancel)
        app->notifier()->setLoading(false);
    applyApplicationTheme(true);
}

INSTANTIATE_TEST_SUITE_P(Themes, InputButtonFill,
                         ::testing::Values(RoundButtonCase{"send_light", false, false},
                                           RoundButtonCase{"send_dark", true, false},
                                           RoundButtonCase{"cancel_light", false, true},
                                           RoundButtonCase{"cancel_dark", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The hint of the input is drawn in a light font, 12 pixels on a desktop-size window and 14 on a
// mobile-size one; the typed text keeps the field's own font.
struct HintCase {
    const char *name;
    int windowWidth;
    int pixelSize;
};

class InputHintFont : public ChatPage, public ::testing::WithParamInterface<HintCase> {};

TEST_P(InputHintFont, TheHintIsLightAndSized)
{
    const HintCase c = GetParam();
    auto app = makeApp();
    app->resize(c.windowWidth, 800);
    QCoreApplication::processEvents();
    QPlainTextEdit *editor = app->page()->input()->editor();
    const QFont hint = editor->viewport()->font();
    EXPECT_EQ(hint.pixelSize(), c.pixelSize);
    EXPECT_EQ(hint.weight(), QFont::Light);
    EXPECT_NE(editor->document()->defaultFont().weight(), QFont::Light);
}

INSTANTIATE_TEST_SUITE_P(Sizes, InputHintFont,
                         ::testing::Values(HintCase{"desktop", 1000, 12}, HintCase{"mobile", 400, 14}),
                         [](const auto &info) { return std::string(info.param.name); });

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

// The chip naming the edited widget is outlined in the outline colour of the theme shown, also
// after a switch.
TEST_F(ChatPage, TheEditWidgetChipFollowsTheTheme)
{
    registerChatViews();
    QTemporaryDir dir;
    const QString path = dir.path();
    HomePageController controller(DashboardRepository([path] { return QtFuture::makeReadyFuture(path); }),
                                  {});
    ZavorizWidget widget;
    widget.id = QStringLiteral("w-chip");
    widget.name = QStringLiteral("Weekly distance");
    widget.type = ZavorizWidgetType::QueryValue;
    applyApplicationTheme(true);
    EditWidgetPanel panel(controller, widget, QStringLiteral("default"), {});
    panel.tabs()->setCurrentIndex(1);
    auto *chip = panel.findChild<QFrame *>(QStringLiteral("editWidgetChip"));
    ASSERT_NE(chip, nullptr);
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QCoreApplication::processEvents();
        EXPECT_TRUE(chip->styleSheet().contains(currentTheme().outline.name())) << dark;
    }
}

} // namespace
} // namespace zavoriz
