#pragma once

#include "data/tables/abstract_tag.h"
#include "tags/tag_repository.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

class AbstractTagsWatch;
class ZavorizDatabase;

// The long-lived tag state of the view tree: the current kinds of tag (watched), the last
// error, name suggestions, and inserting and updating kinds. Every failure ends as an error
// text with a signal; nothing is thrown to the views. UI thread only; owned by the TagProvider
// (or a test), which outlives the controller's work.
class TagController final : public QObject {
    Q_OBJECT
public:
    explicit TagController(ZavorizDatabase &database, QObject *parent = nullptr);

    const std::vector<AbstractTag> &abstractTags() const { return m_abstractTags; }
    const std::optional<QString> &error() const { return m_error; }
    bool isWatching() const { return m_watch != nullptr; }

    // The kinds whose display name (custom name, else type code) contains the query ignoring
    // case, in list order; every kind for an empty query. The query is not trimmed.
    std::vector<AbstractTag> getAbstractTagSuggestions(const QString &query) const;

    // Starts watching the kinds and loads the typed tags; clears the error at the end (or
    // records "Failed to initialize tags: ..."). Never fails.
    QFuture<void> initialize();
    // Reads every typed tag once and notifies; the controller keeps no list of them.
    QFuture<void> loadTypedTags();
    // Insert (or overwrite) and update a kind. A failure is recorded as "Failed to insert tag:
    // <error>" / "Failed to update tag: <error>"; the watch brings the new list.
    QFuture<void> insertAbstractTag(const AbstractTag &row);
    QFuture<void> updateAbstractTag(const QString &id, const AbstractTag &row);

signals:
    void abstractTagsChanged();
    void errorChanged();
    // Any change a dependant view redraws for (loading began or ended, a list, an error).
    void changed();

private:
    void setError(std::optional<QString> message);

    TagRepository m_repository;
    std::vector<AbstractTag> m_abstractTags;
    std::optional<QString> m_error;
    AbstractTagsWatch *m_watch = nullptr;
};

} // namespace zavoriz
