#pragma once

// How a decoded message's number fields read from their bytes, shared by DataMessage and
// FieldPlan: inline, because both read every value of every record through them. Internal to the
// codec.
#include "training/fit/codec/data_message.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

namespace fit::detail {

using Bits = MessageLayout::Slot::Bits;

// The bits of one raw value of `Width` bytes.
template <int Width> inline uint64_t loadBits(const uint8_t *bytes, bool big)
{
    if constexpr (Width == 1) {
        return bytes[0];
    } else {
        using Word =
            std::conditional_t<Width == 2, uint16_t, std::conditional_t<Width == 4, uint32_t, uint64_t>>;
        Word word;
        std::memcpy(&word, bytes, Width);
        if (big == (std::endian::native == std::endian::little)) {
            if constexpr (Width == 2)
                word = __builtin_bswap16(word);
            else if constexpr (Width == 4)
                word = __builtin_bswap32(word);
            else
                word = __builtin_bswap64(word);
        }
        return word;
    }
}

// What numberFromBits makes of the bits of a value of `Width` bytes, as a real.
template <int Width> inline double realOfBits(uint64_t bits, Bits kind)
{
    switch (kind) {
    case Bits::Float:
        if constexpr (Width == 4)
            return double(std::bit_cast<float>(uint32_t(bits)));
        else if constexpr (Width == 8)
            return std::bit_cast<double>(bits);
        else
            return double(int64_t(bits));
    case Bits::Signed: {
        constexpr int shift = 64 - Width * 8;
        return double(int64_t(bits << shift) >> shift);
    }
    case Bits::UInt64:
        return double(bits);
    case Bits::Unsigned:
        break;
    }
    return double(int64_t(bits));
}

// A real as an integer: rounded; nothing when no int64 holds it (NaN, an infinity, a huge float).
inline std::optional<int64_t> roundedInteger(double d)
{
    const double rounded = std::round(d);
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        return std::nullopt;
    return int64_t(rounded);
}

// What getInteger and getReal give for a plain field (Slot::plain) of the record at `content`:
// its first value, nothing when that is the type's invalid pattern.
template <int Width>
inline std::optional<int64_t> plainIntegerOf(const MessageLayout::Slot &slot, uint64_t bits)
{
    if (bits == slot.invalid)
        return std::nullopt;
    if (slot.rawSeconds) // what the division and rounding below give (see Slot::rawSeconds)
        return (int64_t(bits) + kFitEpochSeconds) * 1000;
    if (!slot.scaled) {
        switch (slot.bits) {
        case Bits::Float:
            return roundedInteger(realOfBits<Width>(bits, Bits::Float));
        case Bits::Signed: {
            constexpr int shift = 64 - Width * 8;
            return int64_t(bits << shift) >> shift;
        }
        case Bits::UInt64:
        case Bits::Unsigned:
            break;
        }
        return int64_t(bits);
    }
    const double value = realOfBits<Width>(bits, slot.bits) / slot.scale - slot.valueOffset;
    if (slot.dateTime)
        return int64_t(std::round(value));
    return roundedInteger(value);
}

template <int Width> inline std::optional<double> plainRealOf(const MessageLayout::Slot &slot, uint64_t bits)
{
    if (bits == slot.invalid)
        return std::nullopt;
    const double raw = realOfBits<Width>(bits, slot.bits);
    if (!slot.scaled)
        return raw;
    const double value = raw / slot.scale - slot.valueOffset;
    if (slot.dateTime)
        return double(int64_t(std::round(value)));
    return value;
}

inline std::optional<int64_t> plainInteger(const MessageLayout::Slot &slot, const uint8_t *content,
                                           Endian endian)
{
    const uint8_t *bytes = content + slot.offset;
    const bool big = endian == Endian::Big;
    switch (slot.width) {
    case 2:
        return plainIntegerOf<2>(slot, loadBits<2>(bytes, big));
    case 4:
        return plainIntegerOf<4>(slot, loadBits<4>(bytes, big));
    case 8:
        return plainIntegerOf<8>(slot, loadBits<8>(bytes, big));
    default:
        return plainIntegerOf<1>(slot, loadBits<1>(bytes, big));
    }
}

inline std::optional<double> plainReal(const MessageLayout::Slot &slot, const uint8_t *content, Endian endian)
{
    const uint8_t *bytes = content + slot.offset;
    const bool big = endian == Endian::Big;
    switch (slot.width) {
    case 2:
        return plainRealOf<2>(slot, loadBits<2>(bytes, big));
    case 4:
        return plainRealOf<4>(slot, loadBits<4>(bytes, big));
    case 8:
        return plainRealOf<8>(slot, loadBits<8>(bytes, big));
    default:
        return plainRealOf<1>(slot, loadBits<1>(bytes, big));
    }
}

} // namespace fit::detail
