/*
 * Checks three helpers of the data layer: turning a typed date into search patterns, listing the
 * integrations that have rows, and saving generic period samples. The pattern cases are plain
 * calls with the year given as 2024. The others open a real database in a temporary directory and
 * wait for a write's future before looking at its effect, because the database answers
 * asynchronously.
 */
#include "data/data_integrations.h"
#include "data/database.h"
#include "data/generic_periods.h"
#include "data/search/search_patterns.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// One query with the number of patterns it must give and the first and last of them. What lies
// between is not compared here.
struct PatternCase {
    const char *query;
    qsizetype count;
    const char *first;
    const char *last;
};

class SearchPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SearchPatterns, DatesTypedAsDayMonthYearBecomeTheirStoredForms)
{
    const PatternCase &c = GetParam();
    const QStringList patterns = generateSearchPatterns(QString::fromUtf8(c.query), 2024);
    EXPECT_EQ(patterns.size(), c.count);
    EXPECT_EQ(patterns.first(), c.first);
    EXPECT_EQ(patterns.last(), c.last);
}

// A day and month alone are spread from five years before the given one to five after: 2019 to
// 2029 is 11 years, times 8 forms makes 88. With a four-digit year the count is 1 + 8 = 9. A
// two-digit year is not taken for a date, and an empty query gives a pattern that matches any
// text.
INSTANTIATE_TEST_SUITE_P(Cases, SearchPatterns,
                         ::testing::Values(PatternCase{"5.1", 88, "%2019-1-5%", "%05/01/2029%"},
                                           PatternCase{"5.1.24", 1, "%5.1.24%", "%5.1.24%"},
                                           PatternCase{"trail run", 1, "%trail run%", "%trail run%"},
                                           PatternCase{"", 1, "%%", "%%"},
                                           PatternCase{"05.01.2024", 9, "%05.01.2024%", "%05/01/2024%"}));

TEST(SearchPatterns, DayMonthYearGivesTheQueryAndEightForms)
{
    // The query as typed comes first, then four forms without leading zeros, then the same four
    // with them.
    const QStringList expected{"%5.1.2024%",  "%2024-1-5%",   "%2024/1/5%",   "%5-1-2024%",  "%5/1/2024%",
                               "%2024-01-05%", "%2024/01/05%", "%05-01-2024%", "%05/01/2024%"};
    EXPECT_EQ(generateSearchPatterns(QStringLiteral("5.1.2024"), 2024), expected);
    // The first entry holds the query with its own separators, so mid(1) leaves it out and
    // compares the eight forms alone.
    EXPECT_EQ(generateSearchPatterns(QStringLiteral("5-1-2024"), 2024).mid(1), expected.mid(1));
}

TEST(DataIntegrations, ListsThoseWithRowsInTheirOrder)
{
    // Declared before the database, so it is destroyed after it and the directory outlives the
    // open file.
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    EXPECT_TRUE(getIntegrationsBasedOnDbData(db).result().isEmpty());
    // The sessions' device rows do not matter here.
    db.write<qint64>([](Connection &c) { return c.execute(QStringLiteral("PRAGMA foreign_keys = OFF")); }).waitForFinished();
    // A training session of another integration does not count for Garmin.
    db.execute(QStringLiteral("INSERT INTO training_sessions (id, integration, type, device_id) VALUES ('a', 'polar', 'run', 'd')"))
        .waitForFinished();
    EXPECT_TRUE(getIntegrationsBasedOnDbData(db).result().isEmpty());
    db.execute(QStringLiteral("INSERT INTO training_sessions (id, integration, type, device_id) VALUES ('b', 'garmin', 'run', 'd')"))
        .waitForFinished();
    db.execute(QStringLiteral("INSERT INTO oura_stress_entities (id, date, stress_high, recovery_high, day_summary, "
                              "contributor_sleep_recovery, contributor_daytime_recovery, stress, level) "
                              "VALUES ('s', 0, 1, 1, 'normal', 1, 1, 1, 1)"))
        .waitForFinished();
    // The oura row was inserted last yet comes first, so the order is the function's own and not
    // that of insertion.
    EXPECT_EQ(getIntegrationsBasedOnDbData(db).result(), QStringList({"oura", "garmin"}));
}

