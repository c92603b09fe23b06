/*
 * Builds chat messages by hand, renders them through AgentMessageWidget and ChatMarkdownView, and
 * checks the buttons, cards, texts, colours and notices that come out. Most tests follow one path:
 * messageOf makes the message, the view is constructed from it, and child widgets are looked up by
 * object name, so renaming an object breaks a test even when the screen looks the same. Streaming
 * tests then push a longer message into the same view and check which child views survive. The
 * theme, link opener, service registry and marker registry outlive a single test, so tests that
 * change them put them back or compare against a starting count.
 */
#include "chat/views/agent_message_widget.h"

#include "agent/api/wait_for_future.h"

#include "common_components/theme/theme_colors.h"
#include "chat/views/chat_markdown_view.h"
#include "chat/views/chat_view_support.h"
#include "chat/views/chat_view_test_support.h"
#include "chat/views/chat_widget_views.h"
#include "chat/views/custom_code_block.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "core/service_registry.h"
#include "home/dashboard/dashboard_repository.h"
#include "home/home_page_controller.h"
#include "home/views/add_widget_to_dashboard_content.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "support/layout_audit.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include <map>

namespace zavoriz {
namespace {

// Starts from a factory so that fields not set here keep the factory's values, then overwrites the
// rest. The type has to be assigned again because a System message also comes out of assistant().
// isStreaming stays false even for the Streaming status, so a view built from the result has just
// the status and content to go by.
AgentMessage messageOf(AgentMessageType type, AgentMessageStatus status, const QString &content = QStringLiteral("Hello"))
{
    AgentMessage m = type == AgentMessageType::User ? AgentMessage::user(content) : AgentMessage::assistant();
    m.type = type;
    m.status = status;
    m.content = content;
    m.isStreaming = false;
    return m;
}

QString labelText(const QWidget &view, const char *name)
{
    const QLabel *label = view.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// One row of expectations: menu holds the entry labels in their order, and an empty list means
// that no menu button may exist at all.
struct ActionsCase {
    const char *name;
    AgentMessageType type;
    AgentMessageStatus status;
    bool copy;
    QStringList menu;
};

class MessageActions : public ::testing::TestWithParam<ActionsCase> {};

TEST_P(MessageActions, OfferCopyRetryAndDeleteByTypeAndStatus)
{
    const ActionsCase &c = GetParam();
    // Both callbacks are real, though empty, functions, so a missing entry can't be put down to a
    // missing handler.
    AgentMessageWidget view(messageOf(c.type, c.status), [] {}, [] {});
    EXPECT_EQ(view.copyButton() != nullptr, c.copy);
    QStringList labels;
    for (const ZavorizMenuItem &item : view.menuEntries())
        labels << item.label;
    // For a row without a copy button the labels are dropped before the comparison. The system row
    // therefore checks that no menu button is made, whatever menuEntries returns for it.
    if (!c.copy)
        labels.clear();
    EXPECT_EQ(labels, c.menu);
    EXPECT_EQ(view.menuButton() != nullptr, !c.menu.isEmpty());
}

// Retry is expected for user messages and for a failed answer, but not for a completed one. The
// last argument turns the row's name into the test name, so names must be unique and use just
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageActions,
    ::testing::Values(ActionsCase{"user_sent", AgentMessageType::User, AgentMessageStatus::Sent, true, {"Retry", "Delete"}},
                      ActionsCase{"user_completed", AgentMessageType::User, AgentMessageStatus::Completed, true, {"Retry", "Delete"}},
                      ActionsCase{"assistant_completed", AgentMessageType::Assistant, AgentMessageStatus::Completed, true, {"Delete"}},
                      ActionsCase{"assistant_failed", AgentMessageType::Assistant, AgentMessageStatus::Failed, true, {"Retry", "Delete"}},
                      ActionsCase{"system", AgentMessageType::System, AgentMessageStatus::Completed, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessageView, StreamingMessageHasCopyButNoMenu)
{
    // Failed is chosen on purpose: the table above gives a failed answer Retry and Delete, so a
    // menu would show up here if the streaming variant did not leave it out. The test owns the
    // created widget, which has no parent to delete it.
    std::unique_ptr<AgentMessageWidget> view(StreamingMessageWidget::create(messageOf(AgentMessageType::Assistant, AgentMessageStatus::Failed)));
    EXPECT_TRUE(view->copyButton());
    EXPECT_FALSE(view->menuButton());
}

TEST(MessageView, CopyPutsTheRawTextWithMarkersOnTheClipboard)
{
    // The marker must reach the clipboard as typed. Copying the rendered text instead would lose
    // it, since the view replaces markers with cards.
    const QString raw = QStringLiteral("See @@widget[x] here");
    AgentMessageWidget view(messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, raw), {}, {});
    view.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), raw);
}

TEST(MessageView, CopyOfADecoratedUserMessagePutsTheTypedTextOnTheClipboard)
{
    // The content carries a template in front of the request, while originalContent holds just
    // what the user typed. Copy has to prefer originalContent, so the expected text is "add a cool
    // down" without the template.
    AgentMessage sent = messageOf(AgentMessageType::User, AgentMessageStatus::Sent,
                                  QStringLiteral("Current template: {\"title\": \"Tempo\"}\n\nRequest: add a cool down"));
    sent.originalContent = QStringLiteral("add a cool down");
    AgentMessageWidget view(sent, {}, {});
    view.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "add a cool down");
}

