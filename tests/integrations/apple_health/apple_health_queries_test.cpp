/*
 * Runs the Apple Health query against a real database in a temporary directory and checks the rows
 * it returns. The fixture's helpers store sleeps, vitals and activities one at a time, and each
 * test then asks for variables of the form health_<source key>.<domain>.<metric>. A row answers
 * for one source and one domain, so the tests look at which rows come back, in what order and
 * under which date. Rows have to be stored before the query, which is why every insert is waited
 * for. The last test checks the source key on its own, the part that ties a stored source name to
 * a variable.
 */
#include "integrations/apple_health/apple_health_queries.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/apple_health_activity.h"
#include "data/tables/apple_health_sleep.h"
#include "data/tables/apple_health_vital.h"
#include "data/tables/apple_health_workout.h"
#include "providers/apple_health/apple_health_source_key.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zavoriz;

namespace {

// Times are local because the query dates its rows at local midnight; a UTC value here would shift
// the expected days on machines in other zones. The fixed year 2024 is a leap year, which the
// sleep starting on 29 February relies on.
QDateTime at(int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(2024, m, d), QTime(h, min), Qt::LocalTime);
}

QDateTime midnight(int m, int d)
{
    return at(m, d, 0);
}

class AppleHealthQueries : public ::testing::Test {
protected:
    // Must stay declared before the database: members are built in order and destroyed in reverse,
    // so the directory exists when the database opens and is removed only after the database is
    // gone.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};

    // The day is taken from the start, not the end, so a night from 4 to 5 March belongs to 4
    // March. Fields not set here, such as the awake duration, stay unset, and a test relies on
    // that.
    void addSleep(const QString &id, const QDateTime &start, const QDateTime &end, const QString &source = "Apple Watch")
    {
        AppleHealthSleep sleep;
        sleep.id = id;
        sleep.bedtimeStart = start;
        sleep.bedtimeEnd = end;
        sleep.day = start.date().toString(Qt::ISODate);
        sleep.totalSleepDuration = 420;
        sleep.timeInBed = 465;
        sleep.sleepEfficiency = 90.3;
        sleep.sourceName = source;
        insertRow(database, appleHealthSleepsTable(), sleep, OnConflict::Replace).waitForFinished();
    }
    void addVital(const QString &id, const QDateTime &time, const QString &type, double value,
                  const QString &source = "Apple Watch")
    {
        // The values are matched to the fields by position, so a reordering of the struct's fields
        // would have to be followed here.
        AppleHealthVital vital{id, time, type, value, QStringLiteral("BEATS_PER_MINUTE"), QStringLiteral("d"), source,
                               QStringLiteral("automatic")};
        insertRow(database, appleHealthVitalsTable(), vital, OnConflict::Replace).waitForFinished();
    }
    // The source is optional so that a test can store both a row with no source at all and one
    // whose source is a string without text.
    void addActivity(const QString &id, const QDate &day, std::optional<QString> source, qint64 steps)
    {
        AppleHealthActivity activity;
        activity.id = id;
        activity.day = day.toString(Qt::ISODate);
        activity.date = QDateTime(day, QTime(0, 0), Qt::LocalTime);
        activity.steps = steps;
        activity.sourceDevices = QStringLiteral("[]");
        activity.sourceName = source;
        insertRow(database, appleHealthActivitiesTable(), activity, OnConflict::Replace).waitForFinished();
    }
    // Taking the result blocks until the query is done, so tests can compare rows straight away.
    ValueList query(const QDateTime &start, const QDateTime &end, const QStringList &variables)
    {
        return queryAppleHealthData(database, start, end, variables).result();
    }
};

