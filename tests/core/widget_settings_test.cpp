/*
 * Reads small settings records from JSON maps and checks the record that results, the map it
 * writes, and what a missing or odd value turns into. The usual path is recordJson to a Value,
 * fromMap to the record, then toMap and fromMap again, with equality showing that nothing was
 * lost. Reads expected to fail go through readRecord, which gives an empty optional instead of a
 * record. Two parameterised suites run tables of inputs, one for settings stored by name and one
 * for start dates. Where a result depends on the current time, the test passes a fixed one in.
 */
#include "core/calendar_configuration.h"
#include "core/clock_graph_configuration.h"
#include "core/progress_target.h"
#include "core/record_reading.h"
#include "core/text_query_variable.h"
#include "core/zavoriz_widget_time_range.h"

#include "core/record_json.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

TEST(CalendarConfiguration, RequiresItsTypeAndRoundTrips)
{
    CalendarConfiguration yearly;
    yearly.calendarType = CalendarType::Yearly;
    EXPECT_EQ(CalendarConfiguration::fromMap(yearly.toMap()), yearly);
    // An enum name may carry its type in front: "CalendarType.yearly" reads just as a bare name
    // such as "monthly" does.
    EXPECT_EQ(CalendarConfiguration::fromMap(recordJson(R"({"calendarType": "CalendarType.yearly"})")), yearly);
    // calendarType has no default, so an empty map fails to read, unlike the clock and progress
    // records below, which accept one.
    EXPECT_FALSE(readRecord([] { return CalendarConfiguration::fromMap(Value(ValueMap())); }));
    // A whole number where a real is expected reads as that real.
    EXPECT_EQ(CalendarConfiguration::fromMap(recordJson(R"({"calendarType": "monthly", "maxWidthFactor": 1})")).maxWidthFactor, 1.0);
    // Only calendarType was set, yet 14 keys are written, so unset fields count too. Adding or
    // dropping a key in toMap changes this number.
    EXPECT_EQ(yearly.toMap().size(), 14u);
}

TEST(ClockGraphConfiguration, EmptyMapGivesDefaults)
{
    const ClockGraphConfiguration c = ClockGraphConfiguration::fromMap(Value(ValueMap()));
    EXPECT_EQ(c, ClockGraphConfiguration{});
    // The colours are written as whole numbers above 2147483647, the signed 32-bit limit, so the
    // expected values are qint64.
    EXPECT_EQ(c.toMap()["clockColor"], Value(qint64(4278190080)));
    EXPECT_EQ(c.toMap()["dotColor"], Value(qint64(4280391411)));
    EXPECT_EQ(ClockGraphConfiguration::fromMap(recordJson(R"({"dotSize": 5})")).dotSize, 5.0);
    EXPECT_EQ(ClockGraphConfiguration::fromMap(recordJson(R"({"clockFormat": "ClockFormat.hour24"})")).clockFormat,
              ClockFormat::Hour24);
    EXPECT_EQ(c.toMap().size(), 12u);
}

TEST(TextQueryVariable, RequiresAllThree)
{
    // With type and timeType absent the read fails; neither is filled in with a default.
    EXPECT_FALSE(readRecord([] { return TextQueryVariable::fromMap(recordJson(R"({"variable": "oura.sleep.score"})")); }));
    const TextQueryVariable q =
        TextQueryVariable::fromMap(recordJson(R"({"variable": "oura.sleep.score", "type": "average", "timeType": "weekly"})"));
    EXPECT_EQ(q.type, CalculationType::Average);
    EXPECT_EQ(q.timeType, CalculationTimeType::Weekly);
    EXPECT_EQ(TextQueryVariable::fromMap(q.toMap()), q);
}

TEST(ProgressTarget, DefaultsAndLimitDirection)
{
    const ProgressTarget empty = ProgressTarget::fromMap(Value(ValueMap()));
    EXPECT_EQ(empty, ProgressTarget{});
    // An absent limitType stays empty, whereas a present but unknown name such as "below" becomes
    // LessThan.
    EXPECT_FALSE(empty.limitType);
    EXPECT_EQ(ProgressTarget::fromMap(recordJson(R"({"limitType": "below"})")).limitType, LimitType::LessThan);
    // Type, granularity and limit direction all differ from their defaults (Sum, Monthly, empty),
    // so one lost on the way through the map breaks the equality.
    ProgressTarget t{CalculationType::Average, ProgressTargetGranularity::Weekly, 10000, "v", LimitType::MoreThan};
    EXPECT_EQ(ProgressTarget::fromMap(t.toMap()), t);
}

