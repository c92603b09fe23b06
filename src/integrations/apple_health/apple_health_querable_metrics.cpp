/*
 * Builds the catalogue entries of one Apple Health source by joining fixed metric names with the
 * source's key and display name. Sleep, workout and activity entries come from constant tables
 * through one shared helper, while vitals entries are made from the caller's list of data types.
 * The metric and domain words are a contract with the Apple Health queries, which compare them
 * literally: a word changed here alone would still be offered but would find no value.
 */
#include "integrations/apple_health/apple_health_querable_metrics.h"

#include "providers/apple_health/apple_health_source_key.h"

#include <span>

namespace zavoriz {

namespace {

// Both texts are read as Latin-1, so a character outside ASCII typed in a UTF-8 source would come
// out garbled.
struct AppleHealthMetricName {
    const char *metric;
    const char *description;
};

// The resting_heart_rate_ entries are not fields of a stored sleep; the query takes them from the
// vitals of the same day and source.
constexpr AppleHealthMetricName appleHealthSleepNames[] = {
    {"total_sleep_duration", "Total Sleep Duration"},
    {"rem_sleep_duration", "REM Sleep Duration"},
    {"deep_sleep_duration", "Deep Sleep Duration"},
    {"light_sleep_duration", "Light Sleep Duration"},
    {"awake_duration", "Awake Duration"},
    {"time_in_bed", "Time in Bed"},
    {"sleep_efficiency", "Sleep Efficiency"},
    {"bedtime_start", "Bedtime Start"},
    {"bedtime_end", "Bedtime End"},
    {"resting_heart_rate_avg", "Average Resting Heart Rate"},
    {"resting_heart_rate_max", "Max Resting Heart Rate"},
    {"resting_heart_rate_min", "Min Resting Heart Rate"},
    {"resting_heart_rate_count", "Resting Heart Rate Sample Count"},
};

constexpr AppleHealthMetricName appleHealthWorkoutNames[] = {
    {"duration", "Workout Duration"},
    {"type", "Workout Type"},
    {"total_energy_burned", "Calories Burned"},
    {"total_distance", "Total Distance"},
    {"avg_heart_rate", "Average Heart Rate"},
    {"max_heart_rate", "Max Heart Rate"},
    {"min_heart_rate", "Min Heart Rate"},
    {"start_time", "Workout Start Time"},
    {"end_time", "Workout End Time"},
};

constexpr AppleHealthMetricName appleHealthActivityNames[] = {
    {"steps", "Daily Steps"},
    {"active_energy_burned", "Active Energy Burned"},
    {"basal_energy_burned", "Basal Energy Burned"},
    {"distance_walking_running", "Walking/Running Distance"},
    {"flights_climbed", "Flights Climbed"},
    {"exercise_time", "Exercise Time"},
    {"heart_rate_avg", "Average Daily Active Heart Rate"},
    {"heart_rate_max", "Max Daily Active Heart Rate"},
    {"heart_rate_min", "Min Daily Active Heart Rate"},
    {"heart_rate_count", "Daily Active Heart Rate Sample Count"},
};

// Keys must be lower case, because the lookup lowers the data type before comparing. Two spellings
// of one measure, such as steps_energy variants or hrv_sdnn and heart_rate_variability_sdnn, may
// share a display name.
constexpr AppleHealthMetricName vitalsDisplayNames[] = {
    {"heart_rate", "Heart Rate"},
    {"resting_heart_rate", "Resting Heart Rate"},
    {"hrv_sdnn", "Heart Rate Variability"},
    {"heart_rate_variability_sdnn", "Heart Rate Variability"},
    {"respiratory_rate", "Respiratory Rate"},
    {"blood_oxygen", "Blood Oxygen"},
    {"steps", "Steps"},
    {"active_energy", "Active Energy"},
    {"active_energy_burned", "Active Energy"},
    {"basal_energy", "Basal Energy"},
    {"basal_energy_burned", "Basal Energy"},
    {"walking_running_distance", "Walking/Running Distance"},
    {"distance_walking_running", "Walking/Running Distance"},
    {"flights_climbed", "Flights Climbed"},
    {"exercise_time", "Exercise Time"},
};

QString fromSource(const QString &sourceName)
{
    return QStringLiteral(" (from ") + sourceName + QLatin1Char(')');
}

// Gives one entry per table row, in table order. For the domain "training" and the metric "type"
// of a source called Phone, the variable ends in ".training.type" and the description is "Workout
// Type (from Phone)".
QList<ZavorizQuerableMetric> generated(const QString &sourceName, const char *domain,
                                       std::span<const AppleHealthMetricName> names, const char *categorizable = nullptr)
{
    const QString prefix = appleHealthIntegrationPart(sourceName) + QLatin1Char('.') + QLatin1String(domain) +
                           QLatin1Char('.');
    QList<ZavorizQuerableMetric> metrics;
    metrics.reserve(qsizetype(names.size()));
    for (const AppleHealthMetricName &name : names) {
        // With a null categorizable no entry is marked. Otherwise the match is exact, so the word
        // passed in has to be spelled as in the table.
        const bool isCategory = categorizable && QLatin1String(name.metric) == QLatin1String(categorizable);
        metrics.append({prefix + QLatin1String(name.metric), QLatin1String(name.description) + fromSource(sourceName),
                        false, isCategory});
    }
    return metrics;
}

}  // namespace

QList<ZavorizQuerableMetric> generateAppleHealthSleepMetrics(const QString &sourceName)
{
    return generated(sourceName, "sleep", appleHealthSleepNames);
}

QList<ZavorizQuerableMetric> generateAppleHealthWorkoutMetrics(const QString &sourceName)
{
    return generated(sourceName, "training", appleHealthWorkoutNames, "type");
}

QList<ZavorizQuerableMetric> generateAppleHealthActivityMetrics(const QString &sourceName)
{
    return generated(sourceName, "activity", appleHealthActivityNames);
}

QString appleHealthVitalsDisplayName(const QString &dataType)
{
    const QString lower = dataType.toLower();
    for (const AppleHealthMetricName &entry : vitalsDisplayNames) {
        if (lower == QLatin1String(entry.metric))
            return QString::fromLatin1(entry.description);
    }
    // The fallback starts from the type as given, not from the lowered copy, so inner capitals
    // survive: "bodyMass_kg" becomes "BodyMass Kg". A doubled underscore yields an empty word,
    // which has no first character to raise and is therefore skipped below.
    QStringList words = QString(dataType).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &word : words) {
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

QList<ZavorizQuerableMetric> generateAppleHealthVitalsMetrics(const QString &sourceName, const QStringList &dataTypes)
{
    const QString prefix = appleHealthIntegrationPart(sourceName) + QStringLiteral(".sensing.");
    const QString from = fromSource(sourceName);
    QList<ZavorizQuerableMetric> metrics;
    for (const QString &type : dataTypes) {
        const QString lower = type.toLower();
        // Skipping concerns the catalogue alone: the vitals query still answers a sensing variable
        // of these two types when one is asked.
        if (lower == QLatin1String("heart_rate") || lower == QLatin1String("resting_heart_rate"))
            continue;
        // The type passes through the same normalisation that the vitals query applies to stored
        // types, so both sides arrive at one word. For hrv_sdnn the four variables end in
        // "hrv_sdnn_avg", "_max", "_min" and "_count", the suffixes that query accepts. A type
        // listed twice gives its entries twice.
        const QString key = prefix + appleHealthSourceKey(type);
        const QString display = appleHealthVitalsDisplayName(type);
        metrics.append({key + QStringLiteral("_avg"), QStringLiteral("Average ") + display + from, false, false});
        metrics.append({key + QStringLiteral("_max"), QStringLiteral("Max ") + display + from, false, false});
        metrics.append({key + QStringLiteral("_min"), QStringLiteral("Min ") + display + from, false, false});
        metrics.append({key + QStringLiteral("_count"), display + QStringLiteral(" Sample Count") + from, false, false});
    }
    return metrics;
}

}  // namespace zavoriz
