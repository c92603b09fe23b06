#pragma once

// The inputs of tests/fixtures/fit/read_golden_types.txt: each real file of the fixtures with its
// definitions' base types changed (fitgolden::retyped), in the order the golden lists them.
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

} // namespace fitgolden