TEST(ProgressTarget, WeeklyRangeOnASunday)
{
    // Sunday is the last day of a week that starts on Monday, so 10 March belongs to the week of 4
    // March and does not open a new one. The end is the last millisecond of the day, not the
    // following midnight.
    const QDateTime sunday(QDate(2024, 3, 10), QTime(15, 0), Qt::LocalTime);
    const DateTimeRange week = getDateRangeForGranularity(ProgressTargetGranularity::Weekly, sunday);
    EXPECT_EQ(week.start, QDateTime(QDate(2024, 3, 4), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(week.end, QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59, 999), Qt::LocalTime));
    // 2024 is a leap year, so the range for a day in February has to end on the 29th.
    const DateTimeRange february =
        getDateRangeForGranularity(ProgressTargetGranularity::Monthly, QDateTime(QDate(2024, 2, 3), QTime(1, 0)));
    EXPECT_EQ(february.end.date(), QDate(2024, 2, 29));
}

// One JSON map with the settings expected from it. The map is read as two different records, so it
// holds the keys of both.
struct NamedSettingCase {
    const char *name;
    const char *json;
    ClockFormat clockFormat;
    CalculationType type;
    ProgressTargetGranularity granularity;
    std::optional<LimitType> limitType;
    // GoogleTest finds this by its name and signature and prints the case name in messages, where
    // it would otherwise dump the raw bytes of the struct.
    friend void PrintTo(const NamedSettingCase &c, std::ostream *os) { *os << c.name; }
};
class NamedSettings : public ::testing::TestWithParam<NamedSettingCase> {};

// A setting stored by name that names nothing takes its default; the record still reads.
TEST_P(NamedSettings, ThatNameNothingTakeTheirDefault)
{
    const NamedSettingCase &c = GetParam();
    const Value map = recordJson(c.json);
    const std::optional<ClockGraphConfiguration> clock =
        readRecord([&] { return ClockGraphConfiguration::fromMap(map); });
    const std::optional<ProgressTarget> target = readRecord([&] { return ProgressTarget::fromMap(map); });
    // Both optionals are dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(clock);
    ASSERT_TRUE(target);
    EXPECT_EQ(clock->clockFormat, c.clockFormat);
    EXPECT_EQ(target->type, c.type);
    EXPECT_EQ(target->granularity, c.granularity);
    EXPECT_EQ(target->limitType, c.limitType);
}

// A number is not taken as an enum index: "type": 3 gives Sum, as an unknown name does. limitType
// separates two situations: a value that is present but names nothing, such as 0 or "below", gives
// LessThan, while null leaves it empty.
INSTANTIATE_TEST_SUITE_P(
    Values, NamedSettings,
    ::testing::Values(
        NamedSettingCase{"names", R"({"clockFormat": "hour24", "type": "max", "granularity": "weekly",
                                                 "limitType": "moreThan"})",
                         ClockFormat::Hour24, CalculationType::Max, ProgressTargetGranularity::Weekly,
                         LimitType::MoreThan},
        NamedSettingCase{"unknown_names", R"({"clockFormat": "h24", "type": "mean", "granularity": "w",
                                                         "limitType": "below"})",
                         ClockFormat::Hour12, CalculationType::Sum, ProgressTargetGranularity::Monthly,
                         LimitType::LessThan},
        NamedSettingCase{"numbers", R"({"clockFormat": 24, "type": 3, "granularity": 1, "limitType": 0})",
                         ClockFormat::Hour12, CalculationType::Sum, ProgressTargetGranularity::Monthly,
                         LimitType::LessThan},
        NamedSettingCase{"other_kinds", R"({"clockFormat": [], "type": {}, "granularity": true,
                                                       "limitType": null})",
                         ClockFormat::Hour12, CalculationType::Sum, ProgressTargetGranularity::Monthly,
                         std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct TimeRangeDateCase {
    const char *name;
    const char *start;   // JSON value of "start"
    QDate expected;      // invalid: the fallback (about 30 days ago)
};
class TimeRangeStart : public testing::TestWithParam<TimeRangeDateCase> {};

