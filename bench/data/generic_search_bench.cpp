// The palette's search over a database of 5,000 training sessions, 6,000 daily rows (Oura and
// Polar sleeps and daily activities) and 500 tags: a day.month query (88 patterns) and a
// day.month.year query.
#include "data/database.h"
#include "data/search/generic_search.h"
#include "data/table_statements.h"
#include "data/tables/abstract_tag.h"
#include "data/tables/oura_activity.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_activity.h"
#include "data/tables/polar_sleep.h"
#include "data/tables/tag.h"
#include "data/tables/training_session_entity.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace zavoriz;

namespace {

constexpr int sessionCount = 5000;
constexpr int dailyRowsPerTable = 1500;   // four tables: 6,000 daily rows
constexpr int tagCount = 500;
constexpr int kindCount = 50;

// The days before today, newest first, one per index.
QDate dayBack(int index)
{
    // Counted from the current date, so the data moves along with the years that a query without a
    // year covers.
    return QDate::currentDate().addDays(-index);
}

// The folder is declared before the database: it exists when the database opens in it and is
// removed only after the database is closed.
struct SearchDatabase {
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};

    SearchDatabase()
    {
        db.write<qint64>([](Connection &c) { return c.execute(QStringLiteral("PRAGMA foreign_keys = OFF")); })
            .waitForFinished();
        db.transaction<int>([](Connection &c) {
              static const QString types[] = {QStringLiteral("running"), QStringLiteral("cycling"),
                                              QStringLiteral("swimming"), QStringLiteral("trail_running")};
              for (int i = 0; i < sessionCount; ++i) {
                  TrainingSessionEntity s;
                  s.id = QStringLiteral("session-%1").arg(i);
                  // The types take turns, so each has 1,250 sessions. With the parity test below,
                  // running and swimming come from polar, cycling and trail_running from garmin.
                  s.type = types[i % 4];
                  s.integration = i % 2 ? QStringLiteral("garmin") : QStringLiteral("polar");
                  s.startTime = QDateTime(dayBack(i), QTime(7 + i % 10, 0));
                  s.totalDistance = 5000 + i;
                  s.durationSeconds = 1800 + i;
                  s.hrAverage = 140 + i % 20;
                  insertRow(c, trainingSessionsTable(), s);
              }
              // Each day gets one row in each of the four daily tables, reaching about four years
              // back.
              for (int i = 0; i < dailyRowsPerTable; ++i) {
                  const QDate day = dayBack(i);
                  const QString dayText = day.toString(Qt::ISODate);
                  OuraSleep oura;
                  oura.id = QStringLiteral("oura-sleep-%1").arg(i);
                  oura.day = dayText;
                  // The night belongs to the day it ends on: it starts at 23:00 the evening before
                  // and lasts eight hours, of which 25200 seconds (seven hours) count as sleep.
                  oura.bedtimeStart = QDateTime(day.addDays(-1), QTime(23, 0));
                  oura.bedtimeEnd = QDateTime(day, QTime(7, 0));
                  oura.totalSleepDuration = 25200;
                  oura.sleepScore = 80;
                  oura.type = QStringLiteral("long_sleep");
                  insertRow(c, ouraSleepsTable(), oura);
                  PolarSleep polar;
                  polar.date = dayText;
                  polar.startTime = QDateTime(day.addDays(-1), QTime(23, 30));
                  polar.endTime = QDateTime(day, QTime(7, 30));
                  polar.deviceId = QStringLiteral("polar-device");
                  // The three stages add up to 23400 seconds, six and a half hours of the
                  // eight-hour night.
                  polar.deepSleep = 3600;
                  polar.lightSleep = 14400;
                  polar.remSleep = 5400;
                  polar.sleepScore = 77;
                  insertRow(c, polarSleepsTable(), polar);
                  OuraActivity activity;
                  activity.id = QStringLiteral("oura-activity-%1").arg(i);
                  activity.day = QDateTime(day, QTime(0, 0));
                  activity.steps = 9000;
                  activity.totalCalories = 2400;
                  insertRow(c, ouraActivitySummaryTable(), activity);
                  PolarActivity polarActivity;
                  polarActivity.id = 100000 + i;
                  polarActivity.date = QDateTime(day, QTime(0, 0));
                  polarActivity.created = polarActivity.date;
                  polarActivity.calories = 2100;
                  polarActivity.activeSteps = 8000;
                  insertRow(c, polarActivitySummaryTable(), polarActivity);
              }
              // The kinds are inserted before the tags that point to them; 500 tags over 50 kinds
              // make ten tags each.
              for (int k = 0; k < kindCount; ++k) {
                  AbstractTag kind;
                  kind.id = QStringLiteral("kind-%1").arg(k);
                  kind.tagTypeCode = QStringLiteral("code_%1").arg(k);
                  kind.customName = QStringLiteral("Kind %1").arg(k);
                  kind.integration = QStringLiteral("zavoriz");
                  kind.color = QStringLiteral("0xff00ff00");
                  insertRow(c, abstractTagsTable(), kind);
              }
              // A tag every fourth day, its id holding its first day: the date queries find the
              // tags of their days, and through them the rows those days hold.
              for (int i = 0; i < tagCount; ++i) {
                  // The last tag, index 499, starts 1,996 days back, so the later tags lie on days
                  // without daily rows but still with a session.
                  const QDate first = dayBack(i * 4);
                  Tag tag;
                  tag.id = QStringLiteral("tag-%1-%2").arg(first.toString(Qt::ISODate)).arg(i);
                  tag.abstractTagId = QStringLiteral("kind-%1").arg(i % kindCount);
                  tag.startTime = QDateTime(first, QTime(0, 0));
                  // A tag covers two days. The end time is the last minute of the second day,
                  // while the end day is that day's midnight.
                  tag.endTime = QDateTime(first.addDays(1), QTime(23, 59));
                  tag.startDay = QDateTime(first, QTime(0, 0));
                  tag.endDay = QDateTime(first.addDays(1), QTime(0, 0));
                  // Every third tag also names a session. Session i * 4 started on day i * 4, the
                  // tag's own first day, and 499 * 4 = 1996 stays below the 5,000 sessions.
                  if (i % 3 == 0)
                      tag.sessionId = QStringLiteral("session-%1").arg(i * 4);
                  tag.integration = QStringLiteral("zavoriz");
                  insertRow(c, tagsTable(), tag);
              }
              // The transaction is typed to return an int; the value itself is not used.
              return 0;
          })
            .waitForFinished();
    }
};

