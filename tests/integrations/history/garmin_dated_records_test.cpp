/*
 * Checks that GarminDatedRecords, built over a ScratchFile, gives back what was put into it. A
 * record goes in under a date text and is read back by that text, or by its position in the order
 * in which dates were first put. Comparisons of whole records go through sameInEveryRespect, which
 * is stricter than Value's own equality about reals and key order. The later tests cover heart
 * rate pairs handed over beside the record, replacing a record, odd date texts, and moving a
 * record with its time window from one store to another.
 */
#include "integrations/garmin/history_file_parsing/garmin_dated_records.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <limits>

namespace zavoriz {
namespace {

// Equal in every respect the records' readers can tell: the same kinds of value (1 is not
// 1.0), the keys in the same order, each real to the bit.
bool sameInEveryRespect(const Value &a, const Value &b)
{
    // Comparing types first keeps integer 1 apart from real 1.0, and means the accessors below are
    // called on b only when it holds the same kind as a.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        // Bytes are compared because == would call NaN unequal to itself and -0.0 equal to 0.0.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Value::Type::List:
        if (a.asList().size() != b.asList().size())
            return false;
        for (size_t i = 0; i < a.asList().size(); ++i)
            if (!sameInEveryRespect(a.asList()[i], b.asList()[i]))
                return false;
        return true;
    case Value::Type::Map: {
        // The loop tests only y against its end, so equal sizes are what keep x from running past
        // its own.
        if (a.asMap().size() != b.asMap().size())
            return false;
        auto x = a.asMap().begin();
        for (auto y = b.asMap().begin(); y != b.asMap().end(); ++x, ++y)
            if (x->first != y->first || !sameInEveryRespect(x->second, y->second))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

// Wraps the integer 1 in one single-element list per level: depth 0 gives 1, depth 2 gives [[1]].
Value deeplyNested(int depth)
{
    Value v(1);
    for (int i = 0; i < depth; ++i)
        v = Value(ValueList{v});
    return v;
}

Value aLargeMap()
{
    ValueMap map;
    // The test comes before the decrement, so the body sees 39 down to 0. Keys therefore go in
    // from key39 to key0, with integers where i divides by 3 (key39 is 39) and reals elsewhere
    // (key38 is 38/7).
    for (int i = 40; i-- > 0;)
        map.insert(QStringLiteral("key%1").arg(i), i % 3 == 0 ? Value(i) : Value(double(i) / 7));
    return Value(std::move(map));
}

// The name becomes the suffix of the test's name, so it must be unique in the suite and hold only
// letters, digits and underscores.
struct RecordCase {
    const char *name;
    Value record;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RecordCase.
void PrintTo(const RecordCase &c, std::ostream *os)
{
    *os << c.name;
}

class GarminDatedRecordsRoundTrip : public ::testing::TestWithParam<RecordCase> {};

TEST_P(GarminDatedRecordsRoundTrip, GivesBackTheRecordExactly)
{
    ScratchFile scratch;
    GarminDatedRecords records(scratch);
    records.put(QStringLiteral("2024-04-01"), GetParam().record);
    const std::optional<Value> back = records.get(QStringLiteral("2024-04-01"));
    // An assertion that ends the test, since the next line dereferences the optional.
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameInEveryRespect(*back, GetParam().record))
        << back->toString().toStdString() << " vs " << GetParam().record.toString().toStdString();
}

// The cases sit at edges: 127 and 128 straddle the limit of a signed byte, -5e-324 is the negative
// real nearest zero, and one text is a single null character, which a reader stopping at a
// terminator would lose. The keys z, a, ü are out of sorted order, so sorting them would fail.
// Nesting is tried at maxJsonDepth and three levels past it, and both must come back the same.
INSTANTIATE_TEST_SUITE_P(
    Values, GarminDatedRecordsRoundTrip,
    ::testing::Values(
        RecordCase{"null", Value()}, RecordCase{"bools", Value(ValueList{Value(true), Value(false)})},
        RecordCase{"int_and_real_apart", Value(ValueList{Value(1), Value(1.0), Value(-0.0), Value(0)})},
        RecordCase{"integer_extremes", Value(ValueList{Value(std::numeric_limits<qint64>::min()),
                                                       Value(std::numeric_limits<qint64>::max()), Value(-1),
                                                       Value(127), Value(128)})},
        RecordCase{"reals", Value(ValueList{Value(0.1), Value(1e300), Value(-5e-324),
                                            Value(std::numeric_limits<double>::quiet_NaN()),
                                            Value(-std::numeric_limits<double>::infinity())})},
        RecordCase{"texts",
                   Value(ValueList{Value(QString()), Value(QStringLiteral("Zürich")),
                                   Value(QStringLiteral("日本 ☀ \U0001F3C3")), Value(QString(QChar(0)))})},
        RecordCase{"duration", Value(Value::Duration(-1234567))},
        RecordCase{"keys_in_their_order", Value::map({{QStringLiteral("z"), 1},
                                                      {QStringLiteral("a"), Value()},
                                                      {QStringLiteral("ü"), 2.5}})},
        RecordCase{"a_large_map", aLargeMap()},
        RecordCase{"empty_containers", Value::map({{QStringLiteral("list"), Value(ValueList{})},
                                                   {QStringLiteral("map"), Value(ValueMap{})}})},
        RecordCase{"nested_as_deep_as_json_may_be", deeplyNested(maxJsonDepth)},
        RecordCase{"nested_deeper_waits_as_it_is", deeplyNested(maxJsonDepth + 3)},
        RecordCase{"date_time_waits_as_it_is",
                   Value::map({{QStringLiteral("at"), QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC)},
                               {QStringLiteral("local"), Value::localDateTime(1700000000000)}})}),
    [](const auto &info) { return std::string(info.param.name); });

// The record holds an empty text under kHeartRateSamplesKey and the pairs are passed separately.
// Reading must give the text of heartRateSamplesText under that key, still between calendarDate
// and steps.
TEST(GarminDatedRecords, AHeartRateTextIsWrittenFromItsPairsInItsPlace)
{
    ScratchFile scratch;
    GarminDatedRecords records(scratch);
    const Value day = Value::map({{QStringLiteral("calendarDate"), QStringLiteral("2024-04-01")},
                                  {QLatin1String(kHeartRateSamplesKey), QString()},
                                  {QStringLiteral("steps"), 10}});
    // The last pairs take the longest steps and values the form holds, ten bytes each.
    constexpr qint64 most = std::numeric_limits<qint64>::max(), least = std::numeric_limits<qint64>::min();
    // The times start below zero and do not stay in ascending order. From least to most the
    // difference is 2^64 - 1, more than a qint64 holds, yet both pairs must come back exactly.
    const HeartRatePairs pairs{{-5, 50}, {0, 60}, {60, 58}, {86399, 200}, {least, most}, {most, least}};
    records.put(QStringLiteral("2024-04-01"), day, pairs);
    records.put(QStringLiteral("2024-04-02"), day, HeartRatePairs{});
    Value expected = day;
    expected[QLatin1String(kHeartRateSamplesKey)] = heartRateSamplesText(pairs);
    EXPECT_TRUE(sameInEveryRespect(*records.get(QStringLiteral("2024-04-01")), expected));
    // An empty list of pairs still replaces the empty text, giving an empty object.
    expected[QLatin1String(kHeartRateSamplesKey)] = QStringLiteral("{}");
    EXPECT_TRUE(sameInEveryRespect(*records.get(QStringLiteral("2024-04-02")), expected));
}

// The second put of b replaces the value 1 with 3 but leaves b ahead of a. A date never put gives
// an empty optional.
TEST(GarminDatedRecords, ALaterRecordOfADateTakesItsPlaceAndDatesKeepTheirFirstOrder)
{
    ScratchFile scratch;
    GarminDatedRecords records(scratch);
    records.put(QStringLiteral("b"), Value(1));
    records.put(QStringLiteral("a"), Value(2));
    records.put(QStringLiteral("b"), Value(3));
    EXPECT_EQ(records.dates(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(*records.get(QStringLiteral("b")), Value(3));
    EXPECT_FALSE(records.get(QStringLiteral("c")));
    EXPECT_FALSE(records.contains(QStringLiteral("c")));
}

// Dates of an export ("yyyy-MM-dd") and any other texts a file may give as its date: each is
// its own date, given back as the very text it was put under, in first-seen order.
TEST(GarminDatedRecords, EveryDateTextIsItsOwnDateAndComesBackAsItWasPut)
{
    ScratchFile scratch;
    GarminDatedRecords records(scratch);
    // Several texts would merge or vanish if dates were normalised: 2024-4-1 names the same day as
    // 2024-04-01, 2023 had no 29 February, one text has a leading space, one has full-width digits
    // and one is empty.
    const QStringList texts{QStringLiteral("2024-04-01"),
                            QStringLiteral("2024-4-1"),
                            QStringLiteral("2024-02-29"),
                            QStringLiteral("2023-02-29"),
                            QStringLiteral("0000-01-01"),
                            QStringLiteral("0001-01-01"),
                            QStringLiteral("9999-12-31"),
                            QStringLiteral("2024-04-01T00:00"),
                            QStringLiteral(" 2024-04-02"),
                            QStringLiteral("２０２４-04-03"),
                            QString(),
                            QStringLiteral("1999-12-31")};
    // Each value is its text's index, so a mix-up between two dates shows as a wrong number.
    for (qsizetype i = 0; i < texts.size(); ++i)
        records.put(texts[i], Value(qint64(i)));
    // Replaces one padded and one unpadded spelling of the same day. Each must take only its own
    // new value, and the order of dates must not change.
    records.put(QStringLiteral("2024-04-01"), Value(100));
    records.put(QStringLiteral("2024-4-1"), Value(101));
    EXPECT_EQ(records.dates(), texts);
    // Ends the test on a wrong count, before positions are used to read dates.
    ASSERT_EQ(records.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(records.date(i), texts[i]);
        EXPECT_TRUE(records.contains(texts[i])) << texts[i].toStdString();
        EXPECT_EQ(*records.get(texts[i]), Value(qint64(i == 0   ? 100
                                                       : i == 1 ? 101
                                                                : i)))
            << texts[i].toStdString();
    }
    // This day was put only with a leading space, so the trimmed text must not find it.
    EXPECT_FALSE(records.contains(QStringLiteral("2024-04-02")));
    EXPECT_FALSE(records.contains(QStringLiteral("2024-4-2")));
}

// The window is the start and the start plus the duration, here 1000 and 1000 + 500 = 1500. It
// must follow the record to its new date.
TEST(GarminDatedRecords, ARecordMovesToAnotherDateWithItsWindow)
{
    ScratchFile scratch;
    GarminDatedRecords fit(scratch);
    const Value night = Value::map(
        {{QStringLiteral("startTimeInSeconds"), 1000}, {QStringLiteral("durationInSeconds"), 500}});
    fit.put(QStringLiteral("2024-04-02"), night);
    fit.put(QStringLiteral("2024-04-03"), Value::map({{QStringLiteral("startTimeInSeconds"), 1.5}}));
    EXPECT_EQ(fit.window(QStringLiteral("2024-04-02")), std::make_pair(qint64(1000), qint64(1500)));
    EXPECT_FALSE(fit.window(QStringLiteral("2024-04-03"))); // no integer start
    // Both stores share one scratch file, so writing through this one must leave the records of
    // fit readable.
    GarminDatedRecords moved(scratch);
    moved.putFrom(QStringLiteral("2024-04-01"), fit, QStringLiteral("2024-04-02"));
    moved.putFrom(QStringLiteral("2024-04-09"), fit, QStringLiteral("2024-04-09")); // none there
    EXPECT_EQ(moved.dates(), QStringList{QStringLiteral("2024-04-01")});
    EXPECT_TRUE(sameInEveryRespect(*moved.get(QStringLiteral("2024-04-01")), night));
    EXPECT_EQ(moved.window(QStringLiteral("2024-04-01")), std::make_pair(qint64(1000), qint64(1500)));
    EXPECT_EQ(moved.windowAt(0), std::make_pair(qint64(1000), qint64(1500)));
    // Position 1 in fit is 2024-04-03, whose start is the real 1.5, so asking by position gives no
    // window either.
    EXPECT_FALSE(fit.windowAt(1));
}

} // namespace
} // namespace zavoriz
