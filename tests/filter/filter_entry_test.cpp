/*
 * Pins down how typed filter text is judged, turned into a filter, turned back into text and
 * completed by suggestions. The parameterised suite covers isValidFilter() with one entry per
 * case, and the plain tests cover the conversions and the suggestion lists. Validity and
 * conversion are separate steps with different rules, so a change to one of them must be checked
 * against both groups.
 */
#include "filter/filter_entry.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

struct ValidityCase {
    const char *entry;
    bool valid;
};

class FilterValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(FilterValidity, ReadsTheEntry)
{
    // The raw entry is passed with its blanks still in place and is printed on failure, since the
    // cases have no names of their own.
    EXPECT_EQ(isValidFilter(QString::fromUtf8(GetParam().entry)), GetParam().valid) << GetParam().entry;
}

// The cases sit in pairs around the limits: "hr > 15" passes while "hr > 5" is too short, and
// "run, running" passes while a trailing or doubled comma does not. "hr > abc" is valid because
// the value is not checked against the kind of field.
INSTANTIATE_TEST_SUITE_P(
    FilterEntries, FilterValidity,
    ::testing::Values(ValidityCase{"type = run, running", true}, ValidityCase{"type=run,running", true},
                      ValidityCase{"type = trail run", true}, ValidityCase{"training.hr_avg != 12", true},
                      ValidityCase{"hr > 15", true}, ValidityCase{"hr > 1,5", true}, ValidityCase{"hr < -20", true},
                      ValidityCase{"day > 5.1.2024", true}, ValidityCase{"type = r", false},
                      ValidityCase{"hr > 5", false},   // one character: Enter takes it as a number
                      ValidityCase{"a <= 5", false}, ValidityCase{"a = x,,y", false}, ValidityCase{"typ\u00e4 = run", false},
                      ValidityCase{"type = r\u00e4n", false}, ValidityCase{"type run", false}, ValidityCase{"= run", false},
                      ValidityCase{"type = run,", false}, ValidityCase{"hr > abc", true}));

TEST(FilterEntry, BecomesAFilterWithoutBlanks)
{
    // The entry goes through withoutBlanks() first, as the conversion is given text without blanks
    // throughout this test.
    const std::optional<ZavorizFilter> many = filterFromEntry(withoutBlanks("type = run, running"), "id1");
    ASSERT_TRUE(many);
    EXPECT_EQ(many->dataField(), "type");
    EXPECT_EQ(many->comparison(), QuerableItemFilterComparison::Equal);
    EXPECT_EQ(many->values(), (ValueList{Value("run"), Value("running")}));
    EXPECT_EQ(many->id(), "id1");

    const std::optional<ZavorizFilter> trail = filterFromEntry(withoutBlanks("type = trail run"), "id2");
    ASSERT_TRUE(trail);
    // Blanks inside a value go too, so "trail run" is compared as "trailrun".
    EXPECT_EQ(trail->values(), (ValueList{Value("trailrun")}));

    // "<" and ">" take the whole value part as one value.
    const std::optional<ZavorizFilter> ordered = filterFromEntry("hr>1,5", "id3");
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->comparison(), QuerableItemFilterComparison::MoreThan);
    EXPECT_EQ(ordered->values(), (ValueList{Value("1,5")}));

    // Empty pieces between commas are dropped here, although isValidFilter() rejects "a = x,,y".
    // The conversion alone therefore does not tell whether an entry is acceptable.
    const std::optional<ZavorizFilter> notEqual = filterFromEntry("a!=x,,y", "id4");
    ASSERT_TRUE(notEqual);
    EXPECT_EQ(notEqual->comparison(), QuerableItemFilterComparison::NotEqual);
    EXPECT_EQ(notEqual->values(), (ValueList{Value("x"), Value("y")}));

    // Neither "<=" nor an entry without an operator yields a filter.
    EXPECT_FALSE(filterFromEntry("a<=5", "id5"));
    EXPECT_FALSE(filterFromEntry("a", "id6"));
}

TEST(FilterEntry, EditTextShowsTheValuesAsTyped)
{
    using C = QuerableItemFilterComparison;
    EXPECT_EQ(filterEditText(ZavorizFilter("type", C::Equal, {Value("run"), Value("running")}, "a")), "type = run,running");
    // With an ordering comparison just the first value is shown, so 160 does not appear. The next
    // case has no values and still keeps the blank after the operator.
    EXPECT_EQ(filterEditText(ZavorizFilter("hr", C::MoreThan, {Value("150"), Value("160")}, "b")), "hr > 150");
    EXPECT_EQ(filterEditText(ZavorizFilter("hr", C::NotEqual, {}, "c")), "hr != ");
}

TEST(FilterSuggestions, OfferFieldsThenOperators)
{
    const QStringList catalogue{"training.hr_avg", "sleep.hr_lowest", "training.HR_max", "training.hr_avg", "null"};
    // Matching ignores case, keeps the catalogue's order and lists a repeated field once.
    EXPECT_EQ(filterFieldSuggestions("hr", catalogue), (QStringList{"training.hr_avg", "sleep.hr_lowest", "training.HR_max"}));
    // A complete field name followed by a blank moves the suggestions on to the operators.
    EXPECT_EQ(filterFieldSuggestions("training.hr_avg ", catalogue), (QStringList{"=", "!=", "<", ">"}));
    EXPECT_EQ(filterFieldSuggestions("zzz", catalogue), QStringList{});
    // The first appearance decides the order, and the text "null" is left out.
    EXPECT_EQ(distinctSuggestions({"b", "null", "a", "b"}), (QStringList{"b", "a"}));
}

}  // namespace
}  // namespace zavoriz
