#pragma once

#include "core/zone_bounds.h"

#include <QFuture>

namespace zavoriz {

struct AthleteSettings;

// The zones and the miles flag of the athlete settings.
TrainingZones trainingZonesFromSettings(const AthleteSettings &settings);
// Loads athlete_settings.json (the defaults when it is missing) and takes its zones.
QFuture<TrainingZones> loadTrainingZones();

} // namespace zavoriz
