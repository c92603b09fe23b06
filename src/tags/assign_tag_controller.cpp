/*
 * Holds the state behind assigning tags to a session or a date and turns the choice into stored
 * tags. Loading fills the available kinds and the session header, the setters and toggle change
 * the shared state and most of them signal it, and performAssignment writes one row per selected
 * kind and hands back matching models. Database answers arrive in callbacks bound to the
 * controller, which update the state before they signal. A separate function then looks for other
 * training sessions that resemble the one just tagged.
 */
#include "tags/assign_tag_controller.h"

#include "utils/then_in.h"
#include "utils/uuid_generator.h"
#include "data/database.h"
#include "data/table.h"
#include "tags/abstract_tag.h"
#include "tags/tag_entity.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/when_done.h"

#include <QPromise>

#include <algorithm>
#include <memory>

namespace zavoriz {
namespace {

Logger assignTagLog()
{
    return getLogger(QStringLiteral("tags"));
}

// Lowers everything after the first letter, so "TRAIL run" becomes "Trail run".
QString capitalised(const QString &type)
{
    if (type.isEmpty())
        return type;
    return type.left(1).toUpper() + type.mid(1).toLower();
}

// Gives a future that is already finished, so early returns have the same type as the asynchronous
// paths.
template <typename T>
QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

} // namespace

AssignTagController::AssignTagController(ZavorizDatabase &database, AssignTagState state, QObject *parent)
    : QObject(parent), m_database(database), m_state(std::move(state))
{
}

// Uses the same comparison as toggle, so a kind shown as selected is the one toggle removes.
bool AssignTagController::isSelected(const AbstractTag &kind) const
{
    return std::find(m_state.selectedTags.begin(), m_state.selectedTags.end(), kind) != m_state.selectedTags.end();
}

QString AssignTagController::title() const
{
    return QStringLiteral("Assign Tag To ") + (isSessionMode() ? QStringLiteral("Session") : QStringLiteral("Date"));
}

void AssignTagController::loadTags()
{
    // Only the newest request may change the state. With two calls numbered 1 and 2, the answer to
    // 1 is dropped even if it arrives last, and so is its error.
    const quint64 request = ++m_loadRequest;
    whenDone(settle(getAbstractTagRows(m_database)), this,
             [this, request](const Outcome<std::vector<AbstractTag>> &outcome) {
                 if (request != m_loadRequest)
                     return;
                 // The kinds loaded earlier stay available after a failure.
                 if (!outcome.ok()) {
                     setErrorMessage(QStringLiteral("Failed to load tags: ") + outcome.error);
                     return;
                 }
                 m_available = *outcome.value;
                 emit availableTagsChanged();
             });
}

void AssignTagController::loadSessionHeader()
{
    if (!m_state.sessionId)
        return;
    QFuture<SqlRows> rows = m_database.select(
        QStringLiteral("SELECT type, start_time FROM training_sessions WHERE id = ?"), {*m_state.sessionId});
    whenDone(settle(rows), this, [this](const Outcome<SqlRows> &outcome) {
        // Exactly one row, or no header at all; tagging works either way.
        if (!outcome.ok() || outcome.value->size() != 1)
            return;
        const ValueMap &row = outcome.value->front();
        const Value &start = row.value(QStringLiteral("start_time"));
        // The start time may come as a date-time value or as a whole number of seconds; both end
        // up as a QDateTime.
        m_header = AssignTagSessionHeader{
            capitalised(row.value(QStringLiteral("type")).toQString()),
            start.isDateTime() ? start.toDateTime() : dateTimeFromSeconds(start.toInt()),
        };
        emit sessionHeaderChanged();
    });
}

// A new choice goes to the end, which keeps the order of choosing for performAssignment. Removing
// a kind and choosing it again moves it to the last place.
void AssignTagController::toggle(const AbstractTag &kind)
{
    auto &selected = m_state.selectedTags;
    const auto at = std::find(selected.begin(), selected.end(), kind);
    if (at != selected.end())
        selected.erase(at);
    else
        selected.push_back(kind);
    emit selectionChanged();
}

void AssignTagController::setComment(const QString &text)
{
    m_state.comment = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void AssignTagController::setSelectedDate(const QDate &day)
{
    if (!day.isValid())
        return;
    // Moving 5 March 18:30 to 1 March gives 1 March 18:30.
    m_state.date = QDateTime(day, m_state.date.time());
    emit dateChanged();
}

void AssignTagController::setErrorMessage(std::optional<QString> message)
{
    // An unchanged message sends no signal, so clearing an error that is not set is silent.
    if (m_state.errorMessage == message)
        return;
    m_state.errorMessage = std::move(message);
    emit errorChanged();
}

QFuture<std::optional<std::vector<TagModel>>> AssignTagController::performAssignment()
{
    using Assigned = std::optional<std::vector<TagModel>>;
    // Returns before loading is switched on, so no loading signal is sent for an empty choice.
    if (m_state.selectedTags.empty()) {
        setErrorMessage(QStringLiteral("Please select a tag to assign"));
        return readyFuture<Assigned>(std::nullopt);
    }
    setLoading(true);
    setErrorMessage(std::nullopt);
    // One copy serves every tag of this call, so they all share the same moment even if the date
    // is changed while the rows are being stored. Start and end are equal: the tag marks a point
    // in time.
    const QDateTime at = m_state.date;
    std::vector<Tag> rows;
    std::vector<TagModel> models;
    const UuidGenerator uuids;
    for (const AbstractTag &kind : m_state.selectedTags) {
        // The id is made here rather than by the database, so the model below can carry the same
        // id and the result needs no second read.
        const Tag row{uuids.v4(), kind.id, at, at, at, at, m_state.sessionId, m_state.comment, QStringLiteral("zavoriz")};
        rows.push_back(row);
        models.push_back(TagModel{.integration = row.integration,
                                  .id = row.id,
                                  .tagTypeCode = kind.tagTypeCode,
                                  .startTime = at,
                                  .endTime = at,
                                  .startDay = at,
                                  .endDay = at,
                                  .comment = row.comment,
                                  .customName = kind.customName,
                                  .sessionId = row.sessionId,
                                  .color = kind.color,
                                  .abstractTagId = kind.id});
    }
    // QPromise cannot be copied; the shared pointer lets the callback keep it until the insert has
    // ended.
    auto promise = std::make_shared<QPromise<Assigned>>();
    promise->start();
    whenDone(settle(insertTags(m_database, std::move(rows))), this,
             [this, promise, models = std::move(models)](const Outcome<void> &outcome) {
                 // Loading and error are settled before the promise finishes, so whoever waits on
                 // the future finds the state up to date. A failed insert still finishes the
                 // future normally, with no value.
                 setLoading(false);
                 if (outcome.ok()) {
                     promise->addResult(models);
                 } else {
                     setErrorMessage(QStringLiteral("Failed to assign tag: ") + outcome.error);
                     promise->addResult(std::nullopt);
                 }
                 promise->finish();
             });
    return promise->future();
}

void AssignTagController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

QFuture<ValueList> findSimilarSessionEntries(const TagSessionSearch &search, const std::vector<TagModel> &tags,
                                             const std::optional<QString> &sessionId)
{
    // Also covers an empty search function, which must not be called.
    if (!sessionId || tags.empty() || !search)
        return readyFuture(ValueList{});
    const QString text = tags.front().displayName();
    // A copy for the filter, which runs after this function has returned and its reference
    // arguments may be gone.
    const QString own = *sessionId;
    // Two layers of recovery: the inner one receives the exception and logs its text, the outer
    // one gets no exception and logs a fixed line. Both give an empty list, so a failed search
    // looks like no hits to the caller.
    return ifFailed(
        recoverFailure(andThen(search(text),
                               [own](const ValueList &hits) {
                                   ValueList kept;
                                   for (const Value &hit : hits) {
                                       // Only sessions: the id of a sleep or a day's activity must never
                                       // become a session_id.
                                       if (hit.isMap() &&
                                           hit["resultType"].toQString() == QLatin1String("training") &&
                                           hit["id"].isString() && hit["id"].toQString() != own)
                                           kept.push_back(hit);
                                   }
                                   return kept;
                               }),
                       [](const std::exception &e) {
                           assignTagLog().warning(QStringLiteral("Searching for similar sessions failed: ") +
                                                  QString::fromUtf8(e.what()));
                           return ValueList{};
                       }),
        [] {
            assignTagLog().warning(QStringLiteral("Searching for similar sessions failed"));
            return ValueList{};
        });
}

} // namespace zavoriz

#include "moc_assign_tag_controller.cpp"
