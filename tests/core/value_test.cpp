/*
 * Pins down how Value and ValueMap behave: reading and writing JSON, printing, comparing, copying,
 * holding local date-times and finding keys. Most tests parse a text or build a value by hand,
 * then compare its written form or what its accessors return. Very deep values are built without
 * JSON, since the parser refuses nesting beyond maxJsonDepth while printing, writing and comparing
 * must cope with far more.
 */
#include "core/value.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using zavoriz::Value;
using zavoriz::ValueMap;

namespace {

// A text that does not parse is reported as a failure with its error, and null is returned so that
// the test can go on without reading an empty optional.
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
    // The kind survives but the spelling does not: 2.5e3 comes back as 2500.0, whose fraction
    // makes it a double again on the next read.
    EXPECT_EQ(v.toJsonText(), QByteArray(R"({"a":1,"b":1.0,"c":-3,"d":2500.0})"));
    EXPECT_NE(Value(1), Value(1.0));
}

TEST(Value, KeepsKeyOrderAndNestingThroughJson)
{
    const char *text = R"({"zeta":[1,[2,{"y":null,"x":true}]],"alpha":{"m":"é ✓ 日本","b":false}})";
    const Value v = parse(text);
    // Equal bytes mean that keys are not sorted (zeta stays before alpha) and that non-ASCII text
    // is written as UTF-8, not as escapes.
    EXPECT_EQ(v.toJsonText(), QByteArray(text));
    ASSERT_EQ(v.asMap().keys().size(), 2u);
    EXPECT_EQ(v.asMap().keys()[0], QStringLiteral("zeta"));
    EXPECT_EQ(v["alpha"]["m"].toQString(), QString::fromUtf8("é ✓ 日本"));
    EXPECT_TRUE(v["zeta"].at(1).at(1)["x"].toBool());
    // Reading a missing key of a const value gives null, and so does reading a key of that null,
    // so chains need no checks in between.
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
    // Doubles keep a ".0" and are written out in full at 1e20 but with an exponent at 1e21. Text
    // inside lists and maps has no quotes. The duration of 3723000001 microseconds is 3723 seconds
    // and 1 microsecond: 3600 + 120 + 3 seconds, so 1:02:03.000001.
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
    // Changes both a nested list and the top level of the copy; if either were shared with a, one
    // of the checks below would fail.
    b["k"].asList().push_back(2);
    b["new"] = 3;
    EXPECT_EQ(a["k"].size(), 1u);
    EXPECT_FALSE(a.contains("new"));
    EXPECT_EQ(b["k"].size(), 2u);
}

