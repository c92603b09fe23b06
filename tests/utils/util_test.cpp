/*
 * Checks the helpers that read rows, enum names, date values and display text. The largest part is
 * a table of rows, each run through the date-time, the date and the instant reader, which must
 * agree on whether the row has a date and which one it is. The remaining tests call one group of
 * helpers each, mostly with literal values, and pin the fallback for empty, missing or mistyped
 * input.
 */
#include "utils/util.h"

#include "core/graph_configuration.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

// The time parts default to zero, so a call with a date alone gives local midnight.
QDateTime localAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// One row and the date-time it should give, or nullopt when it has none. The name ends up in the
// test's name, so it must be unique and use just letters, digits and underscores.
struct DateRowCase {
    const char *name;
    ValueMap row;
    std::optional<QDateTime> expected;
};
class SuitableDate : public ::testing::TestWithParam<DateRowCase> {};

TEST_P(SuitableDate, FindsTheRowDateByTheFixedKeyOrder)
{
    EXPECT_EQ(getSuitableDateTimeFromDataPoint(GetParam().row), GetParam().expected);
    // The expected day is read in the date-time's own spec, so a UTC text keeps its UTC day.
    EXPECT_EQ(getSuitableDateFromDataPoint(GetParam().row),
              GetParam().expected ? std::optional<QDate>(GetParam().expected->date()) : std::nullopt);
    const auto instant = getSuitableInstantFromDataPoint(GetParam().row);
    EXPECT_EQ(bool(instant), bool(GetParam().expected));
    // Both optionals are tested first, because a mismatch above does not stop the test and an
    // empty one must not be dereferenced.
    if (instant && GetParam().expected)
        EXPECT_EQ(instant->ms, GetParam().expected->toMSecsSinceEpoch());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SuitableDate,
    ::testing::Values(
        DateRowCase{"time_before_sleep_start",
                    ValueMap{{"sleep.start_time", localAt(2024, 1, 2)}, {"time", localAt(2024, 1, 1, 5)}},
                    localAt(2024, 1, 1, 5)},
        DateRowCase{"real_time_then_datetime_key",
                    ValueMap{{"domainType", "custom"}, {"zavoriz.datetime", qint64(1700000000000)}, {"time", 1.5}},
                    QDateTime::fromMSecsSinceEpoch(1700000000000)},
        DateRowCase{"first_matching_key_decides",
                    ValueMap{{"a.date", 3.5}, {"b.date", "2024-01-01"}, {"training.start_time", qint64(86400000)}},
                    QDateTime::fromMSecsSinceEpoch(86400000)},
        DateRowCase{"tag_start_day_text", ValueMap{{"tag.start_day", "2024-03-05"}}, localAt(2024, 3, 5)},
        DateRowCase{"utc_text", ValueMap{{"date", "2024-03-05T10:00:00Z"}},
                    QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)},
        DateRowCase{"unreadable_text", ValueMap{{"date", "yesterday"}}, std::nullopt},
        DateRowCase{"no_key", ValueMap{{"domainType", "sleep"}, {"value", 3}}, std::nullopt},
        DateRowCase{"week_before_a_date_key",
                    ValueMap{{"date", localAt(2024, 2, 1)}, {"week", localAt(2024, 1, 29)}, {"time", Value()}},
                    localAt(2024, 1, 29)},
        DateRowCase{"month_text_before_a_date_key",
                    ValueMap{{"Start_Date", localAt(2024, 2, 1)}, {"month", "2024-02-01T00:00:00Z"}},
                    QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC)},
        DateRowCase{"first_key_naming_a_time_is_a_number",
                    ValueMap{{"x", 1}, {"lap.time", 2.5}, {"date", localAt(2024, 2, 1)}, {"tag.start_day", "2024-02-03"}},
                    localAt(2024, 2, 3)},
        DateRowCase{"date_time_key_later_in_the_row",
                    ValueMap{{"garmin.sleep.score", 80}, {"Zavoriz.DATE", localAt(2024, 2, 4, 23, 30)}},
                    localAt(2024, 2, 4, 23, 30)},
        DateRowCase{"invalid_date_time", ValueMap{{"date", QDateTime()}}, std::nullopt},
        DateRowCase{"local_date_time_kept_as_its_instant",
                    ValueMap{{"garmin.training.id", "s1"},
                             {"garmin.training.start_time",
                              Value::localDateTime(localAt(2024, 2, 4, 6, 30).toMSecsSinceEpoch())}},
                    localAt(2024, 2, 4, 6, 30)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SuitableDateLog, ARowWithoutADateKeyIsLoggedWithItsText)
{
    // The capture has to exist before the call, or the message would be missed.
    const zavoriz::testing::LogCapture log;
    EXPECT_FALSE(getSuitableDateTimeFromDataPoint(ValueMap{{"domainType", "sleep"}, {"value", 3}}));
    EXPECT_TRUE(log.contains("Could not find suitable date time for data point "));
    EXPECT_TRUE(log.contains("domainType"));
}

