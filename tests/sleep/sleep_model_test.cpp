/*
 * Pins down the common sleep record: its flat map and JSON, its map with provider-prefixed keys,
 * equality and hash, its text, and the helpers for durations and phase names. The model tests
 * start from one filled Oura record, then drop, replace or add values and compare what comes out.
 * The prefixed map is the form that is read back, so it is tested in both directions, including
 * reads that must throw.
 */
#include "sleep/sleep_model.h"
#include "sleep/sleep_utils.h"

#include "core/record_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zavoriz {
namespace {

QDateTime sleepTestTime(int day, int h, int m)
{
    return QDateTime(QDate(2024, 3, day), QTime(h, m));
}

// Some fields are left unset on purpose of the tests below, among them hrvMin, the device id and
// the integration data. Filling them here would break the checks for null and for the round trip.
Sleep sleepTestRecord()
{
    Sleep s;
    s.data = Value::map({{QStringLiteral("id"), QStringLiteral("abc")}, {QStringLiteral("score"), 80}});
    s.integration = QStringLiteral("oura");
    s.id = QStringLiteral("abc");
    s.type = QStringLiteral("long_sleep");
    s.date = QDateTime(QDate(2024, 3, 6), QTime(0, 0));
    s.startTime = sleepTestTime(5, 23, 10);
    s.endTime = sleepTestTime(6, 7, 0);
    // Each count starts at the midnight before that time: 23:10 is 23 × 60 + 10 = 1390 minutes or
    // 83400 seconds, and 07:00 is 420 or 25200. For a night that crosses midnight the end is
    // therefore smaller than the start.
    s.startTimeFromMidnightMinutes = 1390;
    s.startTimeFromMidnightSeconds = 83400;
    s.endTimeFromMidnightMinutes = 420;
    s.endTimeFromMidnightSeconds = 25200;
    // The sum of the three sleep stages, 5000 + 6000 + 14000; the 1200 seconds awake are not in
    // it.
    s.duration = 25000;
    s.hrAvg = 52;
    s.hrMax = 60;
    s.hrMin = 48;
    s.hrvAvg = 45;
    s.hrvMax = 51;
    s.remDuration = 5000;
    s.deepSleepDuration = 6000;
    s.lightSleepDuration = 14000;
    s.awakeDuration = 1200;
    s.breathingMax = 16.5;
    s.breathingAvg = 14.25;
    s.sleepScore = 81;
    s.latency = 600;
    // The weekday belongs to the evening the night starts on, Tuesday 5 March 2024, and not to the
    // record's date, which is the Wednesday.
    s.weekday = QStringLiteral("Tuesday");
    s.weekdayNumber = 2;
    s.hrSamples.set(sleepTestTime(5, 23, 10), 52);
    s.hrSamples.set(sleepTestTime(5, 23, 15), 48);
    s.hrvSamples.set(sleepTestTime(5, 23, 10), 40);
    s.breathingSamples.set(sleepTestTime(5, 23, 10), 14.5);
    s.hypnogram.set(sleepTestTime(5, 23, 10), SleepPhase::awake);
    s.hypnogram.set(sleepTestTime(5, 23, 15), SleepPhase::deep);
    s.stressSamples.set(sleepTestTime(5, 23, 10), 20);
    s.sleepScoreStress = QStringLiteral("GOOD");
    return s;
}

TEST(SleepModel, FlatMapHasItsKeysInOrder)
{
    // The flat map keeps a key for every field, set or not: integration_data is listed although
    // the record has none.
    const std::vector<QString> keys = sleepTestRecord().toMap().keys();
    const char *const expected[] = {
        "data", "integration", "id", "type", "date", "start_time", "end_time", "duration", "hr_average",
        "hr_max", "hr_min", "hrv_average", "hrv_max", "hrv_min", "integration_data",
        "unrecognized_sleep_duration", "rem_sleep_duration", "deep_sleep_duration", "light_sleep_duration",
        "awake_duration", "breathing_max", "breathing_min", "breathing_average", "sleep_score",
        "readiness_score", "hr_samples", "hrv_samples", "breathing_samples", "hypnogram", "spo2_samples",
        "stress_samples", "stress_avg", "stress_min", "stress_max", "unmeasurable_sleep_duration",
        "total_nap_duration", "start_time_offset_in_seconds", "sleep_score_duration", "sleep_score_stress",
        "sleep_score_awake_count", "sleep_score_rem_percentage", "sleep_score_restlessness",
        "sleep_score_light_percentage", "sleep_score_deep_percentage", "latency", "device_id", "weekday",
        "weekday_number", "start_time_from_midnight_minutes", "start_time_from_midnight_seconds",
        "end_time_from_midnight_minutes", "end_time_from_midnight_seconds"};
    // Stops the test on a different count, since the loop below would otherwise read past the end
    // of the expected names.
    ASSERT_EQ(keys.size(), 52u);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], QLatin1String(expected[i])) << i;
}

