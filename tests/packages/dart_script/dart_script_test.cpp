// The interpreter's interface: compile errors with positions, calls with host values and
// callbacks, captured output, and the limits that stop runaway scripts.
#include "dart/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::unique_ptr<dart::Program> compile(const std::string &source)
{
    auto c = dart::Program::compile(source);
    EXPECT_TRUE(c.program) << (c.error ? c.error->toString() : "");
    return std::move(c.program);
}

TEST(DartScript, SyntaxErrorReportsLineAndColumn)
{
    auto c = dart::Program::compile("int f() {\n  return 1\n}\n");
    ASSERT_FALSE(c.program);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(c.error->line, 3);
    EXPECT_EQ(c.error->toString(), "Syntax error at line 3, column 1: Expected ';' but found '}'");
}

TEST(DartScript, UndefinedNameIsACompileError)
{
    auto c = dart::Program::compile("main() {\n  return foo + 1;\n}");
    ASSERT_FALSE(c.program);
    EXPECT_EQ(c.error->line, 2);
    EXPECT_EQ(c.error->message, "Undefined name 'foo'");
}

TEST(DartScript, UnterminatedStringIsACompileError)
{
    auto c = dart::Program::compile("main() => 'abc;\n");
    ASSERT_FALSE(c.program);
    EXPECT_EQ(c.error->line, 1);
}

TEST(DartScript, EndlessLoopStopsAtTheStepBudget)
{
    auto p = compile("main() { var i = 0; while (true) { i++; } }");
    dart::RunLimits limits;
    limits.maxSteps = 100000;
    dart::RunResult r = p->call("main", {}, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.find("step budget"), std::string::npos) << r.error;
}

TEST(DartScript, EndlessLoopStopsAtTheTimeLimit)
{
    auto p = compile("main() { var l = []; for (;;) { l.length; } }");
    dart::RunLimits limits;
    limits.maxSteps = UINT64_MAX;
    limits.timeLimit = std::chrono::milliseconds(50);
    dart::RunResult r = p->call("main", {}, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.find("time limit"), std::string::npos) << r.error;
}

TEST(DartScript, CallsWithHostValuesAndCallback)
{
    auto p = compile("dynamic run(Function log, Map<String, dynamic> m, List xs) {\n"
                     "  log('got ${m['a']}');\n"
                     "  print('sum');\n"
                     "  return {'n': xs.length, 'a': m['a'] * 2, 'when': m['t'].year};\n"
                     "}");
    std::vector<std::string> lines;
    dart::Value log = dart::Value::hostFunction([&](const std::vector<dart::Value> &args) {
        lines.push_back(args.at(0).str());
        return dart::Value::null();
    });
    dart::Value m = dart::Value::stringMap({{"a", dart::Value::integer(21)},
                                            {"t", dart::Value::dateTime(1704067200000000LL, true)}});
    dart::Value xs = dart::Value::list({dart::Value::number(1.5), dart::Value::string("x")});
    dart::RunResult r = p->call("run", {log, m, xs});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(p->toText(*r.value), "{n: 2, a: 42, when: 2024}");
    EXPECT_EQ(lines, std::vector<std::string>{"got 21"});
    EXPECT_EQ(r.output, "sum\n");
}

TEST(DartScript, ImplicitArgumentsFillLeftOutParameters)
{
    auto p = compile("dynamic f(Map a, List extra) => extra.length;\ndynamic w(Map a) => f(a);");
    p->setImplicitArguments("f", {dart::Value::list({dart::Value::integer(1), dart::Value::integer(2)})});
    EXPECT_EQ(p->positionalParameterCount("f"), 2);
    dart::RunResult r = p->call("w", {dart::Value::stringMap({})});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value->asInt(), 2);
}

TEST(DartScript, RuntimeErrorNamesItsLine)
{
    auto p = compile("main() {\n  var x = 1;\n  return x ~/ 0;\n}");
    dart::RunResult r = p->call("main", {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error, "IntegerDivisionByZeroException (line 3)");
}

TEST(DartScript, UnknownEntryFunctionIsAnError)
{
    auto p = compile("main() => 1;");
    dart::RunResult r = p->call("nope", {});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "No top-level function named 'nope'");
}

TEST(DartScript, ProgramsOfferNoHostAccess)
{
    for (const char *src : {"import 'dart:io';\nmain() => File('/etc/passwd').readAsStringSync();",
                            "main() => Process.run('ls', []);", "main() => Platform.environment;"}) {
        auto c = dart::Program::compile(src);
        EXPECT_FALSE(c.program) << src;
    }
}

}  // namespace

namespace {

TEST(DartScriptSafety, DeeplyNestedSourceIsASyntaxErrorNotACrash)
{
    std::string src = "main() => ";
    src += std::string(20000, '(') + "1" + std::string(20000, ')') + ";";
    auto c = dart::Program::compile(src);
    ASSERT_FALSE(c.program);
    EXPECT_EQ(c.error->message, "The script is nested too deeply");
}

TEST(DartScriptSafety, DeeplyNestedValuesAreFreedAndPrintedSafely)
{
    auto c = dart::Program::compile("main() { var l = []; for (var i = 0; i < 300000; i++) { l = [l]; } print(l.length); return l; }");
    ASSERT_TRUE(c.program);
    dart::RunLimits limits;
    limits.timeLimit = std::chrono::minutes(5);   // a loaded machine's time limit never stops it
    dart::RunResult r = c.program->call("main", {}, limits);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.output, "1\n");
    EXPECT_FALSE(r.value->toText().empty());
    r.value.reset();   // frees 300000 nested lists without deep recursion
}

}  // namespace

namespace {

TEST(DartScriptSafety, RunawayAllocationStopsAtTheMemoryBound)
{
    auto c = dart::Program::compile("main() { final l = []; while (true) { l.add('x' * 1000); } }");
    ASSERT_TRUE(c.program);
    dart::RunLimits limits;
    limits.maxHeapGrowth = size_t(64) << 20;
    limits.timeLimit = std::chrono::minutes(5);   // only the memory bound may stop it, even on a loaded machine
    dart::RunResult r = c.program->call("main", {}, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.find("MB of memory"), std::string::npos) << r.error;
}

}  // namespace
