// A formula metric computed by the temporal evaluator over ten years of day rows, beside the
// parsed formula evaluated on the same rows. Reports "ratio": the evaluator's time over the
// formula's (the target is at most 3). The evaluator is handed its rows as the metric query
// hands them over (moved, its own); making them is not timed.
#include "custom_metrics/custom_metric_formula.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "custom_metrics/temporal_custom_metric_evaluator.h"
#include "utils/heap_settings.h"
#include "utils/time_utils.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace zavoriz;

// Ten years from 2015-01-01 hold three leap days (2016, 2020 and 2024): 3650 + 3 = 3653.
constexpr int kTemporalDays = 3653;
// On day 0 the distance is 5000 and the sleep score 60, so the result is 5 ^ 2 + 60 * 0.5 = 55.
const QString kTemporalFormula = QStringLiteral("(garmin.training.distance / 1000) ^ 2 + garmin.sleep.sleep_score * 0.5");

// Built on the first call, which comes after main has pinned the local time zone. The rows and the
// queried range both start from this one instant.
const QDateTime &firstDay()
{
    static const QDateTime day(QDate(2015, 1, 1), QTime(0, 0), Qt::LocalTime);
    return day;
}

ValueList temporalRows()
{
    ValueList rows;
    rows.reserve(kTemporalDays);
    for (int day = 0; day < kTemporalDays; ++day) {
        ValueMap row;
        row.insert("date", firstDay().addDays(day));
        row.insert("garmin.training.distance", 5000.0 + day % 97 * 31.5);
        row.insert("garmin.training.calories", int64_t(400 + day % 50));
        row.insert("garmin.sleep.sleep_score", int64_t(60 + day % 40));
        row.insert("garmin.sleep.duration", int64_t(25000 + day % 3000));
        rows.push_back(Value(std::move(row)));
    }
    return rows;
}

void BM_FormulaMetricOverTenYears(benchmark::State &state)
{
    // Declared first so that it is destroyed last: the folder has to outlive the repositories that
    // were given its path.
    QTemporaryDir dir;
    FileCustomMetricRepository metrics(dir.path());
    FileCustomScriptRepository scripts(metrics, dir.path());
    CustomMetric metric;
    metric.name = "custom.load";
    metric.expression = kTemporalFormula;
    // The save is waited for, so the metric is stored before the evaluator is asked for
    // custom.load by name.
    metrics.saveCustomMetric(metric).waitForFinished();
    TemporalCustomMetricEvaluator evaluator(&metrics, &scripts);
    const ValueList rows = temporalRows();
    // The range ends at the start of 2025-01-01, the day after the last row.
    const DateTimeRange range{firstDay(), firstDay().addDays(kTemporalDays)};
    const CustomMetricFormula formula = CustomMetricFormula::parse(kTemporalFormula);

    double evaluatorSeconds = 0, formulaSeconds = 0;
    for (auto _ : state) {
        // Three spans are cut from each iteration: t0 to t1a is the formula, t1a to t1 the copying
        // of the rows, t1 to t2 the evaluator. The benchmark's own time covers all three, so the
        // comparison has to be read from the counters.
        const auto t0 = std::chrono::steady_clock::now();
        double sum = 0;
        for (const Value &row : rows)
            sum += formula.evaluateRow(row.asMap()).value;
        benchmark::DoNotOptimize(sum);
        const auto t1a = std::chrono::steady_clock::now();
        ValueList handed;
        handed.reserve(rows.size());
        for (const Value &row : rows) {
            // Built key by key, as the query's rows are.
            ValueMap own;
            for (const auto &[key, value] : row.asMap())
                own.insert(key, value);
            handed.push_back(Value(std::move(own)));
        }
        const auto t1 = std::chrono::steady_clock::now();
        // The rows are moved in and cannot be used again, which is why a new copy is made in each
        // iteration.
        const ValueList out = evaluator.evaluateTemporalMetricsForDateRangeNow({"custom.load"}, range, std::move(handed));
        benchmark::DoNotOptimize(out.size());
        const auto t2 = std::chrono::steady_clock::now();
        formulaSeconds += std::chrono::duration<double>(t1a - t0).count();
        evaluatorSeconds += std::chrono::duration<double>(t2 - t1).count();
        // The evaluator is expected to give one row per day; any other number marks the run as
        // failed, since its time would not be comparable.
        if (out.size() != size_t(kTemporalDays))
            state.SkipWithError("wrong number of day rows");
    }
    state.counters["formula_ms"] = benchmark::Counter(formulaSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["evaluator_ms"] = benchmark::Counter(evaluatorSeconds * 1000, benchmark::Counter::kAvgIterations);
    // Total time over total time, so the ratio is not an average of per-iteration ratios.
    state.counters["ratio"] = formulaSeconds > 0 ? evaluatorSeconds / formulaSeconds : 0;
}
BENCHMARK(BM_FormulaMetricOverTenYears)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of using BENCHMARK_MAIN because the heap, the time zone and the application
// object must be set up before any benchmark runs.
int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