// Filled on the first call and shared by the search benchmarks, so the costly setup happens once
// per process. runSearch calls it ahead of its timed loop.
SearchDatabase &searchDatabase()
{
    static SearchDatabase database;
    return database;
}

void runSearch(benchmark::State &state, const QString &query)
{
    ZavorizDatabase &db = searchDatabase().db;
    size_t found = 0;
    for (auto _ : state) {
        const ValueList results = performGenericSearch(db, query).result();
        // Nothing writes between iterations, so the size from the last one stands for them all.
        found = results.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["results"] = double(found);
}

// A day and a month of the 11 years around this one. The target is below 300 ms.
void BM_DayMonthQuery(benchmark::State &state)
{
    // 40 is a multiple of 4, so this day has a session, the four daily rows and the start of tag
    // 10. Day and month are written without leading zeros.
    const QDate day = dayBack(40);
    runSearch(state, QStringLiteral("%1.%2").arg(day.day()).arg(day.month()));
}
BENCHMARK(BM_DayMonthQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DayMonthYearQuery(benchmark::State &state)
{
    // The same day as in the query above, now with its year, so the two times can be compared.
    const QDate day = dayBack(40);
    runSearch(state, QStringLiteral("%1.%2.%3").arg(day.day()).arg(day.month()).arg(day.year()));
}
BENCHMARK(BM_DayMonthYearQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextQuery(benchmark::State &state)
{
    // Part of the type trail_running, which 1,250 of the 5,000 sessions have.
    runSearch(state, QStringLiteral("trail"));
}
BENCHMARK(BM_TextQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
