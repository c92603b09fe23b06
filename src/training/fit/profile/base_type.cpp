/*
 * Turns the code byte of a FIT definition into a BaseType, gives a member's text for error
 * messages and decodes single integer values. decodeInteger relies on the header's helpers for
 * size, byte order and the invalid pattern, and answers with an empty optional where it has no
 * value to give.
 */
#include "training/fit/profile/base_type.h"

namespace fit {

std::optional<BaseType> baseTypeFromCode(uint8_t code)
{
    // The cases list the values of BaseType, so the cast can only yield a declared member; 0x03 is
    // refused although 0x83 is SInt16.
    switch (code) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x07:
    case 0x88:
    case 0x89:
    case 0x0A:
    case 0x8B:
    case 0x8C:
    case 0x0D:
    case 0x8E:
    case 0x8F:
    case 0x90:
        return static_cast<BaseType>(code);
    default:
        return std::nullopt;
    }
}

std::string_view baseTypeText(BaseType type)
{
    switch (type) {
    case BaseType::Enum:
        return "BaseType.ENUM";
    case BaseType::SInt8:
        return "BaseType.SINT8";
    case BaseType::UInt8:
        return "BaseType.UINT8";
    case BaseType::SInt16:
        return "BaseType.SINT16";
    case BaseType::UInt16:
        return "BaseType.UINT16";
    case BaseType::SInt32:
        return "BaseType.SINT32";
    case BaseType::UInt32:
        return "BaseType.UINT32";
    case BaseType::String:
        return "BaseType.STRING";
    case BaseType::Float32:
        return "BaseType.FLOAT32";
    case BaseType::Float64:
        return "BaseType.FLOAT64";
    case BaseType::UInt8z:
        return "BaseType.UINT8Z";
    case BaseType::UInt16z:
        return "BaseType.UINT16Z";
    case BaseType::UInt32z:
        return "BaseType.UINT32Z";
    case BaseType::Byte:
        return "BaseType.BYTE";
    case BaseType::SInt64:
        return "BaseType.SINT64";
    case BaseType::UInt64:
        return "BaseType.UINT64";
    case BaseType::UInt64z:
        return "BaseType.UINT64Z";
    }
    return "BaseType.?";
}

std::optional<int64_t> decodeInteger(std::span<const uint8_t> bytes, BaseType type, Endian endian)
{
    // readRawBits doesn't check the length, so this must come first: one byte for a UInt16 ends
    // here.
    if (type == BaseType::String || isFloat(type) || bytes.size() < size_t(baseTypeSize(type)))
        return std::nullopt;
    const uint64_t bits = readRawBits(bytes.data(), type, endian);
    if (bits == invalidRawValue(type))
        return std::nullopt;
    // The bits arrive zero-extended, so narrow signed types are cast to their own width to regain
    // the sign: 0xFE as SInt8 is 254 in bits and comes out as -2.
    switch (type) {
    case BaseType::SInt8:
        return int8_t(bits);
    case BaseType::SInt16:
        return int16_t(bits);
    case BaseType::SInt32:
        return int32_t(bits);
    default:
        return int64_t(bits);
    }
}

}  // namespace fit
