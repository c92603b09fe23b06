#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace fit {

// A real raw value with the bit pattern it was read from, so that the invalid test sees the bits.
struct RealRaw {
    double value = 0;
    uint64_t bits = 0;
    bool operator==(const RealRaw &) const = default;
};

// One raw value of a field: absent, an integer (every type up to 32 bits, and SINT64), an unsigned
// 64-bit integer (UINT64, UINT64Z), a real (FLOAT32, FLOAT64) or a text (STRING).
using RawValue = std::variant<std::monostate, int64_t, uint64_t, RealRaw, std::string>;

// One decoded value: an integer (unscaled integer fields, date_time fields as Unix milliseconds),
// an unsigned 64-bit integer, a real (scaled and float fields) or a text.
using FieldValue = std::variant<int64_t, uint64_t, double, std::string>;

inline std::optional<double> toDouble(const FieldValue &value)
{
    if (const auto *i = std::get_if<int64_t>(&value))
        return double(*i);
    if (const auto *u = std::get_if<uint64_t>(&value))
        return double(*u);
    if (const auto *d = std::get_if<double>(&value))
        return *d;
    return std::nullopt;
}

}  // namespace fit
