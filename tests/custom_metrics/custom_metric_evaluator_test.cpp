/*
 * Pins down the formula language of custom metrics: precedence, the meaning of "%", variable
 * names, arithmetic on special values and the exact error texts. The table sends text and
 * variables through a new evaluator per row, while later tests look at variable extraction, the
 * syntax tree and formulas that are parsed once and evaluated repeatedly. Syntax errors and
 * missing variables come back as error text in the result, whereas arithmetic such as a division
 * by zero yields infinity or NaN and still counts as success. A parsed formula can be fed by
 * variable name, by slot position or from a row of values, and the row form has its own rule for
 * missing data.
 */
#include "custom_metrics/custom_metric_evaluator.h"

#include "core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zavoriz {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Also used as an input: "y ^ 0" and "1 ^ y" give 1 even when y is NaN, while "y ^ 1" and "y ^ 4"
// stay NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A row that leaves out the error expects success. A row with an error has a placeholder 0 as its
// expected value, which is not looked at.
struct FormulaCase {
    const char *name;
    const char *expression;
    QHash<QString, double> variables;
    double expected = 0.0;  // checked when error is empty; NaN matches NaN
    const char *error = ""; // the whole failure text
};

// In the syntax rows the message depends on where reading stops. "1e5" reads 1 and then finds
// leftover text, so the end of input is what was expected; "2 +" is reported the same way, because
// an operator without a right side is left unread. If not even a first operand can be read, as in
// ".5" or an empty text, the message names what may start a formula.
class FormulaTable : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaTable, EvaluatesToValueOrFailsWithMessage)
{
    const FormulaCase &c = GetParam();
    const FormulaEvaluation result =
        CustomMetricEvaluator().evaluate(QString::fromUtf8(c.expression), c.variables);
    // Tests the first character, so an empty string means that no error is expected.
    if (*c.error) {
        EXPECT_FALSE(result.ok());
        // Compared as standard strings so that a failure prints readable text.
        EXPECT_EQ(result.error.toStdString(), c.error);
        return;
    }
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // NaN compares unequal even to itself, so it needs its own test on both sides.
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(result.value)) << result.value;
    } else {
        // Exact equality without tolerance: the expected results in the table are meant to come
        // out to the last bit.
        EXPECT_EQ(result.value, c.expected);
        // Equality alone cannot tell 0.0 from -0.0. "-0" must give -0.0, while the power 0.5 of
        // -0.0 must give 0.0, where a plain square root would return -0.0.
        EXPECT_EQ(std::signbit(result.value), std::signbit(c.expected));
    }
}

const QHash<QString, double> kNone;

