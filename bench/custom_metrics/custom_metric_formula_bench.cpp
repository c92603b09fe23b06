// Formula evaluations per second over ten years of daily query rows.
#include "core/value.h"
#include "custom_metrics/custom_metric_evaluator.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QHash>

#include <vector>

namespace {

using namespace zavoriz;

constexpr int kDays = 3653; // ten years
const QString kFormula =
    QStringLiteral("(garmin.training.distance / 1000) ^ 2 + garmin.sleep.sleep_score * 0.5 - "
                   "oura.sleep.hr_avg% + custom.load / (polar.activity.steps + 1)");

// One row per day with the formula's inputs among other metrics, as the metric query gives them.
const std::vector<ValueMap> &dailyRows()
{
    static const std::vector<ValueMap> rows = [] {
        std::vector<ValueMap> result;
        result.reserve(kDays);
        const QDateTime start(QDate(2015, 1, 1), QTime(0, 0));
        for (int day = 0; day < kDays; ++day) {
            ValueMap row;
            row.insert("date", start.addDays(day));
            row.insert("garmin.training.distance", 5000.0 + day % 97 * 31.5);
            row.insert("garmin.training.duration", int64_t(1800 + day % 60));
            row.insert("garmin.training.calories", int64_t(400 + day % 50));
            row.insert("garmin.sleep.sleep_score", int64_t(60 + day % 40));
            row.insert("garmin.sleep.duration", int64_t(25000 + day % 3000));
            row.insert("oura.sleep.hr_avg", 48.0 + day % 13 * 0.37);
            row.insert("oura.sleep.hrv", 55.0 + day % 17);
            row.insert("oura.stress.stress_high", int64_t(day % 300));
            row.insert("polar.activity.steps", int64_t(8000 + day % 5000));
            row.insert("polar.activity.calories", int64_t(2200 + day % 400));
            if (day % 5 != 0)
                row.insert("custom.load", 1.0 + day % 7 * 0.1); // missing on some days: reads as 0
            row.insert("garmin.activity.type", "running");
            result.push_back(std::move(row));
        }
        return result;
    }();
    return rows;
}

// The formula parsed once and evaluated on every day's row.
void BM_ParsedFormulaOverDailyRows(benchmark::State &state)
{
    const std::vector<ValueMap> &rows = dailyRows();
    const CustomMetricFormula formula = CustomMetricFormula::parse(kFormula);
    for (auto _ : state) {
        double sum = 0.0;
        for (const ValueMap &row : rows)
            sum += formula.evaluateRow(row).value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
}
BENCHMARK(BM_ParsedFormulaOverDailyRows);

// Through the evaluator by text and a name-to-number map per day, as a caller holding only the
// expression would (the evaluator's cache keeps it from parsing per day).
void BM_EvaluatorByTextOverDailyRows(benchmark::State &state)
{
    const std::vector<ValueMap> &rows = dailyRows();
    const CustomMetricEvaluator evaluator;
    const QStringList variables = evaluator.extractVariables(kFormula).variables;
    for (auto _ : state) {
        double sum = 0.0;
        for (const ValueMap &row : rows) {
            QHash<QString, double> values;
            for (const QString &variable : variables)
                values.insert(variable, row.value(variable).number().value_or(0.0));
            sum += evaluator.evaluate(kFormula, values).value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
}
BENCHMARK(BM_EvaluatorByTextOverDailyRows);

// Parsing the formula anew every day: what reusing the parsed form saves.
void BM_ParseEveryDayOverDailyRows(benchmark::State &state)
{
    const std::vector<ValueMap> &rows = dailyRows();
    for (auto _ : state) {
        double sum = 0.0;
        for (const ValueMap &row : rows)
            sum += CustomMetricFormula::parse(kFormula).evaluateRow(row).value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
}
BENCHMARK(BM_ParseEveryDayOverDailyRows);

// The tree alone, with the inputs already gathered per day.
void BM_TreeOnGatheredValues(benchmark::State &state)
{
    const std::vector<ValueMap> &rows = dailyRows();
    const CustomMetricFormula formula = CustomMetricFormula::parse(kFormula);
    const qsizetype count = formula.variables().size();
    std::vector<double> values;
    values.reserve(rows.size() * size_t(count));
    for (const ValueMap &row : rows)
        for (const QString &variable : formula.variables())
            values.push_back(row.value(variable).number().value_or(0.0));
    for (auto _ : state) {
        double sum = 0.0;
        for (size_t day = 0; day < rows.size(); ++day)
            sum += formula.evaluateSlots(
                std::span<const double>(values.data() + day * size_t(count), size_t(count)));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
}
BENCHMARK(BM_TreeOnGatheredValues);

} // namespace

BENCHMARK_MAIN();
