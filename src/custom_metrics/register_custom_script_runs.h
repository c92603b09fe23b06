#pragma once

namespace zavoriz {

// Registers the script evaluator as the runner of user scripts for the features below the
// custom metrics (core/custom_script_runs.h). Once, before the first run.
void registerCustomScriptRuns();

} // namespace zavoriz
