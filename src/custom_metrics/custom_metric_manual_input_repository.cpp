/*
 * Reads, stores and deletes manually entered metric values through the database's asynchronous
 * read and write calls. Both read functions share selectByNames, and saving checks the value
 * before it builds a row. The returned functions hold the database by reference, so it must
 * outlive them, while what the database callbacks need is copied into them.
 */
#include "custom_metrics/custom_metric_manual_input_repository.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/custom_metric_manual_input_value.h"

#include <QUuid>

namespace zavoriz {

namespace {

// Names per statement, well below SQLite's limit of bound parameters.
constexpr qsizetype kNamesPerQuery = 500;

QFuture<ManualInputValues> selectByNames(ZavorizDatabase &database, const QStringList &metricNames)
{
    // The loop would give the same empty list; answering here saves a trip to the database.
    if (metricNames.isEmpty())
        return QtFuture::makeReadyFuture(ManualInputValues());
    // The names are copied into the callback, which may run after this function has returned.
    return database.read<ManualInputValues>([metricNames](Connection &connection) {
        ManualInputValues values;
        for (qsizetype first = 0; first < metricNames.size(); first += kNamesPerQuery) {
            // mid() stops at the end of the list, so 1200 names go out in three statements of 500,
            // 500 and 200.
            const QStringList names = metricNames.mid(first, kNamesPerQuery);
            ValueList parameters;
            QStringList placeholders;
            // Names are bound, not pasted into the SQL, so a quote in a name cannot alter the
            // statement. Two names give "WHERE metric_name IN (?, ?)", and the number of marks
            // must match the number of parameters.
            for (const QString &name : names) {
                parameters.push_back(name);
                placeholders << QStringLiteral("?");
            }
            const QString clause =
                QStringLiteral("WHERE metric_name IN (%1)").arg(placeholders.join(QStringLiteral(", ")));
            for (const CustomMetricManualInputValue &row :
                 selectRows(connection, customMetricManualInputValuesTable(), clause, parameters))
                values.append(CustomMetricManualInputValueModel::fromEntity(row));
        }
        return values;
    });
}

} // namespace

std::function<QFuture<ManualInputValues>(const QDateTime &, const QDateTime &, const QStringList &)>
getCustomMetricManualInputValuesForRange(ZavorizDatabase &database)
{
    return [&database](const QDateTime &, const QDateTime &, const QStringList &metricNames) {
        return selectByNames(database, metricNames);
    };
}

std::function<QFuture<ManualInputValues>(const QStringList &)>
getCustomMetricManualInputValues(ZavorizDatabase &database)
{
    return [&database](const QStringList &metricNames) { return selectByNames(database, metricNames); };
}

QFuture<QString> saveCustomMetricManualInputValue(ZavorizDatabase &database, const QDateTime &datetime,
                                                  const QString &metricName, const QString &type,
                                                  const QString &value,
                                                  const std::optional<QString> &trainingSessionId)
{
    const QString refusal = validateManualInputValue(type, value);
    if (!refusal.isEmpty()) {
        // The refusal becomes a future that has already failed, so callers handle it just like a
        // database failure. The exception has to be set before finish(), since a finished promise
        // ignores it.
        QPromise<QString> promise;
        QFuture<QString> future = promise.future();
        promise.start();
        promise.setException(DatabaseError(refusal, DatabaseError::Kind::InvalidData));
        promise.finish();
        return future;
    }
    CustomMetricManualInputValue row;
    // Made here rather than by the database, so the id can be returned without reading the row
    // back.
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.datetime = datetime;
    row.metricName = metricName;
    row.type = type;
    row.value = value;
    row.trainingSessionId = trainingSessionId;
    // The session id slot is always present, so no session is written as NULL.
    CustomMetricManualInputValuesCompanion companion = CustomMetricManualInputValuesCompanion::insert(row);
    if (trainingSessionId)
        companion.set(&CustomMetricManualInputValue::trainingSessionId, *trainingSessionId);
    else
        companion.setNull(&CustomMetricManualInputValue::trainingSessionId);
    // The id is handed out only after the insert has gone through; if that throws, the future
    // carries the error instead.
    return database.write<QString>([companion, id = row.id](Connection &connection) {
        insertCompanion(connection, customMetricManualInputValuesTable(), companion);
        return id;
    });
}

std::function<QFuture<void>(const QString &)> deleteCustomMetricManualInputValue(ZavorizDatabase &database)
{
    return [&database](const QString &id) {
        // The id is copied again, because the caller's string may be gone when the write runs.
        return database.write<void>([id](Connection &connection) {
            connection.execute(QStringLiteral("DELETE FROM custom_metric_manual_input_values WHERE id = ?"),
                               {id});
        });
    };
}

} // namespace zavoriz
