#pragma once

#include "data/connection.h"
#include "data/schema_history.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zavoriz::testing {

// Writes at `path` the file an earlier version of the app would hold for the rows of `tables` in
// the database file at `currentPath` (written by this version): every table as version `version`
// declared it, each row cut to the columns that version had, and its user_version. `rewrite` may
// change a row before it is written, for texts an older version wrote otherwise.
inline void writeHistoricalCopy(const QString &currentPath, const QString &path, int version,
                                const QStringList &tables,
                                const std::function<void(const QString &table, ValueMap &row)> &rewrite = {})
{
    Connection current;
    current.open(currentPath);
    Connection old;
    old.open(path);
    Transaction transaction(old);
    const SchemaSnapshot snapshot(version);
    for (const SnapshotTable &table : snapshot.entities())
        old.execute(table.createStatement());
    for (const QString &name : tables) {
        const SnapshotTable table = snapshot.table(name);
        for (ValueMap row : current.query(QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
            if (rewrite)
                rewrite(name, row);
            QStringList columns;
            QStringList marks;
            ValueList values;
            for (const ColumnInfo &column : table.columns) {
                columns << QLatin1Char('"') + column.name + QLatin1Char('"');
                marks << QStringLiteral("?");
                values.push_back(row.value(column.name));
            }
            old.execute(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                            .arg(name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                        values);
        }
    }
    old.setUserVersion(version);
    transaction.commit();
}

} // namespace zavoriz::testing
