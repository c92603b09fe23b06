#include "core/value.h"

#include <gtest/gtest.h>

using zavoriz::Value;
using zavoriz::ValueMap;

namespace {

Value parse(const char *text)
{
    QString error;
    auto v = Value::parseJson(QByteArray(text), &error);
    EXPECT_TRUE(v.has_value()) << qPrintable(error);
    return v.value_or(Value());
}

}  // namespace

TEST(Value, KeepsIntsAndDoublesApartThroughJson)
{
    const Value v = parse(R"({"a": 1, "b": 1.0, "c": -3, "d": 2.5e3})");
    EXPECT_TRUE(v["a"].isInt());
    EXPECT_TRUE(v["b"].isDouble());
    EXPECT_TRUE(v["c"].isInt());
    EXPECT_TRUE(v["d"].isDouble());
    EXPECT_EQ(v.toJsonText(), QByteArray(R"({"a":1,"b":1.0,"c":-3,"d":2500.0})"));
    EXPECT_NE(Value(1), Value(1.0));
}

TEST(Value, KeepsKeyOrderAndNestingThroughJson)
{
    const char *text = R"({"zeta":[1,[2,{"y":null,"x":true}]],"alpha":{"m":"é ✓ 日本","b":false}})";
    const Value v = parse(text);
    EXPECT_EQ(v.toJsonText(), QByteArray(text));
    ASSERT_EQ(v.asMap().keys().size(), 2u);
    EXPECT_EQ(v.asMap().keys()[0], QStringLiteral("zeta"));
    EXPECT_EQ(v["alpha"]["m"].toQString(), QString::fromUtf8("é ✓ 日本"));
    EXPECT_TRUE(v["zeta"].at(1).at(1)["x"].toBool());
    EXPECT_TRUE(v["missing"]["deeper"].isNull());
}

TEST(Value, MalformedJsonGivesAnError)
{
    for (const char *text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "\"unterminated", "{\"a\":1}}", "\xff\xfe"}) {
        QString error;
        EXPECT_FALSE(Value::parseJson(QByteArray(text), &error).has_value()) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(Value, PrintsNumbersListsAndMapsAsTheAppShowsThem)
{
    struct Case {
        Value value;
        const char *expected;
    };
    const Case cases[] = {
        {Value(1), "1"},
        {Value(1.0), "1.0"},
        {Value(0.1 + 0.2), "0.30000000000000004"},
        {Value(1e21), "1e+21"},
        {Value(1e20), "100000000000000000000.0"},
        {Value(1.5e-7), "1.5e-7"},
        {Value(-2.5), "-2.5"},
        {Value(), "null"},
        {Value(true), "true"},
        {Value::list({1, 2}), "[1, 2]"},
        {Value::map({{"a", 1}, {"b", Value::list({"x"})}}), "{a: 1, b: [x]}"},
        {Value(std::chrono::microseconds(3723000001)), "1:02:03.000001"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value.toString(), QString::fromUtf8(c.expected));
}

TEST(Value, CopiesAreIndependent)
{
    Value a = Value::map({{"k", Value::list({1})}});
    Value b = a;
    b["k"].asList().push_back(2);
    b["new"] = 3;
    EXPECT_EQ(a["k"].size(), 1u);
    EXPECT_FALSE(a.contains("new"));
    EXPECT_EQ(b["k"].size(), 2u);
}

TEST(ValueMap, LargeMapsFindEveryKeyAndKeepOrder)
{
    ValueMap map;
    for (int i = 0; i < 200; ++i)
        map.insert(QStringLiteral("key%1").arg(199 - i), i);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(map.value(QStringLiteral("key%1").arg(199 - i)).toInt(), i);
    EXPECT_EQ(map.keys().front(), QStringLiteral("key199"));
    map.insert(QStringLiteral("key5"), -1);   // replaces in place
    EXPECT_EQ(map.size(), 200u);
    EXPECT_EQ(map.value(QStringLiteral("key5")).toInt(), -1);
    EXPECT_TRUE(map.remove(QStringLiteral("key0")));
    EXPECT_FALSE(map.contains(QStringLiteral("key0")));
    EXPECT_EQ(map.value(QStringLiteral("key1")).toInt(), 198);
}
