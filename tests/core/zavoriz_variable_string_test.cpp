/*
 * Checks the parsing of dotted variable strings with optional rollup and lookback suffixes, and
 * their written form. Each table row goes through tryFromString and either matches field by field
 * and writes back the expected text, or gives no value and an exact error message. Written text is
 * normalised, so it may differ from what was read. A last test compares parsed values through
 * fromString, equality and hash.
 */
#include "core/zavoriz_variable_string.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

// A row with an error text expects failure and leaves its other expectations blank, since they are
// not looked at. A row without one expects a parsed record.
struct ParseCase {
    const char *name;
    const char *text;
    // Expected record (when error is empty) and its written form.
    const char *integration, *type, *metric;
    std::optional<RollupType> rollupType;
    std::optional<RollupTimeframe> timeframe;
    std::optional<qint64> lookback;
    // Held apart from the input because writing puts the rollup before the lookback and one blank
    // after the comma.
    const char *written;
    const char *error = "";
};

class VariableStringParse : public testing::TestWithParam<ParseCase> {};

TEST_P(VariableStringParse, ParsesAndWritesBack)
{
    const ParseCase &c = GetParam();
    QString error;
    const auto parsed = ZavorizVariableString::tryFromString(QString::fromUtf8(c.text), &error);
    // A non-empty error text marks a failing row. The test returns here because there is no record
    // to compare.
    if (*c.error) {
        EXPECT_FALSE(parsed);
        EXPECT_EQ(error.toStdString(), c.error);
        return;
    }
    // The parsed value is dereferenced from here on, so a failed parse must stop the test, with
    // its error as the message.
    ASSERT_TRUE(parsed) << error.toStdString();
    EXPECT_EQ(parsed->integration, c.integration);
    EXPECT_EQ(parsed->type, c.type);
    EXPECT_EQ(parsed->metric, c.metric);
    EXPECT_EQ(parsed->rollupType, c.rollupType);
    EXPECT_EQ(parsed->rollupTimeframe, c.timeframe);
    EXPECT_EQ(parsed->lookbackDays, c.lookback);
    EXPECT_EQ(parsed->toString().toStdString(), c.written);
}

// Shared by the rows with too few parts: fewer than three, unless the text is "custom" plus one
// name.
const char *kFormat = "Invalid variable string format. Expected \"integration.type.metric\"";

// Suffixes may come in either order. One that does not fit its pattern, such as rollup(avg) or
// lookback(-3), counts as an extra part and is dropped like "extra" in the four-part row. One that
// fits but holds a bad word fails, and the type is reported before the timeframe. Twenty nines
// exceed the qint64 maximum of 9223372036854775807, so that lookback is an error. A custom
// variable drops its suffixes, yet a bad timeframe in them still fails. With three parts, "custom"
// is an ordinary integration.
INSTANTIATE_TEST_SUITE_P(
    Texts, VariableStringParse,
    testing::Values(
        ParseCase{"plain", "garmin.training.calories", "garmin", "training", "calories", {}, {}, {},
                  "garmin.training.calories"},
        ParseCase{"rollup_without_blank_and_lookback", "garmin.training.calories.rollup(avg,5min).lookback(7)", "garmin",
                  "training", "calories", RollupType::Avg, RollupTimeframe::FiveMin, 7,
                  "garmin.training.calories.rollup(avg, 5min).lookback(7)"},
        ParseCase{"lookback_first", "polar.sleep.duration.lookback(3).rollup(max, week)", "polar", "sleep", "duration",
                  RollupType::Max, RollupTimeframe::Week, 3, "polar.sleep.duration.rollup(max, week).lookback(3)"},
        ParseCase{"five_second", "garmin.training.hr_samples.rollup(count, 5second)", "garmin", "training", "hr_samples",
                  RollupType::Count, RollupTimeframe::FiveSecond, {}, "garmin.training.hr_samples.rollup(count, 5second)"},
        ParseCase{"timeframe_by_name_fails", "garmin.training.calories.rollup(avg, fiveMin)", "", "", "", {}, {}, {}, "",
                  "Invalid rollup timeframe: fiveMin"},
        ParseCase{"bad_type", "garmin.training.calories.rollup(mean, day)", "", "", "", {}, {}, {}, "",
                  "Invalid rollup type: mean"},
        ParseCase{"two_bad_words_report_type", "a.b.c.rollup(mean, fiveMin)", "", "", "", {}, {}, {}, "",
                  "Invalid rollup type: mean"},
        ParseCase{"one_word_rollup_is_a_part", "garmin.training.calories.rollup(avg)", "garmin", "training", "calories",
                  {}, {}, {}, "garmin.training.calories"},
        ParseCase{"negative_lookback_ignored", "garmin.training.calories.lookback(-3)", "garmin", "training",
                  "calories", {}, {}, {}, "garmin.training.calories"},
        ParseCase{"lookback_overflow", "a.b.c.lookback(99999999999999999999)", "", "", "", {}, {}, {}, "",
                  "Invalid lookback days: 99999999999999999999"},
        ParseCase{"custom", "custom.my metric", "", "custom", "my metric", {}, {}, {}, "custom.my metric"},
        ParseCase{"custom_drops_rollup", "custom.load.rollup(sum, day).lookback(4)", "", "custom", "load", {}, {}, {},
                  "custom.load"},
        ParseCase{"custom_bad_timeframe_fails", "custom.load.rollup(sum, days)", "", "", "", {}, {}, {}, "",
                  "Invalid rollup timeframe: days"},
        ParseCase{"custom_three_parts_regular", "custom.a.b", "custom", "a", "b", {}, {}, {}, "custom.a.b"},
        ParseCase{"four_parts", "oura.sleep.weekday.extra", "oura", "sleep", "weekday", {}, {}, {}, "oura.sleep.weekday"},
        ParseCase{"two_parts", "garmin.training", "", "", "", {}, {}, {}, "", kFormat},
        ParseCase{"one_part", "calories", "", "", "", {}, {}, {}, "", kFormat},
        ParseCase{"empty", "", "", "", "", {}, {}, {}, "", kFormat}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VariableString, EqualityIgnoresBlankAfterCommaButNotLookback)
{
    // The two texts differ only in the blank after the comma, which does not survive parsing.
    // Equal values must also hash alike to work as keys in a hash container.
    const auto a = ZavorizVariableString::fromString("garmin.training.calories.rollup(avg,day)");
    const auto b = ZavorizVariableString::fromString("garmin.training.calories.rollup(avg, day)");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The lookback is part of the identity: the same metric over 1 day and over 2 days are
    // different variables.
    EXPECT_NE(ZavorizVariableString::fromString("a.b.c.lookback(1)"), ZavorizVariableString::fromString("a.b.c.lookback(2)"));
}

} // namespace
