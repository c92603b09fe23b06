/*
 * Checks how filters select rows: first one row value against one filter value, then whole lists
 * of rows. The table of cases settles whether a pair is compared as dates, numbers or text. The
 * list tests share the rows of sessionRows() and mostly compare the ids that are left, while the
 * integration test also looks at which keys a kept row still has.
 */
#include "core/row_filters.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

using Cmp = QuerableItemFilterComparison;

ZavorizFilter filter(const char *field, Cmp comparison, ValueList values)
{
    return ZavorizFilter(QString::fromUtf8(field), comparison, std::move(values), QStringLiteral("f"));
}

// One row value against one filter value.
struct CompareCase {
    // Becomes part of the generated test's name, so it has to be unique and made of letters,
    // digits and underscores.
    const char *name;
    Value row;
    Cmp comparison;
    Value filterValue;
    bool expected;
};

class RowValueCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(RowValueCompare, ComparesByDateNumberOrText)
{
    const CompareCase &c = GetParam();
    // The row's value is the left operand: row 5 with MoreThan and filter value "4" asks whether 5
    // > 4.
    EXPECT_EQ(rowValueMatches(c.row, c.comparison, c.filterValue), c.expected);
}

// Has a time of day, so the date cases show that only the day counts: 14:30 on 5 January still
// equals "5.1.2024".
const QDateTime jan5At1430(QDate(2024, 1, 5), QTime(14, 30));

// Day, month and year parted by points or hyphens make a date, and a day past the month's end
// rolls on: 31.02.2024 is two days after 29 February, so 2 March. ISO text is no such date; the
// row's printed text goes on with the time after the same ten characters, so it is unequal and
// sorts later. A number against text that is no decimal literal matches nothing, not even with
// NotEqual, as 5 against "five" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowValueCompare,
    testing::Values(
        CompareCase{"date_points_equal", jan5At1430, Cmp::Equal, "5.1.2024", true},
        CompareCase{"date_padded_hyphens_equal", jan5At1430, Cmp::Equal, "05-01-2024", true},
        CompareCase{"date_mixed_separators_equal", jan5At1430, Cmp::Equal, "5-1.2024", true},
        CompareCase{"date_trimmed", jan5At1430, Cmp::Equal, " 5.1.2024 ", true},
        CompareCase{"date_day_before_is_more", jan5At1430, Cmp::MoreThan, "4.1.2024", true},
        CompareCase{"date_same_day_not_less", jan5At1430, Cmp::LessThan, "5.1.2024", false},
        CompareCase{"date_not_equal_other_day", jan5At1430, Cmp::NotEqual, "6.1.2024", true},
        CompareCase{"date_rolls_over", QDateTime(QDate(2024, 3, 2), QTime(8, 0)), Cmp::Equal, "31.02.2024",
                    true},
        CompareCase{"iso_text_compares_as_text_equal", jan5At1430, Cmp::Equal, "2024-01-05", false},
        CompareCase{"iso_text_compares_as_text_more", jan5At1430, Cmp::MoreThan, "2024-01-05", true},
        CompareCase{"int_equals_real_text", 5, Cmp::Equal, "5.0", true},
        CompareCase{"int_more_than", 5, Cmp::MoreThan, "4", true},
        CompareCase{"real_less_than_exponent", 2.5, Cmp::LessThan, " 1e1 ", true},
        CompareCase{"number_against_word", 5, Cmp::NotEqual, "five", false},
        CompareCase{"number_filter_value", 5, Cmp::Equal, 5, true},
        CompareCase{"signed_fraction_literal", 5, Cmp::MoreThan, "-.5", true},
        CompareCase{"infinity_word_is_no_number", 5, Cmp::LessThan, "inf", false},
        CompareCase{"minus_infinity_word_is_no_number", 5, Cmp::MoreThan, "-inf", false},
        CompareCase{"nan_word_is_no_number", 5, Cmp::NotEqual, "nan", false},
        CompareCase{"hex_is_no_number", 5, Cmp::LessThan, "0x10", false},
        CompareCase{"text_any_case", "Running", Cmp::Equal, "running", true},
        CompareCase{"text_not_equal", "run", Cmp::NotEqual, "RUN", false},
        CompareCase{"text_prefix_sorts_first", "run", Cmp::LessThan, "running", true},
        CompareCase{"text_utf16_order", "z", Cmp::LessThan, "\xc3\xa4", true},
        CompareCase{"bool_as_text", true, Cmp::Equal, "TRUE", true},
        CompareCase{"utc_date_time_text", QDateTime(QDate(2024, 1, 5), QTime(1, 2, 3), Qt::UTC), Cmp::Equal,
                    "2024-01-05 01:02:03.000z", true}),
    [](const testing::TestParamInfo<CompareCase> &info) { return info.param.name; });