TEST_F(AppleHealthQueries, ASleepRowIsDatedAtTheMidnightOfItsStart)
{
    addSleep(QStringLiteral("s1"), at(3, 4, 23), at(3, 5, 7));
    const ValueList rows = query(midnight(3, 1), midnight(3, 10), {"health_apple_watch.sleep.time_in_bed"});
    ASSERT_EQ(rows.size(), 1u);
    // The keys are compared as an ordered list: the three fixed keys come first and the asked
    // variable after them, which is not alphabetical order.
    EXPECT_EQ(rows[0].asMap().keys(),
              (std::vector<QString>{"date", "domainType", "integration", "health_apple_watch.sleep.time_in_bed"}));
    EXPECT_EQ(rows[0]["date"], Value(midnight(3, 4)));
    EXPECT_EQ(rows[0]["domainType"], Value("sleep"));
    EXPECT_EQ(rows[0]["integration"], Value("apple_health"));
    EXPECT_EQ(rows[0]["health_apple_watch.sleep.time_in_bed"], Value(465));
}

// The range is tested against the end of the sleep, not its start. "before" ends on 1 March at
// 06:00 and is in, although its row is dated 29 February, outside the asked range. "after" ends on
// 11 March at 06:00, before the bound of 12:00, and "late" ends on 12 March, past it.
TEST_F(AppleHealthQueries, SleepsEndingUpToADayAfterTheRangeCount)
{
    addSleep(QStringLiteral("before"), at(2, 29, 22), at(3, 1, 6));   // starts before the range
    addSleep(QStringLiteral("after"), at(3, 10, 22), at(3, 11, 6));   // ends the day after the end
    addSleep(QStringLiteral("late"), at(3, 11, 22), at(3, 12, 6));    // ends two days after
    // The upper bound is the end plus one day: 2024-03-11 12:00.
    const ValueList rows = query(midnight(3, 1), at(3, 10, 12), {"health_apple_watch.sleep.total_sleep_duration"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["date"], Value(midnight(3, 10)));   // latest first
    EXPECT_EQ(rows[1]["date"], Value(midnight(2, 29)));
}

// A sleep is stored, so each empty answer comes from the variable: another source, no metric part,
// an unknown metric, a domain that does not carry the metric, and no variables at all. None of
// them yields a row filled with nulls.
TEST_F(AppleHealthQueries, VariablesOfAnotherSourceOrWithoutMetricAnswerNothing)
{
    addSleep(QStringLiteral("s1"), at(3, 4, 23), at(3, 5, 7));
    EXPECT_TRUE(query(midnight(3, 1), midnight(3, 10), {"health_iphone.sleep.time_in_bed"}).empty());
    EXPECT_TRUE(query(midnight(3, 1), midnight(3, 10), {"health_apple_watch.sleep"}).empty());
    EXPECT_TRUE(query(midnight(3, 1), midnight(3, 10), {"health_apple_watch.sleep.no_such_metric"}).empty());
    EXPECT_TRUE(query(midnight(3, 1), midnight(3, 10), {"health_apple_watch.stress.time_in_bed"}).empty());
    EXPECT_TRUE(query(midnight(3, 1), midnight(3, 10), {}).empty());
}

TEST_F(AppleHealthQueries, AWorkoutAnswersItsEmptyHeartRateWithNull)
{
    AppleHealthWorkout workout;
    workout.id = QStringLiteral("w");
    workout.startTime = at(3, 5, 7);
    workout.endTime = at(3, 5, 8);
    workout.duration = 3600;
    workout.type = QStringLiteral("running");
    workout.sourceName = QStringLiteral("Apple Watch");
    insertRow(database, appleHealthWorkoutsTable(), workout, OnConflict::Replace).waitForFinished();
    const ValueList rows = query(midnight(3, 1), midnight(3, 10),
                                 {"health_apple_watch.training.avg_heart_rate", "health_apple_watch.training.type"});
    ASSERT_EQ(rows.size(), 1u);
    // Checking for the key first tells a null value from a column that was left out.
    EXPECT_TRUE(rows[0].contains(QStringLiteral("health_apple_watch.training.avg_heart_rate")));
    EXPECT_TRUE(rows[0]["health_apple_watch.training.avg_heart_rate"].isNull());
    EXPECT_EQ(rows[0]["health_apple_watch.training.type"], Value("running"));
    EXPECT_EQ(rows[0]["domainType"], Value("training"));
}

// Readings are grouped by source and day. The watch's 50, 60 and 70 on the 5th give average 60,
// minimum 50, maximum 70 and count 3, and the phone's 90 must not move them. The end of 12:00 on
// the 5th reaches to 12:00 on the 6th, which lets in the reading at 20:00 and the one at 09:00 the
// next day. Days come earliest first here, whereas sleeps come latest first.
TEST_F(AppleHealthQueries, VitalsGiveTheDaysStatisticsPerSource)
{
    addVital(QStringLiteral("a"), at(3, 5, 8), QStringLiteral("heart_rate"), 50);
    addVital(QStringLiteral("b"), at(3, 5, 12), QStringLiteral("heart_rate"), 60);
    addVital(QStringLiteral("c"), at(3, 5, 20), QStringLiteral("heart_rate"), 70);
    addVital(QStringLiteral("d"), at(3, 5, 9), QStringLiteral("heart_rate"), 90, QStringLiteral("My iPhone 15"));
    addVital(QStringLiteral("e"), at(3, 6, 9), QStringLiteral("heart_rate"), 80);
    const QStringList variables = {"health_apple_watch.sensing.heart_rate_avg", "health_apple_watch.sensing.heart_rate_min",
                                   "health_apple_watch.sensing.heart_rate_max", "health_apple_watch.sensing.heart_rate_count",
                                   "health_my_iphone_15.sensing.heart_rate_avg"};
    const ValueList rows = query(midnight(3, 5), at(3, 5, 12), variables);
    ASSERT_EQ(rows.size(), 3u);   // watch on the 5th, phone on the 5th, watch on the 6th (end + one day)
    EXPECT_EQ(rows[0]["date"], Value(midnight(3, 5)));
    EXPECT_EQ(rows[0]["health_apple_watch.sensing.heart_rate_avg"], Value(60.0));
    EXPECT_EQ(rows[0]["health_apple_watch.sensing.heart_rate_min"], Value(50.0));
    EXPECT_EQ(rows[0]["health_apple_watch.sensing.heart_rate_max"], Value(70.0));
    EXPECT_EQ(rows[0]["health_apple_watch.sensing.heart_rate_count"], Value(3));
    // A column of another source is absent from the row, not null.
    EXPECT_FALSE(rows[0].contains(QStringLiteral("health_my_iphone_15.sensing.heart_rate_avg")));
    EXPECT_EQ(rows[1]["health_my_iphone_15.sensing.heart_rate_avg"], Value(90.0));
    EXPECT_EQ(rows[2]["date"], Value(midnight(3, 6)));
}

// Both names reduce to the key apple_watch, so grouping by the raw name would give two rows with a
// count of 1 each. Start and end are the same midnight; only the added day lets the morning
// readings in.
TEST_F(AppleHealthQueries, SourceNamesThatDifferInCaseOrPunctuationAreOneSource)
{
    addVital(QStringLiteral("a"), at(3, 5, 8), QStringLiteral("heart_rate"), 50, QStringLiteral("Apple Watch"));
    addVital(QStringLiteral("b"), at(3, 5, 9), QStringLiteral("heart_rate"), 70, QStringLiteral("apple-watch"));
    const ValueList rows = query(midnight(3, 5), midnight(3, 5), {"health_apple_watch.sensing.heart_rate_count"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["health_apple_watch.sensing.heart_rate_count"], Value(2));
}

// The average is (64 + 80) / 2 = 72 over the two readings of the activity's own day. The 99 on the
// 6th has no watch activity to join, so it neither changes that average nor makes a row of its
// own.
TEST_F(AppleHealthQueries, DailyActivityTakesItsHeartRateFromTheSourcesVitals)
{
    addActivity(QStringLiteral("a1"), QDate(2024, 3, 5), QStringLiteral("Apple Watch"), 8000);
    addActivity(QStringLiteral("a2"), QDate(2024, 3, 5), std::nullopt, 100);
    addActivity(QStringLiteral("a3"), QDate(2024, 3, 6), QString(), 200);
    addVital(QStringLiteral("h1"), at(3, 5, 8), QStringLiteral("heart_rate"), 64);
    addVital(QStringLiteral("h2"), at(3, 5, 9), QStringLiteral("heart_rate"), 80);
    addVital(QStringLiteral("h3"), at(3, 6, 9), QStringLiteral("heart_rate"), 99);
    const ValueList rows = query(midnight(3, 1), midnight(3, 10),
                                 {"health_apple_watch.activity.steps", "health_apple_watch.activity.heart_rate_avg",
                                  "health_apple_watch.activity.heart_rate_count"});
    ASSERT_EQ(rows.size(), 1u);   // rows without a source name never come back
    EXPECT_EQ(rows[0]["health_apple_watch.activity.steps"], Value(8000));
    EXPECT_EQ(rows[0]["health_apple_watch.activity.heart_rate_avg"], Value(72.0));
    EXPECT_EQ(rows[0]["health_apple_watch.activity.heart_rate_count"], Value(2));
}

// The sleep starts on 4 March, so it takes that day's 48 and not the 52 measured on the morning of
// waking. The awake duration was never stored and comes back as null.
TEST_F(AppleHealthQueries, ASleepTakesItsRestingHeartRateFromItsDay)
{
    addSleep(QStringLiteral("s1"), at(3, 4, 23), at(3, 5, 7));
    addVital(QStringLiteral("r1"), at(3, 4, 10), QStringLiteral("resting_heart_rate"), 48);
    addVital(QStringLiteral("r2"), at(3, 5, 10), QStringLiteral("resting_heart_rate"), 52);
    const ValueList rows = query(midnight(3, 1), midnight(3, 10),
                                 {"health_apple_watch.sleep.resting_heart_rate_avg", "health_apple_watch.sleep.awake_duration"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["health_apple_watch.sleep.resting_heart_rate_avg"], Value(48.0));
    EXPECT_TRUE(rows[0]["health_apple_watch.sleep.awake_duration"].isNull());
}

// Sensing is asked for first but sleep is returned first, so the order does not follow the
// request. The domain lookup needs the health_ prefix and a domain part but no metric:
// "health_b.training" counts, while "oura.sleep.x" and "health_c" do not.
TEST_F(AppleHealthQueries, DomainsComeInTheirFixedOrder)
{
    addSleep(QStringLiteral("s1"), at(3, 4, 23), at(3, 5, 7));
    addVital(QStringLiteral("h"), at(3, 5, 8), QStringLiteral("heart_rate"), 50);
    const ValueList rows =
        query(midnight(3, 1), midnight(3, 10), {"health_apple_watch.sensing.heart_rate_avg", "health_apple_watch.sleep.time_in_bed"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["domainType"], Value("sleep"));
    EXPECT_EQ(rows[1]["domainType"], Value("sensing"));
    EXPECT_EQ(getAppleHealthDataTypesFromVariables({"health_a.sleep.x", "health_b.training", "oura.sleep.x", "health_c"}),
              (QSet<QString>{"sleep", "training"}));
}

// Each run of characters outside a-z and 0-9, after lower-casing, becomes one underscore, and
// underscores at either end are dropped. "Ö" counts as such a character, so it disappears from the
// front of "Ölwatch". A name with nothing usable gives an empty key, leaving the bare prefix
// "health_".
TEST(AppleHealthSourceKeys, LowerCaseWithSingleUnderscores)
{
    EXPECT_EQ(appleHealthSourceKey(QStringLiteral("My iPhone 15")), QStringLiteral("my_iphone_15"));
    EXPECT_EQ(appleHealthSourceKey(QStringLiteral("  Apple--Watch!! ")), QStringLiteral("apple_watch"));
    EXPECT_EQ(appleHealthSourceKey(QStringLiteral("Ölwatch")), QStringLiteral("lwatch"));
    EXPECT_EQ(appleHealthSourceKey(QStringLiteral("!!!")), QString());
    EXPECT_EQ(appleHealthIntegrationPart(QStringLiteral("!!!")), QStringLiteral("health_"));
}

}  // namespace
