/*
 * Loads sessions together with their lap routes for a map, and turns the resulting records into
 * plain value maps. A query builds one SQL statement from the time range and the filters, then
 * reads the sessions and their laps in a database job, decoding the position text and setting the
 * start key on the way. The row filter then runs over the filterable maps of those sessions, and
 * tags are added in a last step. Each stage hands its list on through a future, so work queued
 * here holds copies of its inputs, apart from the database, which is held by reference.
 */
#include "training/routes/training_session_with_route.h"

#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "data/connection.h"
#include "data/database.h"
#include "training/data/training_session_column_mapping.h"
#include "tags/tag_queries.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace zavoriz {
namespace {

Logger routesLog()
{
    return getLogger(QStringLiteral("training_routes"));
}

// A value that is not a string gives a null QString; numbers are not converted.
QString text(const Value &v)
{
    return v.isString() ? v.toString() : QString();
}

// A coordinate as the text's number reading takes it. What the stored columns hold (a plain
// decimal, perhaps with an exponent) is read in place; anything else (blanks, a sign "+", words
// such as "NaN") goes through the text reading itself, so every text reads as it always has.
std::optional<double> readCoordinate(std::string_view text)
{
    // std::from_chars accepts no leading "+", so such text is left to the slower reading below. A
    // "+" further on is allowed, because an exponent such as "1e+2" may hold one.
    const bool plain = !text.empty() && text.size() < 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
    }) && text.front() != '+';
    if (plain) {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must have been used. For "1.5-2" from_chars stops after "1.5", so the
        // value is not accepted here and the text reading decides.
        if (error == std::errc() && end == text.data() + text.size())
            return value;
    }
    bool ok = false;
    const double value = QString::fromUtf8(text.data(), qsizetype(text.size())).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Takes a ready date-time as it is and a number as epoch seconds shown in local time. Anything
// else throws, which leaves the caller's row loop: one such row ends the whole read and is not
// just skipped.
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

// Times are written as ISO text with milliseconds, unlike in toFilterableMap, which keeps them as
// date-times. Each route is stored under its lap id as a list of [latitude, longitude] pairs, so
// the order within a pair matters to readers.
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

Value TrainingSessionWithRoute::toFilterableMap() const
{
    // With the integration "demo" the keys read "demo.training.type", "demo.training.distance" and
    // so on. Filters look values up by these names, so a renamed key here no longer matches them.
    const QString prefix = integration + QStringLiteral(".training.");
    ValueMap map;
    map.insert(QStringLiteral("domainType"), QStringLiteral("training"));
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("date"), startTime);
    map.insert(prefix + QStringLiteral("type"), type);
    map.insert(prefix + QStringLiteral("start_time"), startTime);
    map.insert(prefix + QStringLiteral("end_time"), endTime);
    // An unset figure gets no key at all, so a filter finds it missing and does not see a zero.
    if (totalDistance)
        map.insert(prefix + QStringLiteral("distance"), *totalDistance);
    if (durationSeconds)
        map.insert(prefix + QStringLiteral("duration"), *durationSeconds);
    // The extra columns were chosen by turning a metric name into a column; this turns them back,
    // so that a filter finds the name it asked for. A column without a metric name goes in under
    // its own name.
    for (const auto &[column, value] : extraData) {
        const QString metric = columnToVariable(column);
        map.insert(prefix + (metric.isEmpty() ? column : metric), value);
    }
    return Value(std::move(map));
}

QString generateRouteHash(const TrainingSessionWithRoute &session)
{
    const std::optional<GeoPoint> start = session.startPosition();
    if (!start)
        return session.id;
    // A start at 52.123456, 13.4 gives "52.12346_13.40000". Sessions share a key only when both
    // rounded numbers agree; the fifth decimal of latitude is about one metre.
    return QString::number(start->latitude, 'f', 5) + QLatin1Char('_') +
           QString::number(start->longitude, 'f', 5);
}

std::vector<GeoPoint> parsePositionSamples(std::string_view samples)
{
    // Items "<time>;<lat>x<lng>" joined by ","; an item is read only when it holds exactly one
    // ";" and its value exactly one "x". The separators are ASCII, so the UTF-8 bytes split where
    // the text would.
    std::vector<GeoPoint> points;
    size_t begin = 0;
    // The last item ends at the end of the text, which sets begin to size + 1 and stops the loop.
    // Empty text gives one empty item, which is skipped for want of a ";". From
    // "10;52.5x13.4,11;,12;1x2x3" only the point 52.5, 13.4 is read.
    while (begin <= samples.size()) {
        size_t end = samples.find(',', begin);
        if (end == std::string_view::npos)
            end = samples.size();
        const std::string_view item = samples.substr(begin, end - begin);
        begin = end + 1;
        const size_t semicolon = item.find(';');
        if (semicolon == std::string_view::npos || item.find(';', semicolon + 1) != std::string_view::npos)
            continue;
        const std::string_view value = item.substr(semicolon + 1);
        const size_t cross = value.find('x');
        if (cross == std::string_view::npos || value.find('x', cross + 1) != std::string_view::npos)
            continue;
        const std::optional<double> lat = readCoordinate(value.substr(0, cross));
        if (!lat)
            continue;
        if (const std::optional<double> lng = readCoordinate(value.substr(cross + 1)))
            points.push_back({*lat, *lng});
    }
    return points;
}

