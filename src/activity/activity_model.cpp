/*
 * Turns one day's activity record into a keyed value, JSON or readable text, and compares and
 * hashes such records. toMap is the base of the machine-readable forms: the prefixed map and the
 * JSON are made from its result, so a key added there reaches both. The readable text, the
 * equality and the hash each list the fields themselves and have to be extended by hand. Equality
 * and hash belong together: a field may enter the hash only if equality compares it too.
 */
#include "activity/activity_model.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace zavoriz {

namespace {

// The Z marks UTC only, so a UTC and a local time with the same clock reading can be told apart:
// "2024-03-05 00:00:00.000Z" against "2024-03-05 00:00:00.000". An invalid time reads "null", like
// an absent figure.
QString activityDateText(const QDateTime &time)
{
    if (!time.isValid())
        return QStringLiteral("null");
    QString text = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (time.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    return text;
}

QString optionalNumberText(const std::optional<double> &value)
{
    return value ? formatDouble(*value) : QStringLiteral("null");
}

// An absent figure becomes a null value rather than a missing entry, so the map has the same keys
// for every day and a null stays distinct from a recorded 0.
template <typename Number> Value optionalNumber(const std::optional<Number> &value)
{
    return value ? Value(*value) : Value();
}

QString optionalCountText(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

// Gives one map per series, in the order of the vector. An empty series still gives an empty map,
// so the list keeps its length. The samples are visited in time order because QMap sorts its keys.
template <typename Number>
Value seriesList(const std::vector<QMap<QDateTime, Number>> &series)
{
    ValueList list;
    list.reserve(series.size());
    for (const auto &samples : series) {
        ValueMap map;
        for (auto it = samples.constBegin(); it != samples.constEnd(); ++it)
            map.insert(dailyActivityTimeKey(it.key()), Value(it.value()));
        list.emplace_back(std::move(map));
    }
    return Value(std::move(list));
}

}  // namespace

// Qt ends a UTC time with Z but writes a local time without an offset, as in
// "2024-03-05T07:05:00.000". Whoever parses such a key has to know that it is local.
QString dailyActivityTimeKey(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

// The date goes out as an instant, so midnight UTC of 2 January 1970 becomes 86400000, and whether
// it was UTC or local is not kept, although equality looks at it. Heart-rate samples pass through
// as they are; step and MET series are rebuilt with text keys.
Value DailyActivity::toMap() const
{
    ValueMap classes;
    for (auto it = activityClasses.constBegin(); it != activityClasses.constEnd(); ++it)
        classes.insert(dailyActivityTimeKey(it.key()), Value(it.value()));
    ValueMap map{
        {QStringLiteral("date"), Value(date.toMSecsSinceEpoch())},
        {QStringLiteral("integration"), Value(integration)},
        {QStringLiteral("steps"), Value(steps)},
        {QStringLiteral("steps_target"), optionalNumber(stepsTarget)},
        {QStringLiteral("calories_active"), Value(caloriesActive)},
        {QStringLiteral("calories_total"), Value(caloriesTotal)},
        {QStringLiteral("calories_target"), optionalNumber(caloriesTarget)},
        {QStringLiteral("sedentary_met_minutes"), optionalNumber(sedentaryMetMinutes)},
        {QStringLiteral("resting_time"), optionalNumber(restingTime)},
        {QStringLiteral("non_wear_time"), optionalNumber(nonWearTime)},
        {QStringLiteral("medium_activity_time"), optionalNumber(mediumActivityTime)},
        {QStringLiteral("medium_activity_met_minutes"), optionalNumber(mediumActivityMetMinutes)},
        {QStringLiteral("high_activity_met_minutes"), optionalNumber(highActivityMetMinutes)},
        {QStringLiteral("high_activity_time"), optionalNumber(highActivityTime)},
        {QStringLiteral("low_activity_time"), optionalNumber(lowActivityTime)},
        {QStringLiteral("low_activity_met_minutes"), optionalNumber(lowActivityMetMinutes)},
        {QStringLiteral("inactivity_alerts"), optionalNumber(inactivityAlerts)},
        {QStringLiteral("equivalent_walking_distance_meters"),
         optionalNumber(equivalentWalkingDistanceMeters)},
        {QStringLiteral("target_meters"), optionalNumber(targetMeters)},
        {QStringLiteral("sedentary_time"), optionalNumber(sedentaryTime)},
        {QStringLiteral("average_met_minutes"), optionalNumber(averageMetMinutes)},
        {QStringLiteral("score"), optionalNumber(score)},
        {QStringLiteral("activity_classes"), Value(std::move(classes))},
        {QStringLiteral("step_samples"), seriesList(stepSamples)},
        {QStringLiteral("met_samples"), seriesList(metSamples)},
        {QStringLiteral("hr_samples"), Value(hrSamples)},
        {QStringLiteral("average_heart_rate"), optionalNumber(averageHeartRate)},
        {QStringLiteral("max_heart_rate"), optionalNumber(maxHeartRate)},
        {QStringLiteral("min_heart_rate"), optionalNumber(minHeartRate)},
        {QStringLiteral("active_time_minutes"), Value(activeTimeMinutes)},
    };
    return Value(std::move(map));
}

// For "polar" the entry "steps" becomes "polar.activity.steps", while "domainType" stays without a
// prefix. The heart-rate list ends up under "polar.activity.hr_samples", the same name its samples
// use inside for the bpm. Only the top-level keys are renamed here; nested maps are left alone.
Value DailyActivity::toMapDomainPrefixed() const
{
    // Held in a named value for the whole loop, since a temporary in the loop header could end
    // before its entries are read.
    const Value plain = toMap();
    const QString prefix = integration + QStringLiteral(".activity.");
    ValueMap map;
    map.insert(QStringLiteral("domainType"), Value("activity"));
    for (const auto &[key, value] : plain.asMap())
        map.insert(prefix + key, value);
    return Value(std::move(map));
}

QByteArray DailyActivity::toJson() const
{
    return toMap().toJsonText();
}

// Shows the heart rates, which equality ignores, but leaves out the active time and the step, MET
// and heart-rate samples. Two unequal texts can therefore belong to equal records.
QString DailyActivity::toString() const
{
    // Each class is written as its slot's start and its number, such as "2024-03-05 00:05:00.000:
    // 3", in time order.
    QStringList classes;
    for (auto it = activityClasses.constBegin(); it != activityClasses.constEnd(); ++it)
        classes << activityDateText(it.key()) + QStringLiteral(": ") + QString::number(it.value());
    const auto n = [](qint64 value) { return QString::number(value); };
    return QStringLiteral("DailyActivity(date: ") + activityDateText(date) +
           QStringLiteral(", integration: ") + integration + QStringLiteral(", steps: ") + n(steps) +
           QStringLiteral(", stepsTarget: ") + optionalCountText(stepsTarget) +
           QStringLiteral(", caloriesActive: ") + n(caloriesActive) + QStringLiteral(", caloriesTotal: ") +
           n(caloriesTotal) + QStringLiteral(", caloriesTarget: ") + optionalCountText(caloriesTarget) +
           QStringLiteral(", sedentaryMetMinutes: ") + optionalCountText(sedentaryMetMinutes) +
           QStringLiteral(", restingTime: ") + optionalCountText(restingTime) +
           QStringLiteral(", nonWearTime: ") + optionalCountText(nonWearTime) +
           QStringLiteral(", mediumActivityTime: ") + optionalCountText(mediumActivityTime) +
           QStringLiteral(", mediumActivityMetMinutes: ") + optionalCountText(mediumActivityMetMinutes) +
           QStringLiteral(", highActivityMetMinutes: ") + optionalCountText(highActivityMetMinutes) +
           QStringLiteral(", highActivityTime: ") + optionalCountText(highActivityTime) +
           QStringLiteral(", lowActivityTime: ") + optionalCountText(lowActivityTime) +
           QStringLiteral(", lowActivityMetMinutes: ") + optionalCountText(lowActivityMetMinutes) +
           QStringLiteral(", inactivityAlerts: ") + optionalCountText(inactivityAlerts) +
           QStringLiteral(", equivalentWalkingDistanceMeters: ") +
           optionalCountText(equivalentWalkingDistanceMeters) + QStringLiteral(", targetMeters: ") +
           optionalCountText(targetMeters) + QStringLiteral(", sedentaryTime: ") +
           optionalCountText(sedentaryTime) + QStringLiteral(", averageMetMinutes: ") +
           optionalNumberText(averageMetMinutes) + QStringLiteral(", score: ") + optionalCountText(score) +
           QStringLiteral(", activityClasses: {") + classes.join(QStringLiteral(", ")) +
           QStringLiteral("}, averageHeartRate: ") + optionalNumberText(averageHeartRate) +
           QStringLiteral(", maxHeartRate: ") + optionalNumberText(maxHeartRate) +
           QStringLiteral(", minHeartRate: ") + optionalNumberText(minHeartRate) + QLatin1Char(')');
}

bool DailyActivity::operator==(const DailyActivity &other) const
{
    // Besides saving the work, this makes a record whose average MET is NaN equal to itself, while
    // a copy of it is not.
    if (this == &other)
        return true;
    // QDateTime compares instants only, so the separate check of the time spec is what keeps a UTC
    // date apart from a local one at the same instant. Two absent figures are equal; an absent one
    // differs from 0.
    return date == other.date && date.timeSpec() == other.date.timeSpec() && integration == other.integration &&
           steps == other.steps && stepsTarget == other.stepsTarget && caloriesActive == other.caloriesActive &&
           caloriesTotal == other.caloriesTotal && caloriesTarget == other.caloriesTarget &&
           sedentaryMetMinutes == other.sedentaryMetMinutes && restingTime == other.restingTime &&
           nonWearTime == other.nonWearTime && mediumActivityTime == other.mediumActivityTime &&
           mediumActivityMetMinutes == other.mediumActivityMetMinutes &&
           highActivityMetMinutes == other.highActivityMetMinutes && highActivityTime == other.highActivityTime &&
           lowActivityTime == other.lowActivityTime && lowActivityMetMinutes == other.lowActivityMetMinutes &&
           inactivityAlerts == other.inactivityAlerts &&
           equivalentWalkingDistanceMeters == other.equivalentWalkingDistanceMeters &&
           targetMeters == other.targetMeters && sedentaryTime == other.sedentaryTime &&
           averageMetMinutes == other.averageMetMinutes && score == other.score &&
           activityClasses == other.activityClasses;
}

// Takes in the same fields as operator==. The active time, heart rates and samples have to stay
// out: records that differ only there are equal, and equal records must hash alike for QHash and
// QSet to find them.
size_t qHash(const DailyActivity &activity, size_t seed)
{
    // Each call folds one value into the running seed, so the order counts: 100 steps with 200
    // active calories and the reverse go in as different sequences.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, activity.date.toMSecsSinceEpoch());
    seed = combine(seed, int(activity.date.timeSpec()));
    seed = combine(seed, activity.integration);
    for (qint64 value : {activity.steps, activity.caloriesActive, activity.caloriesTotal})
        seed = combine(seed, value);
    // An absent figure hashes apart from a recorded 0.
    for (const std::optional<qint64> &value :
         {activity.stepsTarget, activity.caloriesTarget, activity.sedentaryMetMinutes, activity.restingTime,
          activity.nonWearTime, activity.mediumActivityTime, activity.mediumActivityMetMinutes,
          activity.highActivityMetMinutes, activity.highActivityTime, activity.lowActivityTime,
          activity.lowActivityMetMinutes, activity.inactivityAlerts, activity.equivalentWalkingDistanceMeters,
          activity.targetMeters, activity.sedentaryTime, activity.score}) {
        seed = combine(seed, value.has_value());
        seed = combine(seed, value.value_or(0));
    }
    seed = combine(seed, activity.averageMetMinutes.has_value());
    seed = combine(seed, activity.averageMetMinutes.value_or(0.0));
    // The classes are kept sorted by time, so equal maps hash alike whatever order they were filled in.
    for (auto it = activity.activityClasses.constBegin(); it != activity.activityClasses.constEnd(); ++it) {
        // The instant alone is enough, because the map comparison in operator== also compares its
        // time keys by instant.
        seed = combine(seed, it.key().toMSecsSinceEpoch());
        seed = combine(seed, it.value());
    }
    return seed;
}

}  // namespace zavoriz
