#pragma once

#include "core/value.h"

#include <QStringList>

namespace zavoriz {

// The result of every user-script run. Failures are reported in `errors` (empty on success)
// instead of being thrown; callers decide from it whether to use `originalResult`.
struct CustomScriptEvaluateResult {
    Value originalResult;   // a map, or a list of maps
    QStringList errors;
    QStringList logs;       // the lines the script logged, in order

    bool operator==(const CustomScriptEvaluateResult &) const = default;
};

}  // namespace zavoriz
