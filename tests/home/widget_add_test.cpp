/*
 * These tests pin down adding and editing widgets: display names, the kinds on offer, turning an
 * answer into widgets, and the text of an edit request. The name cases come from a parameter
 * table, while the other tests build their input inline and share no state. Answers are built by
 * hand from Value maps and passed to widgetsFromAnswer, which must either yield widgets or throw.
 */
#include "home/widget_add/question_response.h"
#include "home/widget_edit/ai_edit_chat_message_decorator.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace zavoriz {
namespace {

struct DisplayNameCase {
    ZavorizWidgetType type;
    const char *shown;
};
class WidgetTypeNames : public ::testing::TestWithParam<DisplayNameCase> {};

TEST_P(WidgetTypeNames, ShowEachKindByItsName)
{
    EXPECT_EQ(widgetTypeDisplayName(GetParam().type), GetParam().shown);
}

// Labels can't be derived from the enumerators: SessionMap shows as "Training Session Map" and
// ClockGraph as "Clockgraph" with a small g.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WidgetTypeNames,
    ::testing::Values(DisplayNameCase{ZavorizWidgetType::Graph, "Graph"},
                      DisplayNameCase{ZavorizWidgetType::CircularProgressBar, "Circular Progress Bar"},
                      DisplayNameCase{ZavorizWidgetType::QueryValue, "Query Value"},
                      DisplayNameCase{ZavorizWidgetType::SessionMap, "Training Session Map"},
                      DisplayNameCase{ZavorizWidgetType::BasicCalendar, "Basic Calendar"},
                      DisplayNameCase{ZavorizWidgetType::ClockGraph, "Clockgraph"}));

TEST(AddWidget, OffersTwelveKindsWithoutOnboardingAndDragTarget)
{
    const std::vector<ZavorizWidgetType> types = addableWidgetTypes();
    // ASSERT ends the test on a wrong size, so front() and back() never run on an empty vector.
    ASSERT_EQ(types.size(), 12u);
    EXPECT_EQ(types.front(), ZavorizWidgetType::Graph);
    EXPECT_EQ(types.back(), ZavorizWidgetType::ClockGraph);
    EXPECT_EQ(std::count(types.begin(), types.end(), ZavorizWidgetType::Onboarding), 0);
    EXPECT_EQ(std::count(types.begin(), types.end(), ZavorizWidgetType::DragTarget), 0);
}

TEST(AddWidget, AnswerWidgetsGetNewShortIds)
{
    // Both entries carry the id "same", which can't match the pattern below, so ids copied from
    // the answer would fail the test.
    const QuestionResponse answer{"because",
                                  {Value::map({{"type", "graph"}, {"id", "same"}, {"name", "A"}}),
                                   Value::map({{"type", "queryValue"}, {"id", "same"}})}};
    const std::vector<ZavorizWidget> widgets = widgetsFromAnswer(answer);
    ASSERT_EQ(widgets.size(), 2u);
    // Matches ids such as [#0a3f9]: exactly five lowercase hex digits inside the brackets.
    const QRegularExpression shortId(QStringLiteral("^\\[#[0-9a-f]{5}\\]$"));
    EXPECT_TRUE(shortId.match(widgets[0].id).hasMatch());
    EXPECT_TRUE(shortId.match(widgets[1].id).hasMatch());
    EXPECT_EQ(widgets[0].name, "A");
    EXPECT_EQ(widgets[1].type, ZavorizWidgetType::QueryValue);
    EXPECT_TRUE(answer.toString().startsWith("QuestionResponse(explanation: because, widgets: ["));
}

TEST(AddWidget, AnAnswerWithANonObjectOrAnUnreadableWidgetFailsWhole)
{
    // The valid graph ahead of the integer must not be returned as a partial result.
    EXPECT_THROW(widgetsFromAnswer({"", {Value::map({{"type", "graph"}}), Value(qint64(3))}}),
                 std::runtime_error);
    // maxItems is the string "7", not a number, and the call must throw.
    EXPECT_THROW(widgetsFromAnswer({"", {Value::map({{"type", "trainingList"}, {"maxItems", "7"}})}}),
                 std::runtime_error);
}

TEST(EditWidgetChat, MessageCarriesTheRequestAndTheWidget)
{
    const QString message = aiEditChatMessageDecorator("make it weekly\nand red", "{\"id\":\"w\"}");
    const QStringList lines = message.split('\n');
    EXPECT_EQ(lines.first(), "<extra_instructions>");
    const qsizetype input = lines.indexOf("<user_input>");
    // indexOf gives -1 when the tag is absent, which would make the offsets below meaningless.
    ASSERT_GT(input, 0);
    EXPECT_EQ(lines[input + 1], "make it weekly");
    EXPECT_EQ(lines[input + 2], "and red");
    // The two-line request fills offsets 1 and 2, so the closing tag lands at 3; changing the
    // number of request lines shifts every later offset.
    EXPECT_EQ(lines[input + 3], "</user_input>");
    EXPECT_EQ(lines[input + 4], "");
    EXPECT_EQ(lines[input + 5], "");
    EXPECT_EQ(lines[input + 6], "<current_widget_json>");
    EXPECT_EQ(lines[input + 7], "{\"id\":\"w\"}");
    EXPECT_EQ(lines[input + 8], "</current_widget_json>");
    EXPECT_TRUE(message.endsWith("</current_widget_json>\n"));
    EXPECT_TRUE(message.contains("'mcp.show_widget' tool with 'zavoriz_widget' parameter"));
}

} // namespace
} // namespace zavoriz
