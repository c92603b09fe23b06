// Arbitrary bytes into the wellness FIT reader, one way of reading them per run (the input's size
// picks it, so that a file stays a file): the file itself with every value of every record read by
// number and through its field objects, or the sleep, the daily activity or the monitoring
// parser (each of which decodes the file itself). The reader raises FitError for bad input;
// anything else escaping is a fault.

#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/parsers/monitoring_parser.h"
#include "fit_codec/parsers/sleep_parser.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A few definitions and some hundred small records fit in this (scripts/fuzz passes it as
// -max_len).
constexpr std::size_t maxInputBytes = 4096;

namespace {

void readEveryValue(std::span<const uint8_t> bytes)
{
    try {
        const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(bytes);
        for (const fit_codec::FitRecord &record : file.records()) {
            if (!record.message)
                continue;
            const fit_codec::DataMessage &m = *record.message;
            for (const fit_codec::FieldDefinition &d : m.definitionMessage()->fieldDefinitions()) {
                try {
                    (void)m.value(d.id);
                    (void)m.realValue(d.id);
                    (void)m.plainInteger(d.id);
                } catch (const fit_codec::FitError &) {
                }
            }
            for (const fit_codec::Field *f : m.fields())
                try {
                    (void)f->getValues();
                } catch (const fit_codec::FitError &) {
                }
        }
    } catch (const fit_codec::FitError &) {
    }
}

} // namespace

// The reader writes a line to standard output for each file whose header lacks ".FIT", that is
// for most fuzzed inputs: a formatted write per run that is none of the reader's work.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fit_codec::FitFile::setNoticeSink([](const std::string &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maxInputBytes)
        return 0;
    const std::span<const uint8_t> bytes(data, size);
    switch (size % 4) {
    case 0:
        readEveryValue(bytes);
        break;
    case 1:
        (void)fit_codec::parseSleep(bytes);
        break;
    case 2:
        (void)fit_codec::parseDailyActivity(bytes);
        break;
    default:
        try {
            (void)fit_codec::parseMonitoring(bytes);
        } catch (const fit_codec::FitError &) {
        }
        break;
    }
    return 0;
}
