// Arbitrary bytes into the wellness FIT reader: the file itself, then the sleep and daily
// activity parsers. The reader raises FitError for bad input; anything else escaping is a fault.

#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/parsers/monitoring_parser.h"
#include "fit_codec/parsers/sleep_parser.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    try {
        (void)fit_codec::FitFile::fromBytes(bytes);
    } catch (const fit_codec::FitError &) {
    }
    (void)fit_codec::parseSleep(bytes);
    (void)fit_codec::parseDailyActivity(bytes);
    try {
        (void)fit_codec::parseMonitoring(bytes);
    } catch (const fit_codec::FitError &) {
    }
    return 0;
}
