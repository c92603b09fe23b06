/*
 * Converts a workbench entry into two other shapes: a flat map whose summary keys carry the
 * integration as a prefix, and a TrainingSession with a single sub-session. Both conversions only
 * read the entry and build new objects, so they can run in either order. The map reduces the laps
 * to one list of positions, while the TrainingSession keeps them as separate laps.
 */
#include "training/session_explorer/training_session_workbench_data.h"

#include "training/model/training_session_model.h"

namespace zavoriz {

namespace {

// Keeps the order of the series. An empty series gives an empty list, so its key still appears in
// the map. A value of 142 at 1500 becomes the time "1500" with the value 142.
Value sampleRecords(const SampleSeries<Value> &series)
{
    ValueList records;
    records.reserve(series.size());
    for (const auto &[msecs, value] : series)
        records.push_back(ValueMap{{QStringLiteral("time"), QString::number(msecs)}, {QStringLiteral("value"), value}});
    return records;
}

// Joins the laps end to end in their stored order, without sorting by time or marking where a lap
// ends. A lap without positions adds nothing.
Value positionRecords(const std::vector<WorkbenchSessionLap> &laps)
{
    ValueList records;
    for (const WorkbenchSessionLap &lap : laps)
        for (const auto &[msecs, position] : lap.positionSamples)
            records.push_back(ValueMap{
                {QStringLiteral("time"), QString::number(msecs)},
                {QStringLiteral("value"),
                 ValueMap{{QStringLiteral("lat"), position.lat}, {QStringLiteral("lng"), position.lng}}}});
    return records;
}

} // namespace

Value TrainingSessionWorkbenchData::toMapDomainPrefixed() const
{
    // With the integration "demo", the field "hr_max" ends up under "demo.training.hr_max".
    const QString prefix = integration + QStringLiteral(".training.");
    ValueMap map;
    map.insert(QStringLiteral("domainType"), QStringLiteral("training"));
    map.insert(QStringLiteral("id"), id);
    const auto put = [&](const char *field, Value value) { map.insert(prefix + QLatin1String(field), std::move(value)); };
    put("id", id);
    put("type", type);
    put("integration", integration);
    put("start_time", startTime.toMSecsSinceEpoch());
    put("end_time", endTime.toMSecsSinceEpoch());
    put("duration_seconds", qint64(duration.count()));
    put("total_distance", totalDistance);
    put("hr_average", hrAverage);
    put("hr_max", hrMax);
    put("speed_avg", speedAvg);
    put("speed_max", speedMax);
    put("pace_average", paceAverage);
    put("power_average", powerAverage);
    put("cadence_average", cadenceAverage);
    put("altitude_average", altitudeAverage);
    put("calories_total", caloriesTotal);
    put("position_samples", positionRecords(laps));
    // An entry without cached samples gets none of these keys, whereas position_samples is there
    // even when its list is empty.
    if (cachedSamples)
        for (const auto &[variable, series] : *cachedSamples)
            map.insert(prefix + variable + QStringLiteral("_samples"), sampleRecords(series));
    return map;
}

TrainingSession TrainingSessionWorkbenchData::toTrainingSession() const
{
    TrainingSession session;
    session.id = id;
    session.type = type;
    session.integration = integration;
    session.device = device;
    session.date = startTime;
    session.startTime = startTime;
    session.endTime = endTime;
    session.totalDistance = totalDistance;
    session.duration = duration;
    // The figures come from the laps, where 0 stands for none.
    if (caloriesTotal > 0)
        session.caloriesTotal = caloriesTotal;
    if (hrAverage > 0)
        session.hrAverage = hrAverage;
    if (hrMax > 0)
        session.hrMax = hrMax;

    // A session "s1" gets the sub-session "s1_subsession". The laps below keep the subSessionId
    // they were read with, which need not equal this id.
    TrainingSubSession sub;
    sub.id = id + QStringLiteral("_subsession");
    sub.type = QStringLiteral("Unknown");
    // The bounds are those of the first and last lap as stored, so they rely on the laps being in
    // time order. The empty check must stay: front() and back() of an empty vector are undefined.
    sub.startTime = laps.empty() ? startTime : laps.front().startTime;
    sub.endTime = laps.empty() ? endTime : laps.back().endTime;
    sub.duration = duration;
    for (const WorkbenchSessionLap &from : laps) {
        Lap lap;
        lap.id = from.id;
        lap.subSessionId = from.subSessionId;
        lap.sessionId = from.sessionId;
        lap.positionSamples = from.positionSamples;
        lap.startTime = from.startTime;
        lap.endTime = from.endTime;
        lap.type = from.type;
        lap.totalDistance = from.totalDistance;
        lap.duration = from.duration;
        // The lap figures are copied as they are, 0 included, unlike the session's own figures
        // above.
        lap.caloriesTotal = from.caloriesTotal;
        lap.hrAverage = from.hrAverage;
        lap.hrMax = from.hrMax;
        sub.laps.push_back(std::move(lap));
    }
    session.sessions.push_back(std::move(sub));
    return session;
}

} // namespace zavoriz
