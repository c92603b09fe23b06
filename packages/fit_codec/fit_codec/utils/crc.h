#pragma once

#include <cstdint>
#include <span>

namespace fit_codec {

// The CRC-16 of the FIT protocol over `bytes`, continuing from `crc`.
uint16_t crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

} // namespace fit_codec
