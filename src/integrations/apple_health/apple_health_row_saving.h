#pragma once

// The steps shared by the per-kind saves of an Apple Health import: making a group's rows on a
// worker and saving them batch by batch. Each row type's step lives in a file of its own, so the
// four instantiations compile apart.

#include "data/database.h"
#include "data/table_statements.h"
#include "integrations/apple_health/apple_health_sync_service.h"
#include "utils/future_chain.h"
#include "utils/logging/error_report.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace zavoriz::apple_health_saving {

inline Logger appleHealthSyncLog()
{
    return getLogger(QStringLiteral("apple_health"));
}

// The words of one per-kind step's log lines.
struct SaveWords {
    int batchSize;
    const char *batch;    // "Failed to save <batch> batch <n>"
    const char *record;   // "Failed to save individual <record> record <id>"
    const char *saved;    // "Successfully saved <n> of <r> <saved>"
    const char *kind;     // "Failed to process <kind> data"
};

template <typename Row>
QString companionId(const Companion<Row> &companion)
{
    const int index = tableOf<Row>().indexOfMember(&Row::id);
    const auto &values = companion.slotValues();
    return index >= 0 && values[size_t(index)] ? values[size_t(index)]->toQString() : QString();
}

// Inserts rows with insert-or-replace through one prepared statement per set of present
// columns. Each row is checked first; an invalid one throws the table's invalid-data error.
template <typename Row>
class BatchInserter {
public:
    explicit BatchInserter(Connection &connection) : m_connection(connection) {}

    void insert(const Companion<Row> &row)
    {
        const Table<Row> &table = tableOf<Row>();
        const ValueMap columns = row.toColumns();
        const std::vector<IntegrityFailure> failures = table.validateColumns(columns, true);
        if (!failures.empty())
            refuseInvalid(table, row.toString(), failures);   // the message is built only then
        QString signature;
        ValueList values;
        values.reserve(columns.size());
        for (const auto &[name, value] : columns) {
            signature += name + QLatin1Char(',');
            values.push_back(value);
        }
        auto it = m_statements.find(signature);
        if (it == m_statements.end()) {
            QStringList names;
            QStringList marks;
            for (const auto &[name, value] : columns) {
                names << QLatin1Char('"') + name + QLatin1Char('"');
                marks << QStringLiteral("?");
            }
            const QString sql = QStringLiteral("INSERT OR REPLACE INTO \"%1\" (%2) VALUES (%3)")
                                    .arg(table.actualTableName(), names.join(QStringLiteral(", ")),
                                         marks.join(QStringLiteral(", ")));
            it = m_statements.emplace(signature, std::make_unique<Statement>(m_connection.prepare(sql))).first;
        }
        Statement &statement = *it->second;
        statement.reset();
        statement.bindAll(values);
        statement.step();
    }

private:
    Connection &m_connection;
    std::map<QString, std::unique_ptr<Statement>> m_statements;
};

// Saves a group's rows on the writer in one transaction, each batch under a savepoint of its
// own: a batch that fails is rolled back alone and its rows are saved again one at a time, each
// as an upsert (a failing row is logged and skipped). One call to the writer and one commit per
// group keeps the import from waiting on a disk flush per batch. Gives the rows saved.
template <typename Row>
QFuture<int> saveInBatches(ZavorizDatabase &database, std::shared_ptr<const std::vector<Companion<Row>>> rows,
                           const SaveWords &words)
{
    return database.transaction<int>([rows, words](Connection &c) {
        BatchInserter<Row> inserter(c);
        const size_t size = rows->size();
        const size_t batchSize = size_t(words.batchSize);
        int saved = 0;
        int number = 0;
        for (size_t begin = 0; begin < size; begin += batchSize) {
            const size_t end = std::min(size, begin + batchSize);
            ++number;
            c.execute(QStringLiteral("SAVEPOINT apple_health_batch"));
            try {
                for (size_t i = begin; i < end; ++i)
                    inserter.insert((*rows)[i]);
                c.execute(QStringLiteral("RELEASE apple_health_batch"));
                saved += int(end - begin);
                continue;
            } catch (...) {
                appleHealthSyncLog().error(QStringLiteral("AppleHealthSyncService: Failed to save %1 batch %2: %3")
                                               .arg(QLatin1String(words.batch))
                                               .arg(number)
                                               .arg(describeError(std::current_exception())));
                c.execute(QStringLiteral("ROLLBACK TO apple_health_batch"));
                c.execute(QStringLiteral("RELEASE apple_health_batch"));
            }
            for (size_t i = begin; i < end; ++i) {
                try {
                    upsert(c, tableOf<Row>(), (*rows)[i]);
                    ++saved;
                } catch (...) {
                    appleHealthSyncLog().error(
                        QStringLiteral("AppleHealthSyncService: Failed to save individual %1 record %2: %3")
                            .arg(QLatin1String(words.record), companionId((*rows)[i]),
                                 describeError(std::current_exception())));
                }
            }
        }
        return saved;
    });
}

template <typename Row>
QFuture<AppleHealthSaveCount> makeAndSave(
    ZavorizDatabase &database,
    const std::function<std::vector<Companion<Row>>(const std::vector<HealthDataPoint> &)> &processor,
    std::vector<HealthDataPoint> points, const SaveWords &words)
{
    auto count = std::make_shared<AppleHealthSaveCount>();
    auto rows = std::make_shared<std::vector<Companion<Row>>>();
    const auto processorCopy = processor;
    return recoverFailure(
        thenIn(thenIn(runInBackground<std::vector<Companion<Row>>>(
                          [processorCopy, points = std::move(points), words] {
                              if (!processorCopy)
                                  throw std::runtime_error(std::string("no processor of ") + words.kind +
                                                           " data");
                              return processorCopy(points);
                          }),
                      uiThread(),
                      [&database, count, rows, words](std::vector<Companion<Row>> made) {
                          *rows = std::move(made);
                          count->rows = int(rows->size());
                          std::shared_ptr<const std::vector<Companion<Row>>> shared = rows;
                          return thenIn(saveInBatches<Row>(database, shared, words), uiThread(),
                                        [count](int saved) { count->saved = saved; });
                      }),
               uiThread(),
               [count, words] {
                   appleHealthSyncLog().info(
                       QStringLiteral("AppleHealthSyncService: Successfully saved %1 of %2 %3")
                           .arg(count->saved)
                           .arg(count->rows)
                           .arg(QLatin1String(words.saved)));
                   count->complete = count->saved == count->rows;
                   return *count;
               }),
        uiThread(), [words] {
            appleHealthSyncLog().error(QStringLiteral("AppleHealthSyncService: Failed to process %1 data: %2")
                                           .arg(QLatin1String(words.kind), describeError(std::current_exception())));
            return AppleHealthSaveCount{0, 0, false};
        });
}

}  // namespace zavoriz::apple_health_saving
