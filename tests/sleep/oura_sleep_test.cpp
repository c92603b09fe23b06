/*
 * Checks how Oura sleep periods become stored rows and then Sleep models. The conversion tests
 * hand a row built in code straight to sleepFromOura; the store tests send JSON through
 * saveOuraSleepJson into a database in a temporary directory and read it back as raw rows, by id
 * and by time range. Both halves start from one complete record, ouraRow or ouraPeriod, which a
 * test copies and changes in a few fields, so a new value in either record shifts the expectations
 * of several tests. Waiting on a save's future also rethrows its failure, which is how refused
 * records are seen.
 */
#include "sleep/oura/oura_sleep_entity.h"
#include "sleep/oura/oura_sleep_entity_to_sleep_model.h"

#include "core/record_reading.h"
#include "data/database.h"
#include "data/table_statements.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

QDateTime ouraAt(int day, int h, int m)
{
    return QDateTime(QDate(2024, 2, day), QTime(h, m));
}

OuraSleep ouraRow()
{
    // The heart rate series starts at 23:00, ten minutes before bedtime, so the tests can tell
    // sample times counted from heartRateStart from phase times counted from bedtimeStart.
    OuraSleep row;
    row.id = QStringLiteral("o1");
    row.day = QStringLiteral("2024-02-06");
    row.type = QStringLiteral("long_sleep");
    row.bedtimeStart = ouraAt(5, 23, 10);
    row.bedtimeEnd = ouraAt(6, 7, 0);
    row.averageHeartRate = 52.8;
    row.averageBreath = 14.5;
    row.totalSleepDuration = 25200;
    row.heartRate = QStringLiteral("60,null,58,255");
    row.heartRateStart = ouraAt(5, 23, 0);
    row.heartRateInterval = 300;
    row.hrv = QStringLiteral("null,40,30");
    row.sleepPhase5Min = QStringLiteral("4421x3");
    row.sleepScore = 80;
    return row;
}

TEST(OuraSleepConversion, SamplesPhasesAndDerivedValues)
{
    const Sleep s = sleepFromOura(ouraRow());
    EXPECT_EQ(s.integration, QStringLiteral("oura"));
    // The row's 52.8 is cut to 52, not rounded to 53.
    EXPECT_EQ(s.hrAvg, 52);
    // "null" and 255 give no sample and no extreme.
    ASSERT_EQ(s.hrSamples.size(), 2u);
    // A skipped item still takes up its interval: 58 is the third item, so it lies at 23:00 + 2 *
    // 300 s = 23:10.
    EXPECT_EQ(*s.hrSamples.find(ouraAt(5, 23, 0)), 60);
    EXPECT_EQ(*s.hrSamples.find(ouraAt(5, 23, 10)), 58);
    EXPECT_EQ(s.hrMax, 60);
    EXPECT_EQ(s.hrvMin, 30);
    EXPECT_EQ(s.hrvMax, 40);
    ASSERT_EQ(s.hypnogram.size(), 6u);
    // The characters of "4421x3" in turn: 4 is awake, 2 light, 1 deep and 3 rem. The unknown x
    // counts as awake and keeps its place, so the 3 after it does not move forward.
    const SleepPhase expected[] = {SleepPhase::awake, SleepPhase::awake, SleepPhase::light,
                                   SleepPhase::deep,  SleepPhase::awake, SleepPhase::rem};
    for (size_t j = 0; j < 6; ++j) {
        EXPECT_EQ(s.hypnogram.entries()[j].second, expected[j]) << j;
        // Phases run from bedtimeStart in steps of five minutes: the last one, j = 5, lies at
        // 23:10 + 1500 s = 23:35.
        EXPECT_EQ(s.hypnogram.msecsAt(j), ouraAt(5, 23, 10).addSecs(qint64(j) * 300).toMSecsSinceEpoch());
    }
    // 23 * 60 + 10 = 1390 and 7 * 60 = 420, the start counted from the midnight of the 5th and the
    // end from that of the 6th.
    EXPECT_EQ(s.startTimeFromMidnightMinutes, 1390);
    EXPECT_EQ(s.endTimeFromMidnightMinutes, 420);
    // 6 February 2024 is a Tuesday, 2 when Monday is 1. The weekday and the date follow the row's
    // day, not the evening of the 5th on which the night began.
    EXPECT_EQ(s.weekdayNumber, 2);
    EXPECT_EQ(s.date, QDateTime(QDate(2024, 2, 6), QTime(0, 0)));
    EXPECT_EQ(s.data["id"], Value(QStringLiteral("o1")));
}

