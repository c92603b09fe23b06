/*
 * Holds forEachJsonListItem to parseJson: each text goes through both, and the items, the success
 * flag and the error have to agree. A text that breaks after some good items must give none, so no
 * item may reach the callback before the whole text is known to parse. A separate test throws from
 * the callback.
 */
#include "core/json_list_items.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zavoriz {
namespace {

struct ListCase {
    const char *name;
    std::string text;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

// Gives depth + 1 levels, since one pair of brackets is added outside: nested(2) is "[[[]]]".
std::string nested(int depth)
{
    return "[" + std::string(size_t(depth), '[') + std::string(size_t(depth), ']') + "]";
}

class ForEachJsonListItem : public ::testing::TestWithParam<ListCase> {};

// Whatever the text, the items given are parseJson's list, in order (all of them or, for a text
// that does not parse, none, with parseJson's error); a text that parses to no list gives none.
TEST_P(ForEachJsonListItem, GivesTheItemsParseJsonReads)
{
    const std::string &text = GetParam().text;
    QString parseError;
    const std::optional<Value> parsed = Value::parseJson(std::string_view(text), &parseError);
    ValueList items;
    QString error;
    // Starts as true, so a call that forgets to set it fails for an object or a scalar.
    bool isList = true;
    const bool ok = forEachJsonListItem(
        text, [&items](Value v) { items.push_back(std::move(v)); }, &error, &isList);
    EXPECT_EQ(ok, parsed && parsed->isList());
    EXPECT_EQ(isList, parsed && parsed->isList());
    // An object parses but is no list: the call returns false with an empty error, and isList is
    // what tells this from a broken text.
    EXPECT_EQ(error, parsed ? QString() : parseError);
    if (ok) {
        // The texts are compared as well as the values, so that 1 and 1.0 are told apart.
        EXPECT_EQ(Value(items).toJsonText(), parsed->toJsonText());
        EXPECT_EQ(items, parsed->asList());
    } else {
        EXPECT_TRUE(items.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ForEachJsonListItem,
    ::testing::Values(
        ListCase{"items_of_every_kind", R"([1, 1.0, -0.0, "a", null, true, {"b": [2, {"c": 3}]}, []])"},
        ListCase{"empty_list", "[]"}, ListCase{"nested_lists", "[[1, 2], [3, [4]]]"},
        ListCase{"object", R"({"a": [1, 2]})"}, ListCase{"scalar", "7"},
        ListCase{"broken_after_some_items", R"([{"a": 1}, {"b": 2}, {"c": )"},
        ListCase{"trailing_garbage", "[1, 2] x"}, ListCase{"as_deep_as_allowed", nested(maxJsonDepth - 2)},
        ListCase{"too_deep_after_an_item", "[1, " + nested(maxJsonDepth) + "]"}, ListCase{"empty_text", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ForEachJsonListItemThrow, WhatEachThrowsReachesTheCaller)
{
    int seen = 0;
    EXPECT_THROW(forEachJsonListItem("[1, 2, 3]",
                                     [&seen](const Value &v) {
                                         ++seen;
                                         if (v == Value(2))
                                             throw std::runtime_error("two");
                                     }),
                 std::runtime_error);
    // The exception ends the walk at the second item; the third is never handed over.
    EXPECT_EQ(seen, 2);
}

} // namespace
} // namespace zavoriz
