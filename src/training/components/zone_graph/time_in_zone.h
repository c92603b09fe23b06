#pragma once

#include "settings/athlete_settings/athlete_settings.h"
#include "training/model/training_session_model.h"

#include <QString>

#include <vector>

namespace zavoriz {

enum class ZoneGraphKind { HeartRate, Pace, Power };

// One bar of a time-in-zone graph: the zone's name, its label with bounds, its time and its
// share of the whole session in percent.
struct ZoneBar {
    QString name;
    QString label;
    TrainingDuration duration{0};
    double percentage = 0;
};

// The bars of each zone in the athlete's order. Shares come from whole seconds and are not
// normalised; a zone missing from the map, or a session of no whole second, counts as 0.
std::vector<ZoneBar> heartRateZoneBars(const ZoneDurations &durations, TrainingDuration total,
                                       const std::vector<HeartRateZone> &zones);
std::vector<ZoneBar> paceZoneBars(const ZoneDurations &durations, TrainingDuration total,
                                  const std::vector<PaceZone> &zones);
std::vector<ZoneBar> powerZoneBars(const ZoneDurations &durations, TrainingDuration total,
                                   const std::vector<PowerZone> &zones);

// The time line beside a bar: "00:12:30  25%" (heart rate and pace) or "00:12:30 (25.0%)" (power).
QString zoneTimeText(const ZoneBar &bar, ZoneGraphKind kind);

} // namespace zavoriz
