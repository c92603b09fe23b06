// The planning calendar on a real SQLite file and planned-session store: loading a month that
// holds 2,000 planned sessions (300 of them linked) and 3,000 recorded ones, and the link status
// of 2,000 planned sessions.
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/training_session_entity.h"
#include "planning/calendar/calendar_state.h"
#include "planning/session_links/database_session_link_repository.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>

namespace {

using namespace zavoriz;

// Builds one generated data set and times two readers of it: the calendar's month reload and the
// link status lookup. Planned sessions go into the store's JSON file, recorded sessions and links
// into SQLite, and the linking service joins the two sides by id. Both kinds of session are spread
// over the 42 days from this Monday, 24 February to 6 April. Counters report what was found, so a
// run that loads too little shows in its output.
const QDate kMonday(2025, 2, 24);   // the first day the month view of March 2025 shows

// Blocks in an event loop until the future has finished (its continuations run on this thread).
void waitFor(const QFuture<void> &future)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    // Connected before the future is set, so that its finish cannot slip by unnoticed.
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    // A future that has already finished needs no event loop.
    if (!watcher.isFinished())
        loop.exec();
}

// The order of the members matters: the linking service takes the two repositories and the
// database, so they come before it and are destroyed after it, and the directory outlives them
// all.
struct CalendarData {
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    FilePlannedTrainingSessionRepository planned{dir.path()};
    DatabaseSessionLinkRepository links{db};
    SessionLinkingService linking{links, planned, db};
    QList<PlannedTrainingSession> sessions;

    CalendarData()
    {
        db.write<qint64>([](Connection &c) { return c.execute(QStringLiteral("PRAGMA foreign_keys = OFF")); }).waitForFinished();
        for (int i = 0; i < 2000; ++i) {
            PlannedTrainingSession s;
            s.id = QStringLiteral("planned-%1").arg(i);
            s.templateId = QStringLiteral("template_%1").arg(i % 40);
            // Each day gets 47 or 48 sessions at varied times. Session 50, for example, falls on
            // day 8 of the view, 4 March, at 10:50.
            s.scheduledDate = QDateTime(kMonday.addDays(i % 42), QTime(5 + i % 15, (i * 7) % 60));
            s.createdDate = s.scheduledDate;
            sessions.append(s);
        }
        QFile file(QDir(dir.path()).filePath(QString::fromLatin1(FilePlannedTrainingSessionRepository::fileName)));
        file.open(QIODevice::WriteOnly);
        // The whole list is written once in the store's own encoding and under its own file name,
        // instead of 2,000 separate saves.
        file.write(FilePlannedTrainingSessionRepository::encode(sessions));
        file.close();
        db.transaction<qint64>([](Connection &c) {
              for (int i = 0; i < 3000; ++i) {
                  TrainingSessionEntity row;
                  row.id = QStringLiteral("recorded-%1").arg(i);
                  row.type = i % 3 ? QStringLiteral("running") : QStringLiteral("cycling");
                  row.integration = QStringLiteral("garmin");
                  // The same 42 days, so all 3,000 fall inside the view, 71 or 72 on each day.
                  row.startTime = QDateTime(kMonday.addDays(i % 42), QTime(6 + i % 14, (i * 11) % 60));
                  row.endTime = row.startTime->addSecs(3600);
                  row.durationSeconds = 3600;
                  row.totalDistance = 10000;
                  row.hrAverage = 140;
                  insertRow(c, trainingSessionsTable(), row);
              }
              // Each sixth planned session is linked, from planned-0 to planned-1794, to
              // recorded-0 up to recorded-299. No session on either side is used twice, so 300
              // planned sessions count as linked.
              for (int i = 0; i < 300; ++i)
                  c.execute(QStringLiteral("INSERT INTO session_links (id, planned_session_id, training_session_id, link_type, "
                                           "created_date, notes) VALUES (?, ?, ?, 1, 0, NULL)"),
                            {Value(QStringLiteral("link-%1").arg(i)), Value(QStringLiteral("planned-%1").arg(i * 6)),
                             Value(QStringLiteral("recorded-%1").arg(i))});
              return qint64(0);
          })
            .waitForFinished();
    }
};

void BM_MonthLoad(benchmark::State &state)
{
    CalendarData data;
    // The fixed time, noon on 5 March 2025, keeps the view on March whatever day the benchmark
    // runs. The two registered arguments run it with the flag set and cleared.
    CalendarState calendar(CalendarState::Services{&data.planned, &data.linking, &data.db}, state.range(0) != 0, nullptr,
                           QDateTime(QDate(2025, 3, 5), QTime(12, 0)));
    // One load before the timing, so the loop measures reloads of a view that is already filled.
    waitFor(calendar.reloadCurrentView());
    for (auto _ : state)
        waitFor(calendar.reloadCurrentView());
    qsizetype planned = 0;
    qsizetype recorded = 0;
    // Asks day by day across the six weeks, since the calendar hands sessions out by date.
    for (int d = 0; d < 42; ++d) {
        planned += calendar.getPlannedSessionsForDate(kMonday.addDays(d).startOfDay()).size();
        recorded += calendar.getTrainingSessionsForDate(kMonday.addDays(d).startOfDay()).size();
    }
    state.counters["planned"] = double(planned);
    state.counters["recorded"] = double(recorded);
}
BENCHMARK(BM_MonthLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LinkStatusOf2000(benchmark::State &state)
{
    CalendarData data;
    qsizetype linked = 0;
    for (auto _ : state) {
        const QHash<QString, SessionLinkStatus> status = data.linking.getSessionLinkingStatus(data.sessions).result();
        // Iterating a QHash gives its values, so this counts statuses, not keys; 300 are expected.
        linked = std::count_if(status.begin(), status.end(), [](const SessionLinkStatus &s) { return s.isLinked; });
    }
    state.counters["linked"] = double(linked);
}
BENCHMARK(BM_LinkStatusOf2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    // The event loop in waitFor needs an application object, so it is made before the benchmarks
    // run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
