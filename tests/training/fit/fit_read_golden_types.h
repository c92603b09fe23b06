#pragma once

// The inputs of tests/fixtures/fit/read_golden_types.txt: each real file of the fixtures with its
// definitions' base types changed (fitgolden::retyped), in the order the golden lists them; and
// of read_golden_times.txt: each with its records' times given in other ways (fitgolden::timed)
// or, after those, with its records under other local types (fitgolden::relocated).
#include "training/fit/fit_read_account.h"

#include <string>
#include <vector>

namespace fitgolden {

struct NamedBytes {
    std::string name;
    Bytes bytes;
};

inline constexpr uint32_t kRetypedCopies = 24;
inline constexpr uint32_t kTimedCopies = 24;
inline constexpr uint32_t kRelocatedCopies = 12;

// Appends `copies` changed copies of each file, named "<file>/<kind>_<seed>".
template <typename Change>
void appendCopies(std::vector<NamedBytes> &out, const std::vector<NamedBytes> &files, const char *kind,
                  uint32_t copies, Change change)
{
    for (const NamedBytes &f : files)
        for (uint32_t seed = 1; seed <= copies; ++seed)
            out.push_back({f.name + "/" + kind + "_" + std::to_string(seed), change(f.bytes, seed)});
}

// `files`: the fixture files in the golden's order (name, bytes).
inline std::vector<NamedBytes> retypedInputs(const std::vector<NamedBytes> &files)
{
    std::vector<NamedBytes> out;
    appendCopies(out, files, "retyped", kRetypedCopies, retyped);
    return out;
}

inline std::vector<NamedBytes> timedInputs(const std::vector<NamedBytes> &files)
{
    std::vector<NamedBytes> out;
    appendCopies(out, files, "timed", kTimedCopies, timed);
    appendCopies(out, files, "relocated", kRelocatedCopies, relocated);
    return out;
}

} // namespace fitgolden
