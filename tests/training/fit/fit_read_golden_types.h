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

// `files`: the fixture files in the golden's order (name, bytes).
inline std::vector<NamedBytes> retypedInputs(const std::vector<NamedBytes> &files)
{
    std::vector<NamedBytes> out;
    for (const NamedBytes &f : files)
        for (uint32_t seed = 1; seed <= kRetypedCopies; ++seed)
            out.push_back({f.name + "/retyped_" + std::to_string(seed), retyped(f.bytes, seed)});
    return out;
}

inline constexpr uint32_t kTimedCopies = 24;
inline constexpr uint32_t kRelocatedCopies = 12;

inline std::vector<NamedBytes> timedInputs(const std::vector<NamedBytes> &files)
{
    std::vector<NamedBytes> out;
    for (const NamedBytes &f : files)
        for (uint32_t seed = 1; seed <= kTimedCopies; ++seed)
            out.push_back({f.name + "/timed_" + std::to_string(seed), timed(f.bytes, seed)});
    for (const NamedBytes &f : files)
        for (uint32_t seed = 1; seed <= kRelocatedCopies; ++seed)
            out.push_back({f.name + "/relocated_" + std::to_string(seed), relocated(f.bytes, seed)});
    return out;
}

} // namespace fitgolden
