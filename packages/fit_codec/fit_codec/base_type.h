#pragma once

#include "training/fit/profile/base_type.h"

#include <cstdint>
#include <string_view>

// The FIT base types are the app profile's own enumeration, so both codecs read one table.
namespace fit_codec {

using BaseType = fit::BaseType;
using Endian = fit::Endian;

constexpr uint64_t sint64Max = 0x7FFFFFFFFFFFFFFFull;
constexpr uint64_t uint64Max = 0xFFFFFFFFFFFFFFFFull;

struct BaseTypeExtension {
    // The base type of a code byte; raises an argument error "Not a valid base type" otherwise.
    static BaseType fromValue(int code);
    static uint64_t invalidRawValue(BaseType type) { return fit::invalidRawValue(type); }
    static int size(BaseType type) { return fit::baseTypeSize(type); }
    // "BaseType.UINT16"
    static std::string_view text(BaseType type) { return fit::baseTypeText(type); }
};

} // namespace fit_codec
