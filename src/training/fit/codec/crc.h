#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace fit {

// The FIT CRC-16 of `bytes`, continued from `crc` (0 to start).
uint16_t crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

namespace detail {

// Table k advances a byte's effect on the CRC by k further bytes: crc16 takes eight bytes a step.
using CrcSliceTables = std::array<std::array<uint16_t, 256>, 8>;
extern const CrcSliceTables kCrcSliceTables;

// The CRC continued over the eight bytes at `p`: one step of crc16, inline for a reader that
// follows the CRC as it goes.
inline uint16_t crc16Step(uint16_t crc, const uint8_t *p)
{
    const CrcSliceTables &t = kCrcSliceTables;
    const uint16_t c = uint16_t(crc ^ (p[0] | (p[1] << 8)));
    return uint16_t(t[7][c & 0xFF] ^ t[6][c >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
                    t[1][p[6]] ^ t[0][p[7]]);
}

} // namespace detail

// The same CRC computed nibble by nibble with the format's 16-entry table; slow, kept to check crc16.
uint16_t crc16Nibbles(std::span<const uint8_t> bytes, uint16_t crc = 0);

} // namespace fit
