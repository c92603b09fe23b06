/*
 * Keeps one process-wide script runner and forwards runs to it; registering again replaces the
 * earlier one. Until a runner is set, a run gives an already finished future with an error in its
 * result.
 */
#include "core/custom_script_runs.h"

#include <QPromise>

namespace zavoriz {

namespace {

CustomScriptRun &registeredRun()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static CustomScriptRun run;
    return run;
}

} // namespace

void registerCustomScriptRun(CustomScriptRun run)
{
    registeredRun() = std::move(run);
}

QFuture<CustomScriptEvaluateResult> runCustomScript(const CustomZavorizScript &script,
                                                    const QList<ValueMap> &parameters)
{
    if (const CustomScriptRun &run = registeredRun())
        return run(script, parameters);
    QPromise<CustomScriptEvaluateResult> promise;
    promise.start();
    promise.addResult(CustomScriptEvaluateResult{
        Value(ValueMap()), {QStringLiteral("No script runner is registered")}, {}});
    promise.finish();
    return promise.future();
}

} // namespace zavoriz
