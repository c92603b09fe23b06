#pragma once

#include "core/value.h"
#include "tags/tag_model.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// Copies tags onto other sessions that the user ticks. An entry is a map with "id", and
// optionally "type" and "startTime" (a date-time or an ISO-8601 text). For each ticked entry with
// an id and a readable start, one tag per given tag is stored (its kind, comment and integration;
// the entry's start as start and end time, its local calendar day as start and end day), all in
// one transaction. UI thread; owned by its dialog.
class SimilarSessionsController final : public QObject {
    Q_OBJECT
public:
    SimilarSessionsController(ZavorizDatabase &database, ValueList entries, std::vector<TagModel> tags,
                              QObject *parent = nullptr);

    const ValueList &entries() const { return m_entries; }
    const std::vector<TagModel> &tags() const { return m_tags; }
    // Indices of the ticked entries in the order ticked.
    const std::vector<int> &selected() const { return m_selected; }
    bool isSelected(int index) const;
    bool isAssigning() const { return m_assigning; }
    bool canAssign() const { return !m_selected.empty() && !m_assigning; }

    // Replaces the entries (the route form fills them when its search ends); clears the ticks.
    void setEntries(ValueList entries);
    void toggle(int index);

    // The number of tags stored, or none when storing failed (logged as "Error assigning tags: ";
    // error() then holds the text). Nothing ticked: none at once, nothing stored.
    QFuture<std::optional<int>> assignTagsToSelectedSessions();
    const QString &lastError() const { return m_error; }

    static QString sessionTitle(const Value &entry);
    static QString sessionSubtitle(const Value &entry);
    // The entry's start: a date-time as it is, a text read as ISO 8601; none otherwise.
    static std::optional<QDateTime> entryStart(const Value &entry);

signals:
    void entriesChanged();
    void selectionChanged();
    void assigningChanged();

private:
    void setAssigning(bool assigning);

    ZavorizDatabase &m_database;
    ValueList m_entries;
    std::vector<TagModel> m_tags;
    std::vector<int> m_selected;
    bool m_assigning = false;
    QString m_error;
};

} // namespace zavoriz
