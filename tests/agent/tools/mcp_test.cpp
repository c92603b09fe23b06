/*
 * Tests how MCP finds a registered tool, runs its handler and turns the answer into a
 * ToolExecutionResult. Most tests register a handler made by answering(), which gives a fixed
 * value, call it through run(), and read the error, result and metadata that come back. Others let
 * the handler throw, or register a name twice. The last test builds results directly and checks
 * their JSON form.
 */
#include "agent/tools/mcp.h"

#include "agent/tools/tool_arguments.h"
#include "utils/future_chain.h"
#include "utils/iso_date_time.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <stdexcept>

namespace zavoriz {
namespace {

ToolHandler answering(Value answer)
{
    // The answer is captured by value, so the handler can outlive this call, and it gives the same
    // answer whatever arguments it gets.
    return [answer](const Value &) { return readyFuture(answer); };
}

ToolExecutionResult run(const MCP &mcp, const QString &name, Value arguments = Value(ValueMap{}),
                        std::optional<QString> id = std::nullopt)
{
    // result() blocks until the future is done, so a handler that works in the background can be
    // tested like one that answers at once.
    return mcp.execute(ToolCall{name, std::move(arguments), std::move(id)}).result();
}

TEST(MCP, PrefixIsDroppedForTheLookupOnly)
{
    MCP mcp;
    mcp.registerTool("sqlite_query", answering(Value::list({1, 2})));
    // The tool is registered without "mcp." and called with it: the lookup has to drop the prefix,
    // while the result and its JSON keep the name as it was requested.
    const ToolExecutionResult r = run(mcp, "mcp.sqlite_query");
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.toolName(), "mcp.sqlite_query");
    EXPECT_EQ(r.toJson()["tool_name"].toQString(), "mcp.sqlite_query");
    EXPECT_EQ(*r.result(), Value::list({1, 2}));
    EXPECT_FALSE(r.metadata().has_value());
}

struct UnknownCase {
    const char *name;
    const char *tool;
};
class MCPUnknownTool : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(MCPUnknownTool, FailsNamingTheRequestedTool)
{
    MCP mcp;
    mcp.registerTool("sqlite_query", answering(Value(1)));
    const ToolExecutionResult r = run(mcp, GetParam().tool, Value::map({{"a", 1}}), QString("call-1"));
    // The full requested name is reported, so "mcp." gives "Unknown tool: mcp." although nothing
    // is left after the prefix. The call id and the arguments come back too, which lets a caller
    // match the failure to its call.
    EXPECT_EQ(r.error().value_or(""), QStringLiteral("Unknown tool: ") + GetParam().tool);
    EXPECT_EQ(r.toolCallId().value_or(""), "call-1");
    EXPECT_EQ(r.arguments(), Value::map({{"a", 1}}));
    EXPECT_FALSE(r.result().has_value());
}

// "SQLite_Query" differs from the registered name only in case, so this case pins that the lookup
// respects case.
INSTANTIATE_TEST_SUITE_P(Names, MCPUnknownTool,
                         ::testing::Values(UnknownCase{"bare_prefix", "mcp."},
                                           UnknownCase{"other_case", "SQLite_Query"},
                                           UnknownCase{"missing", "rm_rf"}),
                         [](const auto &info) { return std::string(info.param.name); });

// An empty optional means that this part must be absent. That is not the same as a null value:
// `null_data` expects a result that is present and holds null.
struct AnswerCase {
    const char *name;
    Value answer;
    std::optional<QString> error;
    std::optional<Value> result;
    std::optional<Value> metadata;
};
class MCPAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MCPAnswers, AreReadByTheContract)
{
    MCP mcp;
    mcp.registerTool("t", answering(GetParam().answer));
    const ToolExecutionResult r = run(mcp, "t");
    EXPECT_EQ(r.error(), GetParam().error);
    // Presence is compared first, so a missing result cannot pass for a null one. The values are
    // compared only when both exist, since reading an empty optional is undefined.
    EXPECT_EQ(r.result().has_value(), GetParam().result.has_value());
    if (r.result() && GetParam().result)
        EXPECT_EQ(*r.result(), *GetParam().result);
    EXPECT_EQ(r.metadata().has_value(), GetParam().metadata.has_value());
    if (r.metadata() && GetParam().metadata)
        EXPECT_EQ(*r.metadata(), *GetParam().metadata);
}