struct BodyCase {
    const char *name;
    AgentMessageStatus status;
    const char *content;
    std::optional<QString> tool;
    const char *card;       // object name of the body's card, "" for none
    const char *label;      // object name of a label to check
    const char *text;
};

class MessageBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(MessageBody, ShowsWhatTheAssistantDoes)
{
    const BodyCase &c = GetParam();
    AgentMessage m = messageOf(AgentMessageType::Assistant, c.status, QString::fromUtf8(c.content));
    m.currentToolName = c.tool;
    AgentMessageWidget view(m, {}, {});
    // Tests the first character of the name, so the row with an empty card name skips this lookup
    // and checks just its label.
    if (*c.card)
        EXPECT_TRUE(view.findChild<QWidget *>(QString::fromLatin1(c.card))) << c.card;
    EXPECT_EQ(labelText(view, c.label), QString::fromUtf8(c.text));
}

// The body depends on more than the status. With ToolProgress, the tool name "Waiting for ai
// response" gets its own title and no "1 / 1" count, while a missing name is shown as "Unknown
// tool". With Streaming, an ordinary sentence that contains "thinking" gets the thinking card and
// keeps its own words.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MessageBody,
    ::testing::Values(
        BodyCase{"tool_without_name", AgentMessageStatus::ToolProgress, "x", std::nullopt, "toolProgressCard", "toolProgressText", "Executing: Unknown tool"},
        BodyCase{"tool_count", AgentMessageStatus::ToolProgress, "x", QStringLiteral("sqlite_query"), "toolProgressCard", "toolProgressCount", "1 / 1"},
        BodyCase{"waiting_title", AgentMessageStatus::ToolProgress, "x", QStringLiteral("Waiting for ai response"), "toolProgressCard",
                 "toolProgressTitle", "Processing Response"},
        BodyCase{"waiting_text", AgentMessageStatus::ToolProgress, "x", QStringLiteral("Waiting for ai response"), "toolProgressCard",
                 "toolProgressCount", "<none>"},
        BodyCase{"thinking_word", AgentMessageStatus::Streaming, "I was thinking about your runs", std::nullopt, "thinkingCard",
                 "thinkingText", "I was thinking about your runs"},
        BodyCase{"processing_empty", AgentMessageStatus::Processing, "", std::nullopt, "", "processingText", "Thinking..."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessageView, ThinkingCardPulsesTheAssistantPictureInTheLabelColour)
{
    AgentMessage m = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Streaming,
                               QStringLiteral("\U0001F914 AI is thinking..."));
    AgentMessageWidget view(m, {}, {});
    const QWidget *card = view.findChild<QWidget *>(QStringLiteral("thinkingCard"));
    ASSERT_TRUE(card);
    const auto *picture = card->findChild<ZavorizIconSvgAnimated *>();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->assetName().contains(QLatin1String("ai_assistant")));
    EXPECT_EQ(picture->size(), QSize(24, 24));
    // The minimum equals the size, so a layout that runs short of room can't squeeze the picture
    // below 24 by 24.
    EXPECT_EQ(picture->minimumSize(), QSize(24, 24));
    EXPECT_EQ(picture->tintColor(), assistantColor());
}

TEST(MessageView, EmptyCompletedAnswerWithToolsShowsNoBody)
{
    AgentMessage m = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QString());
    m.toolResults << AgentToolResult{QStringLiteral("sqlite_query"), true, Value::map({{"rows", 3}}), {}, QDateTime::currentDateTime()};
    // A result of the tool named "message" gets no card, so two results lead to one toolResultCard
    // below. The empty content leaves the body null, yet the copy button is still made.
    m.toolResults << AgentToolResult{QStringLiteral("message"), true, Value(), {}, QDateTime::currentDateTime()};
    AgentMessageWidget view(m, {}, {});
    EXPECT_EQ(view.body(), nullptr);
    EXPECT_EQ(view.findChildren<QWidget *>(QStringLiteral("toolResultCard")).size(), 1);
    EXPECT_TRUE(view.copyButton());
}

