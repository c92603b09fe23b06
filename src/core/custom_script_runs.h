#pragma once

#include "core/custom_script_evaluate_result.h"
#include "core/custom_zavoriz_script.h"
#include "core/value.h"

#include <QFuture>
#include <QList>

#include <functional>

namespace zavoriz {

// Runs of user scripts for the features below the custom metrics (the script series of a
// multi-session graph). The custom metrics register their evaluator at start-up, before the first
// run (the app, zavoriz-tool and the tests do it through registerFeatureQueries()). A run without
// a registered runner finishes at once with an error. Safe to call from any thread once the
// runner is registered; the runner must not be replaced while a run starts.
using CustomScriptRun = std::function<QFuture<CustomScriptEvaluateResult>(const CustomZavorizScript &script,
                                                                          const QList<ValueMap> &parameters)>;

void registerCustomScriptRun(CustomScriptRun run);

// The script's entry function over each map of parameters, as the registered runner runs it.
QFuture<CustomScriptEvaluateResult> runCustomScript(const CustomZavorizScript &script,
                                                    const QList<ValueMap> &parameters);

} // namespace zavoriz
