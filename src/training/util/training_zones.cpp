/*
 * Copies the zones and the speed unit of the athlete settings into a TrainingZones, either
 * directly or, through a future, once the settings are loaded.
 */
#include "training/util/training_zones.h"

#include "settings/athlete_settings/athlete_settings.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "utils/then_in.h"

namespace zavoriz {

TrainingZones trainingZonesFromSettings(const AthleteSettings &settings)
{
    TrainingZones zones;
    // The settings' order is kept, so an index means the same zone in both lists.
    for (const HeartRateZone &z : settings.heartRateZones)
        zones.heartRateZones.push_back({z.name, z.lowerBound, z.upperBound});
    for (const PaceZone &z : settings.paceZones)
        zones.paceZones.push_back({z.name, z.lowerBound, z.upperBound});
    zones.miles = settings.speedUnit == SpeedUnit::Miles;
    return zones;
}

QFuture<TrainingZones> loadTrainingZones()
{
    return andThen(loadAthleteSettingsOrDefaults(),
                   [](const AthleteSettings &settings) { return trainingZonesFromSettings(settings); });
}

} // namespace zavoriz
