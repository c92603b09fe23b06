#include "activity/polar/querable_polar_activity_variables.h"

namespace zavoriz {

const std::vector<ZavorizQuerableMetric> &polarQuerableActivityColumns()
{
    static const std::vector<ZavorizQuerableMetric> metrics{
        {QStringLiteral("polar.activity.hr_samples"), QStringLiteral("Continuous (24/7) heart rate data."), true, false},
        {QStringLiteral("polar.activity.steps"), QStringLiteral("Total steps taken during the day."), false, false},
        {QStringLiteral("polar.activity.calories_total"), QStringLiteral("Total calories burned during the day."), false, false},
        {QStringLiteral("polar.activity.calories_active"), QStringLiteral("Active calories burned during the day."), false, false},
        {QStringLiteral("polar.activity.active_time_minutes"), QStringLiteral("Total active time duration during the day in minutes."), false, false},
        {QStringLiteral("polar.activity.inactivity_alerts"), QStringLiteral("Number of inactivity alerts during the day."), false, false},
        {QStringLiteral("polar.activity.sedentary_time"), QStringLiteral("Time spent in sedentary activities in seconds."), false, false},
        {QStringLiteral("polar.activity.non_wear_time"), QStringLiteral("Time when the device was not worn in seconds."), false, false},
        {QStringLiteral("polar.activity.low_activity_time"), QStringLiteral("Time spent in light activity in seconds."), false, false},
        {QStringLiteral("polar.activity.medium_activity_time"), QStringLiteral("Time spent in moderate activity in seconds."), false, false},
        {QStringLiteral("polar.activity.high_activity_time"), QStringLiteral("Time spent in high activity in seconds."), false, false},
        {QStringLiteral("polar.activity.average_met_minutes"), QStringLiteral("Average metabolic equivalent minutes."), false, false},
        {QStringLiteral("polar.activity.equivalent_walking_distance_meters"), QStringLiteral("Equivalent walking distance in meters."), false, false},
        {QStringLiteral("polar.activity.step_samples"), QStringLiteral("Step samples during the day for a given time interval."), true, false},
        {QStringLiteral("polar.activity.zone_samples"), QStringLiteral("Zone samples during the day for a given time interval."), true, false},
    };
    return metrics;
}

}  // namespace zavoriz
