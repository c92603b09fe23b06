// The script evaluator: the generated program, the editor's two templates, the shapes of
// results and errors, logging, and the limits on runaway scripts.
#include "custom_metrics/custom_script_evaluator.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace zavoriz {
namespace {

// Takes two parameters, while most session sources in these tests declare one, so the evaluator
// has to run both shapes. The result is a map with one key, which falls back to the integer 0 when
// the session has no distance.
const char *const sessionTemplate =
    "dynamic calculate_session_metric(Map<String, dynamic> session, List<Map<String, dynamic>> preCalculatedMetrics) {\n"
    "  // Your script here - access current session data and historical metrics\n"
    "  // Example: Calculate 7-day moving average HRV\n"
    "  // var totalHRV = 0.0;\n"
    "  // var count = 0;\n"
    "  // for (final metric in preCalculatedMetrics) {\n"
    "  //   if (metric[\"hrv_7day\"] != null) {\n"
    "  //     totalHRV += metric[\"hrv_7day\"];\n"
    "  //     count++;\n"
    "  //   }\n"
    "  // }\n"
    "  // final avgHRV = count > 0 ? totalHRV / count : 0.0;\n"
    "  return {\"session_metric\": session[\"distance\"] ?? 0};\n"
    "}";

// Returns a list with a single map that carries no date. Only data_points depends on the input, so
// a test can tell from it how many rows reached the script.
const char *const dateTemplate =
    "List<Map<String, dynamic>> calculate_daily_metric(List<Map<String, dynamic>> historicalData, List<Map<String, dynamic>> preCalculatedMetrics) {\n"
    "  // Your script processes historical data and returns results for all or selected dates\n"
    "  // Can return single Map: {\"fitness\": 60.0} or List of Maps for time series\n"
    "  // \n"
    "  // Example: Calculate EWMA fitness progression over time\n"
    "  // final results = <Map<String, dynamic>>[];\n"
    "  // double runningFitness = 50.0; // Bootstrap value\n"
    "  // final alpha = 2.0 / 43.0; // 42-day time constant\n"
    "  // \n"
    "  // for (final dataPoint in historicalData) {\n"
    "  //   final todayTSS = dataPoint[\"hr_tss\"] ?? 100.0;\n"
    "  //   runningFitness = (alpha * todayTSS) + ((1.0 - alpha) * runningFitness);\n"
    "  //   \n"
    "  //   final result = Map<String, dynamic>.from(dataPoint);\n"
    "  //   result[\"fitness\"] = runningFitness;\n"
    "  //   results.add(result);\n"
    "  // }\n"
    "  // return results;\n"
    "  \n"
    "  return [{\"fitness\": 60.0, \"data_points\": historicalData.length}];\n"
    "}";

// Builds a script without going through a store. The name has to equal the function declared in
// the source, because the generated program calls that function by the script's name. The default
// type is Session, so a date script must say so, and SessionScriptIsRefused relies on leaving it
// out.
CustomZavorizScript script(const QString &name, const QString &source, ScriptType type = ScriptType::Session,
                           QStringList used = {})
{
    CustomZavorizScript s;
    s.id = QStringLiteral("id-") + name;
    s.name = name;
    s.script = source;
    s.scriptType = type;
    s.usedMetrics = used;
    return s;
}

ValueMap map(std::initializer_list<ValueMap::Entry> e) { return ValueMap(e); }

// A row at midnight UTC of a day in January 2024, so day must lie between 1 and 31. The value
// under "v" lets a script report which rows it got and in what order.
ValueMap dayRow(int day, int value)
{
    return map({{"date", QDateTime(QDate(2024, 1, day), QTime(0, 0), QTimeZone::utc())}, {"v", value}});
}

TEST(ScriptEvaluatorProgram, SessionProgramIsTheWrapperLineForLine)
{
    const auto generated = CustomScriptEvaluator::createScriptWithLoggerAndFunction("int f() => 1;\nint g() => 2;", "my_metric");
    // The user's source is inserted as it stands: only its first line follows the wrapper's
    // indentation, and "int g() => 2;" starts at column one. Any change of spacing or of a comment
    // in the wrapper breaks this test, and added or removed lines also shift the line numbers that
    // error messages have to translate back.
    const QString expected = QStringLiteral(
        "    // Logger class that uses callback to send logs to host\n"
        "    class Logger {\n"
        "      Function _logCallback;\n"
        "      \n"
        "      Logger(this._logCallback);\n"
        "      \n"
        "      void log(dynamic message) {\n"
        "        _logCallback(message?.toString() ?? 'null');\n"
        "      }\n"
        "      \n"
        "      void logAll(List<dynamic> messages) {\n"
        "        for (final msg in messages) {\n"
        "          _logCallback(msg?.toString() ?? 'null');\n"
        "        }\n"
        "      }\n"
        "      \n"
        "      void logWithLabel(String label, dynamic message) {\n"
        "        _logCallback('$label: ${message?.toString() ?? 'null'}');\n"
        "      }\n"
        "    }\n"
        "    \n"
        "    // Global logger variable with dummy callback (will be replaced)\n"
        "    Logger logger = Logger((message) {});\n"
        "    \n"
        "    // Original script (functions can now use the global logger)\n"
        "    int f() => 1;\n"
        "int g() => 2;\n"
        "    \n"
        "          // Wrapper function for regular scripts\n"
        "      Map<String, dynamic> my_metric_with_logs(Function logCallback, dynamic params) {\n"
        "        // Initialize the global logger with the callback\n"
        "        logger = Logger(logCallback);\n"
        "        \n"
        "        // Call original function with logger available globally\n"
        "        final originalResult = my_metric(params);\n"
        "        \n"
        "        // Return just the original result - logs are captured via callback\n"
        "        if (originalResult is Map<String, dynamic>) {\n"
        "          return originalResult;\n"
        "        } else {\n"
        "          return {'result': originalResult};\n"
        "        }\n"
        "      }\n"
        "      \n"
        "    ");
    // Both comparisons demand the same text. The one over lists of lines comes first because its
    // failure output is already divided into lines.
    EXPECT_EQ(generated.text.split('\n'), expected.split('\n'));
    EXPECT_EQ(generated.text, expected);
    // The entry point is the script's name with "_with_logs" added. It installs the log callback
    // before it calls the user's function, so the global logger already works on the first line of
    // the script.
    EXPECT_EQ(generated.entryFunction, "my_metric_with_logs");
    // The program has been generated but not run, so nothing can have been logged yet.
    EXPECT_TRUE(generated.logger.lines().isEmpty());
}

TEST(ScriptEvaluatorProgram, DateProgramEndsWithTheDateWrapper)
{
    // The last argument selects the date wrapper. It hands the result back as it is, whereas the
    // session wrapper puts anything that is not a map under the key 'result'.
    const auto generated = CustomScriptEvaluator::createScriptWithLoggerAndFunction("x", "d", true);
    // Only the ending is compared, since the Logger class in front of it is covered by the session
    // test.
    EXPECT_TRUE(generated.text.endsWith(QStringLiteral(
        "    x\n"
        "    \n"
        "          // Wrapper function for date scripts with different signature\n"
        "      dynamic d_with_logs(Function logCallback, dynamic historicalData) {\n"
        "        // Initialize the global logger with the callback\n"
        "        logger = Logger(logCallback);\n"
        "        \n"
        "        // Call original date function with historical data\n"
        "        final originalResult = d(historicalData);\n"
        "        \n"
        "        // Return the result as-is for date scripts\n"
        "        return originalResult;\n"
        "      }\n"
        "      \n"
        "    ")));
}

TEST(ScriptEvaluatorTemplates, SessionTemplateGivesTheSessionDistance)
{
    const auto r = CustomScriptEvaluator::evaluateSingle(script("calculate_session_metric", sessionTemplate),
                                                         map({{"distance", 5000.5}, {"sport", "run"}}));
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    // The script returned only session_metric; distance and sport come from the input map, into
    // which the result is merged.
    EXPECT_EQ(r.originalResult, Value(map({{"distance", 5000.5}, {"sport", "run"}, {"session_metric", 5000.5}})));
}

TEST(ScriptEvaluatorTemplates, SessionTemplateWithoutDistanceGivesZero)
{
    // Two input maps give a list of two results in the same order, where evaluateSingle gives a
    // bare map. The first map is empty and so takes the template's fallback of 0, while the second
    // has a distance of 3 and reports 3. The last argument supplies the pre-calculated metrics for
    // the template's second parameter.
    const auto r = CustomScriptEvaluator::evaluate(script("calculate_session_metric", sessionTemplate), {map({}), map({{"distance", 3}})},
                                                   ValueList{Value(map({{"hrv_7day", 40.0}}))});
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    EXPECT_EQ(r.originalResult, Value(ValueList{Value(map({{"session_metric", 0}})), Value(map({{"distance", 3}, {"session_metric", 3}}))}));
}

TEST(ScriptEvaluatorTemplates, DateTemplateCountsTheRows)
{
    const auto r = CustomScriptEvaluator::evaluateScriptWithHistoricalData(script("calculate_daily_metric", dateTemplate, ScriptType::Date),
                                                                           {dayRow(1, 1), dayRow(2, 2), dayRow(3, 3)});
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    // Three rows went in, so data_points is 3. The list comes back as the script built it, without
    // the input rows merged into it.
    EXPECT_EQ(r.originalResult, Value(ValueList{Value(map({{"fitness", 60.0}, {"data_points", 3}}))}));
}

struct SessionCase {
    const char *name;
    const char *source;       // the body of `dynamic s(Map<String, dynamic> p)`
    ValueMap input;
    // Metrics the script declares as used. One that is absent from the input is set to 0.0 before
    // the script runs, and it stays in the result.
    QStringList used;
    // The complete map after the merge, input keys included, not just what the script returned.
    ValueMap expected;
};

class SessionScripts : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionScripts, MergeTheirResultIntoTheInput)
{
    const SessionCase &c = GetParam();
    // The body is placed between the function's header and its closing brace, so each case needs
    // to give statements only and must end with its own return.
    const auto r = CustomScriptEvaluator::evaluateSingle(
        script("s", QStringLiteral("dynamic s(Map<String, dynamic> p) {\n%1\n}").arg(QString::fromUtf8(c.source)), ScriptType::Session, c.used),
        c.input);
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    EXPECT_EQ(r.originalResult, Value(c.expected)) << r.originalResult.toString().toStdString();
}