TEST(ToolDetails, ArgumentsAreColouredByToken)
{
    AgentMessage m = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QStringLiteral("Done"));
    // The nested value holds one of each kind of token: keys at two depths, a number, a boolean, a
    // null and a string. The string contains a colon, so colouring that took text before a colon
    // for a key would fail on "x:y".
    const Value arguments = Value::map({{"a", Value::map({{"b", Value::list({1, true, Value(), "x:y"})}})}});
    m.toolResults << AgentToolResult{QStringLiteral("sqlite_query"), true, arguments, {}, QDateTime::currentDateTime(), {}, {}, arguments};
    AgentMessageWidget view(m, {}, {});
    // Details are addressed by tool name, underscore and position in toolResults, so the first
    // result is sqlite_query_0. The highlighted arguments are looked up after this call because
    // the details are closed at first.
    view.toggleToolDetails(QStringLiteral("sqlite_query_0"));
    auto *json = view.findChild<JsonHighlightedWidget *>(QStringLiteral("toolArguments"));
    ASSERT_TRUE(json);
    std::map<QString, QRgb> colours;
    // Walks the document's fragments, which are runs of text in one format, and records the colour
    // of each. Trimming removes the indentation and line breaks around a token so that it can be
    // looked up by its bare text. If a token appears twice, the later colour wins.
    for (QTextBlock block = json->textView()->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            colours[it.fragment().text().trimmed()] = it.fragment().charFormat().foreground().color().rgba();
    // Looking up a token that was never recorded inserts the value 0, which differs from these
    // opaque colours, so a missing or merged token fails here as well. Keys of both depths share
    // one colour, and strings have another.
    EXPECT_EQ(colours[QStringLiteral("\"a\"")], 0xFF1976D2u);
    EXPECT_EQ(colours[QStringLiteral("\"b\"")], 0xFF1976D2u);
    EXPECT_EQ(colours[QStringLiteral("\"x:y\"")], 0xFF388E3Cu);
    EXPECT_EQ(colours[QStringLiteral("1")], 0xFFF57C00u);
    EXPECT_EQ(colours[QStringLiteral("true")], 0xFFD32F2Fu);
    EXPECT_EQ(colours[QStringLiteral("null")], 0xFF757575u);
    // The result is the same map as the arguments: no result section.
    EXPECT_FALSE(view.findChild<QLabel *>(QStringLiteral("toolResultText")));
}

// One tool call and the sections its opened details must show. An absent arguments value and an
// empty map are separate rows, though both expect no arguments section.
struct DetailsCase {
    const char *name;
    bool success;
    Value result;
    std::optional<Value> arguments;
    bool showsArguments;
    const char *shownResult; // nullptr: no "Tool Result:" section
    // GoogleTest finds this overload and prints the row's name in its messages; without it the
    // value would be dumped as raw bytes.
    friend void PrintTo(const DetailsCase &c, std::ostream *os) { *os << c.name; }
};
class ToolDetailsSections : public ::testing::TestWithParam<DetailsCase> {};

// Matches the full text exactly and returns the first hit, or null. It serves the labels that the
// tests know by their wording and not by an object name.
const QLabel *labelWithText(const QWidget &view, const QString &text)
{
    for (const QLabel *label : view.findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

TEST_P(ToolDetailsSections, ShowWhatTheCallHolds)
{
    const DetailsCase &c = GetParam();
    AgentMessage m =
        messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QStringLiteral("Done"));
    // The fields are filled by position, so the empty braces must stay in place for the arguments
    // to land last. The time is fixed because the details print it, in local time with
    // milliseconds: 7:05:01 and 250 ms becomes 07:05:01.250.
    m.toolResults << AgentToolResult{QStringLiteral("zavoriz_query"),
                                     c.success,
                                     c.result,
                                     {},
                                     QDateTime(QDate(2025, 3, 5), QTime(7, 5, 1, 250), Qt::LocalTime),
                                     {},
                                     {},
                                     c.arguments};
    AgentMessageWidget view(m, {}, {});
    // Checked before the toggle to prove that the details are closed at first; otherwise the same
    // check after it would say nothing about the toggle.
    EXPECT_FALSE(labelWithText(view, QStringLiteral("Tool Call Information:")));
    view.toggleToolDetails(QStringLiteral("zavoriz_query_0"));
    EXPECT_TRUE(labelWithText(view, QStringLiteral("Tool Call Information:")));
    EXPECT_TRUE(labelWithText(view, QStringLiteral("2025-03-05T07:05:01.250")));
    const QLabel *status =
        labelWithText(view, c.success ? QStringLiteral("Success") : QStringLiteral("Failed"));
    // Stops the test here when the label is missing, since the next line dereferences it.
    ASSERT_TRUE(status);
    EXPECT_EQ(status->palette().color(QPalette::WindowText).rgba(), c.success ? 0xFF4CAF50u : 0xFFF44336u);
    EXPECT_EQ(bool(labelWithText(view, QStringLiteral("Tool Arguments:"))), c.showsArguments);
    EXPECT_EQ(bool(view.findChild<JsonHighlightedWidget *>(QStringLiteral("toolArguments"))),
              c.showsArguments);
    EXPECT_EQ(bool(labelWithText(view, QStringLiteral("Tool Result:"))), c.shownResult != nullptr);
    EXPECT_EQ(labelText(view, "toolResultText"),
              c.shownResult ? QString::fromUtf8(c.shownResult) : QStringLiteral("<none>"));
}

// A list is printed as JSON with two spaces of indent, while a plain string is shown bare, without
// quotes. The result section is left out in two cases: when the result equals the arguments, and
// when it is null.
INSTANTIATE_TEST_SUITE_P(
    Calls, ToolDetailsSections,
    ::testing::Values(
        DetailsCase{"no_arguments", true, Value::list({1}), std::nullopt, false, "[\n  1\n]"},
        DetailsCase{"empty_arguments", true, QStringLiteral("done"), Value(ValueMap()), false, "done"},
        DetailsCase{"result_same_as_arguments", true, Value::map({{"a", 1}}), Value::map({{"a", 1}}), true,
                    nullptr},
        DetailsCase{"result_differs", true, QStringLiteral("done"), Value::map({{"a", 1}}), true, "done"},
        DetailsCase{"failed_without_result", false, Value(), Value::map({{"a", 1}}), true, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ToolDetails, TwoCallsOfOneToolOpenApart)
{
    AgentMessage m =
        messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QStringLiteral("Done"));
    for (int i = 0; i < 2; ++i)
        m.toolResults << AgentToolResult{
            QStringLiteral("sqlite_query"), true, Value(), {}, QDateTime::currentDateTime()};
    AgentMessageWidget view(m, {}, {});
    // Both calls have the same tool name, so only the position in the key tells them apart.
    // Opening number 1 must leave card 0 closed. The checks below rely on the cards being found in
    // the order of the results.
    view.toggleToolDetails(QStringLiteral("sqlite_query_1"));
    const QList<QWidget *> cards = view.findChildren<QWidget *>(QStringLiteral("toolResultCard"));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_FALSE(cards[0]->findChild<QWidget *>(QStringLiteral("toolCallDetails")));
    EXPECT_TRUE(cards[1]->findChild<QWidget *>(QStringLiteral("toolCallDetails")));
}

TEST(EmbeddedWidgets, AMarkerKeepsItsRecordAcrossStreamedUpdates)
{
    const QString marker = QStringLiteral("Your graph:\n@@widget[hr]{\"type\":\"graph\",\"name\":\"HR\"}\nand more");
    AgentMessage m = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Streaming, marker);
    // The registry is shared by all views in the process and may already hold records, so the test
    // compares sizes against this count instead of fixed numbers. The size goes to before + 1 once
    // the view exists and returns to before when it is destroyed.
    const int before = MarkdownWidgetRegistry::size();
    auto view = std::make_unique<AgentMessageWidget>(m, nullptr, nullptr);
    const std::optional<ZavorizWidget> first = MarkdownWidgetRegistry::record(QStringLiteral("hr"));
    ASSERT_TRUE(first);
    QWidget *shown = view->findChild<QWidget *>(QStringLiteral("embeddedWidget"));
    ASSERT_TRUE(shown);
    // The longer content makes the message build again, which gives a count of 2: one from
    // construction and one from this update. The marker itself is unchanged, so its record id and
    // its embedded widget must carry over; a fresh id on each streamed piece would remake the
    // widget again and again.
    view->setMessage(m.copyWith({.content = marker + QStringLiteral(" still streaming")}));
    EXPECT_EQ(view->rebuildCount(), 2);
    EXPECT_EQ(MarkdownWidgetRegistry::record(QStringLiteral("hr"))->id, first->id);
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("embeddedWidget")), shown);
    EXPECT_EQ(MarkdownWidgetRegistry::size(), before + 1);
    view.reset();
    EXPECT_EQ(MarkdownWidgetRegistry::size(), before);
}

