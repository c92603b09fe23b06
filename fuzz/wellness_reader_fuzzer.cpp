// Arbitrary bytes into the wellness FIT reader: the file itself with every value of every record
// read by number and through its field objects, then the sleep and daily activity parsers. The
// reader raises FitError for bad input; anything else escaping is a fault.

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
    (void)fit_codec::parseSleep(bytes);
    (void)fit_codec::parseDailyActivity(bytes);
    try {
        (void)fit_codec::parseMonitoring(bytes);
    } catch (const fit_codec::FitError &) {
    }
    return 0;
}