TEST(OuraSleepConversion, AfterMidnightStartCountsFromThePreviousMidnight)
{
    OuraSleep row = ouraRow();
    row.bedtimeStart = ouraAt(6, 0, 20);
    // With false as the second argument the series and the hypnogram are left out although the row
    // still holds their text. The figures drawn from the series go with them: hrMax falls back to
    // 0 and hrvMin has no value.
    const Sleep s = sleepFromOura(row, false);
    // 00:20 counts as 24 * 60 + 20 = 1460 minutes, so it sorts after a bedtime of 23:10 (1390).
    // The field in seconds gets no added day: 20 * 60 = 1200.
    EXPECT_EQ(s.startTimeFromMidnightMinutes, 1460);
    EXPECT_EQ(s.startTimeFromMidnightSeconds, 1200);
    EXPECT_TRUE(s.hrSamples.isEmpty());
    EXPECT_TRUE(s.hypnogram.isEmpty());
    EXPECT_EQ(s.hrMax, 0);
    EXPECT_FALSE(s.hrvMin.has_value());
}

TEST(OuraSleepConversion, ADayThatIsNoDateFails)
{
    OuraSleep row = ouraRow();
    row.day = QStringLiteral("tuesday");
    EXPECT_THROW(sleepFromOura(row), RecordReadError);
}

Value ouraPeriod()
{
    // The heart rates that count, 50 and 47, lie on either side of a 255; if that one counted, the
    // stored maximum would be 255. average_breath is written as a whole number and must still read
    // back as a fraction, 14.0.
    const std::optional<Value> v = Value::parseJson(R"({
        "id": "p1", "type": "long_sleep", "day": "2024-02-06",
        "bedtime_start": "2024-02-05T23:00:00+01:00", "bedtime_end": "2024-02-06T07:00:00+01:00",
        "average_breath": 14, "average_heart_rate": 52.5, "average_hrv": 44, "lowest_heart_rate": 47,
        "awake_time": 600, "deep_sleep_duration": 6000, "light_sleep_duration": 14000,
        "rem_sleep_duration": 5000, "total_sleep_duration": 25000, "time_in_bed": 28800,
        "efficiency": 88, "latency": 300, "restless_periods": 3, "low_battery_alert": false,
        "movement_30_sec": "1122", "sleep_phase_5_min": "4421", "period": 0,
        "heart_rate": {"items": [null, 50, 255, 47], "timestamp": "2024-02-05T23:00:00+01:00", "interval": 300},
        "hrv": {"items": [null, 40, 60], "timestamp": "2024-02-05T23:00:00+01:00", "interval": 300},
        "readiness": {"score": 77, "temperature_deviation": 0.1, "contributors": {"hrv_balance": 70}},
        "sleep_score": 81, "sleep_score_contributors": {"deep_sleep": 90}
    })");
    return *v;
}

