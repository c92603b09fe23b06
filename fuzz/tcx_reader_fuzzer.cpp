// Arbitrary text into the TCX activity reader.

#include "training/tcx/tcx_parser.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)zavoriz::parseTcx(QString::fromUtf8(bytes));
    return 0;
}