// A prefix minus binds first, then "%", then "^": "-2^2" is (-2)^2 = 4, and "2^3%" is 2^(3%) = 2^0
// = 1. "%" subtracts the next lower whole number, so -5.75 becomes -5.75 + 6 = 0.25 and the result
// is not negative; for an infinity this is infinity minus infinity, hence NaN. In "1/0%" the
// percent belongs to the 0 alone, which leaves 1/0. The power 0.5 of minus infinity must be plus
// infinity, where a plain square root would give NaN.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaTable,
    ::testing::Values(
        // Precedence and associativity.
        FormulaCase{"prefix_minus_binds_tighter_than_power", "-2^2", kNone, 4.0},
        FormulaCase{"power_is_right_associative", "2^3^2", kNone, 512.0},
        FormulaCase{"power_of_negative_exponent", "2^-1", kNone, 0.5},
        FormulaCase{"minus_minus", "3 - -2", kNone, 5.0},
        FormulaCase{"double_prefix_minus", "--3", kNone, 3.0},
        FormulaCase{"percent_binds_tighter_than_power", "2^3%", kNone, 1.0},
        FormulaCase{"minus_before_percent", "-0.25%", kNone, 0.75},
        FormulaCase{"subtraction_left_associative", "10 - 2 - 3", kNone, 5.0},
        FormulaCase{"division_left_associative", "8 / 4 / 2", kNone, 1.0},
        FormulaCase{"product_before_sum", "1 + 2 * 3", kNone, 7.0},
        FormulaCase{"brackets", "(1 + 2) * 3", kNone, 9.0}, FormulaCase{"decimal", "1.5*2", kNone, 3.0},
        FormulaCase{"white_space_everywhere", " \t( 1\n+ 2 )\u00a0* 3 ", kNone, 9.0},
        // "%" is the fractional part.
        FormulaCase{"percent_fraction", "5.75%", kNone, 0.75},
        FormulaCase{"percent_negative", "-5.75%", kNone, 0.25},
        FormulaCase{"percent_whole", "4%", kNone, 0.0}, FormulaCase{"percent_twice", "2.75%%", kNone, 0.75},
        FormulaCase{"percent_of_infinity", "1/0%", kNone, kInf},
        FormulaCase{"percent_applied_to_infinity", "(1/0)%", kNone, kNaN},
        // Variables.
        FormulaCase{"dotted_variable", "a.b.c_1 + 2", {{"a.b.c_1", 1.0}}, 3.0},
        FormulaCase{"custom_variable", "custom.x", {{"custom.x", 4.0}}, 4.0},
        FormulaCase{"variable_string",
                    "(garmin.training.distance / 1000) ^ 2",
                    {{"garmin.training.distance", 5000.0}},
                    25.0},
        // IEEE arithmetic never fails.
        FormulaCase{"divide_by_zero", "x / 0", {{"x", 1.0}}, kInf},
        FormulaCase{"zero_by_zero", "0 / 0", kNone, kNaN},
        FormulaCase{"negative_cube_root", "(-8) ^ (1/3)", kNone, kNaN},
        FormulaCase{"zero_to_negative", "0 ^ -1", kNone, kInf},
        FormulaCase{"nan_to_zero", "y ^ 0", {{"y", kNaN}}, 1.0},
        FormulaCase{"one_to_nan", "1 ^ y", {{"y", kNaN}}, 1.0},
        FormulaCase{"square_root", "9 ^ 0.5", kNone, 3.0}, FormulaCase{"negation_of_zero", "-0", kNone, -0.0},
        FormulaCase{"huge_number",
                    "1234567890123456789012345678901234567890123456789012345678901234567890"
                    "1234567890123456789012345678901234567890123456789012345678901234567890"
                    "1234567890123456789012345678901234567890123456789012345678901234567890"
                    "1234567890123456789012345678901234567890123456789012345678901234567890"
                    "1234567890123456789012345678901234567890123456789012345678901234567890",
                    kNone, kInf},
        // Syntax errors.
        FormulaCase{"trailing_operator", "2 +", kNone, 0, "Invalid expression: end of input expected"},
        FormulaCase{"unclosed_bracket", "(1 + 2", kNone, 0, "Invalid expression: \")\" expected"},
        FormulaCase{"stray_bracket", "1 + 2)", kNone, 0, "Invalid expression: end of input expected"},
        FormulaCase{"empty", "", kNone, 0, "Invalid expression: number, variable or \"(\" expected"},
        FormulaCase{"blank", "  \t ", kNone, 0, "Invalid expression: number, variable or \"(\" expected"},
        FormulaCase{"trailing_point", "1.", kNone, 0, "Invalid expression: end of input expected"},
        FormulaCase{"leading_point", ".5", kNone, 0,
                    "Invalid expression: number, variable or \"(\" expected"},
        FormulaCase{"no_implicit_product", "2(3)", kNone, 0, "Invalid expression: end of input expected"},
        FormulaCase{"no_juxtaposition", "2 x", {{"x", 1.0}}, 0, "Invalid expression: end of input expected"},
        FormulaCase{"no_exponent", "1e5", kNone, 0, "Invalid expression: end of input expected"},
        FormulaCase{"no_comparison",
                    "a > b",
                    {{"a", 1.0}, {"b", 2.0}},
                    0,
                    "Invalid expression: end of input expected"},
        FormulaCase{"no_function_call", "sqrt(4)", kNone, 0, "Invalid expression: end of input expected"},
        // The special cases of "^", checked before the library's pow.
        FormulaCase{"square_of_negative", "(-3) ^ 2", kNone, 9.0},
        FormulaCase{"cube_of_negative", "(-2) ^ 3", kNone, -8.0},
        FormulaCase{"nan_to_one", "y ^ 1", {{"y", kNaN}}, kNaN},
        FormulaCase{"nan_base", "y ^ 4", {{"y", kNaN}}, kNaN},
        FormulaCase{"root_of_minus_infinity", "y ^ 0.5", {{"y", -kInf}}, kInf},
        FormulaCase{"root_of_negative_zero", "y ^ 0.5", {{"y", -0.0}}, 0.0},
        FormulaCase{"root_of_negative", "(-4) ^ 0.5", kNone, kNaN},
        FormulaCase{"percent_of_negative_quarter", "-2.25%", kNone, 0.75},
        FormulaCase{"percent_of_minus_infinity", "(-1/0)%", kNone, kNaN},
        FormulaCase{"percent_of_negative_whole", "-3%", kNone, 0.0},
        // Variable names: a letter first, dots only between word groups.
        FormulaCase{"digit_first_variable", "1a", kNone, 0, "Invalid expression: end of input expected"},
        FormulaCase{"underscore_first_variable", "_a", kNone, 0,
                    "Invalid expression: number, variable or \"(\" expected"},
        FormulaCase{"trailing_dot_variable", "a.", {{"a", 1.0}}, 0, "Invalid expression: end of input expected"},
        FormulaCase{"double_dot_variable", "a..b", {{"a", 1.0}}, 0, "Invalid expression: end of input expected"},
        FormulaCase{"non_ascii_variable", "\u00e9t\u00e9", kNone, 0,
                    "Invalid expression: number, variable or \"(\" expected"},
        FormulaCase{"variable_with_digits", "hr2_avg.x1 * 2", {{"hr2_avg.x1", 3.0}}, 6.0},
        // Evaluation errors.
        FormulaCase{"missing_variable",
                    "a + b",
                    {{"a", 1.0}},
                    0,
                    "Error evaluating expression: Variable b not provided."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CustomMetricEvaluator, ExtractsVariablesInFirstOccurrenceOrder)
{
    const CustomMetricEvaluator evaluator;
    // A repeated name is listed once, at its first place: "b + a * b" gives b, a. The order is
    // that of the text, not alphabetical, which the next line shows with the names swapped.
    EXPECT_EQ(evaluator.extractVariables("b + a * b").variables, QStringList({"b", "a"}));
    EXPECT_EQ(evaluator.extractVariables("a + b * a").variables, QStringList({"a", "b"}));
    EXPECT_EQ(evaluator.extractVariables("garmin.sleep.sleep_score / 2 + custom.load_ratio").variables,
              QStringList({"garmin.sleep.sleep_score", "custom.load_ratio"}));
    // A formula of numbers only yields an empty list.
    EXPECT_TRUE(evaluator.extractVariables("1 + 2").variables.isEmpty());
}

TEST(CustomMetricEvaluator, ExtractVariablesReportsParseFailure)
{
    // Extraction has to parse the text first, so a broken formula gives the same message here as
    // in an evaluation.
    const FormulaVariables result = CustomMetricEvaluator().extractVariables("2 +");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, "Invalid expression: end of input expected");
}

