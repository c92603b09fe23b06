/*
 * Checks reading one key from a series of rows, and the statistics computed over such rows. The
 * rows differ in key order, width and type, so a position that was right for one row may be wrong
 * for the next. For each row the column reader must agree with a plain lookup in that row's own
 * map. The statistics must skip rows that lack the variable.
 */
#include "utils/data_utils.h"

#include <gtest/gtest.h>

#include <string>

using namespace zavoriz;

namespace {

// A fresh key text, not shared with the column's key, as rows read from elsewhere carry.
QString fresh(const char *text) { return QString::fromUtf8(QByteArray(text)); }

Value row(std::initializer_list<std::pair<const char *, Value>> entries)
{
    ValueMap map;
    for (const auto &[key, value] : entries)
        map.insert(fresh(key), value);
    return Value(std::move(map));
}

// Builds a row of 24 entries with v at position keyAt, which must lie in 0 to 23 or the row has no
// v. Calls with 3, 20 and 0 move the key around within wide maps.
Value wideRow(int keyAt, const Value &value)
{
    ValueMap map;
    for (int i = 0; i < 24; ++i)
        map.insert(i == keyAt ? fresh("v") : QStringLiteral("k%1").arg(i), i == keyAt ? value : Value(i));
    return Value(std::move(map));
}

struct ColumnCase {
    const char *name;
    ValueList rows;
    ValueList expected;   // null: the row gives no value
};

class RowColumnReads : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(RowColumnReads, EveryRowAsItsMapHoldsIt)
{
    const ColumnCase &c = GetParam();
    // One reader serves all rows of a case, so whatever it keeps from one row is put to the test
    // on the next. A new reader per row would not show that.
    RowColumn column(QStringLiteral("v"));
    ASSERT_EQ(c.rows.size(), c.expected.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const Value *found = column.find(c.rows[i]);
        EXPECT_EQ(found ? *found : Value(), c.expected[i]) << "row " << i;
        // Tells a stored null from a missing key, which the comparison above cannot: both give an
        // empty Value there.
        EXPECT_EQ(found != nullptr, c.rows[i].contains(QStringLiteral("v"))) << "row " << i;
        EXPECT_EQ(column(c.rows[i]), c.rows[i][QStringLiteral("v")]) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RowColumnReads,
    ::testing::Values(
        ColumnCase{"alike", {row({{"t", 1}, {"v", 10}}), row({{"t", 2}, {"v", 11}}), row({{"t", 3}, {"v", 12}})}, {10, 11, 12}},
        ColumnCase{"order_changes",
                   {row({{"t", 1}, {"v", 10}}), row({{"v", 11}, {"t", 2}}), row({{"a", 0}, {"b", 0}, {"v", 12}}), row({{"t", 3}, {"v", 13}})},
                   {10, 11, 12, 13}},
        ColumnCase{"missing_between", {row({{"t", 1}, {"v", 10}}), row({{"t", 2}}), row({{"t", 3}, {"v", 12}})}, {10, Value(), 12}},
        // Where the key stood before, another key of the same length: not taken for it.
        ColumnCase{"same_length_other_key", {row({{"t", 1}, {"v", 10}}), row({{"t", 2}, {"w", 99}, {"v", 11}}), row({{"t", 3}, {"w", 98}})},
                   {10, 11, Value()}},
        ColumnCase{"not_maps", {Value(5), row({{"v", 1.5}}), Value(QStringLiteral("v")), Value::list({1, 2}), Value()},
                   {Value(), 1.5, Value(), Value(), Value()}},
        ColumnCase{"null_value", {row({{"v", Value()}}), row({{"v", 2}})}, {Value(), 2}},
        ColumnCase{"wide_maps", {wideRow(3, 1), wideRow(20, 2), wideRow(20, 3), row({{"v", 4}}), wideRow(0, 5)}, {1, 2, 3, 4, 5}},
        ColumnCase{"empty", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The statistics read rows of different layouts like a search of each map.
TEST(VariableStatistics, RowsOfMixedLayoutsCountEveryValue)
{
    // The values of v are 4, 2, 9 and 1, and the fourth row has none. The average is therefore 16
    // / 4 = 4.0; dividing by all five rows would give 3.2.
    const ValueList rows = {row({{"t", 1}, {"v", 4}, {"w", 1}}), row({{"w", -3}, {"v", 2}}), row({{"v", 9}}),
                            row({{"t", 2}}), row({{"w", 7}, {"t", 3}, {"v", 1}})};
    EXPECT_EQ(getMinForVariable(QStringLiteral("v"), rows), Value(1));
    EXPECT_EQ(getMaxForVariable(QStringLiteral("v"), rows), Value(9));
    EXPECT_EQ(getSumForVariable(QStringLiteral("v"), rows), Value(16));
    EXPECT_EQ(getAverageForVariable(QStringLiteral("v"), rows), Value(4.0));
    // One range spans both variables: the low -3 comes from w and the high 9 from v.
    const auto [low, high] = getMinAndMaxForVariables({QStringLiteral("v"), QStringLiteral("w")}, {&rows, &rows});
    EXPECT_EQ(low, Value(-3.0));
    EXPECT_EQ(high, Value(9.0));
}

}  // namespace
