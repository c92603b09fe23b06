/*
 * Compares lookups through ValueListIndex with a plain scan of the same list, so the index has to
 * return the very element the scan meets first. Each case gives the list and the wanted value as
 * JSON; the test indexes the list by "day" and checks the pointer found, then its position.
 */
#include "core/value_list_index.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// What a lookup finds is what a scan of the list in order finds: the first map whose value under
// the key equals the one asked for.
const Value *scan(const ValueList &list, const QString &key, const Value &wanted)
{
    // A map without the key gives null here, so a search for null matches it: {"x":1} at 0 wins
    // over the explicit null at 1.
    for (const Value &element : list)
        if (element.isMap() && element[key] == wanted)
            return &element;
    return nullptr;
}

struct IndexCase {
    const char *name;
    const char *list;   // JSON
    const char *wanted; // JSON
    int expected;       // index into the list, -1 for none
};

class ValueListIndexLookup : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ValueListIndexLookup, FindsWhatAScanInListOrderFinds)
{
    const IndexCase &c = GetParam();
    // Kept in a local because the index, the scan and the subtraction below must all refer to the
    // same elements.
    const ValueList list = Value::parseJson(c.list)->asList();
    const Value wanted = *Value::parseJson(c.wanted);
    const ValueListIndex index(list, QStringLiteral("day"));
    const Value *found = index.first(wanted);
    EXPECT_EQ(found, scan(list, QStringLiteral("day"), wanted));
    EXPECT_EQ(found ? int(found - list.data()) : -1, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ValueListIndexLookup,
    ::testing::Values(IndexCase{"firstOfTwoWins", R"([{"day":"a","n":1},{"day":"b"},{"day":"a","n":2}])",
                                R"("a")", 0},
                      IndexCase{"missing", R"([{"day":"a"}])", R"("b")", -1},
                      IndexCase{"nonMapsAreSkipped", R"([1,"a",{"day":"a"}])", R"("a")", 2},
                      IndexCase{"absentKeyIsNull", R"([{"x":1},{"day":null}])", "null", 0},
                      IndexCase{"intIsNotDouble", R"([{"day":1.0},{"day":1}])", "1", 1},
                      IndexCase{"doubleIsNotInt", R"([{"day":1},{"day":1.0}])", "1.0", 1},
                      IndexCase{"textIsNotNumber", R"([{"day":1},{"day":"1"}])", R"("1")", 1},
                      IndexCase{"boolean", R"([{"day":false},{"day":true}])", "true", 1},
                      IndexCase{"listsCompareByValue", R"([{"day":[1]},{"day":[1,2]}])", "[1,2]", 1}),
    [](const ::testing::TestParamInfo<IndexCase> &info) { return info.param.name; });

} // namespace
} // namespace zavoriz
