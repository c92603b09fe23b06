// Arbitrary bytes into the FIT activity import: decoding plus the conversion to a training session.

#include "training/fit/import/fit_parser.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)zavoriz::parseFit(std::span<const uint8_t>(data, size));
    return 0;
}
