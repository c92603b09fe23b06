#include "data/order_by_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavoriz {
namespace {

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

ValueList keys(const std::vector<ValueMap> &rows)
{
    ValueList out;
    for (const ValueMap &r : rows)
        out.push_back(r.value("k"));
    return out;
}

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
    EXPECT_EQ(&result, &rows);
    EXPECT_EQ(keys(rows), GetParam().expected);
}

const QDateTime early = QDateTime::fromSecsSinceEpoch(100);
const QDateTime late = QDateTime::fromSecsSinceEpoch(200);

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

TEST(OrderMapsByFailure, TextAgainstNumberThrows)
{
    std::vector<ValueMap> rows = rowsWith({1, "x"});
    EXPECT_THROW(orderMapsBy("k", OrderType::Ascending, rows), std::invalid_argument);
    ValueList list{Value::map({{"k", true}}), Value::map({{"k", false}})};
    EXPECT_THROW(orderMapsBy("k", OrderType::Ascending, list), std::invalid_argument);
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