TEST(EmbeddedWidgets, BadAndUnknownMarkersShowTheirCards)
{
    // Three markers take three paths. The first has a configuration without a type, the second has
    // none and a padded name that must be trimmed to "sleep", and the third has a known type but
    // text where a number belongs.
    AgentMessage m =
        messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed,
                  QStringLiteral("@@widget[bad] {}\n\n@@widget[ sleep "
                                 "]\n\n@@widget[odd]{\"type\":\"trainingList\",\"maxItems\":\"7\"}"));
    // The capture has to exist before the view, because the markers are registered while the view
    // is constructed.
    zavoriz::testing::LogCapture log;
    AgentMessageWidget view(m, {}, {});
    // JSON that is no widget (a text where a number belongs) is refused when it is registered.
    EXPECT_TRUE(log.contains(QStringLiteral("Error registering widget odd")));
    EXPECT_FALSE(MarkdownWidgetRegistry::record(QStringLiteral("odd")));
    QWidget *parse = view.findChild<QWidget *>(QStringLiteral("widgetParseError"));
    ASSERT_TRUE(parse);
    // The label is searched inside its own card. Both cards name their title widgetCardTitle, so a
    // search from the view could return the title of the other one.
    EXPECT_EQ(labelText(*parse, "widgetCardTitle"), "Widget Parse Error: bad");
    EXPECT_EQ(labelText(*parse, "widgetCardText"),
              "Invalid argument(s): Invalid JSON configuration: Invalid argument(s): Widget configuration must include \"type\" field");
    QWidget *missing = view.findChild<QWidget *>(QStringLiteral("widgetNotFound"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(labelText(*missing, "widgetCardTitle"), "Widget Not Found");
    EXPECT_EQ(labelText(*missing, "widgetCardText"), "Widget \"sleep\" has not been registered.");
}

// Collects the buttons' object names in button order, so one comparison covers which actions are
// offered, how many, and in what sequence.
QStringList tooltipsOf(const AgentMessageWidget &view, const QString &id)
{
    QStringList tips;
    for (KitButton *button : view.widgetActionButtons(id))
        tips << button->objectName();
    return tips;
}

TEST(RenderedWidgets, CardsOfferTheEmbeddersActions)
{
    AgentMessage m = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QStringLiteral("Here it is"));
    m.renderedWidgets << AgentRenderedWidget{QStringLiteral("widget_1"), Value::map({{"type", "graph"}, {"name", "Sleep"}}),
                                             std::make_shared<const WidgetWithSchema>()};
    AgentMessageWidget main(m, {}, {});
    EXPECT_EQ(tooltipsOf(main, "widget_1"), QStringList({"add_to_dashboard", "open_in_explorer", "toggle_config"}));
    EXPECT_EQ(labelText(main, "widgetCardTitle"), "Sleep");
    // The last button is toggle_config, as the list above has just shown. Clicking it opens the
    // configuration for this widget id.
    main.widgetActionButtons("widget_1").last()->click();
    EXPECT_TRUE(main.isConfigShown("widget_1"));
    EXPECT_TRUE(main.findChild<QLabel *>(QStringLiteral("widgetConfigJson")));

    AgentChatWidgetActionsConfig editor;
    // Switching off the default actions removes add_to_dashboard and open_in_explorer, but
    // toggle_config stays and comes after the embedder's own action.
    editor.includeDefaultActions = false;
    editor.customActions << RenderedWidgetAction{QStringLiteral("accept_change"), QChar(0xe5ca), QStringLiteral("Accept"), {}, {}, 0};
    AgentMessageWidget embedded(m, {}, {}, editor);
    EXPECT_EQ(tooltipsOf(embedded, "widget_1"), QStringList({"accept_change", "toggle_config"}));
}

