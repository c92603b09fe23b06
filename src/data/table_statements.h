#pragma once

// Typed statements over the table descriptors (data/table.h). Every write is checked with
// validateIntegrity first and refused with DatabaseError (kind InvalidData, message "Sorry, <record>
// cannot be used for that because: ...") before any SQL runs. Values are always bound.
//
// On a Connection (inside ZavorizDatabase::write/transaction/read callbacks):
//
//     qint64 rowid = insertRow(c, trainingSessionsTable(), entity, OnConflict::Replace);
//     insertCompanion(c, devicesTable(), DevicesCompanion::insert(device));
//     upsert(c, tagsTable(), TagsCompanion::fromRow(tag));     // ON CONFLICT(pk) DO UPDATE
//     updateWhere(c, abstractTagsTable(), companion, "id = ?", {id});
//     std::vector<Tag> tags = selectRows(c, tagsTable(), "WHERE session_id = ? ORDER BY start_time", {id});
//
// On the database object (each returns a QFuture):
//
//     selectRows(db, tagsTable(), "WHERE integration = ?", {"oura"});
//     insertRow(db, templateTagsTable(), row, OnConflict::Replace);
//     upsert(db, garminSleepsTable(), GarminSleepsCompanion::fromRow(sleep));

#include "data/connection.h"
#include "data/database.h"
#include "data/table.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zavoriz {

enum class OnConflict { Abort, Replace, Ignore };

// The untyped core: SQL built from the descriptor's names, values bound. Return the row id of
// the inserted row (insert) or the number of changed rows (update).
qint64 insertColumns(Connection &connection, const TableInfo &table, const ValueMap &columns,
                     OnConflict onConflict);
qint64 upsertColumns(Connection &connection, const TableInfo &table, const ValueMap &columns);
qint64 updateColumns(Connection &connection, const TableInfo &table, const ValueMap &columns,
                     const QString &whereClause, const ValueList &parameters);
// "SELECT * FROM "<table>" <clause>" (the clause may hold WHERE, ORDER BY, LIMIT with ? params).
SqlRows selectAll(Connection &connection, const TableInfo &table, const QString &clause,
                  const ValueList &parameters);
void refuseInvalid(const TableInfo &table, const QString &recordText,
                   const std::vector<IntegrityFailure> &failures);

// Inserts many rows of one table through statements prepared once and bound per row (the rows
// of one save, inside one transaction callback): one statement per set of columns the rows
// carry, so a row's null columns keep their defaults as with insertColumns. Writer thread only;
// it must not outlive the connection.
class RowInserter {
public:
    // With `errorsNamedAs`, a failed insert's error names the statement of that conflict rule
    // instead of its own (an insert that stands for a replacing one reads as it when refused).
    RowInserter(Connection &connection, const TableInfo &table, OnConflict onConflict,
                std::optional<OnConflict> errorsNamedAs = std::nullopt);
    RowInserter(const RowInserter &) = delete;
    RowInserter &operator=(const RowInserter &) = delete;
    ~RowInserter();

    // Text columns given as UTF-8 bytes, bound as they are (a lap's sample texts).
    using TextColumns = std::vector<std::pair<QString, std::string_view>>;

    // As insertColumns: gives the row id of the inserted row. `texts` come after `columns`.
    qint64 insert(const ValueMap &columns, const TextColumns &texts = {});

private:
    struct Prepared;
    qint64 insertPrepared(Prepared &prepared, const ValueMap &columns, const TextColumns &texts);

    Connection &m_connection;
    const TableInfo &m_table;
    OnConflict m_onConflict;
    std::optional<OnConflict> m_errorsNamedAs;
    std::vector<std::unique_ptr<Prepared>> m_prepared;
};