// Runs the event loop until the future has finished (the cache is written on the UI thread).
QStringList finishedList(QFuture<QStringList> future)
{
    // Blocking on the future here would keep this thread from handling the events that the result
    // depends on, so they are handled in slices of up to 10 ms.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return future.result();
}

TEST(DataIntegrations, TheCachedListIsAskedAgainOnlyAfterThirtySeconds)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    // The clock of the calls is given. The cache is the process's: each run of this case (a
    // repeated run of the binary) starts a day after the one before, and all after any call on
    // the real clock, so its first call always asks the database.
    static int runs = 0;
    const QDateTime start = QDateTime(QDate(2100, 1, 1), QTime(10, 0), Qt::UTC).addDays(++runs);
    // Puts the empty list in the cache with the time of start.
    EXPECT_TRUE(finishedList(cachedGetIntegrationsBasedOnDbData(db, start)).isEmpty());
    db.execute(QStringLiteral("INSERT INTO oura_stress_entities (id, date, stress_high, recovery_high, day_summary, "
                              "contributor_sleep_recovery, contributor_daytime_recovery, stress, level) "
                              "VALUES ('s', 0, 1, 1, 'normal', 1, 1, 1, 1)"))
        .waitForFinished();
    // The row exists by now, but after 29 seconds the cached empty list is still the answer.
    EXPECT_TRUE(finishedList(cachedGetIntegrationsBasedOnDbData(db, start.addSecs(29))).isEmpty());
    // The time counts from the call that asked the database: the call at 29 seconds was just 2
    // seconds ago and did not renew the cache.
    EXPECT_EQ(finishedList(cachedGetIntegrationsBasedOnDbData(db, start.addSecs(31))), QStringList({"oura"}));
}

TEST(GenericPeriods, ASecondSaveOfTheSameSampleKeepsOneRowWithTheNewValue)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1704445200);
    GenericPeriodEntity sample{at, 61.0, GenericPeriodType::HeartRate, 1};
    GenericPeriodEntity steps{at, 120.0, GenericPeriodType::Steps, 1};
    // Same time and integration but different types, so these are two rows. The next save must
    // replace 61.0 and leave the steps alone.
    saveGenericPeriod(db, {sample, steps}).waitForFinished();
    sample.value = 64.5;
    saveGenericPeriod(db, {sample}).waitForFinished();
    // An empty batch is allowed: its future finishes and the rows stay as they were.
    saveGenericPeriod(db, {}).waitForFinished();
    const SqlRows rows = db.select(QStringLiteral("SELECT value, type FROM generic_period_entities ORDER BY type")).result();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value(QStringLiteral("value")), Value(64.5));
    EXPECT_EQ(rows[1].value(QStringLiteral("value")), Value(120.0));

    // Samples are kept to the second: of two in one second of one batch the later one stays.
    const QDateTime fraction = QDateTime::fromMSecsSinceEpoch(1704449730400);
    // The times are 1704449730.4 and 1704449730.9 seconds. Both are cut to 1704449730; rounding
    // would give 1704449730 and 1704449731, and so two rows.
    saveGenericPeriod(db, {{fraction, 70.0, GenericPeriodType::HeartRate, 0},
                           {fraction.addMSecs(500), 71.0, GenericPeriodType::HeartRate, 0}})
        .waitForFinished();
    const SqlRows polar =
        db.select(
              QStringLiteral("SELECT timestamp, value FROM generic_period_entities WHERE integration = 0"))
            .result();
    ASSERT_EQ(polar.size(), 1u);
    EXPECT_EQ(polar[0].value(QStringLiteral("timestamp")), Value(qint64(1704449730)));
    EXPECT_EQ(polar[0].value(QStringLiteral("value")), Value(71.0));
}

} // namespace
} // namespace zavoriz
