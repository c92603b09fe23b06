/*
 * Checks how whole wellness files turn into one night of sleep or one day of activity. The tests
 * compose messages with the wellness helpers, or byte by byte with Builder where exact raw values
 * matter, and pass the encoded file to parseSleep or parseDailyActivity. Both give an empty result
 * for input they can't use, so a test asserts the result before reading it. The expected numbers
 * pin down the window a sample must lie in, which message wins, and how values are rounded or
 * dropped.
 */
#include "fit_codec/parsers/monitoring_parser.h"
#include "fit_codec/parsers/sleep_parser.h"

#include "packages/fit_codec/fit_bytes.h"
#include "packages/fit_codec/wellness_files.h"

#include <gtest/gtest.h>

using fit_codec::ParsedSleepPhase;
using namespace wellness;

namespace {

// Built from local wall-clock parts, because the parsers derive dates and ids in local time.
const int64_t t2300 = localMs(2024, 3, 4, 23, 0);
const int64_t t2330 = localMs(2024, 3, 4, 23, 30);

// A level lasts until the next one starts. Deep sleep therefore gets the 1800 s between the two
// messages, while the closing REM level has no successor: it appears in the phases but adds no
// seconds.
TEST(SleepParser, TwoLevelsGivePhasesAndTotals)
{
    const auto sleep = fit_codec::parseSleep(encode({sleepLevel(t2300, 2), sleepLevel(t2330, 3)}));
    ASSERT_TRUE(sleep);
    EXPECT_EQ(sleep->startTime, t2300);
    EXPECT_EQ(sleep->endTime, t2330);
    EXPECT_EQ(sleep->duration, 1800000);
    // The date is the local midnight of the day on which the night starts.
    EXPECT_EQ(sleep->date, localMs(2024, 3, 4, 0, 0));
    EXPECT_EQ(sleep->deepSeconds, 1800);
    EXPECT_EQ(sleep->remSeconds, std::nullopt);
    EXPECT_EQ(sleep->lightSeconds, std::nullopt);
    EXPECT_EQ(sleep->phases, (std::map<int64_t, ParsedSleepPhase>{{t2300, ParsedSleepPhase::deep},
                                                                  {t2330, ParsedSleepPhase::rem}}));
    EXPECT_EQ(sleep->id, "garmin_sleep_2024-03-04_2300");
    EXPECT_EQ(sleep->overallSleepScore, std::nullopt);
    // Without any readings the average is a plain 0, while the minimum is empty.
    EXPECT_EQ(sleep->hrvAverage, 0);
    EXPECT_EQ(sleep->hrvMin, std::nullopt);
    EXPECT_TRUE(sleep->respirationSamples.empty());
}

// A file without a file id, one without sleep levels, and bytes that are no FIT file each give an
// empty result instead of an exception.
TEST(SleepParser, NoFileIdOrNoSleepLevelGivesNone)
{
    EXPECT_FALSE(fit_codec::parseSleep(encode({sleepLevel(t2300, 2)}, false)));
    EXPECT_FALSE(fit_codec::parseSleep(encode({monitoring(t2300, {{27, 60}})})));
    EXPECT_FALSE(fit_codec::parseSleep(Bytes{1, 2, 3}));
}

TEST(SleepParser, AwakeLevelsAndEqualTimes)
{
    const int64_t t0 = localMs(2024, 3, 4, 22, 0);
    // Levels 0 and 4 both count as awake: 60 s from the first message to the second and 60 s on to
    // the third make 120.
    const auto sleep =
        fit_codec::parseSleep(encode({sleepLevel(t0, 0), sleepLevel(t0 + 60000, 4),
                                      sleepLevel(t0 + 120000, 1), sleepLevel(t0 + 120000, 1)}));
    ASSERT_TRUE(sleep);
    EXPECT_EQ(sleep->awakeSeconds, 120);
    EXPECT_EQ(sleep->lightSeconds, std::nullopt); // two messages of the same time add 0 s
    EXPECT_EQ(sleep->phases.at(t0 + 60000), ParsedSleepPhase::awake);
}

// Ids are padded, so nights starting at 01:15 and 11:05 never share one.
TEST(SleepParser, IdsPadHourAndMinute)
{
    // Needs a second level a minute later, so that the night has a length.
    const auto id = [](int hour, int minute) {
        const int64_t t = localMs(2024, 3, 4, hour, minute);
        return fit_codec::parseSleep(encode({sleepLevel(t, 1), sleepLevel(t + 60000, 2)}))->id;
    };
    EXPECT_EQ(id(0, 7), "garmin_sleep_2024-03-04_0007");
    // Unpadded, 1:15 and 11:05 would both end in 115.
    EXPECT_EQ(id(1, 15), "garmin_sleep_2024-03-04_0115");
    EXPECT_EQ(id(11, 5), "garmin_sleep_2024-03-04_1105");
    EXPECT_EQ(id(23, 5), "garmin_sleep_2024-03-04_2305");
}

TEST(SleepParser, SamplesScoresAndStressOfTheWindow)
{
    std::vector<fit::DataMessage> m = {sleepLevel(t2300, 2), sleepLevel(t2330, 3)};
    // Samples at exactly the first and the last level's time belong to the window, so both ends
    // are inclusive.
    m.push_back(monitoring(t2300, {{27, 55}}));
    m.push_back(monitoring(t2330, {{27, 58}}));
    m.push_back(monitoring(t2330 + 1000, {{27, 70}})); // a second outside
    m.push_back(
        message(20, {{253, double(t2300 + 60000)}, {3, 99}})); // record HR unused: monitoring has some
    // Instants are cast to double because a braced list does not allow the narrowing from int64_t.
    m.push_back(message(371, {{253, double(t2300 + 60000)}, {0, 40.9}}));
    m.push_back(message(371, {{253, double(t2300 + 120000)}, {0, 52.0}}));
    m.push_back(message(269, {{253, double(t2300 + 60000)}, {0, 95}}));
    m.push_back(message(269, {{253, double(t2300 + 120000)}, {0, 255}})); // no reading
    m.push_back(message(227, {{1, double(t2300 + 60000)}, {0, -1}}));
    m.push_back(message(227, {{1, double(t2300 + 120000)}, {0, 20}}));
    m.push_back(message(227, {{1, double(t2300 + 180000)}, {0, 30}}));
    m.push_back(message(227, {{1, double(t2330 + 60000)}, {0, 90}})); // outside
    // Two assessments: the later one wins, giving 85 and 25.5 rather than 70 and 20.0. Its scores
    // all differ, so a swapped field would show.
    m.push_back(message(346, {{6, 70}, {15, 20.0}}));
    m.push_back(
        message(346, {{6, 85}, {8, 60}, {4, 71}, {3, 72}, {5, 73}, {9, 74}, {2, 75}, {10, 76}, {15, 25.5}}));
    const auto sleep = fit_codec::parseSleep(encode(m));
    ASSERT_TRUE(sleep);
    EXPECT_EQ(sleep->heartRateSamples, (std::map<int64_t, int64_t>{{t2300, 55}, {t2330, 58}}));
    // 40.9 is cut to 40, not rounded to 41.
    EXPECT_EQ(sleep->hrvSamples, (std::map<int64_t, int64_t>{{t2300 + 60000, 40}, {t2300 + 120000, 52}}));
    EXPECT_EQ(sleep->hrvAverage, 46);
    EXPECT_EQ(sleep->hrvMax, 52);
    EXPECT_EQ(sleep->hrvMin, 40);
    EXPECT_EQ(sleep->spo2Samples, (std::map<int64_t, int64_t>{{t2300 + 60000, 95}}));
    EXPECT_EQ(sleep->stressMin, -1);
    EXPECT_EQ(sleep->stressMax, 30);
    // The negative reading counts too: (-1 + 20 + 30) / 3 = 16.33, given as 16.
    EXPECT_EQ(sleep->stressAverage, 16);
    EXPECT_EQ(sleep->stressSamples.size(), 3u);
    EXPECT_EQ(sleep->overallSleepScore, 85);
    EXPECT_EQ(sleep->sleepRecoveryScore, 60);
    EXPECT_EQ(sleep->sleepDurationScore, 71);
    EXPECT_EQ(sleep->deepSleepScore, 72);
    EXPECT_EQ(sleep->lightSleepScore, 73);
    EXPECT_EQ(sleep->remSleepScore, 74);
    EXPECT_EQ(sleep->awakeningsCountScore, 75);
    EXPECT_EQ(sleep->sleepRestlessnessScore, 76);
    EXPECT_DOUBLE_EQ(*sleep->averageStressDuringSleep, 25.5);
}

// The only monitoring heart rate lies a minute before the window, so the parser falls back to the
// one in the record message.
TEST(SleepParser, RecordHeartRatesWhenMonitoringOnesLieOutside)
{
    const auto sleep = fit_codec::parseSleep(
        encode({sleepLevel(t2300, 2), sleepLevel(t2330, 3), monitoring(t2300 - 60000, {{27, 50}}),
                message(20, {{253, double(t2300 + 1000)}, {3, 62}})}));
    ASSERT_TRUE(sleep);
    EXPECT_EQ(sleep->heartRateSamples, (std::map<int64_t, int64_t>{{t2300 + 1000, 62}}));
}

// Beat intervals (hrv, field 0) and blood-oxygen series (hsa_spo2_data, field 1) are value
// lists; their invalid raw values (65535, 255) are no values. A reading left out keeps its
// place in the series: the reading after it is still two intervals after the first.
TEST(SleepParser, IntervalAndSeriesListsDropInvalidValues)
{
    using namespace fitbytes;
    const uint32_t start = 1078000000; // FIT seconds
    Builder b;
    // The file id comes first, since parseSleep gives nothing without one.
    b.definition(0, 0, {{0, 1, 0x00}});
    b.data(0x00, {32});
    b.definition(1, 275, {{253, 4, 0x86}, {0, 1, 0x00}});
    b.data(0x01, cat({le32(start), {1}}));
    b.data(0x01, cat({le32(start + 600), {2}}));
    b.definition(2, 78, {{0, 6, 0x84}});
    // Six bytes hold three values. The middle one is dropped, so the average is (800 + 1200) / 2 =
    // 1000. The message carries no time, which is why hrvSamples stays empty.
    b.data(0x02, cat({le16(800), le16(65535), le16(1200)}));
    b.definition(3, 305, {{253, 4, 0x86}, {0, 2, 0x84}, {1, 3, 0x02}});
    b.data(0x03, cat({le32(start + 10), le16(0), {96, 255, 94}}));
    const auto sleep = fit_codec::parseSleep(b.file());
    ASSERT_TRUE(sleep);
    EXPECT_EQ(sleep->hrvMin, 800);
    EXPECT_EQ(sleep->hrvMax, 1200);
    EXPECT_EQ(sleep->hrvAverage, 1000);
    EXPECT_TRUE(sleep->hrvSamples.empty());
    // Widened before multiplying, because the product does not fit in 32 bits. Readings lie one
    // second apart, so the third is at + 2000.
    const int64_t at = 631065600000 + int64_t(start + 10) * 1000;
    EXPECT_EQ(sleep->spo2Samples, (std::map<int64_t, int64_t>{{at, 96}, {at + 2000, 94}}));
}

// Beat intervals are thousandths of a second: each comes back as its whole milliseconds, also
// where the decoded seconds are not exact in binary (1.001 s times 1000 is 1000.9999...).
TEST(SleepParser, BeatIntervalsKeepTheirMilliseconds)
{
    using namespace fitbytes;
    const uint32_t start = 1078000000; // FIT seconds
    Builder b;
    b.definition(0, 0, {{0, 1, 0x00}});
    b.data(0x00, {32});
    b.definition(1, 275, {{253, 4, 0x86}, {0, 1, 0x00}});
    b.data(0x01, cat({le32(start), {1}}));
    b.data(0x01, cat({le32(start + 600), {2}}));
    b.definition(2, 78, {{0, 4, 0x84}});
    b.data(0x02, cat({le16(1001), le16(1003)}));
    const auto sleep = fit_codec::parseSleep(b.file());
    ASSERT_TRUE(sleep);
    // Cutting off the decimals of 1000.9999... would give 1000 here.
    EXPECT_EQ(sleep->hrvMin, 1001);
    EXPECT_EQ(sleep->hrvMax, 1003);
    EXPECT_EQ(sleep->hrvAverage, 1002);
}

// Counters take the largest value in the file, not a sum: steps are 5200 although 2000 and 1300
// are stored too.
TEST(MonitoringParser, DailyTotalsAreLargestValues)
{
    const int64_t t = localMs(2024, 3, 5, 8, 0);
    const auto day = fit_codec::parseDailyActivity(encode({
        monitoring(t, {{5, 6}, {3, 2000}, {1, 1500}, {19, 300}, {27, 60}, {7, 1}}),
        monitoring(t + 60000, {{5, 6}, {3, 5200}, {1, 2300}, {19, 600}, {33, 25}, {34, 10}, {27, 61}}),
        monitoring(t + 120000, {{5, 1}, {3, 1300}, {2, 4321.5}, {4, 3600.7}, {27, 0}, {7, 3}}),
        monitoring(t + 180000, {{5, 2}, {3, 90000}}), // cycling: adds nothing to steps
    }));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->steps, 5200);
    // Total minus active calories: 2300 - 600.
    EXPECT_EQ(day->bmrCalories, 1700);
    EXPECT_EQ(day->activeCalories, 600);
    // Stored as minutes: 25 * 60 = 1500, and 10 * 60 = 600 below.
    EXPECT_EQ(day->moderateIntensitySeconds, 1500);
    EXPECT_EQ(day->vigorousIntensitySeconds, 600);
    EXPECT_DOUBLE_EQ(day->distanceMeters, 4321.5);
    EXPECT_EQ(day->activeTimeSeconds, 3600);
    // The stored 0 is no reading; (60 + 61) / 2 = 60.5 rounds up to 61.
    EXPECT_EQ(day->averageHeartRate, 61);
    EXPECT_EQ(day->minHeartRate, 60);
    EXPECT_EQ(day->maxHeartRate, 61);
    EXPECT_EQ(day->heartRateSamples, (fit_codec::DaySamples{{t, 60}, {t + 60000, 61}}));
    EXPECT_EQ(day->activityLevelSamples, (fit_codec::DaySamples{{t, 1}, {t + 120000, 3}}));
    EXPECT_EQ(day->id, "garmin_activity_2024-03-05");
    EXPECT_EQ(day->date, localMs(2024, 3, 5, 0, 0));
    EXPECT_EQ(day->floorsClimbed, 0);
}

