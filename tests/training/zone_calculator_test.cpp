/*
 * Runs the zone calculator on small hand-made series of samples and compares the seconds it gives
 * each zone. A sample's value holds until the next usable sample, so the last one adds no time and
 * a series needs two to count anything. Heart rate is matched to the bounds directly, while a
 * speed in km/h is first turned into minutes per kilometre or mile. The remaining tests check
 * which zone counts as lowest or highest and how a timestamp text becomes an instant.
 */
#include "training/util/zone_calculator.h"

#include <gtest/gtest.h>

using namespace zavoriz;

namespace {

// The value keeps the type of the literal passed in, and that decides some cases: heart rate
// counts as an integer and speed as a real, so 150 and 150.0 are not interchangeable here.
Value sample(const char *timestamp, Value value)
{
    return Value::map({{"timestamp", timestamp}, {"value", std::move(value)}});
}

std::vector<HrZoneBounds> defaultHr()
{
    return TrainingZones::defaults().heartRateZones;
}

// Bounds are minutes per mile, so a faster zone has smaller numbers. Neighbours share a bound:
// 9.67 is the upper end of Zone 3 and the lower end of Zone 2.
std::vector<PaceZoneBounds> mileZones()
{
    return {{QStringLiteral("Zone 1"), 11.25, 12.83},
            {QStringLiteral("Zone 2"), 9.67, 11.25},
            {QStringLiteral("Zone 3"), 8.83, 9.67},
            {QStringLiteral("Zone 4"), 8, 8.83},
            {QStringLiteral("Zone 5"), 6.42, 8}};
}

struct HrCase {
    const char *name;
    ValueList samples;
    std::vector<HrZoneBounds> zones;
    // Whole seconds, one total per zone in the order of the zones above; empty when there are no
    // zones.
    std::vector<qint64> expected;
};

class HrZoneDurations : public testing::TestWithParam<HrCase> {};

TEST_P(HrZoneDurations, AttributesEachIntervalToTheEarlierSample)
{
    EXPECT_EQ(calculateHrZoneDurations(GetParam().samples, GetParam().zones), GetParam().expected);
}

// Each gap is cut to whole seconds before it is added: in intervals_truncated 1.5, 1.5 and 0.9 s
// give 1 + 1 + 0 = 2, where cutting the sum of 3.9 s would give 3. A skipped sample does not end
// the one before it, so in real_value_is_skipped the 120 runs on for 20 s. Values beyond both ends
// go to the outer zones, but 105, between A's 100 and B's 110, is counted nowhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, HrZoneDurations,
    testing::Values(
        HrCase{"default_zones",
               {sample("2024-05-01 10:00:00.000", 120), sample("2024-05-01 10:00:30.000", 150),
                sample("2024-05-01 10:01:00.000", 90)},
               defaultHr(),
               {0, 30, 30, 0, 0}},
        HrCase{"sorted_by_text",
               {sample("2024-05-01 10:01:00.000", 90), sample("2024-05-01 10:00:00.000", 120),
                sample("2024-05-01 10:00:30.000", 150)},
               defaultHr(),
               {0, 30, 30, 0, 0}},
        HrCase{"intervals_truncated",
               {sample("2024-05-01 10:00:00.000", 120), sample("2024-05-01 10:00:01.500", 120),
                sample("2024-05-01 10:00:03.000", 120), sample("2024-05-01 10:00:03.900", 120)},
               defaultHr(),
               {0, 2, 0, 0, 0}},
        HrCase{"below_and_above_every_zone",
               {sample("2024-05-01 10:00:00.000", 0), sample("2024-05-01 10:00:10.000", 200),
                sample("2024-05-01 10:00:30.000", 100)},
               defaultHr(),
               {10, 0, 0, 0, 20}},
        HrCase{"gap_between_zones",
               {sample("2024-05-01 10:00:00.000", 105), sample("2024-05-01 10:00:10.000", 105)},
               {{QStringLiteral("A"), 0, 100}, {QStringLiteral("B"), 110, 150}},
               {0, 0}},
        HrCase{"tie_on_lowest_bound_goes_to_later_zone",
               {sample("2024-05-01 10:00:00.000", 50), sample("2024-05-01 10:00:10.000", 50)},
               {{QStringLiteral("A"), 60, 100}, {QStringLiteral("B"), 60, 150}},
               {0, 10}},
        HrCase{"real_value_is_skipped",
               {sample("2024-05-01 10:00:00.000", 120), sample("2024-05-01 10:00:10.000", 150.0),
                sample("2024-05-01 10:00:20.000", 150)},
               defaultHr(),
               {0, 20, 0, 0, 0}},
        HrCase{"unparsable_time_is_skipped",
               {sample("2024-05-01 10:00:00.000", 120), sample("not a time", 150),
                sample("2024-05-01 10:00:20.000", 150)},
               defaultHr(),
               {0, 20, 0, 0, 0}},
        HrCase{"single_sample", {sample("2024-05-01 10:00:00.000", 120)}, defaultHr(), {0, 0, 0, 0, 0}},
        HrCase{"no_zones", {sample("2024-05-01 10:00:00.000", 120)}, {}, {}},
        HrCase{"iso_forms",
               {sample("2024-05-01T10:00:00Z", 120), sample("2024-05-01T10:00:30.000Z", 150)},
               defaultHr(),
               {0, 30, 0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(PaceZoneDurations, MetricAndMileZones)
{
    // The gaps are 30, 30 and 10 s; the closing 10.0 only ends the stop at speed 0.
    const ValueList samples{sample("2024-05-01 10:00:00.000", 10.0), sample("2024-05-01 10:00:30.000", 12.0),
                            sample("2024-05-01 10:01:00.000", 0.0), sample("2024-05-01 10:01:10.000", 10.0)};
    // Metric: 6.0 min/km -> Zone 2 (6.08..5.02), 5.0 -> Zone 3 (5.03..4.17), 0 -> lowest (Zone 5).
    EXPECT_EQ(calculatePaceZoneDurations(samples, TrainingZones::defaults().paceZones, false),
              (std::vector<qint64>{0, 30, 30, 0, 10}));
    // Miles: 10 km/h -> 6.21371 mph -> 9.656 min/mile -> Zone 3; 12 -> 8.05 -> Zone 4.
    EXPECT_EQ(calculatePaceZoneDurations(samples, mileZones(), true),
              (std::vector<qint64>{0, 0, 30, 30, 10}));
}

TEST(PaceZoneDurations, IntegerSpeedIsSkipped)
{
    // With the middle sample dropped, the first 10.0 km/h lasts the full 60 s. Had the 12 been
    // read as a speed, Zone 3 would hold 30 of them.
    const ValueList samples{sample("2024-05-01 10:00:00.000", 10.0), sample("2024-05-01 10:00:30.000", 12),
                            sample("2024-05-01 10:01:00.000", 10.0)};
    EXPECT_EQ(calculatePaceZoneDurations(samples, TrainingZones::defaults().paceZones, false),
              (std::vector<qint64>{0, 60, 0, 0, 0}));
}

TEST(BoundaryZones, LaterZoneWinsTies)
{
    const std::vector<HrZoneBounds> zones{{QStringLiteral("A"), 10, 100}, {QStringLiteral("B"), 10, 100}};
    EXPECT_EQ(lowestBoundaryZone(zones).name, QStringLiteral("B"));
    EXPECT_EQ(highestBoundaryZone(zones).name, QStringLiteral("B"));
    // Lowest and highest refer to the minutes, not to the effort: the fastest zone has the
    // smallest bounds.
    const std::vector<PaceZoneBounds> pace = TrainingZones::defaults().paceZones;
    EXPECT_EQ(lowestBoundaryPaceZone(pace).name, QStringLiteral("Zone 5"));
    EXPECT_EQ(highestBoundaryPaceZone(pace).name, QStringLiteral("Zone 1"));
}

TEST(SampleTime, ParsesStoredAndIsoForms)
{
    // A text without a zone is local time. A trailing Z or an offset fixes the instant, so 07:30Z
    // and 09:30+02:00 below give the same milliseconds.
    const auto local = parseSampleTime(u"2024-05-01 09:30:00.000");
    ASSERT_TRUE(local);
    EXPECT_NE(local->timeSpec(), Qt::UTC);
    EXPECT_EQ(*local, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::LocalTime));
    EXPECT_EQ(local->time().hour(), 9);
    const auto utc = parseSampleTime(u"2024-05-01T07:30:00Z");
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->toMSecsSinceEpoch(), 1714548600000);
    const auto offset = parseSampleTime(u"2024-05-01T09:30:00+02:00");
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->toMSecsSinceEpoch(), 1714548600000);
    EXPECT_TRUE(parseSampleTime(u"2024-05-01"));
    // Fraction digits past the third are cut, so .123456 gives 123 ms.
    EXPECT_EQ(parseSampleTime(u"2024-05-01 07:30:00.123456Z")->time().msec(), 123);
    for (const char16_t *bad :
         {u"", u"07:30", u"2024-13-01 00:00:00", u"2024-05-01 07:30:00.000Q", u"x2024-05-01"})
        EXPECT_FALSE(parseSampleTime(bad)) << QString::fromUtf16(bad).toStdString();
}

TEST(SampleTime, LocalInstantsAgreeWithTheClockAroundDaylightSavingChanges)
{
    // Whatever the machine's zone: every local hour of two change days and an ordinary one.
    for (const QDate day :
         {QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 3, 10), QDate(2024, 11, 3)}) {
        // In 2024 the EU changed its clocks on March 31 and October 27, most of the US on March 10
        // and November 3, so a machine in either region meets both kinds of change.
        for (int hour = 0; hour < 24; ++hour) {
            for (const int minute : {0, 30, 59}) {
                const QDateTime expected(day, QTime(hour, minute, 15, 250), Qt::LocalTime);
                // QDateTime may report a skipped local time as invalid or move it to another time,
                // so both are checked.
                if (!expected.isValid() || expected.time() != QTime(hour, minute, 15, 250))
                    continue; // a time the change skips
                const QString text = expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                const std::optional<SampleInstant> parsed = parseSampleInstant(text);
                ASSERT_TRUE(parsed) << text.toStdString();
                // In an hour that the change repeats, one text names two instants; the parser must
                // pick the one QDateTime picks.
                EXPECT_EQ(parsed->msecs, expected.toMSecsSinceEpoch()) << text.toStdString();
                EXPECT_EQ(parsed->time, expected) << text.toStdString();
                EXPECT_EQ(parsed->time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), text);
            }
        }
    }
}