TEST(RenderedWidgets, AWidgetThatCannotBeReadShowsItsErrorCard)
{
    AgentMessage m =
        messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QStringLiteral("Here it is"));
    m.renderedWidgets << AgentRenderedWidget{QStringLiteral("widget_2"),
                                             Value::map({{"type", "trainingList"}, {"maxItems", "7"}}),
                                             std::make_shared<const WidgetWithSchema>()};
    zavoriz::testing::LogCapture log;
    AgentMessageWidget view(m, {}, {});
    QWidget *card = view.findChild<QWidget *>(QStringLiteral("widgetBuildError"));
    ASSERT_TRUE(card);
    const QStringList lines = labelText(*card, "widgetBuildErrorText").split('\n');
    // Guards the two indexed reads below. The first line is a fixed heading; the second carries
    // the reason, whose wording is left open as long as it is not empty.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Error: Unable to create widget from ZavorizWidget JSON");
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error building widget from ZavorizWidget JSON, raw json: ")))
        << log.messages().join('\n').toStdString();
}

// The height of the live widget inside the first embedded widget box of a view.
int embeddedHeight(const QWidget &view)
{
    const QWidget *box = view.findChild<QWidget *>(QStringLiteral("embeddedWidget"));
    // A break anywhere in the chain from box to layout to item to widget gives -1, which can't
    // equal an expected height, so the comparison fails with a clear number instead of crashing.
    if (!box || !box->layout() || !box->layout()->itemAt(0) || !box->layout()->itemAt(0)->widget())
        return -1;
    // Uses the height limit and not the current height, because it can be read from a view that
    // was never shown or laid out.
    return box->layout()->itemAt(0)->widget()->maximumHeight();
}

TEST(RenderedWidgets, APushedWidgetTakesItsKindsHeightAndACalendarIsLowerThanAMarkers)
{
    // Each kind is rendered twice, once pushed with the message and once through a marker. Only
    // the calendar differs: 200 when pushed, 280 from a marker.
    const struct {
        const char *type;
        int pushed;
        int marker;
    } cases[] = {{"graph", 300, 300},
                 {"queryValue", 120, 120},
                 {"basicCalendar", 200, 280},
                 {"trainingList", 400, 400}};
    for (const auto &c : cases) {
        AgentMessage pushed = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed,
                                        QStringLiteral("Here it is"));
        pushed.renderedWidgets << AgentRenderedWidget{QStringLiteral("widget_h"),
                                                      Value::map({{"type", c.type}, {"name", "Shown"}}),
                                                      std::make_shared<const WidgetWithSchema>()};
        AgentMessageWidget pushedView(pushed, {}, {});
        EXPECT_EQ(embeddedHeight(pushedView), c.pushed) << c.type;
        // arg replaces both places of %1, so "graph" gives the marker height_graph with the type
        // graph. Having the type in the name keeps the records of the different kinds apart in the
        // shared registry.
        AgentMessage marked =
            messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed,
                      QStringLiteral("@@widget[height_%1]{\"type\":\"%1\",\"name\":\"Shown\"}").arg(c.type));
        AgentMessageWidget markedView(marked, {}, {});
        EXPECT_EQ(embeddedHeight(markedView), c.marker) << c.type;
    }
}

// An answer with one rendered graph card "widget_1", shown in a window (the notices need one).
struct GraphCardInWindow {
    GraphCardInWindow()
    {
        // Lets show() run, so the widgets count as visible and are laid out, without a window
        // appearing on the screen.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(900, 700);
        AgentMessage m =
            messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QStringLiteral("Here it is"));
        m.renderedWidgets << AgentRenderedWidget{QStringLiteral("widget_1"),
                                                 Value::map({{"type", "graph"}, {"name", "Sleep"}}),
                                                 std::make_shared<const WidgetWithSchema>()};
        // The window is the parent and deletes the view, so the pointer is valid just as long as
        // this struct lives. The view is created before show() so that it becomes visible together
        // with the window.
        view = new AgentMessageWidget(m, {}, {}, {}, &window);
        window.show();
    }
    QWidget window;
    AgentMessageWidget *view = nullptr;
};

