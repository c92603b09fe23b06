/*
 * Keeps a list of sessions, the indices ticked among them and a set of tags, and stores those tags
 * for each ticked session that has an id and a readable start. Ticks change through toggle and
 * vanish with setEntries; assignTagsToSelectedSessions turns them into rows for insertTags. While
 * a store runs, the assigning flag refuses a second one. A callback then drops the flag, sets the
 * error text and finishes the promise.
 */
#include "tags/similar_sessions_controller.h"

#include "utils/uuid_generator.h"
#include "utils/iso_date_time.h"
#include "tags/tag_entity.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QPromise>

#include <algorithm>
#include <memory>

namespace zavoriz {

SimilarSessionsController::SimilarSessionsController(ZavorizDatabase &database, ValueList entries,
                                                     std::vector<TagModel> tags, QObject *parent)
    : QObject(parent), m_database(database), m_entries(std::move(entries)), m_tags(std::move(tags))
{
}

bool SimilarSessionsController::isSelected(int index) const
{
    return std::find(m_selected.begin(), m_selected.end(), index) != m_selected.end();
}

// The ticks are indices into the old list, so they must go with it: assignTagsToSelectedSessions
// indexes m_entries without a range check. Both members change before either signal, so a slot
// sees a matching pair.
void SimilarSessionsController::setEntries(ValueList entries)
{
    m_entries = std::move(entries);
    m_selected.clear();
    emit entriesChanged();
    emit selectionChanged();
}

// An index outside the list is ignored without a signal, which keeps m_selected within m_entries.
// Toggling 2, 0 and then 2 again leaves only 0.
void SimilarSessionsController::toggle(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    const auto at = std::find(m_selected.begin(), m_selected.end(), index);
    if (at != m_selected.end())
        m_selected.erase(at);
    else
        m_selected.push_back(index);
    emit selectionChanged();
}

QFuture<std::optional<int>> SimilarSessionsController::assignTagsToSelectedSessions()
{
    auto promise = std::make_shared<QPromise<std::optional<int>>>();
    promise->start();
    if (m_selected.empty() || m_assigning) {
        promise->addResult(std::nullopt);
        promise->finish();
        return promise->future();
    }
    setAssigning(true);
    const UuidGenerator uuids;
    std::vector<Tag> rows;
    for (int index : m_selected) {
        const Value &entry = m_entries[size_t(index)];
        const std::optional<QDateTime> start = entryStart(entry);
        if (!entry.isMap() || !entry["id"].isString() || !start)
            continue; // passed over silently, not counted
        const QDateTime local = start->toLocalTime();
        // The day is the local midnight of the start: in a zone two hours ahead of UTC, a start at
        // 23:30 UTC on the 4th counts for the 5th.
        const QDateTime day(local.date(), QTime(0, 0));
        // Each row gets its own fresh id. Three ticked entries, one of them without a start, and
        // two tags make four rows.
        for (const TagModel &tag : m_tags)
            rows.push_back(Tag{uuids.v4(), tag.abstractTagId, *start, *start, day, day, entry["id"].toQString(),
                               tag.comment, tag.integration});
    }
    // Counted here because the next statement moves the rows away.
    const int count = int(rows.size());
    whenDone(settle(insertTags(m_database, std::move(rows))), this, [this, promise, count](const Outcome<void> &outcome) {
        setAssigning(false);
        if (outcome.ok()) {
            m_error.clear();
            promise->addResult(count);
        } else {
            m_error = outcome.error;
            getLogger(QStringLiteral("tags")).error(QStringLiteral("Error assigning tags: "), outcome.error);
            promise->addResult(std::nullopt);
        }
        promise->finish();
    });
    return promise->future();
}

QString SimilarSessionsController::sessionTitle(const Value &entry)
{
    if (!entry.isMap())
        return QStringLiteral("Invalid Session Data");
    return entry["type"].isString() ? entry["type"].toQString() : QStringLiteral("Unknown Session");
}

QString SimilarSessionsController::sessionSubtitle(const Value &entry)
{
    if (!entry.isMap())
        return QString();
    const Value &start = entry["startTime"];
    if (start.isDateTime())
        return start.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // A text that does not parse gives "Invalid Date"; a missing start, or one of another type,
    // gives "No Date Info".
    if (start.isString()) {
        const std::optional<QDateTime> parsed = parseIsoDateTime(start.toQString());
        return parsed ? parsed->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("Invalid Date");
    }
    return QStringLiteral("No Date Info");
}

std::optional<QDateTime> SimilarSessionsController::entryStart(const Value &entry)
{
    const Value &start = entry["startTime"];
    if (start.isDateTime() && start.toDateTime().isValid())
        return start.toDateTime();
    if (start.isString())
        return parseIsoDateTime(start.toQString());
    return std::nullopt;
}

void SimilarSessionsController::setAssigning(bool assigning)
{
    if (m_assigning == assigning)
        return;
    m_assigning = assigning;
    emit assigningChanged();
}

} // namespace zavoriz

#include "moc_similar_sessions_controller.cpp"
