/*
 * Checks small helpers of the shared widgets by fixed input and expected output: button sizes,
 * initials, typed numbers and dates, JSON colouring and icon lookup. The JSON cases chain two
 * functions: the formatter's text goes into the span parser, and the joined spans must give that
 * text back. The icon case ties two tables together, since an outline entry names a material icon
 * that has to resolve in the other table and be drawable by the icon font.
 */
#include "common_components/json_spans.h"
#include "common_components/kit_rules.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cstring>

namespace zavoriz {
namespace {

TEST(IconButtonMetrics, FollowsTheMobileRule)
{
    // Both 16 and 18 give an icon of 20 here, so the mobile size is not a fixed amount added to
    // the asked size.
    EXPECT_EQ(iconButtonMetrics(16, true, false).iconSize, 20);
    EXPECT_EQ(iconButtonMetrics(16, true, false).boxSize, 38);
    EXPECT_EQ(iconButtonMetrics(18, true, false).iconSize, 20);
    EXPECT_EQ(iconButtonMetrics(12, false, false).iconSize, 12);
    EXPECT_EQ(iconButtonMetrics(12, false, false).boxSize, 22);
    EXPECT_EQ(iconButtonMetrics(16, true, true).padding, 12);
}

TEST(AccountInitials, TakesTheFirstTwoWords)
{
    EXPECT_EQ(accountInitials("ada lovelace", "x@y"), "AL");
    EXPECT_EQ(accountInitials("ada", "x@y"), "A");
    EXPECT_EQ(accountInitials("ada king lovelace", "x@y"), "AK");
    // An empty name falls back to the second argument, and with both empty the result is an empty
    // string.
    EXPECT_EQ(accountInitials("", "zoe@example.com"), "Z");
    EXPECT_EQ(accountInitials(" ada", "x@y"), "A");
    EXPECT_EQ(accountInitials("", ""), "");
}

TEST(NumberEntry, AcceptsWholeNumbersInRange)
{
    EXPECT_EQ(parseNumberEntry(" 42 ", 0, 60), 42);
    EXPECT_FALSE(parseNumberEntry("61", 0, 60));
    EXPECT_FALSE(parseNumberEntry("abc", 0, 60));
    EXPECT_FALSE(parseNumberEntry("4.5", 0, 60));
    EXPECT_EQ(parseNumberEntry("0", 0, 60), 0);
}

TEST(InputFilters, KeepTheLeadingNumber)
{
    EXPECT_EQ(leadingDecimalNumber(u"12a"), "12");
    EXPECT_EQ(leadingDecimalNumber(u"1.2.3"), "1.2");
    EXPECT_EQ(leadingDecimalNumber(u"a12"), "");
    EXPECT_TRUE(isAcceptedDateInput(u"31.12.2024"));
    EXPECT_FALSE(isAcceptedDateInput(u"31.12.2024a"));
    // These are 21 digits, so the length is what gets them refused, not a character.
    EXPECT_FALSE(isAcceptedDateInput(u"123456789012345678901"));
    EXPECT_TRUE(isDigitsOnly(u"125"));
    EXPECT_FALSE(isDigitsOnly(u"12-"));
}

TEST(JsonSpans, ColoursTokensByClass)
{
    const QString pretty = formatJsonForDisplay(R"({"a":1,"b":[true,null,"x"]})");
    EXPECT_EQ(pretty, "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null,\n    \"x\"\n  ]\n}");
    const QList<JsonSpan> spans = parseJsonToSpans(pretty);
    QString joined;
    // Finds the first span with exactly this text, quotes included. A token that is not found
    // gives Other, which no check below expects, so it fails there.
    auto classOf = [&](const QString &text) {
        for (const JsonSpan &s : spans)
            if (s.text == text)
                return s.tokenClass;
        return JsonTokenClass::Other;
    };
    for (const JsonSpan &s : spans)
        joined += s.text;
    // The spans must cover the white space and punctuation too, or the shown text would lose
    // characters.
    EXPECT_EQ(joined, pretty);
    EXPECT_EQ(classOf("\"a\""), JsonTokenClass::Key);
    EXPECT_EQ(classOf("\"b\""), JsonTokenClass::Key);
    EXPECT_EQ(classOf("1"), JsonTokenClass::Number);
    EXPECT_EQ(classOf("true"), JsonTokenClass::Boolean);
    EXPECT_EQ(classOf("null"), JsonTokenClass::Null);
    EXPECT_EQ(classOf("\"x\""), JsonTokenClass::String);
}

TEST(JsonSpans, TextThatIsNotJsonStaysUnchanged)
{
    EXPECT_EQ(formatJsonForDisplay("not json {"), "not json {");
    const QList<JsonSpan> spans = parseJsonToSpans("-12");
    ASSERT_EQ(spans.size(), 2);
    // The minus sign is split off as Other and only the digits count as a number.
    EXPECT_EQ(spans[0], (JsonSpan{JsonTokenClass::Other, "-"}));
    EXPECT_EQ(spans[1], (JsonSpan{JsonTokenClass::Number, "12"}));
}

TEST(MaterialIcons, TableIsSortedAndResolves)
{
    const auto table = materialIconTable();
    // Strictly ascending names also rule out duplicates.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0) << table[i].name;
    EXPECT_EQ(materialIcon(u"close"), QChar(0xE5CD));
    EXPECT_EQ(materialIcon(u"no_such_icon"), QChar(0));
    const auto outline = outlineIconTable();
    for (size_t i = 1; i < outline.size(); ++i)
        EXPECT_LT(outline[i - 1].codePoint, outline[i].codePoint);
    for (const OutlineIconEntry &e : outline)
        EXPECT_NE(materialIcon(QString::fromLatin1(e.material)), QChar(0)) << e.material;
    EXPECT_EQ(outlineIcon(0xE09E), materialIcon(u"search"));
    // Every glyph of the table is drawn by the icon font (a missing one shows as a blank button).
    const QFontMetrics icons(iconFont(16));
    for (const MaterialIconEntry &e : table)
        EXPECT_TRUE(icons.inFont(QChar(e.glyph))) << e.name;
    EXPECT_EQ(materialIcon(u"edit_calendar"), QChar(0xE742));
    // The first-steps card's sign-in button.
    EXPECT_EQ(materialIcon(u"login"), QChar(0xEA77));
}

}  // namespace
}  // namespace zavoriz
