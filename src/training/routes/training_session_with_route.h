#pragma once

#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "tags/tag_model.h"
#include "training/routes/geo_point.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

class Connection;
class ZavorizDatabase;

// A light session record for the multi-session map: summary columns, the route of each lap
// that has one, and the session's tags, without the full model's sample series.
struct TrainingSessionWithRoute {
    QString id;
    QString type;
    QString integration;
    QDateTime startTime;
    QDateTime endTime;
    std::optional<double> totalDistance;
    std::optional<qint64> durationSeconds;
    std::vector<std::pair<QString, std::vector<GeoPoint>>> routePoints; // lap id -> points, read order
    std::vector<TagModel> tags;
    std::optional<QString> routeHash; // the start-point key, set after construction
    ValueMap extraData;

    // The first point of the first non-empty lap route.
    std::optional<GeoPoint> startPosition() const;
    Value toMap() const;
    // The row the filters test: "domainType", "id", "date" and "<integration>.training.<metric>"
    // values of the summary and of extraData.
    Value toFilterableMap() const;
};

// The start-point key: "<lat>_<lng>" with five decimals, or the id when there is no point.
QString generateRouteHash(const TrainingSessionWithRoute &session);

// The points of a lap's position_samples text ("<time>;<lat>x<lng>" items joined by ","); items
// that cannot be read are skipped.
std::vector<GeoPoint> parsePositionSamplesText(const QString &text);

// Sessions that start from `start` to `end` (both included), newest first, with at most `limit`
// session rows read, each with its lap routes; sessions without a readable route are left out.
// The columns the filters name are read into extraData; a one-value "=" filter on the type or
// the integration narrows the statement, and every filter is then applied by `rowFilter` to the
// sessions' filterable maps. Never fails: an error is logged and gives an empty list.
QFuture<std::vector<TrainingSessionWithRoute>> querySessionsWithRoutes(ZavorizDatabase &database,
                                                                       const QDateTime &start,
                                                                       const QDateTime &end,
                                                                       const ZavorizFilters &filters = {},
                                                                       std::optional<int> limit = {},
                                                                       RowFilter rowFilter = defaultRowFilter());
// Copies carrying their tags; on an error the input is given back (logged).
QFuture<std::vector<TrainingSessionWithRoute>>
fetchTagsForRouteSessions(ZavorizDatabase &database, std::vector<TrainingSessionWithRoute> sessions);
// Both of the above, one after the other.
QFuture<std::vector<TrainingSessionWithRoute>> getSessionsWithRoutesForMap(ZavorizDatabase &database,
                                                                           const QDateTime &start,
                                                                           const QDateTime &end,
                                                                           const ZavorizFilters &filters = {},
                                                                           std::optional<int> limit = {},
                                                                           RowFilter rowFilter = defaultRowFilter());

} // namespace zavoriz