TEST_P(TimeRangeStart, ReadsTheStart)
{
    // The fallback start is counted back from this moment, so a fixed value lets it be checked to
    // the millisecond.
    const QDateTime now(QDate(2024, 6, 15), QTime(9, 30), Qt::LocalTime);
    // The start is pasted into the JSON as it stands, so text cases bring their own quotes and the
    // number case has none.
    const Value map = recordJson((std::string(R"({"type": "custom", "start": )") + GetParam().start + "}").c_str());
    const ZavorizWidgetTimeRange range = ZavorizWidgetTimeRange::fromMap(map, now);
    ASSERT_TRUE(range.start);
    // An invalid QDate marks the fallback cases. Their distance is 30 × 86,400,000 = 2,592,000,000
    // ms, which does not fit a 32-bit int, hence the LL. A date that does read starts at local
    // midnight.
    if (GetParam().expected.isValid())
        EXPECT_EQ(*range.start, QDateTime(GetParam().expected, QTime(0, 0), Qt::LocalTime));
    else
        EXPECT_EQ(range.start->msecsTo(now), 30LL * 86'400'000);
}

// Dots and dashes are read day first, with or without leading zeros. A day past the end of its
// month carries over: February 2024 has 29 days, so 31.02.2024 lands two days later, on 2 March.
// Slashes and a number with a fraction are not read as dates and give the fallback.
INSTANTIATE_TEST_SUITE_P(Texts, TimeRangeStart,
                         testing::Values(TimeRangeDateCase{"iso", R"("2024-03-05")", QDate(2024, 3, 5)},
                                         TimeRangeDateCase{"day_first", R"("05.03.2024")", QDate(2024, 3, 5)},
                                         TimeRangeDateCase{"short_day_first", R"("5-3-2024")", QDate(2024, 3, 5)},
                                         TimeRangeDateCase{"rolls_over", R"("31.02.2024")", QDate(2024, 3, 2)},
                                         TimeRangeDateCase{"slashes", R"("2024/03/05")", QDate()},
                                         TimeRangeDateCase{"real", "1700000000000.5", QDate()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ZavorizWidgetTimeRange, MapFormAndEquality)
{
    const QDateTime made(QDate(2024, 6, 15), QTime(9, 30), Qt::LocalTime);
    const ZavorizWidgetTimeRange def = ZavorizWidgetTimeRange::defaultTimeRange(made);
    // 2,592,000 seconds are 30 days of 86,400 seconds.
    EXPECT_EQ(def.start, made.addSecs(-2'592'000));
    const Value map = def.toMap();
    // The end of a dynamic range is written as null; the type name tells the reader to supply it.
    EXPECT_TRUE(map["end"].isNull());
    EXPECT_EQ(map["type"], Value("customDynamicFromCurrentDate"));
    // Reading two days later separates the two ends: the start must stay where it was stored, and
    // the end must move.
    const QDateTime read = made.addDays(2);
    const ZavorizWidgetTimeRange back = ZavorizWidgetTimeRange::fromMap(map, read);
    EXPECT_EQ(back.start, def.start);
    EXPECT_EQ(back.end, read); // a dynamic range ends when it is read
    // Names are matched with their case, so "Custom" is unknown. It leaves the selection empty,
    // but the record still reads.
    const ZavorizWidgetTimeRange unknown = ZavorizWidgetTimeRange::fromMap(recordJson(R"({"type": "Custom"})"));
    EXPECT_FALSE(unknown.quickSelection);
    // Whatever stands before the dot is ignored; it need not be the enum's own type name.
    EXPECT_EQ(ZavorizWidgetTimeRange::fromMap(recordJson(R"({"type": "anything.allTime"})")).quickSelection,
              ZavorizWidgetTimeRangeQuickSelection::AllTime);
    // A type that is not text fails the whole record, unlike the named settings above, which fall
    // back to a default.
    EXPECT_FALSE(readRecord([] { return ZavorizWidgetTimeRange::fromMap(recordJson(R"({"type": 3})")); }));
    ZavorizWidgetTimeRange a{QDateTime::fromMSecsSinceEpoch(0), std::nullopt, ZavorizWidgetTimeRangeQuickSelection::Custom};
    ZavorizWidgetTimeRange b = a;
    // Equality leaves the quick selection out, so the hash must leave it out as well, or equal
    // ranges would land in different buckets.
    b.quickSelection = ZavorizWidgetTimeRangeQuickSelection::AllTime;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

} // namespace