// Row c has a null distance and no integration key, which the tests on nulls and integrations rely
// on. The field "type" finds oura.training.type and not domainType, because the search for a
// containing key heeds case.
ValueList sessionRows()
{
    return {
        Value::map({{"id", "a"},
                    {"domainType", "training"},
                    {"oura.training.type", "Run"},
                    {"garmin.training.distance", 10.0},
                    {"garmin.training.integration", "garmin"}}),
        Value::map({{"id", "b"},
                    {"domainType", "training"},
                    {"oura.training.type", "running"},
                    {"garmin.training.distance", 3},
                    {"garmin.training.integration", "garmin"}}),
        Value::map({{"id", "c"},
                    {"domainType", "training"},
                    {"oura.training.type", "cycling"},
                    {"garmin.training.distance", nullptr}}),
    };
}

// Keeps the order of the rows, so an expectation checks both which rows are left and how they are
// sorted.
QStringList ids(const ValueList &rows)
{
    QStringList out;
    for (const Value &row : rows)
        out.append(row["id"].toQString());
    return out;
}

TEST(RowFilters, NoFiltersGiveTheRowsAsTheyAre)
{
    const ValueList rows = sessionRows();
    EXPECT_EQ(applyFiltersToMaps(rows, {}), rows);
}

TEST(RowFilters, EmptyFieldOrNoValuesKeepEveryRow)
{
    const ValueList rows = sessionRows();
    EXPECT_EQ(ids(applyFiltersToMaps(rows, {filter("", Cmp::Equal, {"x"}), filter("type", Cmp::Equal, {})})),
              QStringList({"a", "b", "c"}));
}

TEST(RowFilters, ValuesCombineWithOrAndFiltersWithAnd)
{
    // With NotEqual and {run, cycling}, row a fails on "run" but passes on "cycling", and one pass
    // is enough. In the last check row a has 10 > 1 but its type equals "run", row c has no
    // distance, and only row b (3 > 1, "running") meets both filters.
    const ValueList rows = sessionRows();
    // "type" matches the first key containing it; run or running in any case.
    EXPECT_EQ(ids(applyFiltersToMaps(rows, {filter("type", Cmp::Equal, {"run", "running"})})),
              QStringList({"a", "b"}));
    // notEqual with two values keeps every row that has a value.
    EXPECT_EQ(ids(applyFiltersToMaps(rows, {filter("type", Cmp::NotEqual, {"run", "cycling"})})),
              QStringList({"a", "b", "c"}));
    // A null value drops the row; two filters must both hold.
    EXPECT_EQ(ids(applyFiltersToMaps(
                  rows, {filter("distance", Cmp::MoreThan, {"1"}), filter("type", Cmp::NotEqual, {"run"})})),
              QStringList({"b"}));
}

TEST(RowFilters, ADottedFieldIsLookedUpExactly)
{
    const ValueList rows = sessionRows();
    // "training.type" is part of the key oura.training.type, but a field with a dot must be the
    // whole key, so no row has it.
    EXPECT_TRUE(applyFiltersToMaps(rows, {filter("training.type", Cmp::Equal, {"run"})}).empty());
    EXPECT_EQ(ids(applyFiltersToMaps(rows, {filter("oura.training.type", Cmp::Equal, {"run"})})),
              QStringList({"a"}));
}

TEST(RowFilters, IntegrationPruningChangesCopiesNeverTheCallersRows)
{
    const ValueList rows = sessionRows();
    const ValueList before = rows;
    const ValueList kept = applyFiltersToMaps(rows, {filter("integration", Cmp::Equal, {"garmin"})});
    EXPECT_EQ(rows, before);
    // Row c has a garmin distance but no integration key to hold the value, so it is dropped. This
    // is an ASSERT because kept[0] is read next.
    ASSERT_EQ(ids(kept), QStringList({"a", "b"}));
    // Row a loses oura.training.type, whose prefix is not the filter's value; keys without a dot
    // stay, and the order is unchanged.
    EXPECT_EQ(kept[0].asMap().keys(), (std::vector<QString>{"id", "domainType", "garmin.training.distance",
                                                            "garmin.training.integration"}));
    // Case-sensitive: "Garmin" prunes the lower-case keys too, and then no key holds the value.
    EXPECT_TRUE(applyFiltersToMaps(rows, {filter("integration", Cmp::Equal, {"Garmin"})}).empty());
}

} // namespace
