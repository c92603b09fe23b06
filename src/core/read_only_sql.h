#pragma once

#include "core/value.h"

#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

// Read-only SQL statements with bound values, each giving its rows: what the core's probes of
// stored data need of the database, which is one. Any thread; the statements run on the
// database's readers.
class ReadOnlySql {
public:
    virtual ~ReadOnlySql() = default;
    // The rows of a SELECT; fails with the statement's error.
    virtual QFuture<std::vector<ValueMap>> select(const QString &sql, const ValueList &parameters = {}) = 0;
};

} // namespace zavoriz
