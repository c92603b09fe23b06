// Arbitrary bytes into the FIT decoder, then every value of every decoded message read back.

#include "training/fit/codec/fit_file.h"

#include <cstddef>
#include <cstdint>
#include <span>

// A few definitions, messages and developer fields, and a second chained part, fit in this; more
// bytes only make each run longer (scripts/fuzz passes it as -max_len).
constexpr std::size_t maxInputBytes = 4096;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maxInputBytes)
        return 0;
    const auto decoded = fit::FitFile::fromBytes(std::span<const uint8_t>(data, size));
    if (!decoded)
        return 0;
    for (const fit::DataMessage *message : decoded->dataMessages()) {
        (void)message->name();
        (void)message->impliedTimestamp();
        for (const fit::Field &field : message->fields()) {
            (void)message->value(field.id());
            (void)message->getReal(field.id());
            (void)message->getText(field.id());
            (void)message->getValues(field.id());
            (void)message->getTimestamp(field.id());
        }
        for (const fit::DeveloperField &developer : message->developerFields())
            (void)developer.field.getValue();
    }
    // What was decoded must encode again (CRCs and sizes were checked on the way in).
    (void)decoded->toBytes();
    return 0;
}
