#pragma once

#include "core/value.h"

#include <QFuture>
#include <QObject>
#include <QString>

namespace zavoriz {

class ZavorizDatabase;

// Runs the generic search (generic_search.h) for the command palette and holds the result maps
// of the newest search: an answer to an older query that arrives later is dropped, and a failed
// search leaves the results as they were. UI thread; made when the palette opens and kept in the
// service registry.
class SearchController final : public QObject {
    Q_OBJECT
public:
    explicit SearchController(ZavorizDatabase &database, QObject *parent = nullptr);

    const ValueList &results() const { return m_results; }

    // The search's own result maps (also when a newer search replaced it); fails with the
    // search's error.
    QFuture<ValueList> search(const QString &query);

signals:
    void resultsChanged();

private:
    ZavorizDatabase &m_database;
    ValueList m_results;
    quint64 m_request = 0;
};

} // namespace zavoriz
