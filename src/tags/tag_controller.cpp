/*
 * Holds the current kinds of tag and the last error for the views, and passes reads and writes on
 * to the repository. The list changes only through the watch that initialize starts; inserts and
 * updates do not touch it themselves. Loading and writing settle the repository's future into an
 * outcome, record a failure through setError and then finish their own promise, so callers learn
 * of a failure from error() and not from the future.
 */
#include "tags/tag_controller.h"

#include "tags/tag_watch.h"
#include "utils/future_outcome.h"
#include "utils/when_done.h"

#include <QPromise>

#include <memory>

namespace zavoriz {
TagController::TagController(ZavorizDatabase &database, QObject *parent)
    : QObject(parent), m_repository(database)
{
}

std::vector<AbstractTag> TagController::getAbstractTagSuggestions(const QString &query) const
{
    if (query.isEmpty())
        return m_abstractTags;
    const QString needle = query.toLower();
    std::vector<AbstractTag> matches;
    for (const AbstractTag &kind : m_abstractTags) {
        // A custom name hides the type code: a kind named "Late Coffee" is found by "coff", but
        // not by its code unless the name contains that text too.
        if (kind.customName.value_or(kind.tagTypeCode).toLower().contains(needle))
            matches.push_back(kind);
    }
    return matches;
}

QFuture<void> TagController::initialize()
{
    emit changed(); // loading begins
    // Created once, so calling initialize again reloads the typed tags without connecting the
    // handlers a second time.
    if (!m_watch) {
        m_watch = m_repository.watchAbstractTags(this);
        connect(m_watch, &AbstractTagsWatch::rowsChanged, this, [this](const std::vector<AbstractTag> &rows) {
            m_abstractTags = rows;
            emit abstractTagsChanged();
            emit changed();
        });
        connect(m_watch, &AbstractTagsWatch::failed, this, [this](const QString &error) {
            setError(QStringLiteral("Failed to load abstract tags: ") + error);
        });
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // A controller destroyed first drops the promise, which cancels and finishes the future.
    whenDone(loadTypedTags(), this, [this, promise] {
        setError(std::nullopt);
        emit changed(); // loading ended
        promise->finish();
    });
    return promise->future();
}

QFuture<void> TagController::loadTypedTags()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenDone(settle(m_repository.getAllTypedTags()), this,
             [this, promise](const Outcome<std::vector<TypedTag>> &outcome) {
                 // The rows themselves are dropped; only success or failure counts here.
                 if (outcome.ok())
                     emit changed();
                 else
                     setError(QStringLiteral("Failed to load typed tags: ") + outcome.error);
                 promise->finish();
             });
    return promise->future();
}

QFuture<void> TagController::insertAbstractTag(const AbstractTag &row)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // A success sends no signal from here. Until initialize has started the watch, an inserted
    // kind does not appear in abstractTags().
    whenDone(settle(m_repository.insertAbstractTag(row)), this, [this, promise](const Outcome<void> &outcome) {
        if (!outcome.ok())
            setError(QStringLiteral("Failed to insert tag: ") + outcome.error);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> TagController::updateAbstractTag(const QString &id, const AbstractTag &row)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenDone(settle(m_repository.updateAbstractTag(id, row)), this, [this, promise](const Outcome<void> &outcome) {
        if (!outcome.ok())
            setError(QStringLiteral("Failed to update tag: ") + outcome.error);
        promise->finish();
    });
    return promise->future();
}

// The message is stored before the signals, so a slot on either reads the new error. Passing none
// clears it and signals just the same.
void TagController::setError(std::optional<QString> message)
{
    m_error = std::move(message);
    emit errorChanged();
    emit changed();
}

} // namespace zavoriz

#include "moc_tag_controller.cpp"
