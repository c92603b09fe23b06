/*
 * Holds the queryable Oura metrics as four constant tables and turns each table into a list the
 * first time its accessor is called. The accessors all work alike: a function-local static is
 * filled by metricsOf and returned by reference, so later calls convert nothing and the reference
 * stays valid until statics are destroyed at program exit. A new metric needs just a row in the
 * table of its domain, and the rows keep their order in the list.
 */
#include "integrations/oura/oura_querable_metrics.h"

#include <span>

namespace zavoriz {

namespace {

// One table row, made of literals and flags so that the tables can be constexpr; the strings are
// made later, in metricsOf. The two bools stand side by side, so swapping them in a row still
// compiles and silently changes the metric.
struct OuraMetricEntry {
    const char *variable;
    // Set on rows with many readings within a day or night, such as oura.sleep.hr_samples, and
    // clear on single values such as oura.sleep.hr_average.
    bool intraDay;
    // Independent of intraDay: oura.sleep.type has only this flag, oura.sleep.hrv_samples only the
    // other, and oura.sleep.hr_samples both.
    bool categorizable;
    const char *description;
};

// Four rows are intra-day: the three sample rows at the top and the hypnogram at the end. The
// description of the type row is split into two adjacent literals that the compiler joins, so the
// space that ends the first one must stay.
constexpr OuraMetricEntry ouraSleepEntries[] = {
    {"oura.sleep.hr_samples", true, true, "Heart rate samples during sleep"},
    {"oura.sleep.hrv_samples", true, false, "Heart rate variability samples"},
    {"oura.sleep.breathing_samples", true, false, "Breathing rate samples"},
    {"oura.sleep.breathing_average", false, false, "Average breathing rate during sleep"},
    {"oura.sleep.hr_average", false, false, "Average heart rate during sleep"},
    {"oura.sleep.hr_max", false, false, "Maximum heart rate during sleep"},
    {"oura.sleep.hr_min", false, false, "Minimum heart rate during sleep"},
    {"oura.sleep.hrv_average", false, false, "Average heart rate variability during sleep"},
    {"oura.sleep.hrv_max", false, false, "Maximum heart rate variability during sleep"},
    {"oura.sleep.hrv_min", false, false, "Minimum heart rate variability during sleep"},
    {"oura.sleep.rem_sleep_duration", false, false, "REM sleep duration"},
    {"oura.sleep.duration", false, false, "Total sleep duration"},
    {"oura.sleep.type", false, true,
     "Sleep type, e.g: long_sleep (a night of sleep), sleep or rest. When you want to view only full nights sleeps "
     "and not naps, filter for long_sleep."},
    {"oura.sleep.integration", false, true, "Sleep integration"},
    {"oura.sleep.latency", false, false, "The duration of time it takes to fall asleep"},
    {"oura.sleep.sleep_score", false, false, "Sleep score"},
    {"oura.sleep.readiness_score", false, false, "Readiness score"},
    {"oura.sleep.weekday", false, true, "Weekday"},
    {"oura.sleep.weekday_number", false, true, "Weekday number"},
    {"oura.sleep.start_time", false, false, "The point in time (date time) when the sleep started"},
    {"oura.sleep.end_time", false, false, "The point in time (date time) when the sleep ended"},
    {"oura.sleep.start_time_from_midnight_minutes", false, false, "Start time from midnight minutes"},
    {"oura.sleep.start_time_from_midnight_seconds", false, false, "Start time from midnight seconds"},
    {"oura.sleep.end_time_from_midnight_minutes", false, false, "End time from midnight minutes"},
    {"oura.sleep.end_time_from_midnight_seconds", false, false, "End time from midnight seconds"},
    {"oura.sleep.hypnogram", true, false, "Hypnogram, the sleep stages of a given days sleep"},
};

// Both flags are clear in all four rows, since each metric is one value for the day.
constexpr OuraMetricEntry ouraStressEntries[] = {
    {"oura.stress.stress_high", false, false, "The duration of time in high stress periods during the day"},
    {"oura.stress.recovery_high", false, false, "The duration of time in high recovery periods during the day"},
    {"oura.stress.day_summary", false, false, "Textual summary of the days stress"},
    {"oura.stress.resilience_level", false, false, "The resilience level of the day as a text representation"},
};

constexpr OuraMetricEntry ouraSensingEntries[] = {
    {"oura.sensing.cardiovascular_age", false, false,
     "Estimated cardiovascular age, if below actual age, you are in good shape"},
    {"oura.sensing.spo2_percentage", false, false, "Blood oxygen saturation percentage"},
    {"oura.sensing.vo2_max", false, false, "Maximum oxygen consumption, the higher the better"},
    {"oura.sensing.breathing_disturbance_index", false, false, "Breathing disturbance index, the lower the better"},
};

// Only the last row has flags set, and it has both. Its samples cover the whole day, unlike those
// of oura.sleep.hr_samples.
constexpr OuraMetricEntry ouraActivityEntries[] = {
    {"oura.activity.steps", false, false, "Total steps taken during the day"},
    {"oura.activity.calories_total", false, false, "Total calories burned during the day"},
    {"oura.activity.calories_active", false, false, "Active calories burned during the day excludes"},
    {"oura.activity.calories_target", false, false, "Target calories to burn during the day"},
    {"oura.activity.sedentary_met_minutes", false, false, "Sedentary MET minutes of the day"},
    {"oura.activity.average_met_minutes", false, false, "Average MET minutes of the day"},
    {"oura.activity.target_meters", false, false, "Equivalent walking distance meters to gain from activity for a day"},
    {"oura.activity.meters_to_target", false, false, "Meters to target of the day"},
    {"oura.activity.medium_activity_time", false, false, "Medium activity time of the day"},
    {"oura.activity.medium_activity_met_minutes", false, false, "Medium activity MET minutes of the day"},
    {"oura.activity.high_activity_time", false, false, "High activity time of the day"},
    {"oura.activity.high_activity_met_minutes", false, false, "High activity MET minutes"},
    {"oura.activity.low_activity_time", false, false, "Low activity time of the day"},
    {"oura.activity.low_activity_met_minutes", false, false, "Low activity MET minutes of the day"},
    {"oura.activity.inactivity_alerts", false, false, "Inactivity alerts count of the day"},
    {"oura.activity.equivalent_walking_distance_meters", false, false, "Equivalent walking distance meters of the day"},
    {"oura.activity.non_wear_time", false, false, "Non-wear time of the day"},
    {"oura.activity.resting_time", false, false, "Resting time of the day"},
    {"oura.activity.score", false, false, "Activity score of the day"},
    {"oura.activity.sedentary_time", false, false, "Sedentary time of the day"},
    {"oura.activity.hr_samples", true, true, "Heart rate samples during the day. These are the 24/7 hr samples."},
};

// Takes a span so that one function serves tables of different lengths. The initialiser puts the
// description ahead of the flags: its order follows the fields of ZavorizQuerableMetric, not those
// of OuraMetricEntry. fromLatin1 reads one byte as one character, so a description with UTF-8 text
// beyond ASCII would come out garbled.
QList<ZavorizQuerableMetric> metricsOf(std::span<const OuraMetricEntry> entries)
{
    QList<ZavorizQuerableMetric> metrics;
    // The span's size is unsigned and the list's is signed, hence the cast. Reserving first avoids
    // regrowing the list while it is filled.
    metrics.reserve(qsizetype(entries.size()));
    for (const OuraMetricEntry &entry : entries)
        metrics.append({QString::fromLatin1(entry.variable), QString::fromLatin1(entry.description), entry.intraDay,
                        entry.categorizable});
    return metrics;
}

}  // namespace

const QList<ZavorizQuerableMetric> &querableOuraSleepMetrics()
{
    // C++ runs this initialiser once even when several threads make the first call together, which
    // is what lets any thread call the accessor.
    static const QList<ZavorizQuerableMetric> metrics = metricsOf(ouraSleepEntries);
    return metrics;
}

const QList<ZavorizQuerableMetric> &quearableOuraStressMetrics()
{
    static const QList<ZavorizQuerableMetric> metrics = metricsOf(ouraStressEntries);
    return metrics;
}

const QList<ZavorizQuerableMetric> &querableOuraSensingMetrics()
{
    static const QList<ZavorizQuerableMetric> metrics = metricsOf(ouraSensingEntries);
    return metrics;
}

const QList<ZavorizQuerableMetric> &querableOuraActivityMetrics()
{
    static const QList<ZavorizQuerableMetric> metrics = metricsOf(ouraActivityEntries);
    return metrics;
}

}  // namespace zavoriz
