// Arbitrary text compiled as a script; when it compiles and has a main, main runs under tight
// limits. Compile errors and script errors are normal results; crashes and hangs are faults.

#include "dart/script.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A script of some functions and loops fits in this (scripts/fuzz passes it as -max_len).
constexpr std::size_t maxInputBytes = 4096;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maxInputBytes)
        return 0;
    const std::string_view source(reinterpret_cast<const char *>(data), size);
    auto compiled = dart::Program::compile(source);
    if (!compiled.program || !compiled.program->hasFunction("main"))
        return 0;
    dart::RunLimits limits;
    limits.maxSteps = 200'000;
    limits.timeLimit = std::chrono::milliseconds(2000);
    limits.maxMemory = size_t(128) << 20;
    dart::RunResult run = compiled.program->call("main", {}, limits);
    if (run.ok())
        (void)compiled.program->toText(*run.value, limits);
    return 0;
}