// Without the dashboards or the explorer (not loaded in this process) the two actions say so.
TEST(RenderedWidgets, ActionsWithoutTheirPagesSaySo)
{
    GraphCardInWindow shown;
    QWidget &window = shown.window;
    AgentMessageWidget *view = shown.view;
    // Attached before the first click, since a spy records only the signals sent after it was
    // made.
    QSignalSpy toasts(ZavorizToaster::of(&window), &ZavorizToaster::toastShown);
    zavoriz::testing::LogCapture log;
    const QList<KitButton *> buttons = view->widgetActionButtons(QStringLiteral("widget_1"));
    ASSERT_EQ(buttons.size(), 3);
    buttons[0]->click(); // add to dashboard
    EXPECT_TRUE(
        log.contains(QStringLiteral("Error showing add to dashboard dialog: the dashboards are not loaded")));
    buttons[1]->click(); // open in explorer
    // The explorer's failure may come later through the event loop. wait returns true when another
    // toast arrives and false after ten seconds without one, so the loop ends with two toasts or
    // with a timeout that the next line reports.
    while (toasts.size() < 2 && toasts.wait(10000)) {
    }
    ASSERT_EQ(toasts.size(), 2);
    // The second argument of the signal is the text shown. The toasts are expected in the order of
    // the clicks, dashboard first and explorer second.
    EXPECT_EQ(toasts.at(0).at(1).toString(), "Error: the dashboards are not loaded");
    EXPECT_TRUE(toasts.at(1).at(1).toString().startsWith("Failed to open widget in Explorer: "))
        << toasts.at(1).at(1).toString().toStdString();
}

// The dashboard chosen cannot be written (a folder stands where its file goes): the chat says so.
TEST(RenderedWidgets, AWidgetThatCannotBeAddedToItsDashboardSaysSo)
{
    QTemporaryDir dir;
    // The repository gets its folder from a function that returns a finished future, which points
    // it at the temporary directory instead of the user's data.
    const DashboardRepository repository([path = dir.path()] { return QtFuture::makeReadyFuture(path); });
    ASSERT_TRUE(waitForFuture(repository.writeSingleDashboard(QStringLiteral("Main"), {})));
    ASSERT_TRUE(waitForFuture(repository.writeSingleDashboard(QStringLiteral("Other"), {})));
    auto home = std::make_shared<HomePageController>(repository);
    ServiceRegistry::instance().registerNow<HomePageController>(home);
    // Takes the controller out of the shared registry when the test ends, also when an ASSERT
    // returns early. If it stayed, the test that expects the dashboards not to be loaded would
    // find them.
    struct Unregister {
        ~Unregister() { ServiceRegistry::instance().unregister<HomePageController>(); }
    } unregister;
    ASSERT_TRUE(waitForFuture(home->loadDashboards()));
    const QStringList names = home->dashboardNames();
    ASSERT_TRUE(names.contains(QStringLiteral("Other"))) << names.join(", ").toStdString();
    // Picks the dashboard that is not current, whichever that is: when "Other" is current the
    // target is "Main", otherwise it is "Other".
    const QString target = home->currentDashboard() == QStringLiteral("Other") ? QStringLiteral("Main")
                                                                               : QStringLiteral("Other");
    const QString file = QDir(dir.path()).filePath(QStringLiteral("dashboards/%1.json").arg(target));
    // This comes after loading, so the dashboard is still offered as a choice. Removing its file
    // and making a folder of the same name then causes the later write to fail.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));

    GraphCardInWindow shown;
    QWidget &window = shown.window;
    AgentMessageWidget *view = shown.view;
    QSignalSpy toasts(ZavorizToaster::of(&window), &ZavorizToaster::toastShown);
    zavoriz::testing::LogCapture log;
    view->widgetActionButtons(QStringLiteral("widget_1")).first()->click();
    ZavorizDialog *dialog = ZavorizDialog::topmost(&window);
    ASSERT_TRUE(dialog);
    // The dialog's content may be the form itself or a widget that contains it, so the cast is
    // tried first and the search second.
    auto *content = qobject_cast<AddWidgetToDashboardContent *>(dialog->content());
    if (!content)
        content = dialog->content()->findChild<AddWidgetToDashboardContent *>();
    ASSERT_TRUE(content);
    // The target must be chosen before add(), so that the write goes to the dashboard whose file
    // was replaced by a folder.
    content->choose(target);
    content->add();
    while (toasts.isEmpty() && toasts.wait(10000)) {
    }
    ASSERT_EQ(toasts.size(), 1);
    // The notice names the failure, as the log line does.
    const QString notice = toasts.at(0).at(1).toString();
    const QString prefix = QStringLiteral("Error adding widget to dashboard: ");
    EXPECT_TRUE(notice.startsWith(prefix)) << notice.toStdString();
    // Being longer than the prefix proves that a reason follows it. The log must then contain the
    // whole notice, reason included.
    EXPECT_GT(notice.size(), prefix.size()) << notice.toStdString();
    EXPECT_TRUE(log.contains(notice)) << notice.toStdString();
}

