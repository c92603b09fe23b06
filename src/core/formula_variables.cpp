#include "core/formula_variables.h"

#include <mutex>

namespace zavoriz {

namespace {

struct Registered {
    std::mutex mutex;
    FormulaVariablesReader reader;
};

Registered &registered()
{
    static Registered r;
    return r;
}

} // namespace

void registerFormulaVariablesReader(FormulaVariablesReader reader)
{
    std::lock_guard lock(registered().mutex);
    registered().reader = std::move(reader);
}

const FormulaVariablesReader &formulaVariablesReader()
{
    // Registered once at start-up and never replaced while queries run.
    std::lock_guard lock(registered().mutex);
    return registered().reader;
}

} // namespace zavoriz
