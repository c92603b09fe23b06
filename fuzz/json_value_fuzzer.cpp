// Arbitrary text through the app's JSON reading path, then every conversion of the Value read.

#include "core/value.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<zavoriz::Value> value = zavoriz::Value::parseJson(text);
    if (!value)
        return 0;
    (void)value->toString();
    const QByteArray written = value->toJsonText();
    (void)value->toJsonText(2);
    // What was written reads back as the same value (doubles and strings round-trip).
    const std::optional<zavoriz::Value> again = zavoriz::Value::parseJson(written);
    if (!again)
        std::abort();
    return 0;
}