TEST(AttemptToParseEnum, FullNameBareNameOrTail)
{
    EXPECT_EQ(attemptToParseEnum<GraphType>(QString()), std::nullopt);
    EXPECT_EQ(attemptToParseEnum<GraphType>(QStringLiteral("line")), GraphType::Line);
    EXPECT_EQ(attemptToParseEnum<GraphType>(QStringLiteral("GraphType.bar")), GraphType::Bar);
    // The part after the dot is enough, whatever stands before it.
    EXPECT_EQ(attemptToParseEnum<GraphType>(QStringLiteral("anything.point")), GraphType::Point);
    // Case matters: LINE matches no value, so the given fallback Range is returned instead of
    // nullopt.
    EXPECT_EQ(attemptToParseEnum<GraphType>(QStringLiteral("GRAPHTYPE.LINE"), GraphType::Range), GraphType::Range);
}

TEST(RowHelpers, IdsAndVariableParts)
{
    // The id key of the row's own domain type wins over a plain id, even when the plain one comes
    // first. Without such a key the answer is id, also for a row that has no id at all.
    EXPECT_EQ(getIdKey(ValueMap{{"id", "x"}, {"domainType", "training"}, {"garmin.training.id", "y"}}),
              "garmin.training.id");
    EXPECT_EQ(getIdKey(ValueMap{{"domainType", "sleep"}, {"id", "s"}}), "id");
    EXPECT_EQ(getIdKey(ValueMap{{"a", 1}}), "id");
    // An id must be text; the number 5 is not converted.
    EXPECT_EQ(getIdFromDataPoint(ValueMap{{"id", 5}}), std::nullopt);
    EXPECT_EQ(getIdFromDataPoint(ValueMap{{"x", 1}, {"id", "s1"}}), QString("s1"));
    // A name without a dot serves as both field and domain type. Otherwise the field is the last
    // part and the domain type the part before it, so oura.sleep.score gives sleep and not oura.
    EXPECT_EQ(getVariableFieldName("one"), "one");
    EXPECT_EQ(getDomainTypeStringFromVariable("one"), "one");
    EXPECT_EQ(getVariableFieldName("custom.load"), "load");
    EXPECT_EQ(getDomainTypeStringFromVariable("custom.load"), "custom");
    EXPECT_EQ(getDomainTypeStringFromVariable("oura.sleep.score"), "sleep");
    // Keys match without regard to case, and a null asked for as a string comes back as the text
    // null. An integer asked for as a bool gives nothing.
    EXPECT_EQ(findValueFromMap(ValueMap{{"Tag.Tag", Value()}}, "tag.tag", Value::Type::String), Value("null"));
    EXPECT_EQ(findValueFromMap(ValueMap{{"a.type", 3}}, "type", Value::Type::Bool), std::nullopt);
}

TEST(RowHelpers, DateValues)
{
    const qint64 ms = 1700000000000;
    // Text made up of digits is read as epoch milliseconds, just like the integer.
    EXPECT_EQ(attemptToParseDateValue(QString::number(ms)), attemptToParseDateValue(Value(ms)));
    // Text without a zone is taken as local time.
    EXPECT_EQ(attemptToParseDateValue(QStringLiteral("2024-03-05T07:30:00")), localAt(2024, 3, 5, 7, 30));
    // A real number is not read as epoch milliseconds; the answer is the current time. The minute
    // of tolerance covers the gap between the two clock readings.
    EXPECT_NEAR(double(attemptToParseDateValue(Value(double(ms)))->msecsTo(QDateTime::currentDateTime())), 0, 60000);
}

TEST(TextHelpers, PrettyFormatCapAndGroupBy)
{
    using namespace std::chrono;
    // 3725 s is 1 h, 2 min and 5 s. Hours do not roll over into days, so 100 hours keep three
    // digits.
    EXPECT_EQ(prettyFormat(seconds(3725)), "01:02:05");
    EXPECT_EQ(prettyFormat(hours(100)), "100:00:00");
    // The minus sign takes the place of the leading zero of the hours.
    EXPECT_EQ(prettyFormat(seconds(-5)), "-0:00:05");
    EXPECT_EQ(prettyFormat(seconds(0)), "00:00:00");
    EXPECT_EQ(cap("x"), "X");
    // The first letter is raised and the rest lowered, so capitals inside the text are lost.
    EXPECT_EQ(cap("dEEP sleep"), "Deep sleep");
    EXPECT_TRUE(groupBy({}, [](const Value &v) { return v; }).empty());
    const auto groups = groupBy({Value::map({{"d", 1}}), Value::map({{"d", 2}}), Value::map({{"d", 1}})},
                                [](const Value &v) { return v["d"]; });
    // Stops the test here if the count is wrong, since the lines below index into the groups. The
    // first and third rows share the key 1, which makes two groups out of three rows.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, Value(1));
    EXPECT_EQ(groups[0].second.size(), 2u);
}

} // namespace
