#include "utils/sport_kind.h"

#include <array>

namespace zavoriz {

namespace {

struct Word {
    const char *text;
    SportKind kind;
};

// Looked for in the lower-cased type text; the first match wins. The texts are those the imports
// store: FIT sport names and device profile names ("road", "trail run", "open water"), TCX's
// sports, Polar's sport keys and the FIT sports it maps them to ("ROAD_BIKING",
// "MOTORSPORTS_ROADRACING", "motorcycling"), Apple Health's workout names. The order settles the
// texts that hold two words:
// - a transition leg is none of the sports it lies between ("swimToBikeTransition");
// - motor sports are no rides ("motorcycling", "MOTORSPORTS_ROADRACING");
// - "swim" before "run" keeps a "swimrun" a swim, and a multisport's legs go by their own sport
//   ("offroadtriathlon_swimming", "triathlon_cycling", "duathlon_running") before the multisport
//   words catch the whole race ("OFFROADTRIATHLON" is no road ride);
// - "run" and "walk" before "road" keep "road_running" a run and "road walking" a walk, while a
//   bike profile named "Road" stays a ride;
// - "mountaineering" is not a mountain-bike profile, "gymnastics" not a gym's weights.
constexpr std::array<Word, 31> kWords{{
    {"transition", SportKind::Other}, {"motor", SportKind::Other},       {"swim", SportKind::Swim},
    {"pool", SportKind::Swim},        {"open water", SportKind::Swim},   {"open_water", SportKind::Swim},
    {"cycl", SportKind::Ride},        {"bik", SportKind::Ride},          {"ride", SportKind::Ride},
    {"commut", SportKind::Ride},      {"run", SportKind::Run},           {"jog", SportKind::Run},
    {"treadmill", SportKind::Run},    {"walk", SportKind::Walk},         {"hik", SportKind::Walk},
    {"triathlon", SportKind::Other},  {"duathlon", SportKind::Other},    {"mountaineer", SportKind::Other},
    {"road", SportKind::Ride},        {"gravel", SportKind::Ride},       {"mtb", SportKind::Ride},
    {"mountain", SportKind::Ride},    {"spinning", SportKind::Ride},     {"velo", SportKind::Ride},
    {"gymnastic", SportKind::Other},  {"strength", SportKind::Strength}, {"weight", SportKind::Strength},
    {"gym", SportKind::Strength},     {"lifting", SportKind::Strength},  {"crossfit", SportKind::Strength},
    {"bmx", SportKind::Ride},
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
