#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fit_codec {

// Where this package reads a profile entry differently from the app's FIT codec, which shares
// the same profile tables. Each entry says which message and field it concerns and why.
enum class OverrideKind : uint8_t {
    // A field whose defined size is 0 or not a multiple of its base type reads absent instead of
    // failing the whole file; the rest of the record decodes.
    BadSizeReadsAbsent,
    // Values equal to the base type's invalid raw value are dropped from the field's value list
    // when a parser reads every value (not only the first).
    InvalidValuesDropped,
};

struct ProfileOverride {
    uint16_t message = 0; // anyMessage for every message
    uint8_t field = 0;    // anyField for every field
    OverrideKind kind = OverrideKind::BadSizeReadsAbsent;
    std::string_view reason;
};

constexpr uint16_t anyMessage = 0xFFFF;
constexpr uint8_t anyField = 0xFF;

std::span<const ProfileOverride> profileOverrides();
bool hasOverride(uint16_t message, uint8_t field, OverrideKind kind);

} // namespace fit_codec
