#pragma once

#include <QString>

namespace zavoriz {

// The kind of sport a session's type text names, for the figures and pictures that differ by
// sport: speed instead of pace for rides, pace per 100 m for swims, cadence in rpm on a bike,
// no running pace zones on a ride. The texts come from every source as it writes them ("cycling",
// "road", "ROAD_BIKING", "Commute", "pool swim", "TREADMILL_RUNNING", ...).
enum class SportKind { Run, Ride, Swim, Walk, Strength, Other };

SportKind sportKindOf(const QString &type);

// The unit of a cadence of that sport: "rpm" (crank turns) on a bike, "spm" (steps or strokes)
// for every other sport.
QString cadenceUnitOf(SportKind kind);

} // namespace zavoriz
