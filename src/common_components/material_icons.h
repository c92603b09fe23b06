#pragma once

#include "utils/sport_kind.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <span>

namespace zavoriz {

// The one table of icons: Material icon names to their glyphs in the Material Icons font,
// plus the code points of the older outline icon set that some screens still name, each mapped
// to the Material icon of the same meaning. Any thread.

struct MaterialIconEntry {
    const char *name;
    char16_t glyph;
};

struct OutlineIconEntry {
    char16_t codePoint;   // code point in the outline icon set
    const char *material; // Material icon of the same meaning
};

// Sorted by name.
std::span<const MaterialIconEntry> materialIconTable();
// Sorted by code point.
std::span<const OutlineIconEntry> outlineIconTable();

// The glyph of a Material icon name; U+0000 when the name is unknown.
QChar materialIcon(QStringView name);
inline QChar materialIcon(const char *name) { return materialIcon(QString::fromLatin1(name)); }
// The Material glyph for a code point of the outline set; the help glyph when unmapped.
QChar outlineIcon(char16_t codePoint);

// The icon name of a session's sport, the pictures of the planner's sports: a bike, a swimmer's
// pool, a runner, a walker, a dumbbell, and a neutral ball for every other sport.
const char *sportIconName(SportKind kind);

}  // namespace zavoriz
