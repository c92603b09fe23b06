#pragma once

#include "core/value.h"
#include "data/tables/abstract_tag.h"
#include "tags/tag_model.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The free-text search over sessions, sleeps and daily activities that the assign-tag dialog
// asks for records like the one just tagged: result maps with at least "id", "resultType",
// "type" and "startTime". Registered in the service registry when the search exists.
using TagSessionSearch = std::function<QFuture<ValueList>(const QString &text)>;

// What a reopened assign-tag dialog carries over from the one before.
struct AssignTagState {
    QDateTime date;                      // the date-time the new tags get
    std::optional<QString> sessionId;    // session mode when set, else day mode
    std::vector<AbstractTag> selectedTags;
    std::optional<QString> comment;
    std::optional<QString> errorMessage;
};

// The session shown at the top of the dialog in session mode.
struct AssignTagSessionHeader {
    QString type;   // first letter upper case, the rest lower case
    QDateTime startTime;
};

// Puts kinds of tag on one session or one day: loads the kinds and (in session mode) the session's
// header, keeps the choice, the comment and the date, and stores one tag per chosen kind, all in
// one transaction (a failure stores none, so a retry never duplicates tags). UI thread; shared by
// the dialog and its reopenings (it outlives the dialog's view).
class AssignTagController final : public QObject {
    Q_OBJECT
public:
    AssignTagController(ZavorizDatabase &database, AssignTagState state, QObject *parent = nullptr);

    bool isSessionMode() const { return m_state.sessionId.has_value(); }
    const AssignTagState &state() const { return m_state; }
    const std::vector<AbstractTag> &availableTags() const { return m_available; }
    const std::optional<AssignTagSessionHeader> &sessionHeader() const { return m_header; }
    bool isLoading() const { return m_loading; }
    bool isSelected(const AbstractTag &kind) const;
    // "Assign Tag To Session" or "Assign Tag To Date".
    QString title() const;

    // Reads every kind (again); "Failed to load tags: <error>" on failure.
    void loadTags();
    void loadSessionHeader();
    void toggle(const AbstractTag &kind);
    void setComment(const QString &text);   // empty: no comment
    void setSelectedDate(const QDate &day); // keeps the time of day
    void setErrorMessage(std::optional<QString> message);

    // The new tags in the order chosen, or none when nothing was chosen ("Please select a tag to
    // assign") or storing failed ("Failed to assign tag: <error>").
    QFuture<std::optional<std::vector<TagModel>>> performAssignment();

signals:
    void availableTagsChanged();
    void selectionChanged();
    void errorChanged();
    void loadingChanged();
    void sessionHeaderChanged();
    void dateChanged();

private:
    void setLoading(bool loading);

    ZavorizDatabase &m_database;
    AssignTagState m_state;
    std::vector<AbstractTag> m_available;
    std::optional<AssignTagSessionHeader> m_header;
    bool m_loading = false;
    quint64 m_loadRequest = 0;
};

// The records to offer for the same tags after a session was tagged: the search for the first
// tag's name (custom name, else type code), keeping the training hits ("resultType" "training")
// that are maps with an id other than the session's. Empty outside session mode, for no tags, and
// when the search fails (logged).
QFuture<ValueList> findSimilarSessionEntries(const TagSessionSearch &search, const std::vector<TagModel> &tags,
                                             const std::optional<QString> &sessionId);

} // namespace zavoriz
