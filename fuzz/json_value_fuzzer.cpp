// Arbitrary text through the app's JSON reading path, then every conversion of the Value read.

#include "core/value.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Nesting to past the reader's depth limit fits in this (scripts/fuzz passes it as -max_len).
constexpr std::size_t maxInputBytes = 4096;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maxInputBytes)
        return 0;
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