TEST(CustomMetricEvaluator, VisitsTreeInPostOrder)
{
    // Parsed as a - ((-b) * (2%)), which puts five operator and operand kinds below the
    // subtraction.
    const CustomMetricFormula formula = CustomMetricFormula::parse("a - -b * 2%");
    ASSERT_TRUE(formula.isValid());
    QStringList order;
    // Node kinds are told apart by casts. A kind without a branch adds nothing to the list, so
    // extending the formula, say with an addition, needs another branch here.
    formula.root()->visit([&](const ExpressionNode &node) {
        if (auto *variable = dynamic_cast<const VariableNode *>(&node))
            order << variable->variableName();
        else if (auto *number = dynamic_cast<const NumberNode *>(&node))
            order << QString::number(number->value());
        else if (dynamic_cast<const NegationNode *>(&node))
            order << "neg";
        else if (dynamic_cast<const ModuloNode *>(&node))
            order << "%";
        else if (dynamic_cast<const MultiplicationNode *>(&node))
            order << "*";
        else if (dynamic_cast<const SubtractionNode *>(&node))
            order << "-";
    });
    // Operands come before their operator: a is visited first, then b and its negation, then 2 and
    // its percent, then the product of those two, and the subtraction last.
    EXPECT_EQ(order, QStringList({"a", "b", "neg", "2", "%", "*", "-"}));
}