// Only the boolean false marks a failure; the text "false" leaves the whole map as the result. A
// `data` key becomes the result even when it is null, and without one the whole map does,
// `message` included. An error that is a number turns into text, 42 into "42". Metadata that is
// not a map fails the call even though the answer reports no failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, MCPAnswers,
    ::testing::Values(
        AnswerCase{"success_false", Value::map({{"success", false}}), QString("Tool execution failed"),
                   std::nullopt, std::nullopt},
        AnswerCase{"numeric_error", Value::map({{"success", false}, {"error", 42}}), QString("42"),
                   std::nullopt, std::nullopt},
        AnswerCase{"failure_keeps_metadata",
                   Value::map({{"success", false}, {"error", "no"}, {"metadata", Value::map({{"q", "x"}})}}),
                   QString("no"), std::nullopt, Value::map({{"q", "x"}})},
        AnswerCase{"text_false_is_success", Value::map({{"success", "false"}}), std::nullopt,
                   Value::map({{"success", "false"}}), std::nullopt},
        AnswerCase{"null_data", Value::map({{"success", true}, {"data", nullptr}, {"message", "m"}}),
                   std::nullopt, Value(), std::nullopt},
        AnswerCase{"no_data_whole_object", Value::map({{"success", true}, {"message", "m"}}), std::nullopt,
                   Value::map({{"success", true}, {"message", "m"}}), std::nullopt},
        AnswerCase{"metadata_not_map", Value::map({{"metadata", 3}}),
                   QString("Error executing tool t: the answer's metadata is not a map"), std::nullopt,
                   std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MCP, AFailedAnswerIsLoggedWithTheToolName)
{
    MCP mcp;
    mcp.registerTool("t", answering(Value::map({{"success", false}, {"error", "no such session"}})));
    // The capture has to exist before the call, as the message is logged while the tool runs.
    zavoriz::testing::LogCapture log;
    EXPECT_EQ(run(mcp, "t").error(), QString("no such session"));
    EXPECT_TRUE(log.contains(QStringLiteral("MCP tool t failed: no such session")));
}

TEST(MCP, ThrowingHandlerBecomesAFailedResult)
{
    MCP mcp;
    // This one throws before any future exists, the next one inside its future; both have to end
    // as a failed result rather than reach the caller. The return type is spelled out because a
    // body that only throws would be deduced as void.
    mcp.registerTool("sync_throw", [](const Value &) -> QFuture<Value> { throw ToolArgumentError("bad"); });
    mcp.registerTool("async_throw", [](const Value &) {
        return runInBackground<Value>([]() -> Value { throw std::runtime_error("boom"); });
    });
    EXPECT_EQ(run(mcp, "sync_throw").error().value_or(""), "Error executing tool sync_throw: Invalid argument(s): bad");
    EXPECT_EQ(run(mcp, "async_throw").error().value_or(""), "Error executing tool async_throw: boom");
}

TEST(MCP, RegisteringAgainReplacesInPlace)
{
    MCP mcp;
    mcp.registerTool("a", answering(Value(1)));
    mcp.registerTool("b", answering(Value(2)));
    mcp.registerTool("a", answering(Value(3)));
    // "a" keeps its first place although it was registered again after "b", and the next check
    // shows that the newer handler answers.
    EXPECT_EQ(mcp.registeredTools(), QStringList({"a", "b"}));
    EXPECT_EQ(*run(mcp, "a").result(), Value(3));
}

TEST(ToolExecutionResult, JsonFormWritesDateTimesAndOptionalKeys)
{
    const QDateTime at(QDate(2025, 3, 4), QTime(5, 6, 7, 89), QTimeZone::utc());
    const Value nested = Value::map({{"when", at}, {"list", Value::list({at, 1})}});
    const ToolExecutionResult ok("t", nested, std::nullopt, std::nullopt, Value(), std::nullopt);
    const Value json = ok.toJson();
    std::vector<QString> keys = json.asMap().keys();
    // The order of the keys is compared too. `error` is written even when there is none, as null,
    // while the call id and the arguments are left out here because none were given; the failed
    // result below has both.
    EXPECT_EQ(keys, (std::vector<QString>{"tool_name", "result", "error", "timestamp", "success", "metadata"}));
    EXPECT_TRUE(json["error"].isNull());
    EXPECT_TRUE(json["success"].toBool());
    // The expected text is taken from the date after it went through a Value, just as the dates
    // inside `nested` do.
    const QString iso = formatIsoDateTime(Value(at).toDateTime());
    // Written as the local time of that instant.
    EXPECT_TRUE(iso.startsWith(at.toLocalTime().date().toString(Qt::ISODate) + 'T')) << iso.toStdString();
    EXPECT_EQ(json["result"]["when"].toQString(), iso);
    EXPECT_EQ(json["result"]["list"].at(0).toQString(), iso);
    // A trailing Z would mark the time as UTC; the timestamp is written without it.
    EXPECT_FALSE(json["timestamp"].toQString().endsWith('Z'));

    const ToolExecutionResult failed("t", std::nullopt, QString("e"), std::nullopt, Value::map({{"k", 1}}), QString("id"));
    EXPECT_FALSE(failed.toJson()["success"].toBool());
    EXPECT_EQ(failed.toJson()["tool_call_id"].toQString(), "id");
    EXPECT_EQ(failed.toJson()["arguments"], Value::map({{"k", 1}}));
}

}  // namespace
}  // namespace zavoriz