// Two messages of one time: the later in the file gives that time's samples, wherever it lies.
TEST(MonitoringParser, SamplesOfOneTimeKeepTheLaterMessage)
{
    const int64_t t = localMs(2024, 3, 5, 8, 0);
    const auto day = fit_codec::parseDailyActivity(encode({
        monitoring(t + 60000, {{27, 70}, {7, 2}}),
        monitoring(t, {{27, 60}, {7, 1}}),
        monitoring(t + 60000, {{27, 72}, {7, 4}}),
    }));
    ASSERT_TRUE(day);
    // Samples come out in time order, although the file starts with the later time.
    EXPECT_EQ(day->heartRateSamples, (fit_codec::DaySamples{{t, 60}, {t + 60000, 72}}));
    EXPECT_EQ(day->activityLevelSamples, (fit_codec::DaySamples{{t, 1}, {t + 60000, 4}}));
    EXPECT_EQ(day->averageHeartRate, 67); // every message counts: (70 + 60 + 72) / 3
}

// The day is that of the earliest message, not of the first in the file: the message at 00:01 is
// written before the one at 23:59.
TEST(MonitoringParser, FirstLocalDayAndNoHeartRates)
{
    const int64_t late = localMs(2024, 3, 5, 23, 59);
    const int64_t early = localMs(2024, 3, 6, 0, 1);
    const auto day =
        fit_codec::parseDailyActivity(encode({monitoring(early, {{1, 10}}), monitoring(late, {{1, 5}})}));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->id, "garmin_activity_2024-03-05");
    // With no heart rates, average and minimum are 0 rather than empty.
    EXPECT_EQ(day->averageHeartRate, 0);
    EXPECT_EQ(day->minHeartRate, 0);
    EXPECT_TRUE(day->heartRateSamples.empty());
}

// The second message has no time, so its 9000 steps and 5000 calories must not reach the totals.
TEST(MonitoringParser, UntimedMessagesAreIgnoredAndFailuresGiveNone)
{
    const int64_t t = localMs(2024, 3, 5, 8, 0);
    const auto day = fit_codec::parseDailyActivity(
        encode({monitoring(t, {{1, 100}}), message(55, {{5, 6}, {3, 9000}, {1, 5000}})}));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->steps, 0);
    EXPECT_EQ(day->bmrCalories, 100);
    // With only untimed messages there is no day to report.
    EXPECT_FALSE(fit_codec::parseDailyActivity(encode({message(55, {{1, 100}})})));
    EXPECT_FALSE(fit_codec::parseDailyActivity(encode({monitoring(t, {{1, 100}})}, false)));
    // The first byte announces a 14-byte header, but the data ends after three.
    EXPECT_FALSE(fit_codec::parseDailyActivity(Bytes{14, 0, 0}));
}

} // namespace