TEST(CustomMetricFormula, ParsedOnceEvaluatesManyRows)
{
    const CustomMetricFormula formula = CustomMetricFormula::parse("hr_avg / pace_avg * 100");
    ASSERT_TRUE(formula.isValid());
    // 150 / 300 * 100 = 50; the next row reaches the same value from other inputs on the same
    // parsed formula.
    EXPECT_EQ(formula.evaluate({{"hr_avg", 150.0}, {"pace_avg", 300.0}}).value, 50.0);
    EXPECT_EQ(formula.evaluate({{"hr_avg", 120.0}, {"pace_avg", 240.0}}).value, 50.0);
    // Slots are filled by position in the order in which the variables first appear: hr_avg = 60,
    // pace_avg = 30, so 60 / 30 * 100 = 200. Swapped values would give 50.
    const double values[] = {60.0, 30.0};
    EXPECT_EQ(formula.evaluateSlots(values), 200.0);
}

TEST(CustomMetricFormula, RowReadsNumbersAndTakesZeroForMissingOrText)
{
    const CustomMetricFormula formula = CustomMetricFormula::parse("a + b * 10 + c");
    // Covers an integer, a decimal and a text value in one row.
    ValueMap row{{"a", Value(1)}, {"b", Value(2.5)}, {"c", Value("text")}};
    const FormulaEvaluation result = formula.evaluateRow(row);
    ASSERT_TRUE(result.ok());
    // 1 + 2.5 * 10 + 0 = 26, the text counting as zero. This is the difference from evaluation by
    // name, where a missing variable is an error.
    EXPECT_EQ(result.value, 26.0);
    EXPECT_EQ(formula.evaluateRow(ValueMap{}).value, 0.0);
}

// A formula whose tree would become very deep must be refused with a message, since recursing
// through it could exhaust the stack.
TEST(CustomMetricFormula, RefusesHostileNesting)
{
    const QString brackets = QString(100000, '(') + "1" + QString(100000, ')');
    // No brackets are needed for depth: sums group to the left, so each further "1+" puts the tree
    // one level deeper. The prefix minus and the right-grouping powers below reach the same depth
    // by other grammar rules, so a limit on brackets alone would not do.
    const QString sum = QString("1+").repeated(100000) + "1";
    const QString minus = QString(100000, '-') + "1";
    const QString powers = QString("2^").repeated(100000) + "1";
    for (const QString &text : {brackets, sum, minus, powers}) {
        const CustomMetricFormula formula = CustomMetricFormula::parse(text);
        EXPECT_FALSE(formula.isValid());
        // Only the beginning is compared, leaving the remainder of the message open.
        EXPECT_TRUE(formula.error().startsWith("Invalid expression: formula nested too deeply"))
            << formula.error().toStdString();
    }
    // The limit must leave room for long but ordinary formulas: a sum of 201 terms still parses.
    EXPECT_TRUE(CustomMetricFormula::parse(QString("1+").repeated(200) + "1").isValid());
}

TEST(CustomMetricEvaluator, SharedAcrossCallsGivesSameResults)
{
    const CustomMetricEvaluator evaluator;
    // A copy must work on its own and next to the original, so the two are called in turn.
    const CustomMetricEvaluator copy = evaluator;
    // The same text is evaluated with x = 0, 1 and 2. A value kept from an earlier call would
    // show, as the results have to be 0, 2 and 4.
    for (int day = 0; day < 3; ++day) {
        EXPECT_EQ(evaluator.evaluate("x * 2", {{"x", double(day)}}).value, 2.0 * day);
        EXPECT_EQ(copy.evaluate("x * 2", {{"x", double(day)}}).value, 2.0 * day);
    }
    // Earlier successful calls must not change how a later syntax error is reported.
    EXPECT_EQ(evaluator.evaluate("2 +", {}).error, "Invalid expression: end of input expected");
}

} // namespace
} // namespace zavoriz
