#pragma once

#include "core/value.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <random>

namespace zavoriz {

// Readers and generators of colours, for every form in which the program stores colours.

// "0x<hex>" (ARGB), "#RRGGBB", "RRGGBB" or decimal digits (ARGB); anything else, or a text
// that does not parse, gives the standard grey 0xFF9E9E9E.
uint32_t parseColor(const QString &text);

// Every "#" removed, the rest read as hexadecimal; the lowest 24 bits as an opaque colour
// (alpha digits are ignored). Nullopt when the text is not hexadecimal.
std::optional<QColor> hexToColor(const QString &text);

// Hue from the generator's next real in [0, 1) times 360, saturation 0.7, lightness 0.6.
QColor generateRandomColor(std::mt19937_64 &random);

// The same colour for equal seeds (equal texts, equal numbers) in every run.
QColor generateSeededColor(const Value &seed);

}  // namespace zavoriz