// The result wins over the input on a shared key: {x: 2} with a returned {x: 5} gives {x: 5}. A
// result that is no map is kept under "result", so 7 gives {x: 2, result: 7}. For the used metric
// "hr", absent from an empty input, the script reads 0.0, and both "hr" and "seen" end up as 0.0.
// The last case passes a date and a list through the script, which has to see them as a DateTime
// and a List to read the year and the length.
INSTANTIATE_TEST_SUITE_P(Shapes, SessionScripts, ::testing::Values(
    SessionCase{"adds_key", "return {'a': 1};", map({{"x", 2}}), {}, map({{"x", 2}, {"a", 1}})},
    SessionCase{"replaces_key", "return {'x': 5};", map({{"x", 2}}), {}, map({{"x", 5}})},
    SessionCase{"non_map_under_result", "return 7;", map({{"x", 2}}), {}, map({{"x", 2}, {"result", 7}})},
    SessionCase{"used_metric_zero", "return {'seen': p['hr']};", map({}), {"hr"}, map({{"hr", 0.0}, {"seen", 0.0}})},
    SessionCase{"dates_and_lists", "final DateTime d = p['t']; return {'y': d.year, 'n': (p['l'] as List).length};",
                map({{"t", QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc())}, {"l", Value::list({1, 2})}}), {},
                map({{"t", QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc())}, {"l", Value::list({1, 2})}, {"y", 2024}, {"n", 2}})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScriptEvaluatorErrors, CompileErrorIsReportedWithItsLineAndTheZeroFilledInput)
{
    const auto r = CustomScriptEvaluator::evaluateSingle(script("broken", "dynamic broken(Map p) {\n  return {'a': };\n}", ScriptType::Session, {"m"}),
                                                         map({{"x", 1}}));
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].startsWith(QStringLiteral("Failed to evaluate script \"broken\""))) << r.errors[0].toStdString();
    EXPECT_TRUE(r.errors[0].contains(QStringLiteral("Syntax error at line 2"))) << r.errors[0].toStdString();
    EXPECT_FALSE(r.errors[0].contains(QStringLiteral("Stacktrace")));
    // A failed script still returns its input, with the used metric "m" already filled with 0.0.
    // Callers therefore have to look at the errors to tell a failure from a script that added
    // nothing.
    EXPECT_EQ(r.originalResult, Value(map({{"x", 1}, {"m", 0.0}})));
}

