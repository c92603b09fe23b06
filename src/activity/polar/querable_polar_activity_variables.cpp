/*
 * Provides the fixed catalogue of Polar daily-activity metrics that can be queried, with a name
 * and a description for each, under the common prefix "polar.activity.".
 */
#include "activity/polar/querable_polar_activity_variables.h"

namespace zavoriz {

// The list is a local static: it is built on the first call, also when several threads make that
// call at once, and later calls return the same object. Callers may therefore keep the reference,
// but cannot change the list. In the entries, the first flag is true for the three names ending in
// "_samples" and false for the daily values.
const std::vector<ZavorizQuerableMetric> &polarQuerableActivityColumns()
{
    // clang-format off
    static const std::vector<ZavorizQuerableMetric> columns = querableMetricsOf(QLatin1String("polar.activity."), {
        {"hr_samples", "Continuous (24/7) heart rate data.", true, false},
        {"steps", "Total steps taken during the day.", false, false},
        {"calories_total", "Total calories burned during the day.", false, false},
        {"calories_active", "Active calories burned during the day.", false, false},
        {"active_time_minutes", "Total active time duration during the day in minutes.", false, false},
        {"inactivity_alerts", "Number of inactivity alerts during the day.", false, false},
        {"sedentary_time", "Time spent in sedentary activities in seconds.", false, false},
        {"non_wear_time", "Time when the device was not worn in seconds.", false, false},
        {"low_activity_time", "Time spent in light activity in seconds.", false, false},
        {"medium_activity_time", "Time spent in moderate activity in seconds.", false, false},
        {"high_activity_time", "Time spent in high activity in seconds.", false, false},
        {"average_met_minutes", "Average metabolic equivalent minutes.", false, false},
        {"equivalent_walking_distance_meters", "Equivalent walking distance in meters.", false, false},
        {"step_samples", "Step samples during the day for a given time interval.", true, false},
        {"zone_samples", "Zone samples during the day for a given time interval.", true, false},
    });
    // clang-format on
    return columns;
}

} // namespace zavoriz