class OuraSleepStore : public ::testing::Test {
protected:
    // Declared before the database because members are destroyed in reverse order: the database
    // goes first, and its directory is removed after that.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(OuraSleepStore, SaveStoresExtremesAndSeriesAndReadsBack)
{
    saveOuraSleepJson(db, ouraPeriod()).waitForFinished();
    const std::vector<OuraSleep> rows = selectRows(db, ouraSleepsTable()).result();
    ASSERT_EQ(rows.size(), 1u);
    // The stored text keeps null and 255 in their places, since an item's time follows from its
    // position. They are passed over when the extremes are worked out.
    EXPECT_EQ(rows[0].heartRate, QStringLiteral("null,50,255,47"));
    EXPECT_EQ(rows[0].minHeartRate, 47.0);
    EXPECT_EQ(rows[0].maxHeartRate, 50.0);
    EXPECT_EQ(rows[0].minHrv, 40);
    EXPECT_EQ(rows[0].maxHrv, 60);
    EXPECT_EQ(rows[0].readinessScore, 77);
    EXPECT_EQ(rows[0].readinessScoreHrvBalance, 70);
    EXPECT_EQ(rows[0].sleepScoreDeepSleep, 90);
    EXPECT_EQ(rows[0].averageBreath, 14.0);

    const std::optional<Sleep> byId = getOuraSleepById(db, QStringLiteral("p1")).result();
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->sleepScore, 81);
    EXPECT_FALSE(getOuraSleepById(db, QStringLiteral("nope")).result().has_value());

    // The period ends on the 6th at 07:00+01:00, later than the range's end at midnight, and is
    // still found because the read reaches a day further. Moved on by three days, the range starts
    // after that wake-up.
    const QDateTime start = QDateTime::fromString(QStringLiteral("2024-02-05T00:00:00"), Qt::ISODate);
    const std::vector<Sleep> range = getOuraSleepForRange(db, start, start.addDays(1)).result();
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].id, QStringLiteral("p1"));
    EXPECT_TRUE(getOuraSleepForRange(db, start.addDays(3), start.addDays(4)).result().empty());
}

TEST_F(OuraSleepStore, AMissingRequiredKeyWritesNothing)
{
    Value period = ouraPeriod();
    period.asMap().remove(QStringLiteral("awake_time"));
    EXPECT_THROW(saveOuraSleepJson(db, period).waitForFinished(), RecordReadError);
    Value mistyped = ouraPeriod();
    // A number sent as text is refused too; "88" is not converted to 88.
    mistyped["efficiency"] = QStringLiteral("88");
    EXPECT_THROW(saveOuraSleepJson(db, mistyped).waitForFinished(), RecordReadError);
    EXPECT_TRUE(selectRows(db, ouraSleepsTable()).result().empty());
}

TEST_F(OuraSleepStore, ARowThatCannotBeConvertedIsLeftOutOfRangeReads)
{
    OuraSleep good = ouraRow();
    OuraSleep bad = ouraRow();
    bad.id = QStringLiteral("bad");
    bad.day = QStringLiteral("x");
    // insertRow takes the entity as it is, without the checks of the JSON path, so a day such as
    // "x" can get into the table.
    insertRow(db, ouraSleepsTable(), good).waitForFinished();
    insertRow(db, ouraSleepsTable(), bad).waitForFinished();
    const std::vector<Sleep> range = getOuraSleepForRange(db, ouraAt(5, 0, 0), ouraAt(6, 0, 0)).result();
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].id, QStringLiteral("o1"));
    // Asked for by its id, the same row throws instead of giving an empty optional, so a broken
    // row is not mistaken for one that is not there.
    EXPECT_THROW(getOuraSleepById(db, QStringLiteral("bad")).result(), RecordReadError);
}

// A period of one night or nap, by its id, type and wake-up time.
Value ouraPeriodEnding(const char *id, const char *type, const char *bedtimeEnd)
{
    Value period = ouraPeriod();
    period["id"] = QString::fromLatin1(id);
    period["type"] = QString::fromLatin1(type);
    period["bedtime_end"] = QString::fromLatin1(bedtimeEnd);
    return period;
}

