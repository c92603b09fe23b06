#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fit {

// The base types of the FIT protocol; each value is the code byte that stands in a definition message.
enum class BaseType : uint8_t {
    Enum = 0x00,
    SInt8 = 0x01,
    UInt8 = 0x02,
    SInt16 = 0x83,
    UInt16 = 0x84,
    SInt32 = 0x85,
    UInt32 = 0x86,
    String = 0x07,
    Float32 = 0x88,
    Float64 = 0x89,
    UInt8z = 0x0A,
    UInt16z = 0x8B,
    UInt32z = 0x8C,
    Byte = 0x0D,
    SInt64 = 0x8E,
    UInt64 = 0x8F,
    UInt64z = 0x90,
};

enum class Endian : uint8_t { Little, Big };

// The member for a code byte, or nothing for a byte that names no base type.
std::optional<BaseType> baseTypeFromCode(uint8_t code);

// Bytes of one raw value (1 for String: a text is counted in bytes).
constexpr int baseTypeSize(BaseType type)
{
    switch (type) {
    case BaseType::SInt16:
    case BaseType::UInt16:
    case BaseType::UInt16z:
        return 2;
    case BaseType::SInt32:
    case BaseType::UInt32:
    case BaseType::UInt32z:
    case BaseType::Float32:
        return 4;
    case BaseType::Float64:
    case BaseType::SInt64:
    case BaseType::UInt64:
    case BaseType::UInt64z:
        return 8;
    default:
        return 1;
    }
}

constexpr bool isSigned(BaseType type)
{
    return type == BaseType::SInt8 || type == BaseType::SInt16 || type == BaseType::SInt32 ||
           type == BaseType::SInt64;
}

constexpr bool isFloat(BaseType type) { return type == BaseType::Float32 || type == BaseType::Float64; }

constexpr bool is64Bit(BaseType type)
{
    return type == BaseType::SInt64 || type == BaseType::UInt64 || type == BaseType::UInt64z;
}

// The raw bit pattern that marks a value of the type as invalid (meaningless for String).
constexpr uint64_t invalidRawValue(BaseType type)
{
    switch (type) {
    case BaseType::Enum:
    case BaseType::UInt8:
    case BaseType::Byte:
        return 0xFF;
    case BaseType::SInt8:
        return 0x7F;
    case BaseType::SInt16:
        return 0x7FFF;
    case BaseType::UInt16:
        return 0xFFFF;
    case BaseType::SInt32:
        return 0x7FFFFFFF;
    case BaseType::UInt32:
    case BaseType::Float32:
        return 0xFFFFFFFF;
    case BaseType::Float64:
    case BaseType::UInt64:
        return 0xFFFFFFFFFFFFFFFF;
    case BaseType::SInt64:
        return 0x7FFFFFFFFFFFFFFF;
    case BaseType::UInt8z:
    case BaseType::UInt16z:
    case BaseType::UInt32z:
    case BaseType::UInt64z:
    case BaseType::String:
        return 0;
    }
    return 0;
}

// "BaseType.UINT16": the text form used in error messages.
std::string_view baseTypeText(BaseType type);

// The bits of `Width` bytes in the given byte order; a fixed width compiles to one load (and a
// byte swap for the other order).
template <int Width> inline uint64_t readBitsOfWidth(const uint8_t *bytes, Endian endian)
{
    uint64_t bits = 0;
    for (int i = 0; i < Width; ++i)
        bits = (bits << 8) | bytes[endian == Endian::Little ? Width - 1 - i : i];
    return bits;
}

// The unsigned bit pattern of one raw value of `type` at the start of `bytes` (which must hold
// baseTypeSize bytes), in the given byte order. Inline: both readers call it for every value.
inline uint64_t readRawBits(const uint8_t *bytes, BaseType type, Endian endian)
{
    switch (baseTypeSize(type)) {
    case 2:
        return readBitsOfWidth<2>(bytes, endian);
    case 4:
        return readBitsOfWidth<4>(bytes, endian);
    case 8:
        return readBitsOfWidth<8>(bytes, endian);
    default:
        return bytes[0];
    }
}

// One integer value of an integer base type, or nothing when it is the type's invalid value or
// `bytes` is too short.
std::optional<int64_t> decodeInteger(std::span<const uint8_t> bytes, BaseType type, Endian endian);

}  // namespace fit
