#pragma once

#include "data/tables/abstract_tag.h"
#include "tags/abstract_tag_model.h"
#include "tags/tag_model.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// Tells, on the thread it lives on, that committed writes changed rows of one of the watched
// tables. The database reports changes on its writer thread; the report is posted here and is
// dropped once the watch is gone. Owned by its parent; UI thread (or any thread with an event loop).
class TableChangeWatch final : public QObject {
    Q_OBJECT
public:
    TableChangeWatch(ZavorizDatabase &database, QStringList tables, QObject *parent = nullptr);
    ~TableChangeWatch() override;

    // How many commits changed the tables so far, counted as they commit (the signal of the
    // last ones may still be on its way): a read started now sees all of them.
    quint64 changesSoFar() const;

signals:
    // `sequence`: the count of that commit, as changesSoFar() gave it just after it.
    void changed(quint64 sequence);

private:
    struct Relay;
    ZavorizDatabase &m_database;
    std::shared_ptr<Relay> m_relay;
    int m_listenerId = 0;
};

// A watched read: runs its query at once and again after every change of its tables, and
// delivers each list. Answers of older runs are dropped; a failed run reports its error and the
// watch stays open. Owned by its parent; UI thread.
class AbstractTagsWatch final : public QObject {
    Q_OBJECT
public:
    AbstractTagsWatch(ZavorizDatabase &database, QObject *parent = nullptr);

    // The last list delivered; none before the first.
    const std::optional<std::vector<AbstractTag>> &rows() const { return m_rows; }

signals:
    // Both carry the same list: as rows and as models.
    void rowsChanged(const std::vector<zavoriz::AbstractTag> &rows);
    void modelsChanged(const std::vector<zavoriz::AbstractTagModel> &models);
    void failed(const QString &error);

private:
    void reload();

    ZavorizDatabase &m_database;
    std::optional<std::vector<AbstractTag>> m_rows;
    quint64 m_request = 0;
};

// The tags of one session, watched like AbstractTagsWatch over tags and abstract_tags.
class SessionTagsWatch final : public QObject {
    Q_OBJECT
public:
    SessionTagsWatch(ZavorizDatabase &database, QString sessionId, QObject *parent = nullptr);

    const QString &sessionId() const { return m_sessionId; }
    const std::optional<std::vector<TagModel>> &tags() const { return m_tags; }

signals:
    void tagsChanged(const std::vector<zavoriz::TagModel> &tags);
    void failed(const QString &error);

private:
    void reload();

    ZavorizDatabase &m_database;
    QString m_sessionId;
    std::optional<std::vector<TagModel>> m_tags;
    quint64 m_request = 0;
};

} // namespace zavoriz
