#pragma once

#include "core/value.h"
#include "common_components/widget_metric_query.h"
#include "core/zavoriz_metric_query.h"
#include "planning/sessions/planned_training_session.h"
#include "tags/abstract_tag_model.h"
#include "tags/tag_model.h"
#include "data/tables/tag.h"
#include "utils/time_utils.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

namespace zavoriz {

class AbstractPlannedTrainingSessionRepository;
class ZavorizDatabase;

// The reads of the calendar and list widgets, as functions so tests and the tool can hand in
// their own. A source left empty reads nothing (an empty answer). Any thread may call them;
// each future finishes on a worker thread.
struct WidgetDataSources {
    WidgetMetricQuery metricQuery;
    std::function<QFuture<std::vector<TagModel>>(const QDateTime &start, const QDateTime &end)>
        tagsForDateRange;
    std::function<QFuture<std::vector<TagModel>>(const QStringList &sessionIds)> tagsForSessions;
    // Rows of the recorded sessions starting in the range, with the asked training variables.
    std::function<QFuture<ValueList>(const QDateTime &start, const QDateTime &end,
                                     const QStringList &variables)>
        trainingSessions;
    std::function<QFuture<QList<PlannedTrainingSession>>(const QDateTime &start, const QDateTime &end)>
        plannedSessions;
    std::function<QFuture<void>(const QString &sessionId)> deleteTrainingSession;
    // The kinds of tag, and storing or deleting one tags row (a list row's tag menu).
    std::function<QFuture<std::vector<AbstractTagModel>>()> abstractTags;
    std::function<QFuture<void>(const Tag &tag)> insertTag;
    std::function<QFuture<void>(const QString &tagId)> removeTag;

    QFuture<ValueList> queryMetrics(const QStringList &variables, const DateTimeRange &range,
                                    const MetricQueryOptions &options) const;
    QFuture<std::vector<TagModel>> loadTagsForDateRange(const QDateTime &start, const QDateTime &end) const;
    QFuture<std::vector<TagModel>> loadTagsForSessions(const QStringList &sessionIds) const;
    QFuture<ValueList> loadTrainingSessions(const QDateTime &start, const QDateTime &end,
                                            const QStringList &variables) const;
    QFuture<QList<PlannedTrainingSession>> loadPlannedSessions(const QDateTime &start,
                                                               const QDateTime &end) const;
    QFuture<void> removeTrainingSession(const QString &sessionId) const;
    QFuture<std::vector<AbstractTagModel>> loadAbstractTags() const;
    QFuture<void> storeTag(const Tag &tag) const;
    QFuture<void> deleteTag(const QString &tagId) const;
};

// The sources over one database (and the planned-session store when given): the metric query
// of `context`, the tag queries, the session range query and deletion. The pointees must
// outlive the sources.
WidgetDataSources widgetDataSourcesFor(ZavorizDatabase &database, const MetricQueryContext &context,
                                       AbstractPlannedTrainingSessionRepository *planned = nullptr);

} // namespace zavoriz