TEST(SleepModel, FlatMapValues)
{
    const Sleep s = sleepTestRecord();
    const ValueMap map = s.toMap();
    EXPECT_EQ(map.value(QStringLiteral("start_time")), Value(s.startTime.toMSecsSinceEpoch()));
    EXPECT_TRUE(map.value(QStringLiteral("hrv_min")).isNull());
    const ValueMap hypnogram = map.value(QStringLiteral("hypnogram")).asMap();
    ASSERT_EQ(hypnogram.size(), 2u);
    // Samples are keyed by epoch milliseconds written as decimal text, and a phase is stored by
    // its name.
    EXPECT_EQ(hypnogram.value(QString::number(sleepTestTime(5, 23, 15).toMSecsSinceEpoch())),
              Value(QStringLiteral("deep")));
    EXPECT_EQ(map.value(QStringLiteral("data")), s.data);
    // The JSON text is the flat map's.
    const std::optional<Value> json = Value::parseJson(s.toJson());
    ASSERT_TRUE(json);
    // Only the keys and their order are compared here, not the values.
    EXPECT_EQ(json->asMap().keys(), map.keys());
}

TEST(SleepModel, PrefixedRoundTripLosesOnlyIntegrationDataAndAbsentDevice)
{
    Sleep s = sleepTestRecord();
    s.integrationData = ValueMap{{QStringLiteral("extra"), 1}};
    const ValueMap prefixed = s.toMapDomainPrefixed();
    EXPECT_EQ(prefixed.keys().front(), QStringLiteral("domainType"));
    // Each entry of the integration data becomes a prefixed key of its own, with no key for the
    // whole. A reader cannot tell such keys from others, so the map is not put together again.
    EXPECT_EQ(prefixed.value(QStringLiteral("oura.sleep.extra")), Value(1));
    EXPECT_FALSE(prefixed.contains(QStringLiteral("oura.sleep.integration_data")));

    const Sleep back = Sleep::fromDomainPrefixedMap(prefixed);
    EXPECT_FALSE(back.integrationData.has_value());
    EXPECT_EQ(back.deviceId, QString());
    EXPECT_NE(back, s);   // the device id came back as ""
    // Apply the two expected losses to a copy; everything that equality looks at must then match,
    // and equal records must hash alike.
    Sleep expected = s;
    expected.integrationData.reset();
    expected.deviceId = QString();
    EXPECT_EQ(back, expected);
    EXPECT_EQ(qHash(back), qHash(expected));
    // The fields outside equality come back too.
    EXPECT_EQ(back.stressSamples, s.stressSamples);
    EXPECT_EQ(back.sleepScoreStress, s.sleepScoreStress);
    EXPECT_EQ(back.unrecognizedSleepDuration, s.unrecognizedSleepDuration);
    EXPECT_EQ(back.hypnogram.entries(), s.hypnogram.entries());
}

TEST(SleepModel, PrefixedReadDefaultsAndReplacements)
{
    Sleep s = sleepTestRecord();
    // An entry named like one of the record's own fields replaces it in the map: 99 is written
    // where the record has 52.
    s.integrationData = ValueMap{{QStringLiteral("hr_average"), 99}};
    ValueMap prefixed = s.toMapDomainPrefixed();
    EXPECT_EQ(prefixed.value(QStringLiteral("oura.sleep.hr_average")), Value(99));
    // A missing optional field reads as no value, but a missing duration reads as 0. A fractional
    // score is cut, not rounded.
    prefixed.remove(QStringLiteral("oura.sleep.breathing_average"));
    prefixed.remove(QStringLiteral("oura.sleep.duration"));
    prefixed.insert(QStringLiteral("oura.sleep.sleep_score"), 80.7);
    const Sleep back = Sleep::fromDomainPrefixedMap(prefixed);
    EXPECT_FALSE(back.breathingAvg.has_value());
    EXPECT_EQ(back.duration, 0);
    EXPECT_EQ(back.sleepScore, 80);   // truncated
}

