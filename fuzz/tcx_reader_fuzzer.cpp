// Arbitrary text into the TCX activity reader.

#include "training/tcx/tcx_parser.h"
#include "utils/time_utils.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// An activity with two laps of a few trackpoints each fits in this (scripts/fuzz passes it as
// -max_len).
constexpr std::size_t maxInputBytes = 8192;

// As the app does at start: each local time conversion then no longer reads the zone file.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zavoriz::pinLocalTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maxInputBytes)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)zavoriz::parseTcx(QString::fromUtf8(bytes));
    return 0;
}
