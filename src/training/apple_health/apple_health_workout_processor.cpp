/*
 * Converts HealthKit workout points into table rows. For each point, processWorkoutData() fills
 * the columns, maps the activity name to a session type and attaches the JSON document made by
 * buildWorkoutDataJson(). The columns hold whole numbers for the totals, while the document keeps
 * the figures as recorded. No state passes between calls except a constant lookup table built on
 * first use.
 */
#include "training/apple_health/apple_health_workout_processor.h"

#include "providers/apple_health/apple_health_data_processor.h"
#include "training/training_log.h"

#include <QHash>

#include <cmath>
#include <exception>

namespace zavoriz {

namespace {

// A UTC time ends in Z, as in 2024-03-01T07:30:00.000Z. A time of another spec is written with its
// own clock reading and no offset.
QString isoText(const QDateTime &t)
{
    return t.toString(t.timeSpec() == Qt::UTC ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")
                                              : QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// A summary figure as it is, or null when the source did not record it.
Value optionalNumber(const std::optional<double> &v)
{
    return v ? Value(*v) : Value();
}

// Built once, on the first call, and only read afterwards; C++ makes the initialisation of a local
// static thread-safe. Keys must be lower case because the lookup lower-cases the name. Several
// names may share one type: both downhill_skiing and cross_country_skiing become skiing.
const QHash<QString, QString> &workoutTypes()
{
    static const QHash<QString, QString> map = [] {
        const std::pair<const char *, const char *> entries[] = {
            {"running", "running"},
            {"cycling", "cycling"},
            {"biking", "cycling"},
            {"swimming", "swimming"},
            {"swimming_pool", "swimming"},
            {"swimming_open_water", "swimming"},
            {"strength_training", "strength"},
            {"functional_strength_training", "strength"},
            {"traditional_strength_training", "strength"},
            {"yoga", "yoga"},
            {"walking", "walking"},
            {"hiking", "hiking"},
            {"basketball", "basketball"},
            {"soccer", "soccer"},
            {"tennis", "tennis"},
            {"golf", "golf"},
            {"climbing", "climbing"},
            {"rock_climbing", "climbing"},
            {"skiing", "skiing"},
            {"downhill_skiing", "skiing"},
            {"cross_country_skiing", "skiing"},
            {"snowboarding", "snowboarding"},
            {"surfing", "surfing"},
            {"rowing", "rowing"},
            {"boxing", "boxing"},
            {"martial_arts", "martial_arts"},
            {"dancing", "dancing"},
            {"cardio_dance", "dancing"},
            {"social_dance", "dancing"},
            {"elliptical", "elliptical"},
            {"high_intensity_interval_training", "hiit"},
            {"pilates", "pilates"},
            {"gymnastics", "gymnastics"},
            {"american_football", "american_football"},
            {"baseball", "baseball"},
            {"volleyball", "volleyball"},
            {"hockey", "hockey"},
            {"rugby", "rugby"},
            {"cricket", "cricket"},
            {"badminton", "badminton"},
            {"squash", "squash"},
            {"table_tennis", "table_tennis"},
            {"wheelchair", "wheelchair"},
            {"wheelchair_run_pace", "wheelchair"},
            {"wheelchair_walk_pace", "wheelchair"},
        };
        QHash<QString, QString> m;
        for (const auto &[k, v] : entries)
            m.insert(QLatin1String(k), QLatin1String(v));
        return m;
    }();
    return map;
}

} // namespace

QString AppleHealthWorkoutProcessor::mapWorkoutTypeToTrainingType(const QString &activityType)
{
    // For example, "Rock_Climbing" is looked up as "rock_climbing" and gives "climbing"; a name
    // without an entry gives "other".
    return workoutTypes().value(activityType.toLower(), QStringLiteral("other"));
}

Value AppleHealthWorkoutProcessor::buildWorkoutDataJson(const HealthDataPoint &p)
{
    // Stays a null Value when the point has no summary, so the workout_summary key is present
    // either way. Within a summary, a missing figure is likewise null and not zero.
    Value summary;
    if (p.workoutSummary)
        summary = Value::map({{"total_energy_burned", optionalNumber(p.workoutSummary->totalEnergyBurned)},
                              {"total_distance", optionalNumber(p.workoutSummary->totalDistance)}});
    return Value::map(
        {{"source", "apple_health"},
         {"uuid", p.uuid},
         {"workout_type", p.workoutValue().activityType},
         {"date_range", Value::map({{"start", isoText(p.dateFrom)}, {"end", isoText(p.dateTo)}})},
         {"source_info", Value::map({{"device_id", p.sourceDeviceId},
                                     {"source_name", p.sourceName},
                                     {"recording_method", p.recordingMethod}})},
         {"workout_summary", summary}});
}

// Rows keep the order of the points, and repeated points are not merged. If a point's value makes
// workoutValue() throw, the rows gathered so far are lost with the local vector.
std::vector<AppleHealthWorkoutRow>
AppleHealthWorkoutProcessor::processWorkoutData(const std::vector<HealthDataPoint> &points)
{
    training_log::debug(
        QStringLiteral("AppleHealthWorkoutProcessor: Processing %1 workout data points").arg(points.size()));
    std::vector<AppleHealthWorkoutRow> rows;
    for (const HealthDataPoint &p : points) {
        // This test has to come before workoutValue(), which throws for a value of another kind.
        if (p.dataType != workoutDataType)
            continue;
        const QString activityType = p.workoutValue().activityType;
        AppleHealthWorkoutRow row;
        // Joins source and uuid, so the same workout from the same source gets the same id on each
        // import.
        row.id = AppleHealthDataProcessor::sanitizeSourceId(p.sourceId) + QLatin1Char('_') + p.uuid;
        row.startTime = p.dateFrom;
        row.endTime = p.dateTo;
        // Integer division drops the part of a second: 90,500 ms gives 90.
        row.duration = p.dateFrom.msecsTo(p.dateTo) / 1000;
        row.type = mapWorkoutTypeToTrainingType(activityType);
        if (p.workoutSummary) {
            auto truncated = [](std::optional<double> v) -> std::optional<qint64> {
                // Cuts towards zero, so 312.9 becomes 312. A missing, NaN or infinite figure
                // becomes nullopt; the finite test comes first because casting NaN or infinity to
                // an integer is undefined.
                return v && std::isfinite(*v) ? std::optional<qint64>(qint64(std::trunc(*v))) : std::nullopt;
            };
            row.totalEnergyBurned = truncated(p.workoutSummary->totalEnergyBurned);
            row.totalDistance = truncated(p.workoutSummary->totalDistance);
        }
        row.sourceDeviceId = p.sourceDeviceId;
        row.sourceName = p.sourceName;
        row.recordingMethod = p.recordingMethod;
        row.workoutDataJson = AppleHealthDataProcessor::encodeJsonSafely(buildWorkoutDataJson(p));
        // Keeps the name as the source spelled it, so an activity stored as "other" can still be
        // told apart.
        row.originalWorkoutType = activityType;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace zavoriz
