/*
 * Builds and runs the INSERT, upsert, UPDATE and SELECT statements of a table described by a
 * TableInfo, quoting names into the text and binding values to "?" placeholders. Text and values
 * come from walking the same ValueMap, so its iteration order is what pairs a placeholder with its
 * value. The free functions pass both to the connection for one run, while RowInserter holds on to
 * prepared statements for repeated inserts and the upsert text is cached per thread. The writing
 * functions do not validate: a caller collects the failures and passes them to refuseInvalid
 * before writing.
 */
#include "data/table_statements.h"

#include <vector>

namespace zavoriz {

namespace {

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

// Returns normally when there are no failures; otherwise throws with Kind::InvalidData, so a
// caller can tell a refused record from other database errors.
void refuseInvalid(const TableInfo &table, const QString &recordText,
                   const std::vector<IntegrityFailure> &failures)
{
    if (!failures.empty())
        throw DatabaseError(TableInfo::invalidDataMessage(recordText, failures),
                            DatabaseError::Kind::InvalidData);
}

namespace {

// The INSERT statement for these columns (in this order), with one "?" per column.
QString insertSql(const TableInfo &table, const ValueMap &columns, OnConflict onConflict)
{
    QString verb = QStringLiteral("INSERT");
    if (onConflict == OnConflict::Replace)
        verb = QStringLiteral("INSERT OR REPLACE");
    else if (onConflict == OnConflict::Ignore)
        verb = QStringLiteral("INSERT OR IGNORE");
    QString sql = verb + QStringLiteral(" INTO ") + quoted(table.actualTableName());
    // SQL has no empty column list, so a row without any columns needs this form. It has no
    // placeholders, which matches the empty value list.
    if (columns.isEmpty())
        return sql + QStringLiteral(" DEFAULT VALUES");
    QStringList names;
    QStringList marks;
    for (const auto &[name, value] : columns) {
        names << quoted(name);
        marks << QStringLiteral("?");
    }
    return sql + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList namesOf(const ValueMap &columns)
{
    QStringList names;
    names.reserve(qsizetype(columns.size()));
    for (const auto &[name, value] : columns)
        names << name;
    return names;
}

} // namespace

// The returned id belongs to this row only if one was written: when OR IGNORE skips the row,
// SQLite leaves its last row id as it was.
qint64 insertColumns(Connection &connection, const TableInfo &table, const ValueMap &columns,
                     OnConflict onConflict)
{
    ValueList values;
    values.reserve(columns.size());
    for (const auto &[name, value] : columns)
        values.push_back(value);
    connection.execute(insertSql(table, columns, onConflict), values);
    return connection.lastInsertRowId();
}

// One prepared INSERT for one exact list of column names. Rows that leave out different null
// columns have different lists and so get separate entries.
struct RowInserter::Prepared {
    QStringList names;
    Connection::CachedStatement statement; // kept by the connection for the next save
    QString sql;                           // its text
    QString namedSql;                      // the text its errors name, when another
};

RowInserter::RowInserter(Connection &connection, const TableInfo &table, OnConflict onConflict,
                         std::optional<OnConflict> errorsNamedAs)
    : m_connection(connection), m_table(table), m_onConflict(onConflict), m_errorsNamedAs(errorsNamedAs)
{
}

// Defined here, where Prepared is complete, because destroying the unique_ptr entries needs the
// full type.
RowInserter::~RowInserter() = default;

qint64 RowInserter::insert(const ValueMap &columns, const TextColumns &texts)
{
    // The lookup key is the column names followed by the text names, compared in order, since a
    // statement can be reused only if each placeholder stands for the same column.
    QStringList names = namesOf(columns);
    for (const auto &[name, text] : texts)
        names << name;
    Prepared *prepared = nullptr;
    for (const auto &p : m_prepared)
        if (p->names == names) {
            prepared = p.get();
            break;
        }
    if (!prepared) {
        // Only the names in this map matter, so the texts get null values. insertPrepared binds
        // the columns first and the texts after them, and the map has to iterate in that same
        // order.
        ValueMap all = columns;
        for (const auto &[name, text] : texts)
            all.insert(name, Value());
        QString sql = insertSql(m_table, all, m_onConflict);
        QString namedSql;
        // Left empty when errors would name the same text anyway, which lets insert skip the
        // rewriting path.
        if (m_errorsNamedAs && *m_errorsNamedAs != m_onConflict)
            namedSql = insertSql(m_table, all, *m_errorsNamedAs);
        Connection::CachedStatement statement = m_connection.cached(sql);
        m_prepared.push_back(std::unique_ptr<Prepared>(
            new Prepared{names, std::move(statement), std::move(sql), std::move(namedSql)}));
        // The entry is held through a unique_ptr, so this pointer stays valid even when the vector
        // grows.
        prepared = m_prepared.back().get();
    }
    if (!prepared->namedSql.isEmpty()) {
        try {
            return insertPrepared(*prepared, columns, texts);
        } catch (const DatabaseError &e) {
            // The message ends with the statement's text in parentheses (Connection's form).
            const QString own = QStringLiteral(" (") + prepared->sql + QLatin1Char(')');
            // Only a message ending in this statement's own text can be rewritten; any other
            // passes through unchanged. For example, a trailing " (INSERT OR REPLACE INTO ...)"
            // becomes " (INSERT INTO ...)", with the kind and SQLite code kept.
            if (!e.message().endsWith(own))
                throw;
            throw DatabaseError(e.message().chopped(own.size()) + QStringLiteral(" (") + prepared->namedSql +
                                    QLatin1Char(')'),
                                e.kind(), e.sqliteCode());
        }
    }
    return insertPrepared(*prepared, columns, texts);
}

qint64 RowInserter::insertPrepared(Prepared &prepared, const ValueMap &columns, const TextColumns &texts)
{
    Statement &statement = *prepared.statement;
    // Reset (which clears the bindings) however this call leaves, so the statement can run
    // again and keeps no pointer to the texts.
    struct ResetOnExit {
        Statement &statement;
        ~ResetOnExit() { statement.reset(); }
    } resetOnExit{statement};
    // SQLite numbers its parameters from 1. With two columns and one text, the columns take 1 and
    // 2 and the text takes 3.
    int index = 1;
    for (const auto &[name, value] : columns)
        statement.bind(index++, value);
    // The texts outlive this call: bound without a copy.
    for (const auto &[name, text] : texts)
        statement.bindTextUntilReset(index++, text);
    while (statement.step()) {
    }
    return m_connection.lastInsertRowId();
}

namespace {

// For key "id" and columns id and product, the text ends in ON CONFLICT("id") DO UPDATE SET
// "product" = excluded."product", where excluded is the row that failed to insert. Columns missing
// from the map keep their stored values on a conflict. A conflict on another unique constraint is
// not covered by this target and still fails.
QString buildUpsertSql(const TableInfo &table, const ValueMap &columns)
{
    QStringList names;
    QStringList marks;
    QStringList updates;
    for (const auto &[name, value] : columns) {
        names << quoted(name);
        marks << QStringLiteral("?");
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
    // With nothing but key columns there is nothing to update, and an empty SET list would not be
    // valid SQL.
    sql += updates.isEmpty() ? QStringLiteral(" DO NOTHING")
                             : QStringLiteral(" DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    return sql;
}

bool sameNames(const QStringList &names, const ValueMap &columns)
{
    // The equal sizes also keep the index below within the list.
    if (names.size() != qsizetype(columns.size()))
        return false;
    qsizetype i = 0;
    for (const auto &[name, value] : columns)
        if (names[i++] != name)
            return false;
    return true;
}

// The upsert text of a table and a set of columns (in their order), made once per thread for
// each: a save of many rows (the days of an archive, each in a savepoint) asks for the same text
// row after row, and making it quotes and joins every column name. A few sets are kept.
QString upsertSql(const TableInfo &table, const ValueMap &columns)
{
    struct Made {
        QString table;
        QStringList keys;
        QStringList names;
        QString sql;
    };
    constexpr size_t kKept = 32;
    // Being per thread, the cache needs no lock. The primary key is part of the match because it
    // decides the conflict target and which columns are updated.
    thread_local std::vector<Made> made;
    for (const Made &m : made)
        if (m.table == table.actualTableName() && m.keys == table.primaryKey() && sameNames(m.names, columns))
            return m.sql;
    // Drops the entry made first, however recently it was used. Callers get a copy of the text, so
    // removing an entry cannot affect them.
    if (made.size() >= kKept)
        made.erase(made.begin());
    made.push_back(
        {table.actualTableName(), table.primaryKey(), namesOf(columns), buildUpsertSql(table, columns)});
    return made.back().sql;
}

} // namespace

// When the conflict branch updates an existing row, SQLite does not change its last row id, so the
// result identifies the row only after a real insert.
qint64 upsertColumns(Connection &connection, const TableInfo &table, const ValueMap &columns)
{
    ValueList values;
    values.reserve(columns.size());
    for (const auto &[name, value] : columns)
        values.push_back(value);
    connection.execute(upsertSql(table, columns), values);
    return connection.lastInsertRowId();
}

// The where clause is given without its keyword, and an empty one updates every row of the table.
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
    // The SET placeholders come before those of the where clause, so the parameters go last.
    // Setting product with the clause "id = ?" binds the product first, then the id.
    values.insert(values.end(), parameters.begin(), parameters.end());
    return connection.execute(sql, values);
}

// Unlike in updateColumns, the clause carries its own keyword, such as WHERE or ORDER BY. The
// table's alias is not used here, so the clause cannot refer to it.
SqlRows selectAll(Connection &connection, const TableInfo &table, const QString &clause,
                  const ValueList &parameters)
{
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(table.actualTableName());
    if (!clause.isEmpty())
        sql += QLatin1Char(' ') + clause;
    return connection.query(sql, parameters);
}

} // namespace zavoriz
