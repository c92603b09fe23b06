#pragma once

#include "dart/value.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dart {

// A compile error with its 1-based position in the source.
struct SourceError {
    std::string message;
    int line = 0;
    int column = 0;
    std::string toString() const;   // "Syntax error at line 3, column 7: Expected ';' but found '}'"
};

// What one call may use. Scripts are untrusted: every run ends at the first limit reached.
struct RunLimits {
    uint64_t maxSteps = 200'000'000;
    std::chrono::milliseconds timeLimit{10'000};
    int maxCallDepth = 400;
    // Bytes the run's own objects may hold at once (texts, elements, objects), counted by the
    // interpreter as it makes and frees them, so the bound is the same on every machine. Scripts
    // compute metrics from a session's values or a list of daily rows (a few MB even over
    // years), and several runs may go at once on the thread pool: 256 MiB leaves room, and a list
    // of the largest length (10,000,000 elements, 320 MB) is refused before it is made.
    size_t maxMemory = size_t(256) << 20;
};

struct RunResult {
    std::optional<Value> value;   // set on success
    std::string error;            // Dart's message of the uncaught error, with its line
    std::string output;           // everything print() wrote, one line each
    uint64_t steps = 0;
    bool ok() const { return value.has_value(); }
};

struct ProgramImpl;

// A compiled script: its top-level functions, classes and variables. Offers no file, network,
// process or environment access. One thread at a time may use a program; programs share nothing.
class Program {
public:
    struct CompileResult;
    static CompileResult compile(std::string_view source);

    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool hasFunction(const std::string &name) const;
    // Number of positional parameters (required and optional) of a top-level function, or -1.
    int positionalParameterCount(const std::string &name) const;
    // Calls of the top-level function `name` that leave out trailing positional parameters get
    // these values for them (element 0 fills the first parameter left out after the given ones).
    void setImplicitArguments(const std::string &name, std::vector<Value> values);

    RunResult call(const std::string &name, const std::vector<Value> &arguments, const RunLimits &limits = {});

    // Dart's toString of any value, running toString overrides of script classes.
    std::string toText(const Value &value, const RunLimits &limits = {});

private:
    Program();
    std::unique_ptr<ProgramImpl> m_impl;
    friend struct ProgramImpl;
};

struct Program::CompileResult {
    std::unique_ptr<Program> program;
    std::optional<SourceError> error;
};

}  // namespace dart
