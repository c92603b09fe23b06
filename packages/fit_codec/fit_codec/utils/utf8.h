#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fit_codec::utf8 {

// True when the bytes are well-formed UTF-8.
bool isValid(std::span<const uint8_t> bytes);
// The bytes as UTF-8 text, each malformed sequence replaced by U+FFFD.
std::string decodeLossy(std::span<const uint8_t> bytes);

} // namespace fit_codec::utf8
