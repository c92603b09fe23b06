#include "chat/chat_markers.h"

#include "chat/agent_chat_widget_actions.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// Segments as their JSON lines, the config's generated id left out.
std::vector<std::string> segmentLines(const QString &text)
{
    std::vector<std::string> lines;
    for (const ChatSegment &segment : splitChatSegments(text)) {
        Value json = chatSegmentToJson(segment);
        if (json.contains("config") && json["config"]["id"].toQString().startsWith("embedded_widget_"))
            json["config"]["id"] = "<generated>";
        lines.push_back(json.toJsonText().toStdString());
    }
    return lines;
}

struct MarkerCase {
    const char *name;
    const char *text;
    std::vector<std::string> lines;
};

class ChatMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ChatMarkers, SplitsTextIntoSegments)
{
    EXPECT_EQ(segmentLines(QString::fromUtf8(GetParam().text)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ChatMarkers,
    ::testing::Values(
        MarkerCase{"plain", "Just text", {R"({"markdown":"Just text"})"}},
        MarkerCase{"trimmed_id_without_json", "Look: @@widget[ sleep ]   then more",
                   {R"({"markdown":"Look:"})", R"({"widget":"sleep"})", R"({"markdown":"then more"})"}},
        MarkerCase{"defaults_filled", "@@widget[a]\n{\"type\":\"graph\"}",
                   {R"({"widget":"a","config":{"type":"graph","id":"<generated>","name":"Embedded Widget","x":0,"y":0,"width":2,"height":2,"filters":[],"columns":[],"timeRange":{"type":"past_days","value":7}}})"}},
        MarkerCase{"missing_type", "@@widget[b] {}",
                   {R"({"widgetError":"b","message":"Invalid argument(s): Invalid JSON configuration: Invalid argument(s): Widget configuration must include \"type\" field"})"}},
        MarkerCase{"unclosed_object_is_markdown", "@@widget[c] {\"type\": \"graph\"",
                   {R"({"widget":"c"})", R"({"markdown":"{\"type\": \"graph\""})"}},
        MarkerCase{"braces_inside_strings", "@@widget[d]{\"type\":\"queryValue\",\"name\":\"a}b{\"} tail",
                   {R"({"widget":"d","config":{"type":"queryValue","name":"a}b{","id":"<generated>","x":0,"y":0,"width":2,"height":2,"filters":[],"columns":[],"timeRange":{"type":"past_days","value":7}}})",
                    R"({"markdown":"tail"})"}},
        MarkerCase{"blank_between_markers", "@@widget[x]  \n  @@widget[y]", {R"({"widget":"x"})", R"({"widget":"y"})"}},
        MarkerCase{"null_time_range_kept", "@@widget[t]{\"type\":\"graph\",\"timeRange\":null,\"name\":\"N\"}",
                   {R"({"widget":"t","config":{"type":"graph","timeRange":null,"name":"N","id":"<generated>","x":0,"y":0,"width":2,"height":2,"filters":[],"columns":[]}})"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ChatMarkerSearch, AConfigurationThatCannotBeReadIsLogged)
{
    zavoriz::testing::LogCapture log;
    const QList<ChatSegment> segments = splitChatSegments(QStringLiteral("@@widget[b] {}"));
    ASSERT_EQ(segments.size(), 1);
    EXPECT_EQ(segments[0].kind, ChatSegment::Kind::WidgetError);
    EXPECT_TRUE(log.contains(
        QStringLiteral("Error processing embedded widget: Invalid argument(s): Invalid JSON configuration")));
}

TEST(ChatMarkerSearch, FindsAMarkerInsideAnEarlierMarkersJson)
{
    const QString text = QStringLiteral("@@widget[a]{\"type\":\"graph\",\"note\":\"@@widget[b]\"} end");
    const QList<WidgetMatch> matches = findWidgetMatches(text);
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[1].widgetId, "b");
    EXPECT_GT(matches[1].start, matches[0].start);
    const QList<ChatSegment> segments = splitChatSegments(text);
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[1].widgetId, "b");
    EXPECT_EQ(segments[2].text, "end");
    EXPECT_TRUE(containsWidgetSyntax(text));
    EXPECT_FALSE(containsWidgetSyntax(QStringLiteral("@@widget[] nothing")));
}

TEST(ChatMarkerSearch, JsonEndHonoursEscapes)
{
    const QString text = QStringLiteral("{\"a\":\"\\\"}\"}x");
    EXPECT_EQ(findJsonEnd(text, 0), text.size() - 1);
    EXPECT_EQ(findJsonEnd(QStringLiteral("x{}"), 0), 0);
    EXPECT_EQ(findJsonEnd(QStringLiteral("{"), 5), 5);
}

RenderedWidgetAction action(const char *id)
{
    return RenderedWidgetAction{QString::fromLatin1(id), QChar(), QString::fromLatin1(id), {}, {}, 0};
}

QStringList actionIds(const AgentChatWidgetActionsConfig &config, const char *type)
{
    const AgentRenderedWidget widget{QStringLiteral("widget_1"), Value::map({{"type", type}}), nullptr};
    RenderedWidgetAction explorer = action("open_in_explorer");
    explorer.showWhen = isGraphWidget;
    QStringList ids;
    for (const RenderedWidgetAction &a : config.getAllActions(widget, action("add_to_dashboard"), explorer, action("toggle_config")))
        ids << a.id;
    return ids;
}

TEST(WidgetCardActions, MainChatAndWidgetEditorOfferTheirActions)
{
    const AgentChatWidgetActionsConfig main;
    EXPECT_EQ(actionIds(main, "graph"), QStringList({"add_to_dashboard", "open_in_explorer", "toggle_config"}));
    EXPECT_EQ(actionIds(main, "queryValue"), QStringList({"add_to_dashboard", "toggle_config"}));
    AgentChatWidgetActionsConfig editor;
    editor.includeDefaultActions = false;
    editor.customActions << action("accept_change");
    EXPECT_EQ(actionIds(editor, "graph"), QStringList({"accept_change", "toggle_config"}));
    AgentChatWidgetActionsConfig prioritised;
    RenderedWidgetAction first = action("first");
    first.priority = -1;
    prioritised.customActions << first;
    EXPECT_EQ(actionIds(prioritised, "graph").first(), "first");
}

TEST(WidgetCardTitles, FollowTheMap)
{
    auto title = [](Value map, const char *id = "widget_123456789") {
        return widgetDisplayName(AgentRenderedWidget{QString::fromLatin1(id), std::move(map), nullptr});
    };
    EXPECT_EQ(title(Value::map({{"type", "training_template_snippet"}, {"title", "Tempo"}})), "Template: Tempo");
    EXPECT_EQ(title(Value::map({{"type", "training_template_snippet"}})), "Created Template");
    EXPECT_EQ(title(Value::map({{"type", "graph"}, {"name", "HR"}})), "HR");
    EXPECT_EQ(title(Value::map({{"name", Value()}, {"type", "progressBar"}})), "Progress Bar");
    EXPECT_EQ(title(Value::map({{"type", "sleepList"}})), "Custom Widget");
    EXPECT_EQ(title(Value::map({}), "w1"), "Widget w1...");
    EXPECT_EQ(title(Value::map({})), "Widget widget_1...");
}

}  // namespace
}  // namespace zavoriz
