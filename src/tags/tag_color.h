#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace zavoriz {

// Readers of the colour text that an abstract tag stores. The text comes in several forms,
// depending on where the kind was made: "0x" and hexadecimal ARGB digits (settings editor,
// workout templates), "#" and six or eight hexadecimal digits (the abstract-tag editor writes
// eight, template tags "#808080"), or the ARGB value in decimal (Oura tags). Each place that
// shows a colour reads the text by its own rule and with its own fallback; all of them are
// here so they can be compared side by side. Any thread.

// Integer text: optional white space, an optional sign, then decimal digits or "0x" and
// hexadecimal digits, then optional white space. Nullopt for anything else.
std::optional<qint64> parseIntegerText(const QString &text);

// The colour of an integer: its lowest 32 bits, alpha in the highest byte, then red, green, blue.
QColor colorFromInteger(qint64 value);

// The colour text as an ARGB value, "0x" plus eight hexadecimal digits.
QString argbText(const QColor &color);

// Six or eight digits and nothing else ("336699") are a colour's hexadecimal digits written
// without their "#", not a decimal number: a decimal colour value (as the Oura kinds store) has
// ten digits, and six or eight decimal digits would name an invisible colour (alpha 0). Six
// digits give an opaque colour, eight their own alpha. Every reader below tries this first.
std::optional<QColor> readBareHexColor(const QString &text);

// The strict reader (TagModel::colorAsColor): integer text only; nullopt otherwise.
std::optional<QColor> readStrictTagColor(const QString &text);
// The lenient reader of a kind (AbstractTagModel::safeParseColor): integer text; else with every
// "#" replaced by "0xFF"; else grey 0xFF9E9E9E.
QColor readKindColor(const QString &text);
// The chip's reader: a leading "#" becomes "0xFF", then integer text; else blue 0xFF3B82F6.
QColor readChipColor(const QString &text);
// The one-line label's reader: the first "0x" becomes "0xFF", then integer text; else grey.
QColor readLabelColor(const QString &text);
// The swatch's and editor's reader: decimal digits as decimal; "#" becomes "0xFF"; "0x" as it
// stands; any other text gets "0xFF" in front; a text that still does not read gives grey.
QColor readSwatchColor(const QString &text);

// The text the abstract-tag editor stores: "#" and the 32-bit ARGB value in eight lower-case
// hexadecimal digits, alpha first ("#ff2196f3").
QString editorColorText(const QColor &color);

// The text the tags settings page stores: "0x" and the ARGB value in lower-case hexadecimal
// digits without leading zeros ("0xff2196f3"; an opaque colour always has eight).
QString settingsColorText(const QColor &color);

inline constexpr QRgb kTagFallbackGrey = 0xFF9E9E9E;   // Material grey 500
inline constexpr QRgb kChipFallbackBlue = 0xFF3B82F6;
inline constexpr QRgb kEditorDefaultBlue = 0xFF2196F3; // Material blue 500

} // namespace zavoriz