TEST(SleepModel, PrefixedReadFailures)
{
    ValueMap prefixed = sleepTestRecord().toMapDomainPrefixed();
    ValueMap noIntegration = prefixed;
    // The other keys still start with "oura.", but without the integration entry the read throws.
    noIntegration.remove(QStringLiteral("oura.sleep.integration"));
    EXPECT_THROW(Sleep::fromDomainPrefixedMap(noIntegration), RecordReadError);

    ValueMap noMinutes = prefixed;
    // The counts from midnight are required, unlike the duration, which has a default.
    noMinutes.remove(QStringLiteral("oura.sleep.end_time_from_midnight_minutes"));
    EXPECT_THROW(Sleep::fromDomainPrefixedMap(noMinutes), RecordReadError);

    ValueMap badDate = prefixed;
    badDate.insert(QStringLiteral("oura.sleep.date"), QStringLiteral("not a date"));
    EXPECT_THROW(Sleep::fromDomainPrefixedMap(badDate), RecordReadError);

    ValueMap badPhase = prefixed;
    // The key "1" is a valid time in milliseconds, so the unknown phase name alone causes the
    // failure. One bad entry fails the whole read and is not skipped.
    badPhase.insert(QStringLiteral("oura.sleep.hypnogram"), Value::map({{QStringLiteral("1"), QStringLiteral("nap")}}));
    EXPECT_THROW(Sleep::fromDomainPrefixedMap(badPhase), RecordReadError);
}

TEST(SleepModel, EqualityIgnoresProviderExtras)
{
    Sleep a = sleepTestRecord();
    Sleep b = a;
    // Stress samples and nap time count neither for equality nor for the hash, so a hashed set
    // keeps one of two records that differ only there. Heart rate samples do count.
    b.stressSamples.set(sleepTestTime(6, 1, 0), 70);
    b.totalNapDuration = 300;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.hrSamples.set(sleepTestTime(6, 1, 0), 70);
    EXPECT_NE(a, b);
}

TEST(SleepModel, TextForm)
{
    const QString text = sleepTestRecord().toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Sleep(data: ")));
    // The two spaces before hrAvg are part of the expected text.
    EXPECT_TRUE(text.contains(QStringLiteral(", duration: 25000,  hrAvg: 52, hrMax: 60")));
    EXPECT_TRUE(text.contains(QStringLiteral("hrvMin: null")));
}

struct ReadableDurationCase {
    double seconds;
    const char *text;
};

class SleepReadableDuration : public ::testing::TestWithParam<ReadableDurationCase> {};

TEST_P(SleepReadableDuration, Formats)
{
    EXPECT_EQ(sleepDurationInReadableFormat(GetParam().seconds), QLatin1String(GetParam().text));
}

// Hours do not wrap at 24, so 360000 seconds read 100:00:00, and 37500 are 10 hours and 25
// minutes. Part seconds are cut: 59.9 gives 59. NaN and infinity have no clock form and give a
// plain 0.
INSTANTIATE_TEST_SUITE_P(Cases, SleepReadableDuration,
                         ::testing::Values(ReadableDurationCase{27000, "07:30:00"},
                                           ReadableDurationCase{37500, "10:25:00"},
                                           ReadableDurationCase{360000, "100:00:00"},
                                           ReadableDurationCase{0, "00:00:00"},
                                           ReadableDurationCase{59.9, "00:00:59"},
                                           ReadableDurationCase{std::nan(""), "0"},
                                           ReadableDurationCase{std::numeric_limits<double>::infinity(), "0"}));

TEST(SleepPhaseNames, NamesAndText)
{
    EXPECT_EQ(sleepPhaseName(SleepPhase::light), QStringLiteral("light"));
    EXPECT_EQ(sleepPhaseText(SleepPhase::rem), QStringLiteral("SleepPhase.rem"));
    EXPECT_EQ(sleepPhaseFromName(QStringLiteral("awake")), SleepPhase::awake);
    // Names are matched with their case.
    EXPECT_FALSE(sleepPhaseFromName(QStringLiteral("Awake")).has_value());
    // Pinned so that reordering the enumerators shows up. The graph uses another scale, on which 3
    // stands for REM.
    EXPECT_EQ(int(SleepPhase::awake), 3);
}

} // namespace
} // namespace zavoriz
