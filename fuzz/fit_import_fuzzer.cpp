// Arbitrary bytes into the FIT activity import: decoding plus the conversion to a training session.

#include "fuzz_log.h"
#include "training/fit/import/fit_parser.h"
#include "utils/time_utils.h"

#include <cstddef>
#include <cstdint>
#include <span>

// A session, a lap and a few records fit in this (scripts/fuzz passes it as -max_len).
constexpr std::size_t maxInputBytes = 4096;

// The zone pinned as the app does at start (each local time conversion then no longer reads the
// zone file), and the import's warnings dropped.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zavoriz::pinLocalTimeZone();
    zavoriz::dropLogEvents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maxInputBytes)
        return 0;
    (void)zavoriz::parseFit(std::span<const uint8_t>(data, size));
    return 0;
}
