// The planner's JSON stores on real files: reading 500 templates of twenty steps each, saving
// 50 and 500 of them one by one (each save writes the file; the cost per save should grow
// with the file's bytes only), and the planned sessions of one month out of 5,000.
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace zavoriz;

// Times the two file stores on generated data: reading all templates, saving them one at a time,
// and picking one month out of many planned sessions. Templates go in through the store's own
// save, since saving is part of what is measured. Planned sessions are encoded and written as one
// file, which the store then reads. Each benchmark has its own temporary directory, so none meets
// the files of another.
TrainingSessionTemplate twentyStepTemplate(int n)
{
    TrainingSessionTemplate t;
    t.id = QStringLiteral("template_%1").arg(n);
    t.title = QStringLiteral("Intervals %1").arg(n);
    t.workoutType = WorkoutType::Run;
    t.createdDate = QDateTime(QDate(2025, 1, 1), QTime(8, 0));
    t.totalTimePlanned = 1.25;
    t.distancePlanned = 12000;
    for (int i = 0; i < 20; ++i) {
        WorkoutStep step;
        // Work and rest alternate, starting with work, and lengths run from 180 to 199 seconds, so
        // no two steps are alike.
        step.intensityClass = i % 2 ? IntensityClass::Rest : IntensityClass::Active;
        step.name = QStringLiteral("Step %1").arg(i + 1);
        step.length = Length{LengthUnit::Second, 180.0 + i};
        step.intensityTarget = IntensityTarget{IntensityUnit::HeartRate, 150, 145, 155};
        t.structure.push_back(step);
    }
    return t;
}

void BM_GetTemplates500(benchmark::State &state)
{
    QTemporaryDir dir;
    FileTrainingSessionTemplateRepository store(dir.path());
    // Filling the store is outside the timed loop, which measures reads of all 500 templates.
    for (int i = 0; i < 500; ++i)
        store.saveTemplate(twentyStepTemplate(i)).waitForFinished();
    for (auto _ : state) {
        const QList<TrainingSessionTemplate> all = store.getTemplates().result();
        benchmark::DoNotOptimize(all.size());
    }
}
BENCHMARK(BM_GetTemplates500)->Unit(benchmark::kMillisecond);

void BM_SaveTemplatesOneByOne(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        // A new directory for each pass, so the file starts out missing and grows from the first
        // template to the last.
        QTemporaryDir dir;
        FileTrainingSessionTemplateRepository store(dir.path());
        for (int i = 0; i < count; ++i)
            store.saveTemplate(twentyStepTemplate(i)).waitForFinished();
        benchmark::DoNotOptimize(store.getTemplates().result().size());
    }
    // The two flags turn the value into time divided by it, for one iteration. With 500 saves in 2
    // seconds that is 2 / 0.5 = 4, the milliseconds per save.
    state.counters["per_save_ms"] =
        benchmark::Counter(double(count) / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// CPU time is taken over the whole process, so work the store does on other threads is counted in
// the time and in the per-save figure.
BENCHMARK(BM_SaveTemplatesOneByOne)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

void BM_PlannedSessionsOfAMonthOutOf5000(benchmark::State &state)
{
    QTemporaryDir dir;
    FilePlannedTrainingSessionRepository store(dir.path());
    QList<PlannedTrainingSession> sessions;
    for (int i = 0; i < 5000; ++i) {
        PlannedTrainingSession s;
        s.id = QStringLiteral("planned-%1").arg(i);
        s.templateId = QStringLiteral("template_%1").arg(i % 50);
        // Two sessions a day, even numbers at 07:00 and odd ones at 18:00, from January 2020 into
        // November 2026.
        s.scheduledDate = QDateTime(QDate(2020, 1, 1).addDays(i / 2), QTime(i % 2 ? 18 : 7, 0));
        s.createdDate = s.scheduledDate;
        sessions.append(s);
    }
    // One write of the whole list, as the store keeps it.
    QFile file(QDir(dir.path()).filePath(QString::fromLatin1(FilePlannedTrainingSessionRepository::fileName)));
    file.open(QIODevice::WriteOnly);
    file.write(FilePlannedTrainingSessionRepository::encode(sessions));
    file.close();
    const QDateTime start(QDate(2023, 5, 1), QTime(0, 0));
    // The end is late on the 31st, so that day's 18:00 session is included: 31 days of two make 62
    // sessions, planned-2432 to planned-2493.
    const QDateTime end(QDate(2023, 5, 31), QTime(23, 59));
    for (auto _ : state) {
        const QList<PlannedTrainingSession> month = store.getPlannedSessionsForDateRange(start, end).result();
        benchmark::DoNotOptimize(month.size());
    }
}
BENCHMARK(BM_PlannedSessionsOfAMonthOutOf5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Comes before the application object, so that Qt's own allocations are made on the heap as
    // set up here.
    zavoriz::setUpHeap();   // as the app does first thing
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
