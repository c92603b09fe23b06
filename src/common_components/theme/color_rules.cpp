/*
 * Holds colour choices that depend on their arguments alone, with no look at the current theme.
 * The lookups map a variable or sample name to a fixed colour through small tables, with a
 * fallback for unknown names. The contrast functions build on one another: contrastRatio()
 * measures a pair, and readableOn() and textColorOn() use it to choose between black and white.
 */
#include "common_components/theme/color_rules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// The domain part of a variable string: the first part for at most two parts, else the second.
QString domainOf(const QString &variable)
{
    // "sleep" and "sleep.score" both give "sleep", while "a.sleep.score" gives its second part,
    // again "sleep". An empty variable still splits into one empty part, so first() has something
    // to return.
    const QStringList parts = variable.split(QLatin1Char('.'));
    return parts.size() <= 2 ? parts.first() : parts[1];
}

struct DomainColour {
    const char *domain;
    quint32 light;
    quint32 dark;
};

constexpr DomainColour kDomainColours[] = {
    {"sleep", 0xFF0097A7, 0xFF18FFFF},         // cyan 700 / cyan accent
    {"training", 0xFFE53935, 0xFFEF9A9A},      // red 600 / red 200
    {"activity", 0xFFF57C00, 0xFFFFFF00},      // orange 700 / yellow accent
    {"stress", 0xFF388E3C, 0xFF69F0AE},        // green 700 / green accent
    {"sensing", 0xFF7B1FA2, 0xFFE040FB},       // purple 700 / purple accent
    {"continuous_hr", 0xFFFB8C00, 0xFFFFAB40}, // orange 600 / orange accent
};

struct SampleColour {
    const char *name;
    quint32 colour;
};

constexpr SampleColour kSampleColours[] = {
    {"hr", 0xFFD32F2F},      {"speed", 0xFF1976D2},    {"pace", 0xFF7B1FA2},     {"power", 0xFFE91E63},
    {"cadence", 0xFF1565C0}, {"distance", 0xFF8E24AA}, {"altitude", 0xFF455A64},
};

} // namespace

bool isMobileSize(double windowWidth)
{
    if (std::isnan(windowWidth))
        return false;
    // The limit itself is not mobile: 849.5 is, 850 is not.
    return windowWidth < kMobileSizeWidth;
}

QColor getGreen(bool dark)
{
    // Both pairs, here and in getRed(), are also written out as the green and red tokens of the
    // two themes; change them together.
    return QColor::fromRgba(dark ? 0xFF69F0AE : 0xFF388E3C);
}

QColor getRed(bool dark)
{
    return QColor::fromRgba(dark ? 0xFFFF5252 : 0xFFF44336);
}

double contrastRatio(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        // Undoes the sRGB gamma curve, as the weights below apply to linear light.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero. Black against white gives 1.05 / 0.05 = 21, equal
    // colours give 1, and the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &color, const QColor &background, double ratio)
{
    // The better of the two always reaches about 4.58, because their ratios multiply to 21; the
    // default of 3 can therefore be met on any background.
    const QColor toward = contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                                       : QColor(Qt::white);
    QColor opaque = color;
    opaque.setAlpha(255);
    // Each step mixes 5% more of the target into the original colour, not into the last result:
    // step 4 is 20%. A colour that already meets the ratio skips the loop. Step 20 is pure black
    // or white, which is also the result for a ratio that cannot be reached.
    for (int step = 0; step <= 20 && contrastRatio(opaque, background) < ratio; ++step) {
        const double t = step / 20.0;
        opaque = QColor::fromRgbF(float(color.redF() * (1 - t) + toward.redF() * t),
                                  float(color.greenF() * (1 - t) + toward.greenF() * t),
                                  float(color.blueF() * (1 - t) + toward.blueF() * t));
    }
    opaque.setAlpha(color.alpha());
    return opaque;
}

QColor textColorOn(const QColor &background)
{
    return contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

QColor getColorForVariable(const QString &variable, bool dark)
{
    const QString domain = domainOf(variable);
    for (const DomainColour &entry : kDomainColours) {
        // A substring match in table order, so the first entry wins: "training_stress" gets the
        // training colour.
        if (domain.contains(QLatin1String(entry.domain)))
            return QColor::fromRgba(dark ? entry.dark : entry.light);
    }
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor getTrainingVariableColor(const QString &sampleKind)
{
    for (const SampleColour &entry : kSampleColours) {
        // Needs the exact, case-sensitive name, unlike the domain lookup above.
        if (sampleKind == QLatin1String(entry.name))
            return QColor::fromRgba(entry.colour);
    }
    return QColor::fromRgba(0xFF616161);
}

} // namespace zavoriz
