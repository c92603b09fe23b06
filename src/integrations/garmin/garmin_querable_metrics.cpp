/*
 * Turns four constant tables, one per Garmin domain, into the lists of metrics that the rest of
 * the program reads. garminMetricsOf converts a table row by row, and each domain function keeps
 * its converted list in a local static, so the work is done once and callers share one list by
 * reference. querableGarminMetrics joins the four lists into a fifth in a fixed order. A row added
 * to a table therefore shows up in its domain's list and in the joined one without further code.
 */
#include "integrations/garmin/garmin_querable_metrics.h"

#include <span>

namespace zavoriz {

namespace {

// A row of the tables below, made of literals only so that the tables can be constexpr and need no
// initialisation at start-up. Rows are filled by position: swapping the two flags still compiles
// but changes the meaning.
struct GarminMetricEntry {
    // The full dotted name, prefix included; garminMetricsOf passes it on unchanged, so nothing
    // adds "garmin.<domain>." later.
    const char *variable;
    // Converted with fromLatin1, as is the name, so the text has to stay within ASCII: a character
    // of several UTF-8 bytes would come out as several wrong ones.
    const char *description;
    // True for the rows that hold a series of readings instead of one value. In these tables they
    // are exactly the names ending in "_samples", seven in all.
    bool intraDay;
    // True where the value is one of a set of labels, such as a qualifier or a type, and not a
    // quantity. No row sets both flags.
    bool categorizable;
};

// clang-format off
constexpr GarminMetricEntry garminSleepEntries[] = {
    {"garmin.sleep.hr_average", "Average heart rate during sleep", false, false},
    {"garmin.sleep.sleep_score", "Sleep score", false, false},
    {"garmin.sleep.duration", "Sleep total duration", false, false},
    {"garmin.sleep.deep_sleep_duration", "Deep sleep duration", false, false},
    {"garmin.sleep.light_sleep_duration", "Light sleep duration", false, false},
    {"garmin.sleep.rem_sleep_duration", "REM sleep duration", false, false},
    {"garmin.sleep.awake_duration", "Awake duration", false, false},
    {"garmin.sleep.start_time", "Start time", false, false},
    {"garmin.sleep.end_time", "End time", false, false},
    {"garmin.sleep.start_time_from_midnight_minutes", "Start time from midnight minutes", false, false},
    {"garmin.sleep.start_time_from_midnight_seconds", "Start time from midnight seconds", false, false},
    {"garmin.sleep.end_time_from_midnight_minutes", "End time from midnight minutes", false, false},
    {"garmin.sleep.end_time_from_midnight_seconds", "End time from midnight seconds", false, false},
    {"garmin.sleep.spo2_samples", "Blood oxygen saturation readings", true, false},
    {"garmin.sleep.respiration_samples", "Breathing rate samples during sleep", true, false},
    {"garmin.sleep.overall_sleep_score_value", "Overall sleep score value from Garmin", false, false},
    {"garmin.sleep.overall_sleep_score_qualifier", "Overall sleep score qualifier (e.g., excellent, good, fair, poor)", false, true},
    {"garmin.sleep.sleep_score_duration", "Sleep score duration component qualifier", false, true},
    {"garmin.sleep.sleep_score_stress", "Sleep score stress component qualifier", false, true},
    {"garmin.sleep.sleep_score_awake_count", "Sleep score awake count component qualifier", false, true},
    {"garmin.sleep.sleep_score_rem_percentage", "Sleep score REM percentage component qualifier", false, true},
    {"garmin.sleep.sleep_score_restlessness", "Sleep score restlessness component qualifier", false, true},
    {"garmin.sleep.sleep_score_light_percentage", "Sleep score light sleep percentage component qualifier", false, true},
    {"garmin.sleep.sleep_score_deep_percentage", "Sleep score deep sleep percentage component qualifier", false, true},
    {"garmin.sleep.total_nap_duration", "Total nap duration during the day", false, false},
    {"garmin.sleep.unmeasurable_sleep", "Sleep duration that could not be measured", false, false},
    {"garmin.sleep.validation", "Sleep data validation status", false, true},
    {"garmin.sleep.calendar_date", "Calendar date of sleep record", false, false},
};

// Heart rate has eight zone rows and pace has five, each holding the time spent in that zone. The
// two categories here are the session type and the primary benefit; the two series are the route
// and the heart rate samples.
constexpr GarminMetricEntry garminTrainingEntries[] = {
    {"garmin.training.distance", "Total distance covered", false, false},
    {"garmin.training.duration", "Training duration", false, false},
    {"garmin.training.calories", "Calories burned", false, false},
    {"garmin.training.pace_average", "Average pace", false, false},
    {"garmin.training.pace_max", "Maximum pace", false, false},
    {"garmin.training.speed_average", "Average speed", false, false},
    {"garmin.training.speed_max", "Maximum speed", false, false},
    {"garmin.training.cadence_average", "Average cadence", false, false},
    {"garmin.training.cadence_max", "Maximum cadence", false, false},
    {"garmin.training.descent_total", "Total descent", false, false},
    {"garmin.training.ascent_total", "Total ascent", false, false},
    {"garmin.training.altitude_max", "Maximum altitude", false, false},
    {"garmin.training.altitude_min", "Minimum altitude", false, false},
    {"garmin.training.altitude_average", "Average altitude", false, false},
    {"garmin.training.power_average", "Average power", false, false},
    {"garmin.training.power_max", "Maximum power", false, false},
    {"garmin.training.steps_total", "Total steps", false, false},
    {"garmin.training.hr_average", "Average heart rate", false, false},
    {"garmin.training.hr_max", "Maximum heart rate", false, false},
    {"garmin.training.type", "Training session type. The types match to FIT file types", false, true},
    {"garmin.training.start_time", "Start time of the training session", false, false},
    {"garmin.training.end_time", "End time of the training session", false, false},
    {"garmin.training.hr_zone_1", "HR zone 1. This is the duration of time in the first HR zone. You can set your custom HR zone limits in the settings page.", false, false},
    {"garmin.training.hr_zone_2", "HR zone 2. This is the duration of time in the second HR zone. You can set your custom HR zone limits in the settings page.", false, false},
    {"garmin.training.hr_zone_3", "HR zone 3. This is the duration of time in the third HR zone. You can set your custom HR zone limits in the settings page.", false, false},
    {"garmin.training.hr_zone_4", "HR zone 4. This is the duration of time in the fourth HR zone. You can set your custom HR zone limits in the settings page.", false, false},
    {"garmin.training.hr_zone_5", "HR zone 5. This is the duration of time in the fifth HR zone. You can set your custom HR zone limits in the settings page.", false, false},
    {"garmin.training.hr_zone_6", "HR zone 6. This is the duration of time in the sixth HR zone. You can set your custom HR zone limits in the settings page.", false, false},
    {"garmin.training.hr_zone_7", "HR zone 7. This is the duration of time in the seventh HR zone. You can set your custom HR zone limits in the settings page.", false, false},
    {"garmin.training.hr_zone_8", "HR zone 8. This is the duration of time in the eighth HR zone. You can set your custom HR zone limits in the settings page.", false, false},
    {"garmin.training.pace_zone_1", "Pace zone 1. This is the duration of time in the first pace zone. You can set your custom pace zone limits in the settings page.", false, false},
    {"garmin.training.pace_zone_2", "Pace zone 2. This is the duration of time in the second pace zone. You can set your custom pace zone limits in the settings page.", false, false},
    {"garmin.training.pace_zone_3", "Pace zone 3. This is the duration of time in the third pace zone. You can set your custom pace zone limits in the settings page.", false, false},
    {"garmin.training.pace_zone_4", "Pace zone 4. This is the duration of time in the fourth pace zone. You can set your custom pace zone limits in the settings page.", false, false},
    {"garmin.training.pace_zone_5", "Pace zone 5. This is the duration of time in the fifth pace zone. You can set your custom pace zone limits in the settings page.", false, false},
    {"garmin.training.position_samples", "The gps route of the training session", true, false},
    {"garmin.training.hr_samples", "Heart rate samples", true, false},
    {"garmin.training.primary_benefit", "Primary benefit of the training session, type is a category (string) like 'recovery'. Can be found from garmin connect with the same name.", false, true},
    {"garmin.training.exercise_load", "Exercise load of the training session as a number. Can be found from garmin connect with the same name.", false, false},
    {"garmin.training.anaerobic_training_effect", "Anaerobic training effect of the training session as a number like 1.4. Can be found from garmin connect with the same name.", false, false},
    {"garmin.training.aerobic_training_effect", "Aerobic training effect of the training session as a number like 1.4. Can be found from garmin connect with the same name.", false, false},
};

// One row describes a whole day here, apart from the heart rate samples. Durations name seconds in
// their descriptions because the variable names do not carry the unit, unlike distance_in_meters.
constexpr GarminMetricEntry garminActivityEntries[] = {
    {"garmin.activity.steps", "Total steps for the day", false, false},
    {"garmin.activity.steps_goal", "Daily step goal", false, false},
    {"garmin.activity.distance_in_meters", "Total distance in meters", false, false},
    {"garmin.activity.calories_active", "Active calories burned", false, false},
    {"garmin.activity.calories_bmr", "BMR (basal metabolic rate) calories", false, false},
    {"garmin.activity.calories_total", "Total calories (active + BMR)", false, false},
    {"garmin.activity.duration", "Total activity duration in seconds", false, false},
    {"garmin.activity.active_time", "Active time in seconds", false, false},
    {"garmin.activity.start_time", "Activity start time", false, false},
    {"garmin.activity.hr_min", "Minimum heart rate", false, false},
    {"garmin.activity.hr_max", "Maximum heart rate", false, false},
    {"garmin.activity.hr_average", "Average heart rate", false, false},
    {"garmin.activity.hr_resting", "Resting heart rate", false, false},
    {"garmin.activity.hr_samples", "Heart rate sample data throughout the day", true, false},
    {"garmin.activity.stress_average", "Average stress level", false, false},
    {"garmin.activity.stress_max", "Maximum stress level", false, false},
    {"garmin.activity.stress_duration", "Total stress duration in seconds", false, false},
    {"garmin.activity.rest_stress_duration", "Resting stress duration in seconds", false, false},
    {"garmin.activity.activity_stress_duration", "Activity stress duration in seconds", false, false},
    {"garmin.activity.low_stress_duration", "Low stress duration in seconds", false, false},
    {"garmin.activity.medium_stress_duration", "Medium stress duration in seconds", false, false},
    {"garmin.activity.stress_qualifier", "Stress level qualifier", false, true},
    {"garmin.activity.floors_climbed", "Number of floors climbed", false, false},
    {"garmin.activity.floors_goal", "Daily floors goal", false, false},
    {"garmin.activity.moderate_intensity_duration", "Moderate intensity activity duration in seconds", false, false},
    {"garmin.activity.vigorous_intensity_duration", "Vigorous intensity activity duration in seconds", false, false},
    {"garmin.activity.intensity_goal_duration", "Intensity goal duration in seconds", false, false},
    {"garmin.activity.activity_type", "Type of activity", false, true},
    {"garmin.activity.date", "Activity date", false, false},
};

// The smallest table and the only one without a categorizable row; the stress qualifier is a
// metric of the daily activity table instead.
constexpr GarminMetricEntry garminStressEntries[] = {
    {"garmin.stress.stress_high", "Duration of high stress periods in seconds", false, false},
    {"garmin.stress.recovery_high", "Duration of high recovery periods in seconds", false, false},
    {"garmin.stress.stress_level_samples", "Stress level readings throughout the day", true, false},
    {"garmin.stress.body_battery_samples", "Body battery level readings", true, false},
    {"garmin.stress.start_time", "Stress data start time", false, false},
    {"garmin.stress.date", "Stress data date", false, false},
};
// clang-format on

QList<ZavorizQuerableMetric> garminMetricsOf(std::span<const GarminMetricEntry> entries)
{
    // The span carries the length of the array it was made from, so one function serves tables of
    // different sizes and no end marker row is needed.
    QList<ZavorizQuerableMetric> metrics;
    // One allocation is enough, as each row gives exactly one metric: 41 for training, for
    // example.
    metrics.reserve(qsizetype(entries.size()));
    // Keeps the table's order and filters nothing, so the index of a metric equals the index of
    // its row. The braces fill ZavorizQuerableMetric by position, so its members must stay in the
    // order name, description, intraDay, categorizable.
    for (const GarminMetricEntry &entry : entries)
        metrics.append({QString::fromLatin1(entry.variable), QString::fromLatin1(entry.description), entry.intraDay,
                        entry.categorizable});
    return metrics;
}

}  // namespace

// The reference stays valid after the call because it points to a static. A caller that wants to
// change the list has to copy it first.
const QList<ZavorizQuerableMetric> &querableGarminTrainingColumns()
{
    // C++ initialises a local static once even when several threads arrive together: the others
    // wait until the list is complete. No lock is needed afterwards, since the list is const.
    static const QList<ZavorizQuerableMetric> metrics = garminMetricsOf(garminTrainingEntries);
    return metrics;
}

// Start and end of sleep each appear three times in this list: as a time, as minutes from midnight
// and as seconds from midnight.
const QList<ZavorizQuerableMetric> &querableGarminSleepColumns()
{
    // Built on the first call for this domain or for the joined list, whichever comes first.
    static const QList<ZavorizQuerableMetric> metrics = garminMetricsOf(garminSleepEntries);
    return metrics;
}

// Holds six metrics, two of them series: the stress level and the body battery readings.
const QList<ZavorizQuerableMetric> &querableGarminStressColumns()
{
    // Each domain has a static of its own, so asking for one domain does not build the others.
    static const QList<ZavorizQuerableMetric> metrics = garminMetricsOf(garminStressEntries);
    return metrics;
}

// The daily totals, 29 metrics; readings of single sessions are in the training list.
const QList<ZavorizQuerableMetric> &querableGarminActivityColumns()
{
    static const QList<ZavorizQuerableMetric> metrics = garminMetricsOf(garminActivityEntries);
    return metrics;
}

// The domains sit one after another: sleep at indexes 0 to 27, training at 28 to 68, activity at
// 69 to 97 and stress at 98 to 103. A row added to an early domain shifts all later indexes, so
// metrics are better found by name than by position.
const QList<ZavorizQuerableMetric> &querableGarminMetrics()
{
    // The lambda is called on the spot, which lets the list be put together in several steps and
    // still be a const static. The domain functions it calls never call back here; such a cycle
    // would re-enter a static that is still being initialised.
    static const QList<ZavorizQuerableMetric> metrics = [] {
        QList<ZavorizQuerableMetric> all;
        // This is the one place that names all four domains: a new domain table stays out of the
        // joined list until its function is added here. The metrics are copied, but QString shares
        // its data, so the text is not duplicated.
        all << querableGarminSleepColumns() << querableGarminTrainingColumns() << querableGarminActivityColumns()
            << querableGarminStressColumns();
        return all;
    }();
    return metrics;
}

}  // namespace zavoriz