TEST(ScriptEvaluatorErrors, UnclosedFunctionIsReportedAtTheEndOfTheUsersOwnSource)
{
    // The parser only notices the missing brace after the generated entry function; the user is
    // shown the end of the text they wrote, not a line of a program they never saw.
    const auto r = CustomScriptEvaluator::evaluateSingle(
        script("open", "dynamic open(Map p) {\n  // a note\n  return {'a': 1};"), map({}));
    ASSERT_EQ(r.errors.size(), 1);
    // The third source line is two spaces followed by "return {'a': 1};", 18 characters in all, so
    // column 19 is the place just behind its last character.
    EXPECT_TRUE(r.errors[0].contains(QStringLiteral("Syntax error at line 3, column 19:")))
        << r.errors[0].toStdString();
}

TEST(ScriptEvaluatorErrors, EndlessLoopEndsWithAnErrorWithinItsLimit)
{
    ScriptRunLimits limits;
    // Short enough to keep the test quick. The loop never ends by itself, so without a working
    // limit this test would hang instead of failing.
    limits.timeLimit = std::chrono::milliseconds(200);
    const auto r = CustomScriptEvaluator::evaluateSingle(script("spin", "dynamic spin(Map p) {\n  while (true) {}\n}"), map({}), limits);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].contains(QStringLiteral("Execution stopped"))) << r.errors[0].toStdString();
    EXPECT_TRUE(r.errors[0].contains(QStringLiteral("(line 2)"))) << r.errors[0].toStdString();
}

