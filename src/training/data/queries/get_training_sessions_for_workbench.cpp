/*
 * Loads the chosen sessions with their laps and devices and sums the laps into one record per
 * session. Ids are queried in chunks, filling hashes of sessions and laps keyed by session id, and
 * devices follow in one pass once every session's device id is known. A last loop walks the ids as
 * given, so neither chunking nor the database's row order affects the order of the result. All of
 * it runs inside one read callback, where a missing required value throws and ends the whole load.
 */
#include "training/data/queries/get_training_sessions_for_workbench.h"

#include "data/connection.h"
#include "data/database.h"
#include "data/tables/device_entity.h"
#include "data/tables/training_session_entity.h"
#include "training/data/queries/training_session_rows.h"
#include "training/model/training_session_model_mapper.h"
#include "training/model/sample_text.h"
#include "training/util/zone_calculator.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace zavoriz {

namespace {

// Takes whole seconds since the epoch and gives a local-time QDateTime. A null or non-integer
// column throws instead of becoming 1970.
QDateTime requiredTime(const Value &stored, const QString &what)
{
    if (!stored.isInt())
        throw DatabaseError(QStringLiteral("%1 is missing").arg(what), DatabaseError::Kind::Mapping);
    return QDateTime::fromSecsSinceEpoch(stored.toInt());
}

// Only the type is checked: null throws, while an empty string passes.
QString requiredText(const Value &stored, const QString &what)
{
    if (!stored.isString())
        throw DatabaseError(QStringLiteral("%1 is missing").arg(what), DatabaseError::Kind::Mapping);
    return stored.toQString();
}

// Items are split by commas, each into a time and a coordinate pair by a semicolon, and the pair
// by the letter x: "T;52.1x21.0" gives latitude 52.1 and longitude 21.0 at time T. An item with a
// missing or extra part, or one that doesn't parse, is dropped without a log entry and the rest
// are kept.
SampleSeries<GeoPosition> positions(const QString &text)
{
    SampleSeries<GeoPosition> out;
    if (text.isEmpty())
        return out;
    for (QStringView item : QStringView(text).split(u',')) {
        if (item.isEmpty())
            continue;
        const QList<QStringView> parts = item.split(u';');
        if (parts.size() != 2)
            continue;
        const std::optional<qint64> time = parseSampleMsecs(parts[0]);
        const QList<QStringView> coordinates = parts[1].split(u'x');
        if (!time || coordinates.size() != 2)
            continue;
        const std::optional<double> lat = parseSampleReal(coordinates[0]);
        const std::optional<double> lng = parseSampleReal(coordinates[1]);
        if (lat && lng)
            out.set(*time, GeoPosition{*lat, *lng});
    }
    return out;
}

} // namespace

