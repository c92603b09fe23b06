/*
 * Supplies widgets with metrics, tags and training sessions, and carries their edits back, through
 * a set of replaceable functions. Each method forwards its arguments to the function held for it;
 * where none is set it returns a future that has already finished, with an empty result or none.
 * widgetDataSourcesFor() builds a set whose functions run against one database and, where given, a
 * planned session repository. Callers can therefore chain on every returned future without first
 * asking which sources exist.
 */
#include "home/widgets/widget_data_sources.h"

#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "tags/tag_entity.h"
#include "tags/tag_queries.h"
#include "tags/tag_remove.h"
#include "training/data/queries/get_training_sessions_for_range_map.h"
#include "training/data/save_training_session.h"
#include "utils/future_chain.h"

namespace zavoriz {

QFuture<ValueList> WidgetDataSources::queryMetrics(const QStringList &variables, const DateTimeRange &range,
                                                   const MetricQueryOptions &options) const
{
    // An unset source and a query that found nothing look the same to the caller: both give an
    // empty list.
    return metricQuery ? metricQuery(variables, range, options) : readyFuture(ValueList{});
}

QFuture<std::vector<TagModel>> WidgetDataSources::loadTagsForDateRange(const QDateTime &start,
                                                                       const QDateTime &end) const
{
    return tagsForDateRange ? tagsForDateRange(start, end) : readyFuture(std::vector<TagModel>{});
}

QFuture<std::vector<TagModel>> WidgetDataSources::loadTagsForSessions(const QStringList &sessionIds) const
{
    return tagsForSessions ? tagsForSessions(sessionIds) : readyFuture(std::vector<TagModel>{});
}

QFuture<ValueList> WidgetDataSources::loadTrainingSessions(const QDateTime &start, const QDateTime &end,
                                                           const QStringList &variables) const
{
    return trainingSessions ? trainingSessions(start, end, variables) : readyFuture(ValueList{});
}

QFuture<QList<PlannedTrainingSession>> WidgetDataSources::loadPlannedSessions(const QDateTime &start,
                                                                              const QDateTime &end) const
{
    return plannedSessions ? plannedSessions(start, end) : readyFuture(QList<PlannedTrainingSession>{});
}

QFuture<void> WidgetDataSources::removeTrainingSession(const QString &sessionId) const
{
    // With no function set nothing is deleted, yet the future still finishes normally, so its
    // completion alone does not tell that a session was removed. storeTag() and deleteTag() behave
    // the same way.
    return deleteTrainingSession ? deleteTrainingSession(sessionId) : QtFuture::makeReadyFuture();
}

QFuture<std::vector<AbstractTagModel>> WidgetDataSources::loadAbstractTags() const
{
    return abstractTags ? abstractTags() : readyFuture(std::vector<AbstractTagModel>{});
}

QFuture<void> WidgetDataSources::storeTag(const Tag &tag) const
{
    return insertTag ? insertTag(tag) : QtFuture::makeReadyFuture();
}

QFuture<void> WidgetDataSources::deleteTag(const QString &tagId) const
{
    return removeTag ? removeTag(tagId) : QtFuture::makeReadyFuture();
}

// The functions hold `database` by reference and `planned` as a plain pointer, so both must
// outlive the returned object and all copies of it. `context` is copied, so later changes to the
// caller's object have no effect here.
WidgetDataSources widgetDataSourcesFor(ZavorizDatabase &database, const MetricQueryContext &context,
                                       AbstractPlannedTrainingSessionRepository *planned)
{
    WidgetDataSources sources;
    sources.metricQuery = [&database, context](const QStringList &variables, const DateTimeRange &range,
                                               const MetricQueryOptions &options) {
        // The captured context is const inside the lambda, so each call fills in its own copy. A
        // database already set in the context wins over `database`, which is only the fallback.
        MetricQueryContext withDatabase = context;
        if (!withDatabase.database)
            withDatabase.database = &database;
        return zavorizMetricQuery(withDatabase, variables, range, options);
    };
    sources.tagsForDateRange = [&database](const QDateTime &start, const QDateTime &end) {
        return getTagsForDateRange(database, start, end);
    };
    sources.tagsForSessions = [&database](const QStringList &ids) {
        return getTagsForSessions(database, ids);
    };
    // Only the zones are captured from the context; when it has none, each call uses the default
    // zones.
    sources.trainingSessions = [&database, zones = context.trainingZones](const QDateTime &start,
                                                                          const QDateTime &end,
                                                                          const QStringList &variables) {
        return getTrainingSessionsForRangeMap(database, start, end, zones.value_or(TrainingZones::defaults()),
                                              {}, variables);
    };
    // Without a repository the function stays unset, and loadPlannedSessions() then answers with
    // an empty list.
    if (planned) {
        sources.plannedSessions = [planned](const QDateTime &start, const QDateTime &end) {
            return planned->getPlannedSessionsForDateRange(start, end);
        };
    }
    sources.deleteTrainingSession = [&database](const QString &id) {
        return deleteTrainingSession(database, id);
    };
    sources.abstractTags = [&database] { return getAbstractTags(database); };
    sources.insertTag = [&database](const Tag &tag) { return zavoriz::insertTag(database, tag); };
    sources.removeTag = [&database](const QString &id) { return zavoriz::removeTag(database, id); };
    return sources;
}

} // namespace zavoriz
