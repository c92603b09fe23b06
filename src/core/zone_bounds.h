#pragma once

#include <QString>

#include <vector>

namespace zavoriz {

// The parts of the athlete's zones that the training code reads: a name and two bounds.
// Heart-rate bounds are beats per minute (both inside the zone); pace bounds are minutes per
// kilometre, or per mile when the athlete's speed unit is miles.
struct HrZoneBounds {
    QString name;
    qint64 lowerBound = 0;
    qint64 upperBound = 0;
    bool operator==(const HrZoneBounds &) const = default;
};

struct PaceZoneBounds {
    QString name;
    double lowerBound = 0;
    double upperBound = 0;
    bool operator==(const PaceZoneBounds &) const = default;
};

// The zones and the unit flag that reading sessions needs from the athlete settings.
struct TrainingZones {
    std::vector<HrZoneBounds> heartRateZones;
    std::vector<PaceZoneBounds> paceZones;
    bool miles = false;

    // The default athlete zones (metric pace zones).
    static TrainingZones defaults();
};

} // namespace zavoriz
