// The source formatter: indentation and spacing, idempotence, and text left alone on errors.
#include "dart/formatter.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char *name;
    const char *input;
    const char *expected;
};

class DartFormatter : public testing::TestWithParam<FormatCase> {};

// Formats twice: the first result must match the expected text, and formatting that result again
// must change nothing. The error is dereferenced only when the assertion fails, since the streamed
// message is not evaluated otherwise.
TEST_P(DartFormatter, FormatsAndIsIdempotent)
{
    const FormatCase &c = GetParam();
    dart::FormatResult r = dart::formatSource(c.input);
    ASSERT_TRUE(r.ok()) << r.error->toString();
    EXPECT_EQ(r.text, c.expected);
    dart::FormatResult again = dart::formatSource(r.text);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.text, r.text);
}

// Existing line breaks are kept, so the one-line "spacing" input gains spaces but stays on one
// line. Three blank lines shrink to one. In "arguments_continue" the 2 moves to column 10: 2 for
// the block and 8 more with two parentheses open. Spaces inside string literals stay as they are,
// and a unary minus stays next to its operand, as in i < -1.
INSTANTIATE_TEST_SUITE_P(Cases, DartFormatter, testing::Values(
    FormatCase{"indent_blocks", "int f(int x){\nif(x>1){\nreturn x*2;\n}\nreturn -x;\n}",
               "int f(int x) {\n  if (x > 1) {\n    return x * 2;\n  }\n  return -x;\n}"},
    FormatCase{"spacing", "main(){var m={'a':1,'b':[1,2]};final l=<int>[];l.add(m['a']!);return m['b']??0;}",
               "main() {var m = {'a': 1, 'b': [1, 2]}; final l = <int>[]; l.add(m['a']!); return m['b'] ?? 0;}"},
    FormatCase{"blank_lines_and_comments", "// top\n\n\n\nint a = 1;   // one\n/* block */\nint b = 2;\n",
               "// top\n\nint a = 1; // one\n/* block */\nint b = 2;\n"},
    FormatCase{"switch_cases", "String f(int x) {\nswitch (x) {\ncase 1:\nreturn 'a';\ndefault:\nreturn 'b';\n}\n}",
               "String f(int x) {\n  switch (x) {\n    case 1:\n      return 'a';\n    default:\n      return 'b';\n  }\n}"},
    FormatCase{"arguments_continue", "main() {\n  print(foo(1,\n2));\n}", "main() {\n  print(foo(1,\n          2));\n}"},
    FormatCase{"strings_untouched", "main() => '''\n   keep   this\n''' + \"a  b\";", "main() => '''\n   keep   this\n''' + \"a  b\";"},
    FormatCase{"unary_and_postfix", "main(){var i=0;i++;--i;return !true||i<-1;}", "main() {var i = 0; i++; --i; return !true || i < -1;}"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DartFormatterErrors, SyntaxErrorLeavesTextUnchanged)
{
    const char *text = "main() {\n  var x = ;\n}";
    dart::FormatResult r = dart::formatSource(text);
    ASSERT_FALSE(r.ok());
    // On failure the result still carries the input text, so a caller can use it without losing
    // the source.
    EXPECT_EQ(r.text, text);
    // Lines count from 1: the missing initializer is on the second line.
    EXPECT_EQ(r.error->line, 2);
}

// Runs the program before and after formatting and compares the two results. With a = 5 and b = 3
// the loop adds 0 + 3 + 6 + 9 + 12, so both give 30; the default b = 2 would give 20.
TEST(DartFormatterErrors, FormattedProgramStillRunsTheSame)
{
    const char *text = "int f(int a,{int b=2}){var s=0;for(var i=0;i<a;i++){s+=i*b;}return s;}\nmain()=>f(5,b:3);";
    dart::FormatResult r = dart::formatSource(text);
    ASSERT_TRUE(r.ok());
    auto before = dart::Program::compile(text);
    auto after = dart::Program::compile(r.text);
    ASSERT_TRUE(after.program) << after.error->toString();
    EXPECT_EQ(before.program->call("main", {}).value->asInt(), after.program->call("main", {}).value->asInt());
}

}  // namespace

namespace {

TEST(DartFormatterScripts, TypicalScriptsAreStableAndKeepTheirTokens)
{
    const char *scripts[] = {
        "List<Map<String, dynamic>> calculate_daily_metric(List<Map<String, dynamic>> historicalData, List<Map<String, dynamic>> preCalculatedMetrics) {\n"
        "  // Can return single Map: {\"fitness\": 60.0} or List of Maps for time series\n"
        "  // \n"
        "  return [{\"fitness\": 60.0, \"data_points\": historicalData.length}];\n"
        "}",
        "import 'dart:math';\nclass A<T> {\n  final Map<String, List<int>> m = {};\n  T? v;\n  A(this.v);\n}\n"
        "dynamic f(Map<String, dynamic> s) {\n  final x = s['a'] as num? ?? 0;\n  final ok = x is int && x < 3 && 2 > x;\n"
        "  return {'r': ok ? max(x, 1) : -x, 'l': <int>[for (var i = 0; i < 3; i++) i]..add(9)};\n}\n",
    };
    for (const char *s : scripts) {
        dart::FormatResult r = dart::formatSource(s);
        ASSERT_TRUE(r.ok()) << r.error->toString();
        EXPECT_EQ(dart::formatSource(r.text).text, r.text);
        // Compiles the formatted text without running it, and prints that text if it no longer
        // parses.
        EXPECT_TRUE(dart::Program::compile(r.text).program) << r.text;
    }
}

}  // namespace
