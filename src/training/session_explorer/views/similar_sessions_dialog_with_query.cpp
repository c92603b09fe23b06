/*
 * Shows the similar-sessions panel at once with an empty list and starts the route search for one
 * session. When the search completes, the sessions found are turned into plain value maps and
 * handed to the panel's controller, and searchFinished is emitted.
 */
#include "training/session_explorer/views/similar_sessions_dialog_with_query.h"

#include "core/service_registry.h"
#include "data/database.h"
#include "tags/similar_sessions_controller.h"
#include "tags/views/similar_sessions_dialog.h"
#include "training/routes/get_similar_sessions_based_on_route.h"
#include "utils/future_outcome.h"
#include "utils/when_done.h"

#include <QVBoxLayout>

namespace zavoriz {

namespace {

// Keeps the order of the result; a result without sessions gives an empty list.
ValueList routeEntries(const SimilarSessionsResult &result)
{
    ValueList entries;
    for (const TrainingSessionWithTags &found : result.sessions) {
        ValueMap entry;
        entry.insert(QStringLiteral("id"), found.trainingSession.id);
        entry.insert(QStringLiteral("type"), found.trainingSession.type);
        entry.insert(QStringLiteral("startTime"), found.trainingSession.startTime);
        entries.push_back(Value(std::move(entry)));
    }
    return entries;
}

} // namespace

SimilarSessionsDialogWithQuery::SimilarSessionsDialogWithQuery(const QString &sessionId,
                                                               std::vector<TagModel> tags, QWidget *parent)
    : SimilarSessionsDialogWithQuery(ServiceRegistry::instance().get<ZavorizDatabase>(), sessionId,
                                     std::move(tags), parent)
{
}

SimilarSessionsDialogWithQuery::SimilarSessionsDialogWithQuery(ZavorizDatabase &database,
                                                               const QString &sessionId,
                                                               std::vector<TagModel> tags, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created with no entries, so the panel is usable before the search has produced anything. It
    // is a child of this widget, which owns it.
    auto *panel = new SimilarSessionsDialog(database, {}, std::move(tags), this);
    m_view = panel->view();
    layout->addWidget(panel, 1);
    SimilarSessionsController *controller = &m_view->controller();
    whenDone(settle(getSimilarSessionsBasedOnRoute(database, sessionId)), this,
             [this, controller](const Outcome<SimilarSessionsResult> &outcome) {
                 // Cleared before the entries are set and the signal is emitted, so a slot on
                 // searchFinished already sees isSearching() as false.
                 m_searching = false;
                 // A failed search leaves the entries as they were, and the signal below is
                 // emitted either way.
                 if (outcome.ok())
                     controller->setEntries(routeEntries(*outcome.value));
                 emit searchFinished();
             });
}

} // namespace zavoriz

#include "moc_similar_sessions_dialog_with_query.cpp"
