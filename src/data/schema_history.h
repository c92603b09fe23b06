#pragma once

// The schema of every earlier version (4 to 22), for the step-by-step upgrade. An upgrade step
// creates tables and adds columns exactly as its target version declared them, never from the
// current table descriptors. Version 4 (the oldest that can be upgraded) is kept here too so
// that tests can build files of that version.

#include "data/table.h"

#include <QString>

#include <vector>

namespace zavoriz {

struct SnapshotTable {
    QString name;
    std::vector<ColumnInfo> columns; // declared order
    QString tableConstraint;         // "PRIMARY KEY(id)", or empty

    const ColumnInfo *column(const QString &columnName) const;
    // CREATE TABLE IF NOT EXISTS "name" ("id" TEXT NOT NULL, ..., PRIMARY KEY(id));
    QString createStatement() const;
    // ALTER TABLE "name" ADD COLUMN "col" TEXT NULL;
    QString addColumnStatement(const QString &columnName) const;
};

class SchemaSnapshot {
public:
    static constexpr int oldestVersion = 4;
    static constexpr int newestVersion = 22;

    explicit SchemaSnapshot(int version) : m_version(version) {}

    int version() const { return m_version; }
    QStringList tableNames() const; // the version's tables in its order
    bool hasTable(const QString &name) const;
    // The table as this version declares it (built on each call); empty name when absent.
    SnapshotTable table(const QString &name) const;
    std::vector<SnapshotTable> entities() const;

private:
    int m_version;
};

} // namespace zavoriz
