// Speed of the script interpreter: a typical session script over a few thousand samples
// (loops, arithmetic, map building), and the cost of compiling a script.
#include "dart/script.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times two halves of the interpreter's work apart: running a compiled script over a generated
// session, and compiling the script's text. The run benchmark compiles once and calls the same
// program again and again; the other compiles anew in each pass.
const char *const sessionScript = R"(
import 'dart:math';

dynamic hr_zones(Map<String, dynamic> session, List<Map<String, dynamic>> preCalculatedMetrics) {
  final List samples = session['samples'];
  final zones = <String, int>{};
  double total = 0;
  var maxHr = 0;
  for (final s in samples) {
    final hr = s['hr'] as int;
    total += hr;
    maxHr = max(maxHr, hr);
    final zone = hr < 120 ? 'z1' : hr < 140 ? 'z2' : hr < 160 ? 'z3' : 'z4';
    zones[zone] = (zones[zone] ?? 0) + 1;
  }
  final avg = samples.isEmpty ? 0.0 : total / samples.length;
  final trimp = samples.fold(0.0, (acc, s) => acc + (s['hr'] - 60) / 120.0);
  return {'avg_hr': avg, 'max_hr': maxHr, 'zones': zones, 'trimp': trimp, 'summary': 'avg ${avg.toStringAsFixed(1)}'};
}
)";

// Heart rates step by 7 within 100 to 189 (100, 107, 114 and so on), and every 90 samples visit
// each value once, so all four zone branches of the script are taken.
dart::Value makeSession(int n)
{
    std::vector<dart::Value> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back(dart::Value::stringMap({{"hr", dart::Value::integer(100 + (i * 7) % 90)},
                                                  {"t", dart::Value::integer(i)},
                                                  {"speed", dart::Value::number(3.0 + (i % 10) * 0.1)}}));
    return dart::Value::stringMap({{"samples", dart::Value::list(std::move(samples))}});
}

void SessionScriptSamples(benchmark::State &state)
{
    // Compiled outside the loop, so the timed part is the call alone.
    auto compiled = dart::Program::compile(sessionScript);
    const dart::Value session = makeSession(int(state.range(0)));
    const dart::Value pre = dart::Value::list({});
    for (auto _ : state) {
        // Arguments go by position: the session first, then the list of earlier metrics, empty
        // here since the script does not read it.
        dart::RunResult r = compiled.program->call("hr_zones", {session, pre});
        if (!r.ok())
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.value);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));   // samples per second
}
// Two sizes show whether the time grows in line with the samples; samples per second should then
// stay about level.
BENCHMARK(SessionScriptSamples)->Arg(1000)->Arg(5000);

void CompileScript(benchmark::State &state)
{
    for (auto _ : state) {
        auto compiled = dart::Program::compile(sessionScript);
        benchmark::DoNotOptimize(compiled.program);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(std::char_traits<char>::length(sessionScript)));
}
BENCHMARK(CompileScript);

}  // namespace

BENCHMARK_MAIN();
