/*
 * Finds the installed font files, registers them with Qt and builds the fonts that the interface
 * asks for. The first request for a family name starts the loading, so callers need no set-up
 * call; the outcome is kept in one static LoadedFonts that later requests read. textFont() picks a
 * size, weight and spacing and builds on monoFont(), which, like iconFont(), asks for its family
 * by name.
 */
#include "common_components/theme/theme_fonts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace zavoriz {

namespace {

// `attempted` tells "not tried yet" from "tried and failed". `ok` may be false while both names
// are filled, as they then hold fallbacks.
struct LoadedFonts {
    bool attempted = false;
    bool ok = false;
    QString mono;
    QString icons;
};

LoadedFonts &fonts()
{
    static LoadedFonts loaded;
    return loaded;
}

// Font files live below the system font folders; their exact sub-folder differs by package.
QStringList findFontFiles(const QStringList &fileNames)
{
    QStringList roots = {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts"),
                         QDir::homePath() + QStringLiteral("/.local/share/fonts")};
    // The folder named by the variable is searched before the system's, so its files win.
    const QString extra = qEnvironmentVariable("ZAVORIZ_FONT_DIR");
    if (!extra.isEmpty())
        roots.prepend(extra);
    QStringList found;
    for (const QString &root : roots) {
        if (!QFileInfo(root).isDir())
            continue;
        QDirIterator it(root, fileNames, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        // The first folder with a match ends the search; files from several folders are not mixed.
        if (!found.isEmpty())
            break;
    }
    return found;
}

// Registers every file, so that all weights are available, but returns only the first family name
// Qt reports. A file Qt rejects (id below 0) is skipped; the result is empty when none loads.
QString addFonts(const QStringList &files)
{
    QString family;
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty())
            family = families.first();
    }
    return family;
}

} // namespace

bool loadApplicationFonts()
{
    LoadedFonts &f = fonts();
    if (f.attempted)
        return f.ok;
    // Set before the search, so a failed one is not repeated at each font request.
    f.attempted = true;
    f.mono = addFonts(findFontFiles(
        {QStringLiteral("JetBrainsMono-Regular.ttf"), QStringLiteral("JetBrainsMono-Light.ttf"),
         QStringLiteral("JetBrainsMono-Medium.ttf"), QStringLiteral("JetBrainsMono-SemiBold.ttf"),
         QStringLiteral("JetBrainsMono-Bold.ttf"), QStringLiteral("JetBrainsMono-Italic.ttf")}));
    f.icons = addFonts(findFontFiles({QStringLiteral("MaterialIcons-Regular.ttf")}));
    // Must come before the fallbacks below: they fill the empty names, which would hide the
    // failure.
    f.ok = !f.mono.isEmpty() && !f.icons.isEmpty();
    if (f.mono.isEmpty())
        f.mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    if (f.icons.isEmpty())
        f.icons = QStringLiteral("Material Icons");
    return f.ok;
}

QString monospaceFamily()
{
    loadApplicationFonts();
    return fonts().mono;
}

QString materialIconsFamily()
{
    loadApplicationFonts();
    return fonts().icons;
}

QFont monoFont(int pixelSize, int weight)
{
    QFont font(monospaceFamily());
    // Qt refuses pixel sizes of 0 or less, so 1 is the smallest.
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(QFont::Weight(weight));
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont iconFont(int pixelSize)
{
    QFont font(materialIconsFamily());
    font.setPixelSize(std::max(1, pixelSize));
    // Keeps Qt from drawing a glyph this font lacks with some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QFont textFont(TextStyle style, int pixelSize, int weight)
{
    struct FontStyle {
        int size;
        int weight;
        double letterSpacing;
    };
    FontStyle fontStyle{12, 300, 0};
    switch (style) {
    case TextStyle::LargeTitle:
        fontStyle = {20, 300, 0};
        break;
    case TextStyle::MediumTitle:
        fontStyle = {16, 400, 0};
        break;
    case TextStyle::SmallTitle:
        fontStyle = {13, 300, 0};
        break;
    case TextStyle::MediumBody:
        fontStyle = {14, 300, 0};
        break;
    case TextStyle::SmallBody:
        fontStyle = {12, 300, 0};
        break;
    case TextStyle::LargeLabel:
        fontStyle = {13, 300, 0};
        break;
    case TextStyle::MediumLabel:
        fontStyle = {11, 400, 0};
        break;
    case TextStyle::SmallLabel:
        fontStyle = {9, 400, 1.2};
        break;
    }
    // The caller's values replace size and weight separately: SmallLabel with pixelSize 12 gives
    // 12 pixels, its own weight 400 and still the 1.2 spacing.
    QFont font = monoFont(pixelSize > 0 ? pixelSize : fontStyle.size, weight > 0 ? weight : fontStyle.weight);
    if (fontStyle.letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, fontStyle.letterSpacing);
    return font;
}

} // namespace zavoriz