TEST_F(OuraSleepStore, RangeReadTakesPeriodsEndingUpToADayAfterItsEndNewestFirst)
{
    for (const Value &period : {ouraPeriodEnding("before", "long_sleep", "2024-02-29T23:59:00+00:00"),
                                ouraPeriodEnding("first", "long_sleep", "2024-03-01T07:00:00+00:00"),
                                ouraPeriodEnding("nap", "sleep", "2024-03-04T15:00:00+00:00"),
                                ouraPeriodEnding("last", "long_sleep", "2024-03-07T07:00:00+00:00"),
                                ouraPeriodEnding("after", "long_sleep", "2024-03-08T07:00:00+00:00")}) {
        // The start is set on a copy because the loop variable is const. Without it all five
        // periods would keep the February bedtime of ouraPeriod.
        Value p = period;
        p["bedtime_start"] = QDateTime::fromString(p["bedtime_end"].toQString(), Qt::ISODate)
                                 .addSecs(-8 * 3600)
                                 .toString(Qt::ISODateWithMs);
        saveOuraSleepJson(db, p).waitForFinished();
    }
    const QDateTime start(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
    const QDateTime end(QDate(2024, 3, 7), QTime(0, 0), Qt::UTC);
    const auto ids = [](const std::vector<Sleep> &sleeps) {
        QStringList out;
        for (const Sleep &s : sleeps)
            out << s.id;
        return out;
    };
    // The range ends on 7 March at 00:00 and the read goes a day further: "last", ending on the
    // 7th at 07:00, is in, while "after", on the 8th at 07:00, is out. "before" misses the start
    // by one minute.
    EXPECT_EQ(ids(getOuraSleepForRange(db, start, end).result()),
              (QStringList{QStringLiteral("last"), QStringLiteral("nap"), QStringLiteral("first")}));
    // The added true drops the nap, whose type is "sleep", and keeps the long_sleep periods.
    EXPECT_EQ(ids(getOuraSleepForRange(db, start, end, true).result()),
              (QStringList{QStringLiteral("last"), QStringLiteral("first")}));
}

TEST_F(OuraSleepStore, SeriesWithoutCountingItemsStoreTheAverages)
{
    Value period = ouraPeriod();
    period["heart_rate"]["items"] = Value(ValueList{Value(), Value(), Value(qint64(255))});
    period.asMap().remove(QStringLiteral("hrv"));
    period.asMap().remove(QStringLiteral("average_hrv"));
    saveOuraSleepJson(db, period).waitForFinished();
    const std::vector<OuraSleep> rows = selectRows(db, ouraSleepsTable()).result();
    ASSERT_EQ(rows.size(), 1u);
    // With no heart rate that counts, both extremes take average_heart_rate, 52.5. HRV has neither
    // series nor average here, so its extremes end at 0 while the average itself stays empty.
    EXPECT_EQ(rows[0].minHeartRate, 52.5);
    EXPECT_EQ(rows[0].maxHeartRate, 52.5);
    EXPECT_EQ(rows[0].minHrv, 0);
    EXPECT_EQ(rows[0].maxHrv, 0);
    EXPECT_FALSE(rows[0].hrv.has_value());
    EXPECT_FALSE(rows[0].hrvStart.has_value());
    EXPECT_FALSE(rows[0].averageHrv.has_value());
}

TEST_F(OuraSleepStore, ASavedAgainPeriodIsOverwrittenNullsIncluded)
{
    saveOuraSleepJson(db, ouraPeriod()).waitForFinished();
    Value again = ouraPeriod();
    again.asMap().remove(QStringLiteral("readiness"));
    again.asMap().remove(QStringLiteral("sleep_score"));
    again["total_sleep_duration"] = qint64(24000);
    // The id is unchanged, so this save replaces the row. A value gone from the JSON must become
    // null and not keep the earlier figure; the contributors are still sent without their score,
    // so their 90 stays.
    saveOuraSleepJson(db, again).waitForFinished();
    const std::vector<OuraSleep> rows = selectRows(db, ouraSleepsTable()).result();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].totalSleepDuration, 24000);
    EXPECT_FALSE(rows[0].readinessScore.has_value());
    EXPECT_FALSE(rows[0].readinessScoreHrvBalance.has_value());
    EXPECT_FALSE(rows[0].temperatureDeviation.has_value());
    EXPECT_FALSE(rows[0].sleepScore.has_value());
    EXPECT_EQ(rows[0].sleepScoreDeepSleep, 90);
}

} // namespace
} // namespace zavoriz