TEST(ChatMarkdownViews, CodeBlocksCopyTheirCodeAndLinksOpenOnlyWhenSafe)
{
    ChatMarkdownView view(QStringLiteral("Run:\n\n```python\nprint('hi')\n```\n\n[site](https://example.org)"));
    auto *code = view.findChild<CustomCodeBlock *>();
    ASSERT_TRUE(code);
    code->copyButton()->click();
    // The copied code has neither the fence lines nor the language name, and no line break at its
    // end.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "print('hi')");
    QList<QUrl> opened;
    // The opener is shared by all markdown views and holds a reference to the local list. It is
    // therefore reset before the ASSERT below, which could otherwise return early and leave it
    // pointing at a list that no longer exists.
    ChatMarkdownView::setLinkOpener([&opened](const QUrl &url) { opened << url; });
    ChatMarkdownView::activateLink(QStringLiteral("javascript:alert(1)"));
    ChatMarkdownView::activateLink(QStringLiteral("file:///etc/passwd"));
    ChatMarkdownView::activateLink(QStringLiteral("https://example.org"));
    ChatMarkdownView::setLinkOpener({});
    // Three links were activated but one reached the opener: the javascript and file links are
    // dropped, and the https link passes.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), "example.org");
}

// A question asked and answered in one theme stays readable after a switch to the other: the
// answer's rich text and code take the new theme's colours.
class MessagesAcrossASwitch : public ::testing::TestWithParam<bool> {
protected:
    // The theme belongs to the whole application, so the dark one is put back for the tests that
    // follow, also after a failed check.
    void TearDown() override { applyApplicationTheme(true); }
};

TEST_P(MessagesAcrossASwitch, StayReadable)
{
    const bool startDark = GetParam();
    applyApplicationTheme(startDark);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(800, 600);
    auto *column = new QVBoxLayout(&window);
    column->addWidget(new AgentMessageWidget(
        messageOf(AgentMessageType::User, AgentMessageStatus::Sent,
                  QStringLiteral("How did I sleep last week?")),
        [] {}, [] {}));
    column->addWidget(new AgentMessageWidget(
        messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed,
                  QStringLiteral("Your **average sleep score** was *82*.\n\n- Deep sleep: 1h "
                                 "24m\n\n```sql\nSELECT score FROM sleep;\n```")),
        [] {}, [] {}));
    column->addStretch(1);
    window.show();
    // Lets pending layout and paint events run under the first theme, so that the switch meets
    // views that are already finished and not ones that would pick up the new colours on their
    // first display.
    QCoreApplication::processEvents();

    applyApplicationTheme(!startDark);
    QCoreApplication::processEvents();
    QList<testing::LayoutFinding> unreadable;
    // The audit may return other kinds of finding too. Just low contrast counts here, so a layout
    // finding does not fail a test about colours.
    for (const testing::LayoutFinding &finding : testing::auditLayout(window))
        if (finding.kind == testing::LayoutFindingKind::LowContrast)
            unreadable << finding;
    EXPECT_TRUE(unreadable.isEmpty()) << testing::describeLayoutFindings(unreadable).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Themes, MessagesAcrossASwitch, ::testing::Values(false, true), [](const auto &info) {
    return std::string(info.param ? "from_dark" : "from_light");
});

class MessageScreenshots : public ::testing::TestWithParam<bool> {
protected:
    // Puts the dark theme back, since the parameter may have left the application in the light
    // one.
    void TearDown() override { applyApplicationTheme(true); }
};

// Hands five views to chatScreenshot, once per theme, with a name for each picture. Apart from the
// font check it makes no comparison of its own, so a change in looks has to be judged from the
// pictures.
TEST_P(MessageScreenshots, ThinkingToolProgressMarkdownWidgetAndDetails)
{
    const bool dark = GetParam();
    applyApplicationTheme(dark);
    AgentMessage thinking = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Streaming, QStringLiteral("🤔 AI is thinking..."));
    AgentMessageWidget thinkingView(thinking, {}, {});
    testing::chatScreenshot(thinkingView, QStringLiteral("thinking"), dark);

    AgentMessage progress = messageOf(AgentMessageType::Assistant, AgentMessageStatus::ToolProgress, QStringLiteral("🛠️ Executing: sqlite_query..."));
    progress.currentToolName = QStringLiteral("sqlite_query");
    AgentMessageWidget progressView(progress, {}, {});
    testing::chatScreenshot(progressView, QStringLiteral("tool_progress"), dark);

    // One text covers a heading, bold, italics, raw HTML, a list, a quote, a code block and a
    // table, so a single picture shows how these elements sit together.
    AgentMessage markdown = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed,
                                      QStringLiteral("## Last week\n\nYour **average sleep score** was *82*, up from 78. Raw <b>html</b> stays text.\n\n"
                                                     "- Deep sleep: 1h 24m\n- REM: 1h 51m\n\n> Consistency matters more than duration.\n\n"
                                                     "```sql\nSELECT date, score\nFROM sleep\nWHERE date >= '2025-03-01';\n```\n\n"
                                                     "| Day | Score |\n|---|---|\n| Mon | 80 |\n| Tue | 84 |"));
    AgentMessageWidget markdownView(markdown, [] {}, [] {});
    testing::chatScreenshot(markdownView, QStringLiteral("markdown"), dark);
    const QFontMetrics metrics(markdownView.findChild<CustomCodeBlock *>()->codeLabel()->font());
    // Confirms that the font given to the code label really has a glyph for a plain letter.
    EXPECT_TRUE(metrics.inFont(QLatin1Char('S')));

    AgentMessage widget = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QStringLiteral("Here is your resting heart rate."));
    widget.renderedWidgets << AgentRenderedWidget{QStringLiteral("widget_2"),
                                                  Value::map({{"type", "graph"}, {"name", "Resting heart rate"}, {"width", 2}, {"height", 2}}),
                                                  std::make_shared<const WidgetWithSchema>()};
    AgentMessageWidget widgetView(widget, [] {}, [] {});
    testing::chatScreenshot(widgetView, QStringLiteral("widget_card"), dark);

    AgentMessage details = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Completed, QStringLiteral("Found 3 rows."));
    // This call is opened below, and its arguments hold a string, a number, a boolean and a null,
    // so the picture shows the different token colours. Its time is fixed because opened details
    // print it. The failed call after it stays closed for contrast.
    details.toolResults << AgentToolResult{QStringLiteral("sqlite_query"), true, Value::map({{"rows", Value::list({Value::map({{"score", 82}})})}}), {},
                                           QDateTime(QDate(2025, 3, 5), QTime(7, 5, 1, 250)), {}, QStringLiteral("Executed sqlite_query"),
                                           Value::map({{"query", "SELECT score FROM sleep LIMIT 3"}, {"limit", 3}, {"strict", true}, {"note", Value()}})};
    details.toolResults << AgentToolResult{QStringLiteral("get_users_sport_types"), false, Value(), QStringLiteral("no data"),
                                           QDateTime::currentDateTime()};
    AgentMessageWidget detailsView(details, [] {}, [] {});
    detailsView.toggleToolDetails(QStringLiteral("sqlite_query_0"));
    testing::chatScreenshot(detailsView, QStringLiteral("tool_details"), dark);
}

