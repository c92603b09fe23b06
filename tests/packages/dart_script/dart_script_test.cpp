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
    limits.maxMemory = size_t(64) << 20;
    limits.timeLimit = std::chrono::minutes(5);   // only the memory bound may stop it, even on a loaded machine
    dart::RunResult r = c.program->call("main", {}, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.find("MB of memory"), std::string::npos) << r.error;
}

// The memory bound is the interpreter's own count of what the run holds, so it stops a runaway
// loop of big lists at the same point on every machine, and gives back what the script drops.
struct BudgetCase {
    const char *name;
    const char *source;
    bool fits;
};

class DartScriptBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(DartScriptBudget, CountsWhatTheRunHolds)
{
    auto c = dart::Program::compile(GetParam().source);
    ASSERT_TRUE(c.program) << c.error->toString();
    dart::RunLimits limits;
    limits.maxMemory = size_t(64) << 20;
    limits.timeLimit = std::chrono::minutes(5);   // only the memory bound may stop it
    dart::RunResult r = c.program->call("main", {}, limits);
    if (GetParam().fits) {
        EXPECT_TRUE(r.ok()) << r.error;
    } else {
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error.find("Out of Memory"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("64 MB of memory"), std::string::npos) << r.error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DartScriptBudget,
    ::testing::Values(
        // 100 lists of 10,000,000 elements: stops at the first that does not fit, not after minutes
        BudgetCase{"loop_of_huge_filled_lists",
                   "main() { var l = []; for (var i = 0; i < 100; i++) { l.add(List.filled(10000000, i)); } return l.length; }",
                   false},
        BudgetCase{"loop_of_generated_lists",
                   "main() { var l = []; for (var i = 0; i < 100; i++) { l.add(List.generate(1000000, (j) => j)); } return l.length; }",
                   false},
        BudgetCase{"collection_for_past_the_budget", "main() => [for (var i = 0; i < 9000000; i++) i].length;", false},
        BudgetCase{"map_past_the_budget", "main() { var m = {}; for (var i = 0; i < 9000000; i++) { m[i] = i; } }", false},
        BudgetCase{"many_small_strings_kept", "main() { var l = []; for (var i = 0; i < 2000000; i++) { l.add('item number $i ok'); } }",
                   false},
        BudgetCase{"objects_kept", "class P { var a; var b; P(this.a, this.b); } main() { var l = []; for (var i = 0; i < 2000000; i++) { l.add(P(i, i)); } }",
                   false},
        // Dropped lists give their share back: 100 lists of 1,000,000 elements one after the
        // other fit in 64 MB, though all of them together would not.
        BudgetCase{"dropped_lists_are_given_back",
                   "main() { var n = 0; for (var i = 0; i < 100; i++) { var l = List.filled(1000000, i); n += l.length; } return n; }",
                   true},
        BudgetCase{"a_list_that_fits", "main() => List.filled(2000000, 0).length;", true}),
    [](const ::testing::TestParamInfo<BudgetCase> &info) { return std::string(info.param.name); });

TEST(DartScriptSafety, TheMemoryBudgetIsFixed)
{
    EXPECT_EQ(dart::RunLimits{}.maxMemory, size_t(256) << 20);
}

// Under the default limits a runaway script ends at its first allocation past the budget, before
// it is made: the loop of 100 lists of 10,000,000 elements stops at the first list, at
// once on any machine however loaded (a list made first would cost seconds of page faults there).
// maxSteps bounds the work done before the end: making one such list charges 156,251 steps.
struct DefaultBudgetCase {
    const char *name;
    const char *source;
    bool fits;
    uint64_t maxSteps;
};

class DartScriptDefaultBudget : public ::testing::TestWithParam<DefaultBudgetCase> {};

TEST_P(DartScriptDefaultBudget, EndsAtTheFirstAllocationPastIt)
{
    auto c = dart::Program::compile(GetParam().source);
    ASSERT_TRUE(c.program) << c.error->toString();
    dart::RunLimits limits;
    limits.timeLimit = std::chrono::minutes(5); // the memory bound must end it, not the clock
    dart::RunResult r = c.program->call("main", {}, limits);
    if (GetParam().fits) {
        EXPECT_TRUE(r.ok()) << r.error;
    } else {
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error.find("Out of Memory: the script used more than 256 MB of memory"), std::string::npos)
            << r.error;
    }
    EXPECT_LE(r.steps, GetParam().maxSteps);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DartScriptDefaultBudget,
    ::testing::Values(
        DefaultBudgetCase{"issue_loop_of_huge_filled_lists",
                          "main() { var l = []; for (var i = 0; i < 100; i++) { l.add(List.filled(10000000, i)); } return l.length; }",
                          false, 200'000},
        DefaultBudgetCase{"one_list_past_the_budget", "main() => List.filled(9000000, 0.5).length;", false, 200'000},
        DefaultBudgetCase{"generated_list_past_the_budget", "main() => List.generate(9000000, (i) => i).length;", false,
                          1'000},
        // A day of samples at one a second, each a map of a few values, fits several times over.
        DefaultBudgetCase{"a_day_of_sample_maps",
                          "main() { var l = []; for (var i = 0; i < 86400; i++) { l.add({'t': i, 'hr': 120 + i % 40, 'speed': 3.5}); } return l.length; }",
                          true, 5'000'000},
        DefaultBudgetCase{"a_list_that_fits", "main() => List.filled(1000000, 0).length;", true, 100'000}),
    [](const ::testing::TestParamInfo<DefaultBudgetCase> &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Scripts written to break the interpreter: each ends with its result or a Dart error, never a
// crash, a hang or an overflowed number.
struct HostileScript {
    const char *name;
    std::string source;
    std::string expected;   // the result as text, or a part of the error
    bool fails;
};

std::string longSum()
{
    std::string src = "main() => 1";
    for (int i = 0; i < 300000; ++i)
        src += "+1";
    return src + ";";
}

std::string longSelectorChain()
{
    std::string src = "main() => 1";
    for (int i = 0; i < 3000; ++i)
        src += ".abs()";
    return src + ";";
}

// Operator chains inside parenthesised operator chains, `levels` deep with `links` terms each:
// the tree is as tall as all the chains together, so the parser must count them together.
std::string nestedChains(int levels, int links)
{
    std::string inner = "1";
    for (int level = 0; level < levels; ++level) {
        std::string chain;
        for (int i = 0; i < links; ++i)
            chain += "+1";
        inner = "(" + inner + ")" + chain;
    }
    return "main() => " + inner + ";";
}

class DartHostileScript : public ::testing::TestWithParam<HostileScript> {};

TEST_P(DartHostileScript, EndsWithAResultOrADartError)
{
    const HostileScript &c = GetParam();
    auto compiled = dart::Program::compile(c.source);
    if (!compiled.program) {
        ASSERT_TRUE(c.fails) << compiled.error->toString();
        EXPECT_NE(compiled.error->toString().find(c.expected), std::string::npos) << compiled.error->toString();
        return;
    }
    dart::RunLimits limits;
    limits.timeLimit = std::chrono::minutes(5);   // the bounds under test stop it, not the clock
    dart::RunResult r = compiled.program->call("main", {}, limits);
    if (c.fails) {
        ASSERT_FALSE(r.ok()) << r.value->toText();
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    } else {
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value->toText(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DartHostileScript,
    ::testing::Values(
        HostileScript{"map_cleared_in_removeWhere",
                      "main() { var m = {1: 1, 2: 2}; m.removeWhere((k, v) { m.clear(); return false; }); }",
                      "ConcurrentModificationError", true},
        HostileScript{"map_cleared_in_updateAll",
                      "main() { var m = {1: 1, 2: 2}; m.updateAll((k, v) { m.clear(); return v; }); }",
                      "ConcurrentModificationError", true},
        HostileScript{"list_grown_in_where",
                      "main() { var l = [1, 2, 3]; return l.where((x) { l.add(x); return true; }).toList(); }",
                      "ConcurrentModificationError", true},
        HostileScript{"list_cleared_in_firstWhere",
                      "main() { var l = [1, 2, 3]; return l.firstWhere((x) { l.clear(); return false; }, orElse: () => 0); }",
                      "ConcurrentModificationError", true},
        HostileScript{"map_removeWhere_still_removes",
                      "main() { var m = {1: 1, 2: 2, 3: 3}; m.removeWhere((k, v) => v.isOdd); return m; }", "{2: 2}",
                      false},
        HostileScript{"class_modifier_without_a_class", "sealed>main() {\n  var x C ;false\n}\n}\n",
                      "Expected 'class' but found", true},
        HostileScript{"function_type_never_closed", "a=<n\nFunction(",
                      "Syntax error at line 2, column 10: Expected ')' but found the end of the script", true},
        HostileScript{"field_initialiser_recursion", "class A { final a = A(); }\nmain() => A();", "Stack Overflow", true},
        HostileScript{"long_operator_chain", longSum(), "The script is nested too deeply", true},
        HostileScript{"long_selector_chain", longSelectorChain(), "The script is nested too deeply", true},
        HostileScript{"nested_chains_within_the_bound", nestedChains(5, 60), "301", false},
        HostileScript{"nested_chains_past_the_bound", nestedChains(8, 100), "The script is nested too deeply", true},
        HostileScript{"milliseconds_past_the_range", "main() => DateTime.fromMillisecondsSinceEpoch(9223372036854775807).year;",
                      "RangeError (millisecondsSinceEpoch)", true},
        HostileScript{"year_past_the_range", "main() => DateTime(1000000000000000).year;", "outside the range of DateTime",
                      true},
        HostileScript{"date_moved_past_the_range", "main() => DateTime.utc(2020).add(Duration(days: 99999999));",
                      "outside the range of DateTime", true},
        HostileScript{"duration_wraps_as_dart_ints_do", "main() => Duration(days: 9223372036854775807).inSeconds;",
                      "-86400", false},
        HostileScript{"empty_string_repeated_a_trillion_times", "main() => ('' * 1000000000000).length;", "0", false},
        HostileScript{"padding_with_nothing", "main() => ''.padLeft(1000000000000, '').length;", "0", false},
        HostileScript{"padding_to_a_gigabyte", "main() => 'x'.padLeft(1000000000).length;", "Out of Memory", true},
        HostileScript{"string_doubling", "main() { var s = 'x'; for (var i = 0; i < 40; i++) { s = s + s; } }",
                      "Out of Memory", true},
        HostileScript{"interpolation_doubling", "main() { var s = 'x'; for (var i = 0; i < 40; i++) { s = '$s$s'; } }",
                      "Out of Memory", true},
        HostileScript{"join_past_the_string_bound", "main() => List.filled(2, 'x' * 40000000).join().length;",
                      "Out of Memory", true},
        HostileScript{"addAll_past_the_list_bound",
                      "main() { var l = List.filled(6000000, 0, growable: true); l.addAll(l); }", "Out of Memory", true},
        HostileScript{"spread_past_the_list_bound", "main() { var l = List.filled(6000000, 0); return [...l, ...l]; }",
                      "Out of Memory", true}),
    [](const ::testing::TestParamInfo<HostileScript> &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Every built-in that walks or copies its receiver's elements or bytes counts that work against
// the step budget: at least a step for every 64 of them, over what making the receiver cost.
struct BuiltinWorkCase {
    const char *name;
    const char *expression; // over s (a text of 256 KiB), l (a list of 2^17 elements), m (a map of 2^14)
    uint64_t minSteps;
};

class DartBuiltinWork : public ::testing::TestWithParam<BuiltinWorkCase> {};

constexpr const char *kBuiltinWorkSetUp =
    "final s = ('ab' * 32768) * 4; final l = List.filled(131072, 1, growable: true); "
    "final m = Map.fromIterables(List.generate(16384, (i) => i), List.generate(16384, (i) => -i));";

uint64_t builtinWorkSteps(const std::string &expression)
{
    const std::string source = std::string("main() { ") + kBuiltinWorkSetUp + " return " + expression + "; }";
    auto c = dart::Program::compile(source);
    EXPECT_TRUE(c.program) << (c.error ? c.error->toString() : "");
    if (!c.program)
        return 0;
    dart::RunLimits limits;
    limits.timeLimit = std::chrono::minutes(5); // only the work is measured
    const dart::RunResult r = c.program->call("main", {}, limits);
    EXPECT_TRUE(r.ok()) << expression << ": " << r.error;
    return r.steps;
}

TEST_P(DartBuiltinWork, CountsItsWorkAgainstTheStepBudget)
{
    const uint64_t none = builtinWorkSteps("0");
    const uint64_t steps = builtinWorkSteps(GetParam().expression);
    EXPECT_GE(steps - none, GetParam().minSteps) << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(
    Builtins, DartBuiltinWork,
    ::testing::Values(
        // texts: 2^18 bytes, a step for each 64 is 4,096
        BuiltinWorkCase{"replaceAll", "s.replaceAll('a', 'cd').length", 8192},
        BuiltinWorkCase{"replaceFirst_not_found", "s.replaceFirst('zz', 'c').length", 4096},
        BuiltinWorkCase{"replaceAll_empty", "('ab' * 32768).replaceAll('', '-').length", 1024},
        BuiltinWorkCase{"split", "s.split('a').length", 4096},
        BuiltinWorkCase{"split_into_characters", "s.split('').length", 4096},
        BuiltinWorkCase{"toUpperCase", "s.toUpperCase().length", 4096},
        BuiltinWorkCase{"trim", "s.trim().length", 4096},
        BuiltinWorkCase{"contains", "s.contains('zz') ? 1 : 0", 4096},
        BuiltinWorkCase{"indexOf", "s.indexOf('zz')", 4096},
        BuiltinWorkCase{"lastIndexOf", "s.lastIndexOf('zz')", 4096},
        BuiltinWorkCase{"substring", "s.substring(1).length", 4096},
        BuiltinWorkCase{"length", "s.length", 4096}, BuiltinWorkCase{"codeUnits", "s.codeUnits.length", 4096},
        BuiltinWorkCase{"codeUnitAt", "s.codeUnitAt(5)", 4096},
        BuiltinWorkCase{"compareTo", "s.compareTo(s)", 4096}, BuiltinWorkCase{"hashCode", "s.hashCode", 4096},
        // lists: 2^17 elements, a step for each 64 is 2,048
        BuiltinWorkCase{"list_contains", "l.contains(2) ? 1 : 0", 2048},
        BuiltinWorkCase{"list_indexOf", "l.indexOf(2)", 2048},
        BuiltinWorkCase{"list_remove", "l.remove(2) ? 1 : 0", 2048},
        BuiltinWorkCase{"list_toList", "l.toList().length", 2048},
        BuiltinWorkCase{"list_reversed", "l.reversed.length", 2048},
        BuiltinWorkCase{"list_skip", "l.skip(1).length", 2048},
        BuiltinWorkCase{"list_sublist", "l.sublist(1).length", 2048},
        BuiltinWorkCase{"list_whereType", "l.whereType<int>().length", 2048},
        BuiltinWorkCase{"list_followedBy", "l.followedBy(l).length", 4096},
        BuiltinWorkCase{"list_sort", "(l..sort()).length", 2048 * 17},
        BuiltinWorkCase{"list_toSet", "l.toSet().length", 2048},
        BuiltinWorkCase{"list_asMap", "l.asMap().length", 2048},
        BuiltinWorkCase{"list_toString", "l.toString().length", 131072},
        BuiltinWorkCase{"list_addAll", "(<int>[]..addAll(l)).length", 2048},
        BuiltinWorkCase{"for_in", "() { var n = 0; for (final x in l) { n += x; } return n; }()", 2048},
        BuiltinWorkCase{"set_from_list", "Set.from(l).length", 2048},
        BuiltinWorkCase{"string_fromCharCodes", "String.fromCharCodes(List.filled(131072, 65)).length", 2048},
        // maps: 2^14 entries, a step for each 64 is 256
        BuiltinWorkCase{"map_keys", "m.keys.length", 256},
        BuiltinWorkCase{"map_values", "m.values.length", 256},
        BuiltinWorkCase{"map_entries", "m.entries.length", 256},
        BuiltinWorkCase{"map_containsValue", "m.containsValue(1) ? 1 : 0", 256},
        BuiltinWorkCase{"map_from", "Map.from(m).length", 256},
        BuiltinWorkCase{"set_union", "m.keys.toSet().union(m.keys.toSet()).length", 3 * 256},
        BuiltinWorkCase{"map_toString", "m.toString().length", 16384}),
    [](const ::testing::TestParamInfo<BuiltinWorkCase> &info) { return std::string(info.param.name); });

// A built-in's result is refused before it is made when it would pass the longest string or list:
// a Dart OutOfMemoryError the script may catch, never a text or list past the bounds.
struct BuiltinBoundCase {
    const char *name;
    const char *source;
};

class DartBuiltinBound : public ::testing::TestWithParam<BuiltinBoundCase> {};

TEST_P(DartBuiltinBound, RefusesAResultPastTheBounds)
{
    auto c = dart::Program::compile(GetParam().source);
    ASSERT_TRUE(c.program) << c.error->toString();
    dart::RunLimits limits;
    limits.timeLimit = std::chrono::minutes(5); // the bounds under test stop it, not the clock
    const dart::RunResult r = c.program->call("main", {}, limits);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value->toText(), "refused");
}

INSTANTIATE_TEST_SUITE_P(
    Builtins, DartBuiltinBound,
    ::testing::Values(
        // 80,000,000 bytes, past the longest string of 64 MiB
        BuiltinBoundCase{
            "replaceAll_longer_than_a_string",
            "main() { try { return ('a' * 2000000).replaceAll('a', 'a' * 40).length; } on OutOfMemoryError { "
            "return 'refused'; } }"},
        BuiltinBoundCase{
            "replaceAll_empty_longer_than_a_string",
            "main() { try { return ('a' * 2000000).replaceAll('', 'b' * 40).length; } on OutOfMemoryError { "
            "return 'refused'; } }"},
        // 12,000,000 elements, past the longest list of 10,000,000
        BuiltinBoundCase{"codeUnits_longer_than_a_list",
                         "main() { try { return ('a' * 12000000).codeUnits.length; } on OutOfMemoryError { "
                         "return 'refused'; "
                         "} }"},
        BuiltinBoundCase{
            "map_text_longer_than_a_string",
            "main() { final t = 'x' * 1000000; final m = {for (var i = 0; i < 100; i++) i: t}; try { return "
            "m.toString().length; } on OutOfMemoryError { return 'refused'; } }"}),
    [](const ::testing::TestParamInfo<BuiltinBoundCase> &info) { return std::string(info.param.name); });

// The clock is read whenever the steps pass a multiple of 1024, however they come: a run past its
// time limit ends in a loop of built-ins that each walk less than 1024 steps' worth, though the
// loop itself takes few steps.
TEST(DartScriptSafety, ABuiltinsWorkReadsTheClock)
{
    auto c = dart::Program::compile(
        "main() { final s = 'ab' * 30000; var n = 0; for (var i = 0; i < 30; i++) { n += s.replaceAll('a', "
        "'b').length; } return n; }");
    ASSERT_TRUE(c.program);
    dart::RunLimits limits;
    limits.timeLimit = std::chrono::milliseconds(0); // over before the first step
    const dart::RunResult r = c.program->call("main", {}, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.find("ran longer than its time limit"), std::string::npos) << r.error;
}

} // namespace