std::vector<GeoPoint> parsePositionSamplesText(const QString &samples)
{
    // The bytes need a name of their own, since the view passed on only points into them.
    const QByteArray bytes = samples.toUtf8();
    return parsePositionSamples(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QFuture<std::vector<TrainingSessionWithRoute>> querySessionsWithRoutes(ZavorizDatabase &database,
                                                                       const QDateTime &start,
                                                                       const QDateTime &end,
                                                                       const ZavorizFilters &filters,
                                                                       std::optional<int> limit,
                                                                       RowFilter rowFilter)
{
    // The columns: the seven of the map, then those the filters name (known columns only, so
    // no outside text reaches the statement).
    QStringList columns{"id", "start_time", "end_time", "type", "integration", "total_distance", "duration_seconds"};
    for (const ZavorizFilter &f : filters) {
        // Takes the part after the last dot, so "demo.training.distance" gives "distance". Without
        // a dot, lastIndexOf returns -1 and the whole name is used.
        const QString metric = f.dataField().mid(f.dataField().lastIndexOf(QLatin1Char('.')) + 1);
        if (const std::optional<TrainingColumnEntry> entry = variableToColumn(metric);
            entry && !entry->calculated && !isLapSampleColumn(entry->column) && !columns.contains(entry->column))
            columns << entry->column;
    }
    QStringList selected;
    for (const QString &c : columns)
        selected << QStringLiteral("ts.") + c;
    // The join gives one row for each matching training_session_sessions row, and DISTINCT folds
    // these back into one per session. Without it a session could appear several times and use up
    // the limit. Sessions with no matching row there are left out.
    QString sql = QStringLiteral("SELECT DISTINCT ") + selected.join(QStringLiteral(", ")) +
                  QStringLiteral("\nFROM training_sessions ts\n"
                                 "INNER JOIN training_session_sessions tss ON tss.session_id = ts.id\n"
                                 "WHERE ts.start_time BETWEEN ? AND ?");
    // The placeholders are positional, so values must be added in the order of their clauses: the
    // range, the types, the integrations, then the limit.
    ValueList parameters{start.toSecsSinceEpoch(), end.toSecsSinceEpoch()};
    // Only a filter that asks for one value to be equal can narrow the statement; one
    // placeholder each. The row filter below decides every filter in full.
    auto narrowing = [](const ZavorizFilter &f, const char *field) {
        return f.dataField().contains(QLatin1String(field)) && f.comparison() == QuerableItemFilterComparison::Equal &&
               f.values().size() == 1;
    };
    for (const ZavorizFilter &f : filters)
        if (narrowing(f, "type")) {
            sql += QStringLiteral("\nAND ts.type LIKE ?");
            // The pattern matches the value anywhere in the type, so "run" also lets "trail_run"
            // through. That is wide enough for a first cut, as the row filter has the last word.
            parameters.push_back(QLatin1Char('%') + f.values()[0].toString() + QLatin1Char('%'));
        }
    for (const ZavorizFilter &f : filters)
        if (narrowing(f, "integration")) {
            sql += QStringLiteral("\nAND ts.integration = ?");
            parameters.push_back(f.values()[0].toString());
        }
    sql += QStringLiteral("\nORDER BY ts.start_time DESC");
    // The limit counts session rows before routes and row filters are checked. With a limit of 50
    // and 8 sessions that have no readable route, at most 42 come back. The sort has to come
    // first, so that the newest rows are the ones kept.
    if (limit) {
        sql += QStringLiteral("\nLIMIT ?");
        parameters.push_back(*limit);
    }
    // Relies on the fixed columns being exactly seven and standing first; a change to that list
    // must change this number too.
    const QStringList extraColumns = columns.mid(7);
    QFuture<std::vector<TrainingSessionWithRoute>> read =
        database.read<std::vector<TrainingSessionWithRoute>>([sql, parameters, extraColumns](Connection &c) {
        std::vector<TrainingSessionWithRoute> out;
        static const QString lapRoutes =
            QStringLiteral("SELECT id, position_samples FROM training_session_laps "
                           "WHERE session_id = ? AND position_samples IS NOT NULL");
        try {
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
                // Null values are not stored, so toFilterableMap gives them no key.
                for (const QString &column : extraColumns)
                    if (const Value &v = row.value(column); !v.isNull())
                        s.extraData.insert(column, v);
                // One prepared statement for every session's laps; the columns are read as the
                // bytes SQLite holds, without a text object per lap.
                Connection::CachedStatement laps = c.cached(lapRoutes);
                laps->bind(1, s.id);
                while (laps->step()) {
                    // Column text in SQLite lasts only until the next step, so both views are
                    // turned into owned points and strings within this pass.
                    std::vector<GeoPoint> points = parsePositionSamples(laps->columnText(1));
                    if (!points.empty()) {
                        const std::string_view id = laps->columnText(0);
                        s.routePoints.emplace_back(QString::fromUtf8(id.data(), qsizetype(id.size())),
                                                   std::move(points));
                    }
                }
                // Laps without points were not added, so an empty list means that nothing was
                // readable. Every session that passes has a start point, and its key is therefore
                // made from coordinates, not from the id.
                if (s.routePoints.empty())
                    continue;
                // Has to follow the lap loop, because the key is taken from routePoints.
                s.routeHash = generateRouteHash(s);
                out.push_back(std::move(s));
            }
        } catch (const std::exception &e) {
            routesLog().error(QStringLiteral("Error querying sessions with routes: ") +
                              QString::fromUtf8(e.what()));
            // Sessions gathered before the error are dropped as well: callers get a complete list
            // or an empty one.
            return std::vector<TrainingSessionWithRoute>{};
        }
        return out;
    });
    if (filters.empty())
        return read;
    return andThen(read, [filters, rowFilter](std::vector<TrainingSessionWithRoute> sessions) {
        // Without a row filter the sessions pass on as read, narrowed only by what the SQL could
        // express.
        if (!rowFilter) {
            routesLog().warning(QStringLiteral("No row filter is available; the map's filters are not applied"));
            return sessions;
        }
        ValueList maps;
        for (const TrainingSessionWithRoute &s : sessions)
            maps.push_back(s.toFilterableMap());
        // Only the ids are taken from the filter's answer, so the maps it returns must keep their
        // "id". Walking the original list below keeps the newest-first order whatever order the
        // filter gives back.
        QSet<QString> kept;
        for (const Value &m : rowFilter(maps, filters))
            kept.insert(m["id"].toQString());
        std::vector<TrainingSessionWithRoute> out;
        for (TrainingSessionWithRoute &s : sessions)
            if (kept.contains(s.id))
                out.push_back(std::move(s));
        return out;
    });
}

QFuture<std::vector<TrainingSessionWithRoute>>
fetchTagsForRouteSessions(ZavorizDatabase &database, std::vector<TrainingSessionWithRoute> sessions)
{
    QStringList ids;
    for (const auto &s : sessions)
        ids << s.id;
    // The sessions are captured twice: one copy receives the tags, the other is the untouched
    // answer if the lookup or the matching fails.
    return recoverFailure(andThen(getTagsForSessions(database, ids),
                                  [sessions](const std::vector<TagModel> &tags) {
                                      std::vector<TrainingSessionWithRoute> out = sessions;
                                      for (auto &s : out) {
                                          // Old tags are replaced, so a second run on the same
                                          // sessions does not double them. Every tag is then
                                          // compared with every session: 200 sessions and 300 tags
                                          // make 60,000 comparisons.
                                          s.tags.clear();
                                          for (const TagModel &tag : tags)
                                              if (tag.sessionId == s.id)
                                                  s.tags.push_back(tag);
                                      }
                                      return out;
                                  }),
                          [sessions](const std::exception &e) {
                              routesLog().error(QStringLiteral("Error fetching tags for route sessions: ") +
                                                QString::fromUtf8(e.what()));
                              return sessions;
                          });
}

QFuture<std::vector<TrainingSessionWithRoute>> getSessionsWithRoutesForMap(ZavorizDatabase &database,
                                                                           const QDateTime &start,
                                                                           const QDateTime &end,
                                                                           const ZavorizFilters &filters,
                                                                           std::optional<int> limit,
                                                                           RowFilter rowFilter)
{
    // The tags are waited for on a worker of the waiting pool, never on the UI thread.
    return andThenOn(querySessionsWithRoutes(database, start, end, filters, limit, std::move(rowFilter)),
                     &waitingPool(), [&database](std::vector<TrainingSessionWithRoute> sessions) {
                         // The database must outlive the returned future, as this may run long
                         // after the call has returned. A failed tag lookup still gives the
                         // sessions, because the inner call falls back to its input.
                         return fetchTagsForRouteSessions(database, std::move(sessions)).result();
                     });
}

} // namespace zavoriz
