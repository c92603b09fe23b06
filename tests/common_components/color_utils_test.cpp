/*
 * Pins the exact results of the helpers that turn stored text, seeds, widths and variable names
 * into colours and layout choices. A table of texts runs through one parameterised test of
 * parseColor, and single tests cover the other helpers. Colours written as numbers are 0xAARRGGBB,
 * so a wrong alpha byte fails as surely as a wrong hue.
 */
#include "common_components/theme/color_rules.h"
#include "common_components/color_utils.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

struct ParseCase {
    // gtest takes the case's test name from this, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    const char *text;
    uint32_t expected;
};

class ParseColor : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseColor, ReadsEveryStoredForm)
{
    EXPECT_EQ(parseColor(QString::fromLatin1(GetParam().text)), GetParam().expected);
}

// 4282090230 is 0xFF3B82F6 written in decimal, so the first four rows must give one colour.
// Six-digit forms gain a full alpha byte, while 0x803B82F6 keeps its 0x80. Names, short forms and
// decimals above 4294967295 fall back to the grey 0xFF9E9E9E.
INSTANTIATE_TEST_SUITE_P(Forms, ParseColor,
                         ::testing::Values(ParseCase{"hash_rgb", "#3B82F6", 0xFF3B82F6},
                                         ParseCase{"bare_rgb", "3B82F6", 0xFF3B82F6},
                                         ParseCase{"hex_argb", "0xFF3B82F6", 0xFF3B82F6},
                                         ParseCase{"decimal_argb", "4282090230", 0xFF3B82F6},
                                         ParseCase{"hex_argb_translucent", "0x803B82F6", 0x803B82F6},
                                         ParseCase{"name", "blue", 0xFF9E9E9E},
                                         ParseCase{"empty", "", 0xFF9E9E9E},
                                         ParseCase{"broken_hex", "0xZZ", 0xFF9E9E9E},
                                         ParseCase{"hash_short", "#FFF", 0xFF9E9E9E},
                                         ParseCase{"decimal_too_large", "99999999999", 0xFF9E9E9E}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HexToColor, IgnoresAlphaDigits)
{
    EXPECT_EQ(hexToColor("#803B82F6")->rgba(), 0xFF3B82F6u);
    EXPECT_EQ(hexToColor("3B82F6")->rgba(), 0xFF3B82F6u);
    // Where parseColor falls back to grey, unreadable text gives an empty result here, so a caller
    // has to check before dereferencing.
    EXPECT_FALSE(hexToColor("blue").has_value());
    EXPECT_FALSE(hexToColor("").has_value());
}

TEST(GenerateSeededColor, EqualSeedsGiveEqualColours)
{
    EXPECT_EQ(generateSeededColor(QStringLiteral("session-42")), generateSeededColor(QStringLiteral("session-42")));
    EXPECT_EQ(generateSeededColor(7), generateSeededColor(7.0));
    EXPECT_NE(generateSeededColor(QStringLiteral("a")), generateSeededColor(QStringLiteral("b")));
    EXPECT_EQ(generateSeededColor(QStringLiteral("x")).alpha(), 255);
}

TEST(ColorRules, MobileSizeBelow850)
{
    EXPECT_TRUE(isMobileSize(849.0));
    EXPECT_FALSE(isMobileSize(850.0));
    // Comparisons with NaN are false, so a plain "less than 850" gives false, while a negated "at
    // least 850" would give true.
    EXPECT_FALSE(isMobileSize(std::nan("")));
}

TEST(ColorRules, VariableColourByDomain)
{
    EXPECT_EQ(getColorForVariable("oura.sleep.duration", true).rgba(), 0xFF18FFFFu);
    EXPECT_EQ(getColorForVariable("oura.sleep.duration", false).rgba(), 0xFF0097A7u);
    EXPECT_EQ(getColorForVariable("garmin.training.hr", false).rgba(), 0xFFE53935u);
    EXPECT_EQ(getColorForVariable("garmin.continuous_hr.avg", false).rgba(), 0xFFFB8C00u);
    // A domain without a colour of its own falls back to black or white, depending on the flag.
    EXPECT_EQ(getColorForVariable("garmin.weather.temp", false), QColor(Qt::black));
    EXPECT_EQ(getColorForVariable("garmin.weather.temp", true), QColor(Qt::white));
    EXPECT_EQ(getTrainingVariableColor("power").rgba(), 0xFFE91E63u);
    EXPECT_EQ(getTrainingVariableColor("torque").rgba(), 0xFF616161u);
}

}  // namespace
}  // namespace zavoriz
