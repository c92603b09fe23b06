/*
 * Computes a 16-bit CRC in two ways that give the same result. crc16 takes eight bytes a step
 * through slice tables and finishes the rest a byte at a time, while crc16Nibbles handles each
 * byte as two halves. The larger tables are worked out at compile time from the sixteen-entry one.
 */
#include "training/fit/codec/crc.h"

#include <array>
#include <cstddef>

namespace fit {
namespace {

constexpr std::array<uint16_t, 16> kNibbleTable = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                                   0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                                   0x5000, 0x9C01, 0x8801, 0x4400};

constexpr uint16_t nibbleStep(uint16_t crc, uint8_t byte)
{
    // The low half of the byte goes in before the high half, and makeByteTable inherits that
    // order.
    uint16_t t = kNibbleTable[crc & 0xF];
    crc = (crc >> 4) & 0x0FFF;
    crc = crc ^ t ^ kNibbleTable[byte & 0xF];
    t = kNibbleTable[crc & 0xF];
    crc = (crc >> 4) & 0x0FFF;
    return crc ^ t ^ kNibbleTable[(byte >> 4) & 0xF];
}

// The nibble steps of one byte folded into a byte table: step(crc, b) = (crc >> 8) ^ table[(crc ^ b) & 0xFF].
constexpr std::array<uint16_t, 256> makeByteTable()
{
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = nibbleStep(0, uint8_t(i));
    return table;
}

constexpr std::array<uint16_t, 256> kByteTable = makeByteTable();

constexpr detail::CrcSliceTables makeSliceTables()
{
    detail::CrcSliceTables tables{};
    tables[0] = kByteTable;
    // Each table runs the previous one through one more zero byte, so tables[k][i] is the CRC of
    // byte i followed by k zero bytes.
    for (size_t k = 1; k < tables.size(); ++k)
        for (size_t i = 0; i < 256; ++i)
            tables[k][i] = uint16_t((tables[k - 1][i] >> 8) ^ kByteTable[tables[k - 1][i] & 0xFF]);
    return tables;
}

} // namespace

constexpr detail::CrcSliceTables detail::kCrcSliceTables = makeSliceTables();

uint16_t crc16(std::span<const uint8_t> bytes, uint16_t crc)
{
    const uint8_t *p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8)
        crc = detail::crc16Step(crc, p);
    for (; n > 0; --n, ++p)
        crc = uint16_t((crc >> 8) ^ kByteTable[(crc ^ *p) & 0xFF]);
    return crc;
}

uint16_t crc16Nibbles(std::span<const uint8_t> bytes, uint16_t crc)
{
    for (const uint8_t b : bytes)
        crc = nibbleStep(crc, b);
    return crc;
}

} // namespace fit
