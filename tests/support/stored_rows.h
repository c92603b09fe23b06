#pragma once

#include "data/connection.h"

#include <QString>
#include <QStringList>

namespace zavoriz::testing {

// Every row of every table of the database file at `path` as text, tables by name and rows
// sorted, each value as SQLite's own literal of it (reals with all 17 digits, texts quoted, blobs
// in hex), so two databases hold the same rows exactly when their texts are equal.
inline QString storedRowsText(const QString &path)
{
    Connection c;
    c.open(path);
    QStringList tables;
    for (const ValueMap &row : c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                      "AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        tables.append(row.value(QStringLiteral("name")).toQString());
    QString text;
    for (const QString &table : tables) {
        QStringList columns;
        for (const ValueMap &row :
             c.query(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table)))
            columns.append(
                QStringLiteral(
                    "CASE typeof(\"%1\") WHEN 'real' THEN printf('%!.17g', \"%1\") ELSE quote(\"%1\") END")
                    .arg(row.value(QStringLiteral("name")).toQString()));
        QStringList rows;
        for (const ValueMap &row : c.query(QStringLiteral("SELECT %1 AS r FROM \"%2\"")
                                               .arg(columns.join(QStringLiteral(" || ' | ' || ")), table)))
            rows.append(row.value(QStringLiteral("r")).toQString());
        rows.sort();
        text += QStringLiteral("== %1 (%2 rows)\n").arg(table).arg(rows.size());
        for (const QString &row : rows)
            text += row + QLatin1Char('\n');
    }
    return text;
}

} // namespace zavoriz::testing
