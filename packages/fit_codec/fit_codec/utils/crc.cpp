#include "fit_codec/utils/crc.h"

namespace fit_codec {

uint16_t crc16(std::span<const uint8_t> bytes, uint16_t crc)
{
    static constexpr uint16_t table[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                           0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
    for (const uint8_t byte : bytes) {
        uint16_t t = table[crc & 0xF];
        crc = uint16_t((crc >> 4) & 0x0FFF);
        crc = uint16_t(crc ^ t ^ table[byte & 0xF]);
        t = table[crc & 0xF];
        crc = uint16_t((crc >> 4) & 0x0FFF);
        crc = uint16_t(crc ^ t ^ table[(byte >> 4) & 0xF]);
    }
    return crc;
}

} // namespace fit_codec
