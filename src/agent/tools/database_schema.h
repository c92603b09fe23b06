#pragma once

#include "core/value.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zavoriz {

// The tables and columns of the database as a schema description file lists them, for the
// assistant's SQL tool: it warns about column names a statement uses that no table of the
// statement has. The warnings never stop a statement. Any thread once loaded.
class DatabaseSchema {
public:
    // The highest-versioned "zavoriz_schema_v<N>.json" of `directory` (relative paths against the
    // current directory). A missing directory, no file or a broken one leaves the schema empty
    // (or as far as it was read), which switches the check off; logged, never thrown.
    static DatabaseSchema load(const QString &directory = QStringLiteral("schema"));
    // The schema loaded once for the process on first use (kept also when empty).
    static const DatabaseSchema &cached();

    bool isEmpty() const { return m_tables.isEmpty(); }
    int tableCount() const { return int(m_tables.size()); }
    bool hasColumn(const QString &table, const QString &column) const;
    // "Column not found: <reference>" for each column of the select list, the where clause and
    // the order-by clause that the statement's tables do not have, in that order.
    QStringList validateColumnReferences(const QString &sql) const;

private:
    QHash<QString, QSet<QString>> m_tables;
};

// The schema description of the current database: {"version", "entities": [{"type": "table",
// "data": {"name", "columns": [{"name", "type", "nullable"}]}}]}, written to the schema folder
// as "zavoriz_schema_v<version>.json".
Value currentSchemaDescription();

}  // namespace zavoriz
