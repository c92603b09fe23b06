/*
 * Validates and decodes UTF-8 by stepping through the bytes one well-formed sequence at a time.
 * Both public functions take the length at an index from one helper, so they agree on what is
 * malformed.
 */
#include "fit_codec/utils/utf8.h"

namespace fit_codec::utf8 {
namespace {

// Length of the well-formed sequence starting at i, or 0.
size_t sequenceLength(std::span<const uint8_t> b, size_t i)
{
    const uint8_t c = b[i];
    if (c < 0x80)
        return 1;
    size_t n = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // E0 80 80 would spell U+0000 in three bytes, so the second byte after E0 starts at A0.
        if (c == 0xE0)
            lo = 0xA0;
        // ED A0 80 would be the surrogate U+D800.
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // Must come before the reads below; a sequence cut off by the end counts as malformed.
    if (i + n > b.size())
        return 0;
    if (b[i + 1] < lo || b[i + 1] > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (b[i + k] < 0x80 || b[i + k] > 0xBF)
            return 0;
    return n;
}

} // namespace

bool isValid(std::span<const uint8_t> bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = sequenceLength(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string decodeLossy(std::span<const uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = sequenceLength(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skips one byte only, so a trailing E2 82 gives two replacements.
            ++i;
        } else {
            out.append(reinterpret_cast<const char *>(bytes.data() + i), n);
            i += n;
        }
    }
    return out;
}

} // namespace fit_codec::utf8
