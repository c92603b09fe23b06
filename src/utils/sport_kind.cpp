#include "utils/sport_kind.h"

#include <array>

namespace zavoriz {

namespace {

struct Word {
    const char *text;
    SportKind kind;
};

// Looked for in the lower-cased type text; the first match wins: "swim" before "run" keeps a
// "swimrun" a swim, and "run" before "road" keeps Polar's "road_running" a run while a Garmin
// profile named "Road" stays a ride.
constexpr std::array<Word, 19> kWords{{
    {"swim", SportKind::Swim},         {"cycl", SportKind::Ride},    {"bik", SportKind::Ride},
    {"ride", SportKind::Ride},         {"commut", SportKind::Ride},  {"run", SportKind::Run},
    {"jog", SportKind::Run},           {"road", SportKind::Ride},    {"gravel", SportKind::Ride},
    {"mtb", SportKind::Ride},          {"spinning", SportKind::Ride}, {"velo", SportKind::Ride},
    {"walk", SportKind::Walk},         {"hik", SportKind::Walk},     {"strength", SportKind::Strength},
    {"weight", SportKind::Strength},   {"gym", SportKind::Strength}, {"lifting", SportKind::Strength},
    {"crossfit", SportKind::Strength},
}};

} // namespace

SportKind sportKindOf(const QString &type)
{
    const QString text = type.toLower();
    for (const Word &word : kWords)
        if (text.contains(QLatin1String(word.text)))
            return word.kind;
    return SportKind::Other;
}

QString cadenceUnitOf(SportKind kind)
{
    return kind == SportKind::Ride ? QStringLiteral("rpm") : QStringLiteral("spm");
}

} // namespace zavoriz
