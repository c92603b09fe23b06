/*
 * Checks that orderMapsBy sorts maps by the value under one key, in place, for both a vector of
 * ValueMap and a ValueList of map values. The table-driven cases turn a plain list of values into
 * rows with rowsWith, sort them, and read the order back with keys, so each case needs only its
 * input, direction and expected list. Separate tests cover mixed types that cannot be compared,
 * NaN values, and the list overload.
 */
#include "data/order_by_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace zavoriz {
namespace {

// A null value leaves "k" out of its row altogether, so the null cases exercise a missing key. The
// id is the row's position before sorting.
std::vector<ValueMap> rowsWith(const ValueList &values)
{
    std::vector<ValueMap> rows;
    for (const Value &v : values) {
        ValueMap row{{"id", int(rows.size())}};
        if (!v.isNull())
            row.insert("k", v);
        rows.push_back(row);
    }
    return rows;
}

// A row without "k" must read back as a null Value here, which is what lets the expected lists
// spell missing keys as Value().
ValueList keys(const std::vector<ValueMap> &rows)
{
    ValueList out;
    for (const ValueMap &r : rows)
        out.push_back(r.value("k"));
    return out;
}

// The name becomes part of the generated test name, so it must be unique and hold only letters,
// digits and underscores.
struct OrderCase {
    const char *name;
    ValueList input;
    OrderType direction;
    ValueList expected;
};

class OrderMapsBy : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderMapsBy, SortsByTheKeyWithNullsLast)
{
    std::vector<ValueMap> rows = rowsWith(GetParam().input);
    std::vector<ValueMap> &result = orderMapsBy("k", GetParam().direction, rows);
    // Comparing addresses proves that the caller's own vector is returned, not a sorted copy.
    EXPECT_EQ(&result, &rows);
    EXPECT_EQ(keys(rows), GetParam().expected);
}

const QDateTime early = QDateTime::fromSecsSinceEpoch(100);
const QDateTime late = QDateTime::fromSecsSinceEpoch(200);

// Nulls stay last in descending order too: 3, null, 1 becomes 3, 1, null. Text order is
// case-sensitive, with "B" before "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderMapsBy,
    testing::Values(OrderCase{"empty", {}, OrderType::Ascending, {}},
                    OrderCase{"one", {5}, OrderType::Descending, {5}},
                    OrderCase{"ascending", {3, Value(), 1}, OrderType::Ascending, {1, 3, Value()}},
                    OrderCase{"descending", {3, Value(), 1}, OrderType::Descending, {3, 1, Value()}},
                    OrderCase{"int_and_real", {2, 1.5}, OrderType::Ascending, {1.5, 2}},
                    OrderCase{"texts", {"b", "B", "a"}, OrderType::Ascending, {"B", "a", "b"}},
                    OrderCase{"dates", {late, Value(), early}, OrderType::Descending, {late, early, Value()}},
                    OrderCase{"all_null", {Value(), Value()}, OrderType::Ascending, {Value(), Value()}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OrderMapsByFailure, TextAgainstNumberThrowsAndLosesNoRow)
{
    std::vector<ValueMap> rows = rowsWith({1, "x"});
    EXPECT_THROW(orderMapsBy("k", OrderType::Ascending, rows), std::invalid_argument);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value("k"), Value(1));
    EXPECT_EQ(rows[1].value("k"), Value("x"));
    // Two booleans are refused as well, although they share a type.
    ValueList list{Value::map({{"k", true}}), Value::map({{"k", false}})};
    EXPECT_THROW(orderMapsBy("k", OrderType::Ascending, list), std::invalid_argument);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["k"], Value(true));
}

// NaN orders after every other number and equal to another NaN, so a list with NaN values
// still sorts into one consistent order (and never upsets the sort itself).
TEST(OrderMapsByNaN, SortsAfterEveryNumberInBothDirections)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ValueList input;
    for (int i = 0; i < 60; ++i)
        input.push_back(i % 3 == 0 ? Value(nan) : (i % 3 == 1 ? Value(60 - i) : Value(i + 0.5)));
    input.push_back(Value());

    for (const OrderType direction : {OrderType::Ascending, OrderType::Descending}) {
        std::vector<ValueMap> rows = rowsWith(input);
        orderMapsBy("k", direction, rows);
        const ValueList sorted = keys(rows);
        ASSERT_EQ(sorted.size(), input.size());
        EXPECT_TRUE(sorted.back().isNull());
        const auto isNaN = [](const Value &v) { return v.isDouble() && std::isnan(v.toDouble()); };
        // The 60 non-null values are 20 NaN, 20 integers and 20 halves. Ascending puts the 40
        // numbers at 0 to 39 and NaN at 40 to 59; descending puts NaN at 0 to 19. The null is at
        // 60 either way.
        const size_t nanBegin = direction == OrderType::Ascending ? 40 : 0;
        for (size_t i = 0; i + 1 < sorted.size(); ++i) {
            const bool inNaNBlock = i >= nanBegin && i < nanBegin + 20;
            EXPECT_EQ(isNaN(sorted[i]), inNaNBlock) << "at " << i;
        }
        // Stopping at i + 2 keeps the null at index 60 out of the pairs; the last pair compared is
        // 58 and 59.
        for (size_t i = 0; i + 2 < sorted.size(); ++i) {
            if (isNaN(sorted[i]) || isNaN(sorted[i + 1]))
                continue;
            if (direction == OrderType::Ascending)
                EXPECT_LE(sorted[i].toDouble(), sorted[i + 1].toDouble()) << "at " << i;
            else
                EXPECT_GE(sorted[i].toDouble(), sorted[i + 1].toDouble()) << "at " << i;
        }
    }
}

TEST(OrderMapsByList, SortsMapValues)
{
    ValueList list{Value::map({{"k", 2}}), Value::map({}), Value::map({{"k", 1}})};
    orderMapsBy("k", OrderType::Ascending, list);
    EXPECT_EQ(list[0]["k"], Value(1));
    EXPECT_EQ(list[1]["k"], Value(2));
    EXPECT_TRUE(list[2]["k"].isNull());
}

} // namespace
} // namespace zavoriz