TEST(ScriptEvaluatorErrors, NameThatIsNotAnIdentifierIsRejectedBeforeCompiling)
{
    // The name is pasted into the generated program as a function name, where a line break or a
    // parenthesis would turn the rest of it into program text. Hence it must be a plain
    // identifier, even though the source here declares a valid function x.
    const auto r = CustomScriptEvaluator::evaluateSingle(script("x(p) => {};\nvoid main", "dynamic x(p) => {};"), map({}));
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].contains(QStringLiteral("is not a valid Dart identifier")));
}

TEST(ScriptEvaluatorErrors, ManyMapsWithOneFailureGiveAllOutputsAndOneError)
{
    // One map failing does not stop the others. For i = 1 and i = 3 the script returns 2 and 6,
    // and for i = 2 it throws before it reaches the log call.
    const auto r = CustomScriptEvaluator::evaluate(
        script("m", "dynamic m(Map p) { if (p['i'] == 2) throw 'bad'; logger.log('ok ${p['i']}'); return {'d': p['i'] * 2}; }"),
        {map({{"i", 1}}), map({{"i", 2}}), map({{"i", 3}})});
    ASSERT_EQ(r.errors.size(), 1);
    // With several input maps the message goes straight from the script's name to the error,
    // without the "for parameters" part that evaluateSingle adds.
    EXPECT_TRUE(r.errors[0].startsWith(QStringLiteral("Failed to evaluate script \"m\" Error: Uncaught exception: bad")))
        << r.errors[0].toStdString();
    // The failed map keeps its place in the list and holds its input only, so results can still be
    // matched to inputs by position.
    EXPECT_EQ(r.originalResult, Value(ValueList{Value(map({{"i", 1}, {"d", 2}})), Value(map({{"i", 2}})), Value(map({{"i", 3}, {"d", 6}}))}));
    // There is no "ok 2", because the throw comes before the logger in the script. Lines from the
    // runs before and after it are gathered into one list.
    EXPECT_EQ(r.logs, (QStringList{"ok 1", "ok 3"}));
}

// A script that throws while it runs: the error is returned and logged, naming the input.
struct ThrowingScriptCase {
    const char *name;
    // A callable and not a stored result, so that the script runs inside the test body, after the
    // log capture has been set up.
    std::function<CustomScriptEvaluateResult()> run;
    QString error;   // the start of the error, returned and logged
};

class ScriptEvaluatorThrowing : public ::testing::TestWithParam<ThrowingScriptCase> {};

