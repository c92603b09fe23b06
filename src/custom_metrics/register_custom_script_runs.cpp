/*
 * Hands script runs requested through the core hook to the script evaluator, passing the whole
 * list of parameter maps in one call.
 */
#include "custom_metrics/register_custom_script_runs.h"

#include "core/custom_script_runs.h"
#include "custom_metrics/custom_script_evaluator.h"

namespace zavoriz {

void registerCustomScriptRuns()
{
    registerCustomScriptRun([](const CustomZavorizScript &script, const QList<ValueMap> &parameters) {
        return CustomScriptEvaluator::runMany(script, parameters);
    });
}

} // namespace zavoriz
