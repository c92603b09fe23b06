/*
 * Supplies the fixed table of Polar training metrics that can be queried. Each row gives a short
 * name, a description and two flags, and querableMetricsOf turns the rows into metric objects
 * under the "polar.training." prefix. That is the same prefix a session with integration "polar"
 * puts on its keys in the domain-prefixed map, so "distance" here and there both read
 * "polar.training.distance". The table is built inside the accessor and shared by its callers, who
 * get a read-only view.
 */
#include "training/polar/polar_querable_training_columns.h"

namespace zavoriz {

// The static local is initialised by the first call, and the language makes other threads wait for
// it; later calls just return the same vector, which stays valid until the program ends. In the
// rows, the first flag is true exactly for the "_samples" names, and the second for "type", "rpe"
// and the three "_interpretation" names; no row sets both. Keep to this pattern when adding a row.
// Row order is the order callers see. A lookup by name can meet "position_samples" twice, with
// different descriptions, so don't assume names are unique.
const std::vector<ZavorizQuerableMetric> &polarQuerableTrainingColumns()
{
    // clang-format off
    static const std::vector<ZavorizQuerableMetric> columns = querableMetricsOf(QLatin1String("polar.training."), {
        {"distance", "Total distance covered", false, false},
        {"duration", "Training duration", false, false},
        {"hr_samples", "Heart rate samples during training", true, false},
        {"speed_samples", "Speed samples during training", true, false},
        {"pace_samples", "Pace samples during training", true, false},
        {"rr_samples", "RR interval samples during training", true, false},
        {"cadence_samples", "Cadence samples during training", true, false},
        {"power_samples", "Power samples during training", true, false},
        {"distance_samples", "Distance samples during training", true, false},
        {"altitude_samples", "Altitude samples during training", true, false},
        {"position_samples", "Position samples during training", true, false},
        {"calories", "Calories burned", false, false},
        {"pace_average", "Average pace", false, false},
        {"pace_max", "Maximum pace", false, false},
        {"altitude_average", "Average altitude", false, false},
        {"altitude_max", "Maximum altitude", false, false},
        {"altitude_min", "Minimum altitude", false, false},
        {"ascent_total", "Total ascent", false, false},
        {"descent_total", "Total descent", false, false},
        {"cadence_max", "Maximum cadence", false, false},
        {"cadence_average", "Average cadence", false, false},
        {"speed_max", "Maximum speed", false, false},
        {"speed_average", "Average speed", false, false},
        {"hr_max", "Maximum heart rate", false, false},
        {"hr_average", "Average heart rate", false, false},
        {"type", "The type of the training session", false, true},
        {"hr_zone_1", "HR zone 1. This is the duration of time in the first HR zone. You can set your custom HR zone limits in the settings page.", false, false},
        {"hr_zone_2", "HR zone 2. This is the duration of time in the second HR zone. You can set your custom HR zone limits in the settings page.", false, false},
        {"hr_zone_3", "HR zone 3. This is the duration of time in the third HR zone. You can set your custom HR zone limits in the settings page.", false, false},
        {"hr_zone_4", "HR zone 4. This is the duration of time in the fourth HR zone. You can set your custom HR zone limits in the settings page.", false, false},
        {"hr_zone_5", "HR zone 5. This is the duration of time in the fifth HR zone. You can set your custom HR zone limits in the settings page.", false, false},
        {"hr_zone_6", "HR zone 6. This is the duration of time in the sixth HR zone. You can set your custom HR zone limits in the settings page.", false, false},
        {"hr_zone_7", "HR zone 7. This is the duration of time in the seventh HR zone. You can set your custom HR zone limits in the settings page.", false, false},
        {"hr_zone_8", "HR zone 8. This is the duration of time in the eighth HR zone. You can set your custom HR zone limits in the settings page.", false, false},
        {"pace_zone_1", "Pace zone 1. This is the duration of time in the first pace zone. You can set your custom pace zone limits in the settings page.", false, false},
        {"pace_zone_2", "Pace zone 2. This is the duration of time in the second pace zone. You can set your custom pace zone limits in the settings page.", false, false},
        {"pace_zone_3", "Pace zone 3. This is the duration of time in the third pace zone. You can set your custom pace zone limits in the settings page.", false, false},
        {"pace_zone_4", "Pace zone 4. This is the duration of time in the fourth pace zone. You can set your custom pace zone limits in the settings page.", false, false},
        {"pace_zone_5", "Pace zone 5. This is the duration of time in the fifth pace zone. You can set your custom pace zone limits in the settings page.", false, false},
        {"start_time", "The start time of the training session", false, false},
        {"end_time", "The end time of the training session", false, false},
        {"cardio_load", "The Polar Cardio Load of the training session as a numeric value", false, false},
        {"cardio_load_interpretation", "The Polar Cardio Load interpretation of the training session", false, true},
        {"muscle_load", "The Polar Muscle Load of the training session as a numeric value. Muscle load is not available for all devcices or session types.", false, false},
        {"muscle_load_interpretation", "The Polar Muscle Load interpretation of the training session", false, true},
        {"perceived_load", "The Polar Perceived Load of the training session as a numeric value. Perceived load is the value you can insert through Polar Flow.", false, false},
        {"perceived_load_interpretation", "The Polar Perceived Load interpretation of the training session", false, true},
        {"rpe", "The Polar RPE of the training session as a categorical value. User RPE is the value you can insert through Polar Flow.", false, true},
        {"protein_percentage", "Of the energy sources used, the percentage of protein during the training session", false, false},
        {"fat_percentage", "Of the energy sources used, the percentage of fat during the training session", false, false},
        {"carbs_percentage", "Of the energy sources used, the percentage of carbs during the training session", false, false},
        {"running_index", "The Polar Running Index of the training session as a numeric value", false, false},
        {"position_samples", "The gps route of the training session", true, false},
    });
    // clang-format on
    return columns;
}

} // namespace zavoriz
