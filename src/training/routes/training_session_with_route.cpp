#include "training/routes/training_session_with_route.h"

#include "utils/logging/zavoriz_logger.h"
#include "data/connection.h"
#include "data/database.h"
#include "tags/tag_queries.h"

#include <QStringList>

namespace zavoriz {
namespace {

Logger routesLog()
{
    return getLogger(QStringLiteral("training_routes"));
}

QString text(const Value &v)
{
    return v.isString() ? v.toString() : QString();
}

QDateTime secondsToTime(const Value &v)
{
    if (v.isDateTime())
        return v.toDateTime();
    if (!v.isNumber())
        throw DatabaseError(QStringLiteral("A session row without start or end time"));
    return QDateTime::fromSecsSinceEpoch(v.toInt(), Qt::LocalTime);
}

} // namespace

std::optional<GeoPoint> TrainingSessionWithRoute::startPosition() const
{
    for (const auto &[lap, points] : routePoints)
        if (!points.empty())
            return points.front();
    return std::nullopt;
}

Value TrainingSessionWithRoute::toMap() const
{
    ValueMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("integration"), integration);
    map.insert(QStringLiteral("startTime"), startTime.toString(Qt::ISODateWithMs));
    map.insert(QStringLiteral("endTime"), endTime.toString(Qt::ISODateWithMs));
    map.insert(QStringLiteral("totalDistance"), Value(totalDistance));
    map.insert(QStringLiteral("durationSeconds"), Value(durationSeconds));
    ValueMap routes;
    for (const auto &[lap, points] : routePoints) {
        ValueList list;
        for (const GeoPoint &p : points)
            list.push_back(Value::list({p.latitude, p.longitude}));
        routes.insert(lap, Value(std::move(list)));
    }
    map.insert(QStringLiteral("routePoints"), Value(std::move(routes)));
    ValueList tagList;
    for (const TagModel &t : tags)
        tagList.push_back(t.toMap());
    map.insert(QStringLiteral("tags"), Value(std::move(tagList)));
    map.insert(QStringLiteral("routeHash"), Value(routeHash));
    map.insert(QStringLiteral("extraData"), Value(extraData));
    return Value(std::move(map));
}

QString generateRouteHash(const TrainingSessionWithRoute &session)
{
    const std::optional<GeoPoint> start = session.startPosition();
    if (!start)
        return session.id;
    return QString::number(start->latitude, 'f', 5) + QLatin1Char('_') +
           QString::number(start->longitude, 'f', 5);
}

std::vector<GeoPoint> parsePositionSamplesText(const QString &samples)
{
    std::vector<GeoPoint> points;
    for (const QString &item : samples.split(QLatin1Char(','))) {
        const QStringList parts = item.split(QLatin1Char(';'));
        if (parts.size() != 2)
            continue;
        const QStringList coordinates = parts[1].split(QLatin1Char('x'));
        if (coordinates.size() != 2)
            continue;
        bool latOk = false, lngOk = false;
        const double lat = coordinates[0].toDouble(&latOk);
        const double lng = coordinates[1].toDouble(&lngOk);
        if (latOk && lngOk)
            points.push_back({lat, lng});
    }
    return points;
}

QFuture<std::vector<TrainingSessionWithRoute>> querySessionsWithRoutes(ZavorizDatabase &database,
                                                                       const QDateTime &start,
                                                                       const QDateTime &end,
                                                                       std::optional<int> limit)
{
    return database.read<std::vector<TrainingSessionWithRoute>>([start, end, limit](Connection &c) {
        std::vector<TrainingSessionWithRoute> out;
        try {
            QString sql =
                QStringLiteral("SELECT DISTINCT ts.id, ts.start_time, ts.end_time, ts.type, ts.integration, "
                               "ts.total_distance, "
                               "ts.duration_seconds\nFROM training_sessions ts\n"
                               "INNER JOIN training_session_sessions tss ON tss.session_id = ts.id\n"
                               "WHERE ts.start_time BETWEEN ? AND ?\nORDER BY ts.start_time DESC");
            ValueList parameters{start.toSecsSinceEpoch(), end.toSecsSinceEpoch()};
            if (limit) {
                sql += QStringLiteral("\nLIMIT ?");
                parameters.push_back(*limit);
            }
            for (const ValueMap &row : c.query(sql, parameters)) {
                TrainingSessionWithRoute s;
                s.id = text(row.value(QStringLiteral("id")));
                s.type = text(row.value(QStringLiteral("type")));
                s.integration = text(row.value(QStringLiteral("integration")));
                s.startTime = secondsToTime(row.value(QStringLiteral("start_time")));
                s.endTime = secondsToTime(row.value(QStringLiteral("end_time")));
                if (const Value &d = row.value(QStringLiteral("total_distance")); d.isNumber())
                    s.totalDistance = d.toDouble();
                if (const Value &d = row.value(QStringLiteral("duration_seconds")); d.isNumber())
                    s.durationSeconds = d.toInt();
                const SqlRows laps =
                    c.query(QStringLiteral("SELECT id, position_samples FROM training_session_laps "
                                           "WHERE session_id = ? AND position_samples IS NOT NULL"),
                            {s.id});
                for (const ValueMap &lap : laps) {
                    std::vector<GeoPoint> points =
                        parsePositionSamplesText(text(lap.value(QStringLiteral("position_samples"))));
                    if (!points.empty())
                        s.routePoints.emplace_back(text(lap.value(QStringLiteral("id"))), std::move(points));
                }
                if (s.routePoints.empty())
                    continue;
                s.routeHash = generateRouteHash(s);
                out.push_back(std::move(s));
            }
        } catch (const std::exception &e) {
            routesLog().error(QStringLiteral("Error querying sessions with routes: ") +
                              QString::fromUtf8(e.what()));
            return std::vector<TrainingSessionWithRoute>{};
        }
        return out;
    });
}

QFuture<std::vector<TrainingSessionWithRoute>>
fetchTagsForRouteSessions(ZavorizDatabase &database, std::vector<TrainingSessionWithRoute> sessions)
{
    QStringList ids;
    for (const auto &s : sessions)
        ids << s.id;
    return getTagsForSessions(database, ids)
        .then([sessions](const std::vector<TagModel> &tags) {
            std::vector<TrainingSessionWithRoute> out = sessions;
            for (auto &s : out) {
                s.tags.clear();
                for (const TagModel &tag : tags)
                    if (tag.sessionId == s.id)
                        s.tags.push_back(tag);
            }
            return out;
        })
        .onFailed([sessions](const std::exception &e) {
            routesLog().error(QStringLiteral("Error fetching tags for route sessions: ") +
                              QString::fromUtf8(e.what()));
            return sessions;
        });
}

QFuture<std::vector<TrainingSessionWithRoute>> getSessionsWithRoutesForMap(ZavorizDatabase &database,
                                                                           const QDateTime &start,
                                                                           const QDateTime &end,
                                                                           std::optional<int> limit)
{
    // Runs on a reader thread and waits there, never on the UI thread.
    return querySessionsWithRoutes(database, start, end, limit)
        .then(QtFuture::Launch::Async, [&database](std::vector<TrainingSessionWithRoute> sessions) {
            return fetchTagsForRouteSessions(database, std::move(sessions)).result();
        });
}

} // namespace zavoriz
