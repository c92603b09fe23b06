#pragma once

#include "core/custom_script_evaluate_result.h"
#include "core/custom_zavoriz_script.h"
#include "custom_metrics/script_logger.h"

#include "dart/value.h"

#include <QFuture>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace dart {
class Program;
}

namespace zavoriz {

// Limits of one script run: user scripts are untrusted, so every run ends at the first limit.
struct ScriptRunLimits {
    uint64_t maxSteps = 100'000'000;
    std::chrono::milliseconds timeLimit{5000};
    size_t maxMemory = size_t(256) << 20; // what the run's own objects may hold at once
};

// Runs user scripts in the Dart interpreter: wraps the source in a generated program with a
// global logger and one entry function, converts values both ways, and gathers every failure
// and logged line into a CustomScriptEvaluateResult. Stateless; the synchronous operations may
// run on any thread (each run compiles its own program). The run… forms do the same work on
// the thread pool and never block the caller.
class CustomScriptEvaluator final {
public:
    // A session script on one parameter map: originalResult is one map.
    static CustomScriptEvaluateResult evaluateSingle(const CustomZavorizScript &script, const ValueMap &parameters,
                                                     const ScriptRunLimits &limits = {});
    // A session script on many maps: originalResult is a list with one map per input map.
    // preCalculatedMetricValues is passed to scripts whose function takes a second parameter.
    static CustomScriptEvaluateResult evaluate(const CustomZavorizScript &script, const QList<ValueMap> &parameters,
                                               const ValueList &preCalculatedMetricValues = {},
                                               const ScriptRunLimits &limits = {});
    // A date script on daily rows (sorted by date before the run).
    static CustomScriptEvaluateResult evaluateScriptWithHistoricalData(const CustomZavorizScript &script,
                                                                       const QList<ValueMap> &rows,
                                                                       const ScriptRunLimits &limits = {});

    static QFuture<CustomScriptEvaluateResult> runSingle(const CustomZavorizScript &script, const ValueMap &parameters,
                                                         const ScriptRunLimits &limits = {});
    static QFuture<CustomScriptEvaluateResult> runMany(const CustomZavorizScript &script, const QList<ValueMap> &parameters,
                                                       const ValueList &preCalculatedMetricValues = {},
                                                       const ScriptRunLimits &limits = {});
    static QFuture<CustomScriptEvaluateResult> runWithHistoricalData(const CustomZavorizScript &script,
                                                                     const QList<ValueMap> &rows,
                                                                     const ScriptRunLimits &limits = {});

    // The program around a script: its text, a new empty logger and the entry function's name
    // ("<name>_with_logs").
    struct GeneratedProgram {
        QString text;
        ScriptLogger logger;
        QString entryFunction;
    };
    static GeneratedProgram createScriptWithLoggerAndFunction(const QString &source, const QString &name,
                                                              bool isDateScript = false);

    // Conversions between app values and interpreter values.
    static dart::Value convertMapForEval(const ValueMap &map);
    static dart::Value convertValueForEval(const Value &value);   // a value of a map
    static Value convertEvalResultToDart(const dart::Value &value, dart::Program *program = nullptr);
};

}  // namespace zavoriz
