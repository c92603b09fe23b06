#pragma once

#include <cstdint>
#include <span>

namespace fit {

// The FIT CRC-16 of `bytes`, continued from `crc` (0 to start).
uint16_t crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

// The same CRC computed nibble by nibble with the format's 16-entry table; slow, kept to check crc16.
uint16_t crc16Nibbles(std::span<const uint8_t> bytes, uint16_t crc = 0);

}  // namespace fit