TEST(ValueMap, LargeMapsFindEveryKeyAndKeepOrder)
{
    // Keys go in counting down, so key199 comes first with value 0 and key1 holds 198. A map that
    // sorted its keys would fail the check of front().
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

namespace {

// With an empty close and inner, the result is only opening brackets, which gives a text that is
// deep and also never ends.
QByteArray nested(const char *open, const char *close, int depth, const char *inner = "1")
{
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// A list nested `depth` deep, built without JSON (as a script's result can be).
Value deepList(int depth)
{
    // Depth 0 is the bare number 1, and each turn wraps it in one more list, so depth 2 prints as
    // [[1]].
    Value v = 1;
    for (int i = 0; i < depth; ++i)
        v = Value(zavoriz::ValueList{std::move(v)});
    return v;
}

}  // namespace

TEST(Value, ReadsJsonNestedUpToTheLimit)
{
    // The limit is inclusive and counts the containers, not the number inside them: exactly
    // maxJsonDepth brackets around a 1 still parse.
    EXPECT_TRUE(Value::parseJson(nested("[", "]", zavoriz::maxJsonDepth)).has_value());
    EXPECT_TRUE(Value::parseJson(nested("{\"a\":", "}", zavoriz::maxJsonDepth)).has_value());
}

TEST(Value, RefusesJsonNestedTooDeeply)
{
    // The last text is never closed, yet the expected error is the one about depth, so the limit
    // must be applied while reading and not after the whole text was understood.
    for (const QByteArray &text : {nested("[", "]", zavoriz::maxJsonDepth + 1), nested("[", "]", 100000),
                                   nested("{\"a\":", "}", 100000), nested("[{\"a\":", "}]", 60000),
                                   nested("[", "", 1000000, "")}) {
        QString error;
        EXPECT_FALSE(Value::parseJson(text, &error).has_value());
        EXPECT_EQ(error, QStringLiteral("JSON nested too deeply"));
    }
}

TEST(Value, JsonErrorsNameThePlaceButNeverQuoteTheText)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {R"({"user":"a","password":"hunter2secret)", "unexpected end of JSON at line 1, column 38"},
        {"{\"password\": 987654321x}", "syntax error at line 1, column 23"},
        {"{\n  \"token\": abcdef\n}", "syntax error at line 2, column 12"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(Value::parseJson(QByteArray(c.text), &error).has_value());
        EXPECT_EQ(error, QString::fromUtf8(c.expected)) << c.text;
        for (const char *secret : {"hunter2", "987654321", "abcdef"})
            EXPECT_FALSE(error.contains(QLatin1String(secret))) << qPrintable(error);
    }
}

TEST(Value, ConvertsComparesAndFreesDeepValuesWithoutRecursion)
{
    // Deep enough that code calling itself once per level would be expected to exhaust the stack.
    // Destruction is covered too, as a, b and map are freed when the test ends.
    constexpr int depth = 300000;
    const Value a = deepList(depth);
    const Value b = deepList(depth);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == deepList(depth - 1));
    const QString text = a.toString();
    EXPECT_EQ(text.size(), 2 * depth + 1);
    EXPECT_EQ(text.left(4) + text.right(4), QStringLiteral("[[[[]]]]"));
    const QByteArray json = a.toJsonText();
    EXPECT_EQ(json.size(), 2 * depth + 1);
    // Each list adds one line break after its opening bracket and one before its closing bracket,
    // so 2000 lists give 4000.
    EXPECT_EQ(deepList(2000).toJsonText(1).count('\n'), 2 * 2000);   // indented text grows with the square of the depth
    EXPECT_TRUE(a.toJson().is_array());
    Value map;
    for (int i = 0; i < depth; ++i)
        map = Value::map({{"k", std::move(map)}});
    EXPECT_TRUE(map.toString().startsWith(QStringLiteral("{k: {k: ")));
    EXPECT_EQ(Value::fromJson(Value::map({{"x", deepList(1000)}}).toJson()), Value::map({{"x", deepList(1000)}}));
}

TEST(Value, WritesJsonAsNlohmannDumps)
{
    const Value v = parse(R"({"a":[1,2.5,{"b":[],"c":{}},"t\"x\u00e9\n"],"d":{"e":null,"f":[true,false]},"g":18446744073709551615,"h":[]})");
    // Both sides start from the same parsed value, so this compares the two writers and says
    // nothing about the reader.
    for (int indent : {-1, 0, 2, 4})
        EXPECT_EQ(v.toJsonText(indent), QByteArray::fromStdString(v.toJson().dump(indent))) << indent;
    EXPECT_EQ(Value::map({{"n", std::numeric_limits<double>::infinity()}}).toJsonText(), QByteArray(R"({"n":null})"));
}

