#include "data/table_statements.h"

namespace zavoriz {

namespace {

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

void refuseInvalid(const TableInfo &table, const QString &recordText,
                   const std::vector<IntegrityFailure> &failures)
{
    if (!failures.empty())
        throw DatabaseError(TableInfo::invalidDataMessage(recordText, failures),
                            DatabaseError::Kind::InvalidData);
}

qint64 insertColumns(Connection &connection, const TableInfo &table, const ValueMap &columns,
                     OnConflict onConflict)
{
    QString verb = QStringLiteral("INSERT");
    if (onConflict == OnConflict::Replace)
        verb = QStringLiteral("INSERT OR REPLACE");
    else if (onConflict == OnConflict::Ignore)
        verb = QStringLiteral("INSERT OR IGNORE");
    QString sql = verb + QStringLiteral(" INTO ") + quoted(table.actualTableName());
    ValueList values;
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        for (const auto &[name, value] : columns) {
            names << quoted(name);
            marks << QStringLiteral("?");
            values.push_back(value);
        }
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    connection.execute(sql, values);
    return connection.lastInsertRowId();
}

qint64 upsertColumns(Connection &connection, const TableInfo &table, const ValueMap &columns)
{
    QStringList names;
    QStringList marks;
    QStringList updates;
    ValueList values;
    for (const auto &[name, value] : columns) {
        names << quoted(name);
        marks << QStringLiteral("?");
        values.push_back(value);
        if (!table.primaryKey().contains(name))
            updates << quoted(name) + QStringLiteral(" = excluded.") + quoted(name);
    }
    QStringList keys;
    for (const QString &k : table.primaryKey())
        keys << quoted(k);
    QString sql = QStringLiteral("INSERT INTO ") + quoted(table.actualTableName()) + QStringLiteral(" (") +
                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                  marks.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT(") +
                  keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    sql += updates.isEmpty() ? QStringLiteral(" DO NOTHING")
                             : QStringLiteral(" DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    connection.execute(sql, values);
    return connection.lastInsertRowId();
}

qint64 updateColumns(Connection &connection, const TableInfo &table, const ValueMap &columns,
                     const QString &whereClause, const ValueList &parameters)
{
    if (columns.isEmpty())
        return 0;
    QStringList sets;
    ValueList values;
    for (const auto &[name, value] : columns) {
        sets << quoted(name) + QStringLiteral(" = ?");
        values.push_back(value);
    }
    QString sql = QStringLiteral("UPDATE ") + quoted(table.actualTableName()) + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", "));
    if (!whereClause.isEmpty())
        sql += QStringLiteral(" WHERE ") + whereClause;
    values.insert(values.end(), parameters.begin(), parameters.end());
    return connection.execute(sql, values);
}

SqlRows selectAll(Connection &connection, const TableInfo &table, const QString &clause,
                  const ValueList &parameters)
{
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(table.actualTableName());
    if (!clause.isEmpty())
        sql += QLatin1Char(' ') + clause;
    return connection.query(sql, parameters);
}

} // namespace zavoriz