QFuture<std::vector<TrainingSessionWorkbenchData>> getTrainingSessionsForWorkbench(ZavorizDatabase &db,
                                                                                   const QStringList &ids)
{
    using Result = std::vector<TrainingSessionWorkbenchData>;
    if (ids.isEmpty())
        return QtFuture::makeReadyFuture(Result{});
    // The ids are captured by value, so the callback doesn't depend on the caller's list still
    // existing when it runs.
    return db.read<Result>([ids](Connection &c) {
        QHash<QString, TrainingSessionEntity> sessions;
        QHash<QString, std::vector<WorkbenchSessionLap>> laps;
        QSet<qint64> deviceIds;
        forIdChunks(ids, [&](const QStringList &chunk) {
            ValueList values;
            for (const QString &id : chunk)
                values.emplace_back(id);
            for (const ValueMap &r : c.query(QStringLiteral("SELECT * FROM training_sessions WHERE id IN (") +
                                                 placeholders(chunk.size()) + QLatin1Char(')'),
                                             values)) {
                TrainingSessionEntity row = trainingSessionsTable().map(r);
                // The result loop dereferences both optionals without a further check, so a
                // session lacking either must not get into the hash.
                if (!row.startTime || !row.endTime)
                    throw DatabaseError(
                        QStringLiteral("training session %1 has no start or end time").arg(row.id),
                        DatabaseError::Kind::Mapping);
                // Ids of zero or below count as no device and are never looked up.
                if (row.deviceId > 0)
                    deviceIds.insert(row.deviceId);
                sessions.insert(row.id, std::move(row));
            }
            // Of the sample columns only the positions are read. The sort applies per chunk, which
            // is enough because a session's laps are all fetched by the statement that names its
            // id.
            const QString sql =
                QStringLiteral("SELECT\nid,\nsession_id,\nsub_session_id,\nstart_time,\nend_time,\ntype,\n"
                               "duration_seconds,\ncalories_total,\ntotal_distance,\nhr_average,\nhr_max,\n"
                               "position_samples\nFROM training_session_laps\nWHERE session_id IN (") +
                placeholders(chunk.size()) + QStringLiteral(")\nORDER BY start_time ASC");
            for (const ValueMap &r : c.query(sql, values)) {
                WorkbenchSessionLap lap;
                lap.id = requiredText(r.value(QStringLiteral("id")), QStringLiteral("lap id"));
                lap.sessionId =
                    requiredText(r.value(QStringLiteral("session_id")), QStringLiteral("lap session id"));
                lap.subSessionId = requiredText(r.value(QStringLiteral("sub_session_id")),
                                                QStringLiteral("lap sub-session id"));
                lap.startTime =
                    requiredTime(r.value(QStringLiteral("start_time")), QStringLiteral("lap start time"));
                lap.endTime =
                    requiredTime(r.value(QStringLiteral("end_time")), QStringLiteral("lap end time"));
                lap.type = r.value(QStringLiteral("type")).toQString();
                lap.positionSamples = positions(r.value(QStringLiteral("position_samples")).toQString());
                // From here on a missing number falls back to 0, so it adds nothing to the totals,
                // whereas the ids and times above are mandatory.
                lap.totalDistance = r.value(QStringLiteral("total_distance")).toDouble(0);
                lap.duration = std::chrono::seconds(r.value(QStringLiteral("duration_seconds")).toInt(0));
                lap.hrAverage = r.value(QStringLiteral("hr_average")).toInt(0);
                lap.hrMax = r.value(QStringLiteral("hr_max")).toInt(0);
                lap.caloriesTotal = r.value(QStringLiteral("calories_total")).toInt(0);
                laps[lap.sessionId].push_back(std::move(lap));
            }
        });
        QHash<qint64, Device> devices;
        for (const ValueMap &r : selectDeviceRows(c, deviceIds))
            devices.insert(r.value(QStringLiteral("id")).toInt(), Device::fromEntity(devicesTable().map(r)));

        Result out;
        // An id without a session row is passed over, so the result can be shorter than the list
        // of ids.
        for (const QString &id : ids) {
            const auto it = sessions.constFind(id);
            if (it == sessions.constEnd())
                continue;
            TrainingSessionWorkbenchData data;
            data.id = it->id;
            data.type = it->type;
            data.startTime = *it->startTime;
            data.endTime = *it->endTime;
            data.integration = it->integration;
            // A placeholder device is treated like an unknown one: the field stays unset.
            if (devices.contains(it->deviceId) && !isPlaceholderDevice(devices.value(it->deviceId)))
                data.device = devices.value(it->deviceId);
            data.laps = laps.value(id);
            // Totals come from the laps alone, so duration is the sum of lap durations and leaves
            // out any gap between laps. The heart rate is a plain mean of lap averages, not
            // weighted by lap length.
            qint64 hrSum = 0, hrCount = 0;
            for (const WorkbenchSessionLap &lap : data.laps) {
                data.totalDistance += lap.totalDistance;
                data.duration += lap.duration;
                data.caloriesTotal += lap.caloriesTotal;
                data.hrMax = std::max(data.hrMax, lap.hrMax);
                if (lap.hrAverage > 0) {
                    hrSum += lap.hrAverage;
                    ++hrCount;
                }
            }
            // Laps without a heart rate don't pull the mean down: averages of 140, 0 and 151 give
            // 291 / 2 = 145.5, rounded to 146. With no usable lap the result is 0 and the division
            // is avoided.
            data.hrAverage = hrCount ? qint64(std::round(double(hrSum) / double(hrCount))) : 0;
            out.push_back(std::move(data));
        }
        return out;
    });
}

} // namespace zavoriz
