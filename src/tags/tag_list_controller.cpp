/*
 * Mirrors the kinds of tag from a watch and deletes kinds by id. The constructor starts the watch,
 * so no separate start is needed; deleteKind leaves m_kinds alone and relies on the watch for the
 * new list.
 */
#include "tags/tag_list_controller.h"

#include "tags/abstract_tag.h"
#include "tags/tag_watch.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QPromise>

#include <memory>

namespace zavoriz {

TagListController::TagListController(ZavorizDatabase &database, QObject *parent)
    : QObject(parent), m_database(database)
{
    AbstractTagsWatch *watch = watchAbstractTags(database, this);
    connect(watch, &AbstractTagsWatch::modelsChanged, this, [this](const std::vector<AbstractTagModel> &kinds) {
        m_kinds = kinds;
        emit kindsChanged();
    });
    // A failure is only logged: the list that arrived before it stays in place.
    connect(watch, &AbstractTagsWatch::failed, this, [](const QString &error) {
        getLogger(QStringLiteral("tags")).error(QStringLiteral("Failed to load abstract tags: "), error);
    });
}

QFuture<bool> TagListController::deleteKind(const QString &id)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    whenDone(settle(deleteAbstractTag(m_database, id)), this, [this, promise, id](const Outcome<void> &outcome) {
        if (!outcome.ok()) {
            getLogger(QStringLiteral("tags")).error(QStringLiteral("Failed to delete tag ") + id + QStringLiteral(": "),
                                                   outcome.error);
            // Sent before the promise finishes, so directly connected slots run before the future
            // gives false.
            emit deleteFailed(outcome.error);
        }
        promise->addResult(outcome.ok());
        promise->finish();
    });
    return promise->future();
}

} // namespace zavoriz

#include "moc_tag_list_controller.cpp"