// The record's text (it can be large: a lap holds its samples) is only made for a refusal.
template <typename Row>
void refuseInvalidRow(const Table<Row> &table, const Row &row, const ValueMap &columns)
{
    const std::vector<IntegrityFailure> failures = table.validateColumns(columns, true);
    if (!failures.empty())
        refuseInvalid(table, table.toString(row), failures);
}

// The same for a companion's columns (`whole`: every column must be there, as for an insert).
template <typename Row>
void refuseInvalidCompanion(const Table<Row> &table, const Companion<Row> &companion, const ValueMap &columns,
                            bool whole)
{
    const std::vector<IntegrityFailure> failures = table.validateColumns(columns, whole);
    if (!failures.empty())
        refuseInvalid(table, companion.toString(), failures);
}

template <typename Row>
qint64 insertRow(Connection &connection, const Table<Row> &table, const Row &row,
                 OnConflict onConflict = OnConflict::Abort)
{
    const ValueMap columns = table.toColumns(row);
    refuseInvalidRow(table, row, columns);
    return insertColumns(connection, table, columns, onConflict);
}

// The same through an inserter made for `table`.
template <typename Row> qint64 insertRow(RowInserter &inserter, const Table<Row> &table, const Row &row)
{
    const ValueMap columns = table.toColumns(row);
    refuseInvalidRow(table, row, columns);
    return inserter.insert(columns);
}

template <typename Row>
qint64 insertCompanion(Connection &connection, const Table<Row> &table, const Companion<Row> &companion,
                       OnConflict onConflict = OnConflict::Abort)
{
    const ValueMap columns = companion.toColumns();
    refuseInvalidCompanion(table, companion, columns, true);
    return insertColumns(connection, table, columns, onConflict);
}

// Insert; on a conflict of the primary key, update the columns the companion carries.
template <typename Row>
qint64 upsert(Connection &connection, const Table<Row> &table, const Companion<Row> &companion)
{
    const ValueMap columns = companion.toColumns();
    refuseInvalidCompanion(table, companion, columns, true);
    return upsertColumns(connection, table, columns);
}

template <typename Row>
qint64 updateWhere(Connection &connection, const Table<Row> &table, const Companion<Row> &companion,
                   const QString &whereClause, const ValueList &parameters)
{
    const ValueMap columns = companion.toColumns();
    refuseInvalidCompanion(table, companion, columns, false);
    return updateColumns(connection, table, columns, whereClause, parameters);
}

template <typename Row>
std::vector<Row> selectRows(Connection &connection, const Table<Row> &table, const QString &clause = {},
                            const ValueList &parameters = {})
{
    std::vector<Row> rows;
    for (const ValueMap &result : selectAll(connection, table, clause, parameters))
        rows.push_back(table.map(result));
    return rows;
}

template <typename Row>
QFuture<std::vector<Row>> selectRows(ZavorizDatabase &database, const Table<Row> &table,
                                     const QString &clause = {}, const ValueList &parameters = {})
{
    return database.read<std::vector<Row>>(
        [table, clause, parameters](Connection &c) { return selectRows(c, table, clause, parameters); });
}

template <typename Row>
QFuture<qint64> insertRow(ZavorizDatabase &database, const Table<Row> &table, const Row &row,
                          OnConflict onConflict = OnConflict::Abort)
{
    return database.write<qint64>(
        [table, row, onConflict](Connection &c) { return insertRow(c, table, row, onConflict); });
}

template <typename Row>
QFuture<qint64> insertCompanion(ZavorizDatabase &database, const Table<Row> &table,
                                const Companion<Row> &companion, OnConflict onConflict = OnConflict::Abort)
{
    return database.write<qint64>([table, companion, onConflict](Connection &c) {
        return insertCompanion(c, table, companion, onConflict);
    });
}

template <typename Row>
QFuture<qint64> upsert(ZavorizDatabase &database, const Table<Row> &table, const Companion<Row> &companion)
{
    return database.write<qint64>([table, companion](Connection &c) { return upsert(c, table, companion); });
}

} // namespace zavoriz
