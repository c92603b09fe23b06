/*
 * Checks how Polar nights travel between JSON, stored rows and Sleep models. A night is kept under
 * its date, which is the morning it ends, and its samples and stages carry clock times without a
 * date, so much here is about putting those times on the right day. The conversion tests work on a
 * row built in code; the store tests save a JSON night, look it up by range and by id, and send a
 * Sleep model back into the table through saveSleep.
 */
#include "sleep/polar/polar_sleep_entity.h"
#include "sleep/polar/polar_sleep_entity_to_sleep_model.h"

#include "core/record_reading.h"
#include "data/database.h"
#include "data/table_statements.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

PolarSleep polarRow()
{
    // No average heart rate, breathing rate or recharge status is set, so the conversion has to
    // fall back on the samples or on defaults.
    PolarSleep row;
    row.date = QStringLiteral("2024-02-10");
    row.startTime = QDateTime(QDate(2024, 2, 9), QTime(23, 20));
    row.endTime = QDateTime(QDate(2024, 2, 10), QTime(7, 0));
    row.deviceId = QStringLiteral("dev");
    row.lightSleep = 14000;
    row.deepSleep = 6000;
    row.remSleep = 5000;
    row.totalInterruptionDuration = 900;
    row.sleepScore = 77;
    row.heartRateSamples = QStringLiteral(R"({"23:30": 50, "00:15": 53})");
    // Clock keys come with or without seconds, and both forms must be read.
    row.hypnogram = QStringLiteral(R"({"23:20": 0, "23:30": 3, "00:00:30": 4, "01:00": 5})");
    return row;
}

TEST(PolarSleepConversion, ClockKeysLieOnTheNightAndTheDayBefore)
{
    const Sleep s = sleepFromPolar(polarRow());
    EXPECT_EQ(s.id, QStringLiteral("2024-02-10-polar"));
    EXPECT_EQ(s.type, QStringLiteral("sleep"));
    ASSERT_EQ(s.hrSamples.size(), 2u);
    // 23:30 goes to the 9th, when the night began, and 00:15 to the 10th. Put on one date, the two
    // samples would change places and lie almost a day apart.
    EXPECT_EQ(*s.hrSamples.find(QDateTime(QDate(2024, 2, 9), QTime(23, 30))), 50);
    EXPECT_EQ(*s.hrSamples.find(QDateTime(QDate(2024, 2, 10), QTime(0, 15))), 53);
    // (50 + 53) / 2 = 51.5 is cut to 51.
    EXPECT_EQ(s.hrAvg, 51);   // mean of the samples when the row has no average
    EXPECT_EQ(s.hrMax, 53);
    EXPECT_EQ(s.hrMin, 50);
    ASSERT_EQ(s.hypnogram.size(), 4u);
    EXPECT_EQ(s.hypnogram.entries()[1].second, SleepPhase::light);   // 3
    EXPECT_EQ(s.hypnogram.entries()[2].second, SleepPhase::deep);
    EXPECT_EQ(s.hypnogram.msecsAt(2), QDateTime(QDate(2024, 2, 10), QTime(0, 0, 30)).toMSecsSinceEpoch());
    EXPECT_EQ(s.hypnogram.entries()[3].second, SleepPhase::awake);   // 5
    EXPECT_EQ(s.breathingMax, 0.0);
    EXPECT_FALSE(s.breathingMin.has_value());
    // The time from 23:20 to 07:00, 27600 s, and not the sum of the stages, which is 25000 s.
    EXPECT_EQ(s.duration, 7 * 3600 + 40 * 60);
    EXPECT_EQ(s.awakeDuration, 900);
    EXPECT_EQ(s.readinessScore, 0);
}

TEST(PolarSleepConversion, ABadKeyOrValueFails)
{
    PolarSleep row = polarRow();
    // A key that is no clock time and a fractional heart rate each end the conversion. The second
    // text replaces the first, so the two are tried apart.
    row.heartRateSamples = QStringLiteral(R"({"late": 50})");
    EXPECT_THROW(sleepFromPolar(row), RecordReadError);
    row.heartRateSamples = QStringLiteral(R"({"23:30": 50.5})");
    EXPECT_THROW(sleepFromPolar(row), RecordReadError);
}

// A night stored without a breathing rate, or with the 0.0 an export import stored for none,
// has no breathing rate; a measured one reads as stored.
TEST(PolarSleepConversion, ANightWithoutABreathingRateHasNone)
{
    PolarSleep row = polarRow();
    row.breathingRateAvg.reset();
    EXPECT_FALSE(sleepFromPolar(row).breathingAvg.has_value());
    row.breathingRateAvg = 0.0;
    EXPECT_FALSE(sleepFromPolar(row).breathingAvg.has_value());
    row.breathingRateAvg = 14.5;
    EXPECT_EQ(sleepFromPolar(row).breathingAvg, 14.5);
}

Value polarNight()
{
    return *Value::parseJson(R"({
        "date": "2024-02-10", "sleep_start_time": "2024-02-09T23:20:00", "sleep_end_time": "2024-02-10T07:00:00",
        "device_id": "dev", "continuity_class": 3, "light_sleep": 14000, "deep_sleep": 6000, "rem_sleep": 5000,
        "unrecognized_sleep_stage": 0, "sleep_score": 77, "total_interruption_duration": 900,
        "short_interruption_duration": 600, "long_interruption_duration": 300, "sleep_goal": 28800,
        "heart_rate_samples": {"23:30": 52, "00:00": 48, "00:30": 60},
        "heart_rate_variability_avg": 40, "nightly_recharge_status": 4
    })");
}

class PolarSleepStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(PolarSleepStore, SaveDerivesExtremesAndDefaults)
{
    savePolarSleepJson(db, polarNight()).waitForFinished();
    const std::vector<PolarSleep> rows = selectRows(db, polarSleepsTable()).result();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].heartRateMin, 48);
    EXPECT_EQ(rows[0].heartRateMax, 60);
    EXPECT_EQ(rows[0].sleepCharde, 0);
    EXPECT_EQ(rows[0].continuity, 0.0);
    EXPECT_EQ(rows[0].hrvAvg, 40);

    Value withMin = polarNight();
    // One extreme in the JSON stops the deriving of both: 50 is stored although the samples go
    // down to 48, and the maximum stays empty instead of becoming 60. The date is the same, so the
    // row is replaced.
    withMin["heart_rate_min"] = 50;
    savePolarSleepJson(db, withMin).waitForFinished();
    const std::vector<PolarSleep> again = selectRows(db, polarSleepsTable()).result();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].heartRateMin, 50);
    EXPECT_FALSE(again[0].heartRateMax.has_value());

    Value broken = polarNight();
    broken.asMap().remove(QStringLiteral("sleep_goal"));
    // A date of its own makes a wrongly accepted night show up as a second row, where the old date
    // would only overwrite the first.
    broken["date"] = QStringLiteral("2024-02-11");
    EXPECT_THROW(savePolarSleepJson(db, broken).waitForFinished(), RecordReadError);
    EXPECT_EQ(selectRows(db, polarSleepsTable()).result().size(), 1u);
}

TEST_F(PolarSleepStore, LookupsSelectByTheNightsDate)
{
    savePolarSleepJson(db, polarNight()).waitForFinished();
    // "Last night" (the 10th) finds the night begun on the 9th.
    const QDateTime day(QDate(2024, 2, 10), QTime(0, 0));
    // 86399 s after midnight is 23:59:59, so the range is the 10th alone. The recharge status, 4,
    // comes back as the readiness score.
    const std::vector<Sleep> range = getPolarSleepForRange(db, day, day.addSecs(86399)).result();
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].readinessScore, 4);
    // The id is accepted with and without its "-polar" ending. The 9th finds nothing, although the
    // night began that evening.
    EXPECT_TRUE(getPolarSleepById(db, QStringLiteral("2024-02-10-polar")).result().has_value());
    EXPECT_TRUE(getPolarSleepById(db, QStringLiteral("2024-02-10")).result().has_value());
    EXPECT_FALSE(getPolarSleepById(db, QStringLiteral("2024-02-09")).result().has_value());
}

TEST_F(PolarSleepStore, ArchiveNightsRoundTripWithSecondsAndStageCodes)
{
    Sleep s = sleepFromPolar(polarRow());
    s.integrationData = ValueMap{{QStringLiteral("sleep_goal"), 27000}};
    // A 30-second hypnogram keeps every entry.
    s.hypnogram.clear();
    // These times lie after midnight on the night's own date, so their bare clock keys lead back
    // to the same instants.
    const QDateTime t0(QDate(2024, 2, 10), QTime(1, 0));
    s.hypnogram.set(t0, SleepPhase::rem);
    s.hypnogram.set(t0.addSecs(30), SleepPhase::light);
    s.hypnogram.set(t0.addSecs(60), SleepPhase::deep);
    s.hypnogram.set(t0.addSecs(90), SleepPhase::awake);
    const PolarSleep row = polarSleepFromSleepModel(s);
    EXPECT_EQ(row.sleepGoal, 27000);
    // Written codes are 1 for rem, 2 for light, 4 for deep and 0 for awake; light read from a 3
    // would thus be written back as 2. Seconds appear in a key when they are not zero.
    EXPECT_EQ(row.hypnogram, QStringLiteral(R"({"01:00":1,"01:00:30":2,"01:01":4,"01:01:30":0})"));

    saveSleep(db, s, false).waitForFinished();
    const std::optional<Sleep> back = getPolarSleepById(db, s.id).result();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->hypnogram.size(), 4u);
    // Compares times and phases together, so a lost half minute or a stage code read back
    // differently fails here.
    EXPECT_EQ(back->hypnogram.entries(), s.hypnogram.entries());

    // Without override a stored night stays; with it, it is replaced.
    Sleep other = s;
    other.sleepScore = 10;
    saveSleep(db, other, false).waitForFinished();
    EXPECT_EQ(getPolarSleepById(db, s.id).result()->sleepScore, 77);
    saveSleep(db, other, true).waitForFinished();
    EXPECT_EQ(getPolarSleepById(db, s.id).result()->sleepScore, 10);

    Sleep oura = s;
    // The integration name decides whether a night can be saved here. The try holds both the call
    // and the wait, so it does not matter which of them throws, and FAIL reports a save that goes
    // through.
    oura.integration = QStringLiteral("oura");
    try {
        saveSleep(db, oura, true).waitForFinished();
        FAIL() << "saved an Oura night as Polar";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Unknown sleep integration: oura");
    }
}

} // namespace
} // namespace zavoriz