TEST_P(ScriptEvaluatorThrowing, ReturnsAndLogsTheErrorWithItsInput)
{
    // Has to exist before run() is called, because the error is logged while the script is being
    // evaluated.
    const testing::LogCapture log;
    const CustomScriptEvaluateResult r = GetParam().run();
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].startsWith(GetParam().error)) << r.errors[0].toStdString();
    EXPECT_TRUE(r.errors[0].contains(QStringLiteral("Uncaught exception: bad"))) << r.errors[0].toStdString();
    EXPECT_TRUE(log.contains(GetParam().error)) << qPrintable(log.messages().join('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScriptEvaluatorThrowing,
    ::testing::Values(ThrowingScriptCase{"session",
                                       [] {
                                           // The message names the keys of the input but not their
                                           // values, so the expected text has "hr" without its 1.
                                           return CustomScriptEvaluator::evaluateSingle(
                                               script("s", "dynamic s(Map p) { throw 'bad'; }"), map({{"hr", 1}}));
                                       },
                                       "Failed to evaluate script \"s\" for parameters: {keys: [hr]}. Error: "},
                    ThrowingScriptCase{"date",
                                       [] {
                                           // A date script can receive many rows, so its message
                                           // gives their number, here 2, instead of their keys.
                                           return CustomScriptEvaluator::evaluateScriptWithHistoricalData(
                                               script("d", "dynamic d(List rows) { throw 'bad'; }", ScriptType::Date),
                                               {dayRow(1, 1), dayRow(2, 2)});
                                       },
                                       "Failed to evaluate date script \"d\" for data length: 2 Error: "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScriptEvaluatorDates, RowsArriveSortedByDate)
{
    const auto r = CustomScriptEvaluator::evaluateScriptWithHistoricalData(
        script("d", "dynamic d(List rows) => {'order': rows.map((r) => r['v']).join(',')};", ScriptType::Date),
        {dayRow(3, 3), dayRow(1, 1), dayRow(2, 2)});
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    // A date script may return a single map as well as a list. It comes back without any input row
    // merged into it.
    EXPECT_EQ(r.originalResult, Value(map({{"order", "1,2,3"}})));
}

TEST(ScriptEvaluatorDates, ListWithANonMapKeepsTheMapsAndReportsTheItem)
{
    // The script also runs with no historical rows at all. One bad item does not discard the list:
    // {'a': 1} is kept, the 2 is dropped, and the error names the item's Dart type.
    const auto r = CustomScriptEvaluator::evaluateScriptWithHistoricalData(script("d", "dynamic d(List rows) => [{'a': 1}, 2];", ScriptType::Date), {});
    EXPECT_EQ(r.errors, QStringList{"List item in script result is not a Map<String, dynamic>: int"});
    EXPECT_EQ(r.originalResult, Value(ValueList{Value(map({{"a", 1}}))}));
}

TEST(ScriptEvaluatorDates, TextResultIsAnError)
{
    const auto r = CustomScriptEvaluator::evaluateScriptWithHistoricalData(script("d", "dynamic d(List rows) => 'x';", ScriptType::Date), {});
    EXPECT_EQ(r.errors, QStringList{"Date script \"d\" was expected to return a Map or List<Map>, but returned String."});
    // A result of the wrong kind is replaced by an empty map, not by null and not by the text
    // itself.
    EXPECT_EQ(r.originalResult, Value(ValueMap()));
}

TEST(ScriptEvaluatorDates, SessionScriptIsRefused)
{
    const auto r = CustomScriptEvaluator::evaluateScriptWithHistoricalData(script("d", "whatever"), {dayRow(1, 1)});
    // "whatever" would not compile as a script, yet the type is the only error reported, so the
    // type is checked before the source is compiled.
    EXPECT_EQ(r.errors, QStringList{"Script type must be date for historical data evaluation"});
}

TEST(ScriptEvaluatorLogs, LoggerMethodsAddLines)
{
    const auto r = CustomScriptEvaluator::evaluateSingle(
        script("l", "dynamic l(Map p) { logger.logWithLabel('hr', null); logger.log(null); logger.logAll([1, 'a', null]); logger.log({'k': 1.0}); return {}; }"),
        map({}));
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    // Each message is turned into text by the Logger class, and null becomes the word "null".
    // logAll adds a line per item, which makes six lines from four calls. The label goes in front
    // with a colon, and the double inside the map keeps its ".0".
    EXPECT_EQ(r.logs, (QStringList{"hr: null", "null", "1", "a", "null", "{k: 1.0}"}));
}

TEST(ScriptEvaluatorThreads, RunsOffTheCallingThread)
{
    // runSingle returns a future, and result() waits for it. The outcome has to match what
    // evaluateSingle gives for the same input: the distance and the session_metric copied from it.
    const auto r = CustomScriptEvaluator::runSingle(script("calculate_session_metric", sessionTemplate), map({{"distance", 1}})).result();
    EXPECT_EQ(r.originalResult, Value(map({{"distance", 1}, {"session_metric", 1}})));
}

}  // namespace
}  // namespace zavoriz
