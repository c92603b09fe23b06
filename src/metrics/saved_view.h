#pragma once

#include "core/graph_configuration.h"
#include "core/value.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_widget_time_range.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// A named snapshot of the metrics explorer: its graphs, page-wide filters and page-wide time
// range. Two views are equal when their names are; the other fields play no part. Immutable
// value; any thread.
struct SavedView {
    QString name;
    std::vector<GraphConfiguration> graphs;
    ZavorizFilters filters;
    std::optional<ZavorizWidgetTimeRange> timeRange;
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(0);   // local
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0);   // local

    // {"name", "graphs", "filters", "timeRange" (null when none), "createdAt", "updatedAt"
    // (milliseconds since the epoch)}.
    Value toMap() const;
    QByteArray toJson() const;
    // Missing or null keys read as empty, none or the epoch; a value of another type throws
    // RecordReadError, as does a graph or filter that does not read.
    static SavedView fromMap(const Value &map);

    // name and createdAt are always kept.
    struct Changes {
        std::optional<std::vector<GraphConfiguration>> graphs;
        std::optional<ZavorizFilters> filters;
        std::optional<ZavorizWidgetTimeRange> timeRange;
    };
    SavedView copyWith(const Changes &changes, const QDateTime &updatedAt) const;

    bool operator==(const SavedView &other) const { return name == other.name; }
};

// The text of `saved_views.json`: one compact JSON array of view maps.
QByteArray savedViewsToJson(const QList<SavedView> &views);
// Throws RecordReadError when the text is no JSON array or one element does not read.
QList<SavedView> savedViewsFromJson(const QByteArray &text);

}  // namespace zavoriz