INSTANTIATE_TEST_SUITE_P(Themes, MessageScreenshots, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("dark") : std::string("light"); });

}  // namespace
}  // namespace zavoriz

namespace zavoriz {
namespace {

// A streamed answer whose text grows keeps its views: the text view takes the new text in place
// (a new code block re-makes only the text view's blocks); a change of status builds the message
// again.
struct StreamStep {
    const char *name;
    const char *next;
    AgentMessageStatus status;
    bool rebuilt;
};
class StreamedText : public ::testing::TestWithParam<StreamStep> {};

TEST_P(StreamedText, GrowsInPlaceUnlessItsShapeChanges)
{
    const AgentMessage m = messageOf(AgentMessageType::Assistant, AgentMessageStatus::Streaming, QStringLiteral("Your **sleep**"));
    AgentMessageWidget view(m, nullptr, nullptr);
    // Watched by a guarded pointer: a new view may be made at the address of a deleted one.
    const QPointer<ChatMarkdownView> markdown = view.findChild<ChatMarkdownView *>();
    ASSERT_TRUE(markdown);
    // Fields not named here keep their values, so the update differs from the first message in its
    // content and, in one row, its status.
    view.setMessage(m.copyWith({.content = QString::fromUtf8(GetParam().next), .status = GetParam().status}));
    // Construction counts as the first build, so an update in place leaves 1 and a rebuild gives
    // 2.
    EXPECT_EQ(view.rebuildCount(), GetParam().rebuilt ? 2 : 1);
    // No events are processed after the update, so in a rebuild the old text view must already be
    // deleted when setMessage returns.
    EXPECT_EQ(markdown.isNull(), GetParam().rebuilt);
    auto *shown = view.findChild<ChatMarkdownView *>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown == markdown.data(), !GetParam().rebuilt);
    EXPECT_EQ(shown->markdown(), QString::fromUtf8(GetParam().next));
    // Reads the labels that are really displayed, because markdown() would return the new source
    // even if the blocks were stale. The starting text lacks the word "score" while each step's
    // text has it, so finding it proves that the labels were refreshed.
    QStringList texts;
    for (QLabel *label : shown->textBlocks())
        texts << label->text();
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("score"))) << texts.join(' ').toStdString();
}

// Added words, a new paragraph and a new code block all keep the text view, even though the last
// one needs another kind of block. The finished row rebuilds because its status goes from
// Streaming to Completed, not because its text grew.
INSTANTIATE_TEST_SUITE_P(
    Steps, StreamedText,
    ::testing::Values(StreamStep{"more_words", "Your **sleep** score was", AgentMessageStatus::Streaming, false},
                    StreamStep{"a_second_paragraph", "Your **sleep**\n\nscore was 81", AgentMessageStatus::Streaming, false},
                    StreamStep{"a_code_block", "Your **sleep** score\n\n```\nx = 1\n```", AgentMessageStatus::Streaming, false},
                    StreamStep{"finished", "Your **sleep** score was 81", AgentMessageStatus::Completed, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StreamedMarkdown, ACodeBlockThatGrowsShowsItsNewCode)
{
    ChatMarkdownView view(QStringLiteral("Run:\n\n```\nx = 1\n```"));
    // The update has the same blocks in the same order, and only the code inside the fence is
    // longer. A view that compared just the number or kind of blocks would go on showing the old
    // single line.
    view.setMarkdown(QStringLiteral("Run:\n\n```\nx = 1\ny = 2\n```"));
    auto *code = view.findChild<CustomCodeBlock *>();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->code().trimmed(), QStringLiteral("x = 1\ny = 2"));
    // One code block must be left, so the earlier one was either updated or already removed, not
    // kept beside the new one.
    EXPECT_EQ(view.findChildren<CustomCodeBlock *>().size(), 1);
}

}  // namespace
}  // namespace zavoriz