// A local date-time kept as its instant reads, prints and compares as the QDateTime it stands
// for, at instants around the changes of the clock (the tests run again in Berlin and New York).
TEST(Value, ALocalDateTimeKeptAsItsInstantIsTheLocalQDateTime)
{
    const auto utc = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
    };
    std::vector<qint64> instants{0, -1, 1'234, -86'400'000LL * 400 + 17, utc(2014, 1, 1, 6, 0) + 999};
    // The first two are Berlin's clock changes of 2024, the other two New York's. In autumn an
    // hour of local time repeats, and the offsets reach instants on both sides of the change.
    for (const qint64 change : {utc(2024, 3, 31, 1, 0), utc(2024, 10, 27, 1, 0), utc(2024, 3, 10, 7, 0),
                                utc(2024, 11, 3, 6, 0)})
        for (const qint64 delta : {-3'600'001LL, -1LL, 0LL, 1LL, 1'800'000LL, 3'600'000LL})
            instants.push_back(change + delta);
    for (const qint64 ms : instants) {
        const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        // Two forms of one moment: held keeps the bare milliseconds and reports them through
        // localInstant(), while made wraps a QDateTime and reports none. Everything else must
        // agree.
        const Value held = Value::localDateTime(ms);
        const Value made(expected);
        SCOPED_TRACE(ms);
        EXPECT_TRUE(held.isDateTime());
        EXPECT_EQ(held.localInstant(), ms);
        EXPECT_EQ(made.localInstant(), std::nullopt);
        EXPECT_EQ(held.toMSecsSinceEpoch(), ms);
        EXPECT_EQ(made.toMSecsSinceEpoch(), ms);
        const QDateTime read = held.toDateTime();
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(read.date(), expected.date());
        EXPECT_EQ(read.time(), expected.time());
        // Date and time alone cannot tell the two passes through a repeated hour apart; the offset
        // from UTC can.
        EXPECT_EQ(read.offsetFromUtc(), expected.offsetFromUtc());
        EXPECT_EQ(held.toString(), made.toString());
        EXPECT_EQ(held.toJsonText(), made.toJsonText());
        EXPECT_TRUE(held == made);
        EXPECT_TRUE(made == held);
        EXPECT_TRUE(held == Value::localDateTime(ms));
        EXPECT_TRUE(held == Value(expected.toUTC()));   // the same instant
        EXPECT_FALSE(held == Value::localDateTime(ms + 1));
        EXPECT_FALSE(held == Value(expected.addMSecs(1)));
        EXPECT_FALSE(held == Value(QDateTime()));
        EXPECT_FALSE(held == Value(ms));
        EXPECT_TRUE(Value::map({{"t", held}}) == Value::map({{"t", made}}));
    }
    // Beyond the years the C library converts, the QDateTime is made at once.
    const qint64 farAway = qint64(1) << 52;
    // 2^52 milliseconds is more than 140,000 years after 1970. No instant is kept for it, but it
    // must still equal the same moment made from a QDateTime.
    EXPECT_EQ(Value::localDateTime(farAway).localInstant(), std::nullopt);
    EXPECT_TRUE(Value::localDateTime(farAway) == Value(QDateTime::fromMSecsSinceEpoch(farAway, Qt::LocalTime)));
    EXPECT_TRUE(Value(QDateTime()) == Value(QDateTime()));
    EXPECT_EQ(Value(QDateTime()).toMSecsSinceEpoch(), std::nullopt);
    EXPECT_EQ(Value(5).toMSecsSinceEpoch(), std::nullopt);
}

TEST(ValueMap, AppendedKeysAreFoundInOrderAcrossTheIndexThreshold)
{
    ValueMap map;
    for (int i = 0; i < 40; ++i) {
        // Mixes both ways of adding keys in one map. Since every key so far is looked up after
        // each step, a fault at whatever size the lookup changes shows up at once.
        if (i % 3 == 0)
            map.insert(QString::number(i), i);
        else
            map.append(QString::number(i), i);
        // The fallback -1 keeps a lost key "0" from passing for its real value 0.
        for (int j = 0; j <= i; ++j)
            ASSERT_EQ(map.value(QString::number(j)).toInt(-1), j) << i << " " << j;
        ASSERT_FALSE(map.contains(QStringLiteral("missing")));
    }
    ASSERT_EQ(map.size(), 40u);
    int expected = 0;
    for (const auto &[key, value] : map)
        EXPECT_EQ(key, QString::number(expected++));
    map.insert(QStringLiteral("7"), QStringLiteral("seven"));   // an appended key is replaced in place
    EXPECT_EQ(map.size(), 40u);
    // Keys 0 to 39 were added in order, so key "7" is at position 7, and replacing its value must
    // not move it.
    EXPECT_EQ((map.begin() + 7)->second, Value("seven"));
}

TEST(ValueMap, ReplacesRemovesAndFindsAcrossTheIndexThreshold)
{
    ValueMap map;
    for (int i = 0; i < 40; ++i) {
        map.insert(QString::number(i), i);
        for (int j = 0; j <= i; ++j)
            ASSERT_EQ(map.value(QString::number(j)).toInt(-1), j) << i << " " << j;
        ASSERT_FALSE(map.contains(QStringLiteral("missing")));
    }
    // Removes 39, 36 and so on down to 0, checking the neighbour below each time. In the last turn
    // that neighbour is "-1", which was never added, and the fallback -1 is what makes the check
    // hold.
    for (int i = 39; i >= 0; i -= 3) {
        ASSERT_TRUE(map.remove(QString::number(i)));
        ASSERT_FALSE(map.contains(QString::number(i)));
        ASSERT_EQ(map.value(QString::number(i - 1)).toInt(-1), i - 1);
    }
    // Taken after the removals, so it shows that a map with removed keys copies correctly and that
    // a later insert does not reach the copy.
    const ValueMap copy = map;
    map.insert(QStringLiteral("later"), 1);
    EXPECT_FALSE(copy.contains(QStringLiteral("later")));
    EXPECT_TRUE(copy.contains(QStringLiteral("1")));
    EXPECT_EQ(map.keys().back(), QStringLiteral("later"));
}
