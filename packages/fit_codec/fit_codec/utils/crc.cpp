#include "fit_codec/utils/crc.h"

#include "training/fit/codec/crc.h"

namespace fit_codec {

// The app's FIT codec computes the same CRC a byte table at a time; one implementation serves both.
uint16_t crc16(std::span<const uint8_t> bytes, uint16_t crc)
{
    return fit::crc16(bytes, crc);
}

} // namespace fit_codec
