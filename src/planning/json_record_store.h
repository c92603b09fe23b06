#pragma once

#include "core/value.h"
#include "planning/planning_store_result.h"
#include "utils/atomic_file.h"
#include "utils/file_update_lock.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/serial_task_queue.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace zavoriz {

// The shared mechanism of the template and planned-session stores: one JSON array of records in
// one file of the application directory, read whole, changed in memory and written back whole.
// A record type gives `id`, toMap() and fromMap(value, &error).
//
// Every operation runs on a worker thread, in the order this store was asked, and holds the lock
// of the file while it reads and writes, so changes of every store instance, thread and process
// (the app beside a `zavoriz-tool` serving the local HTTP API) are serialised per file. Writes are atomic. A file that exists but cannot be read
// (bad JSON, not an array, one unreadable record) reads as empty and is never overwritten: a
// change fails naming it. Used only by the two store classes.
template <typename Record>
class JsonRecordStore {
public:
    using DirectoryProvider = std::function<QFuture<QString>()>;
    using Result = PlanningStoreResult<Record>;
    // Called on the worker thread with the list just written.
    using Publish = std::function<void(const QList<Record> &)>;

    struct Load {
        QList<Record> records;
        QString error;   // set when stored data exists but cannot be read
        bool ok() const { return error.isEmpty(); }
    };

    JsonRecordStore(QString fileName, DirectoryProvider directory, QString logTag, Publish publish)
        : m_fileName(std::move(fileName)), m_directory(std::move(directory)), m_logTag(std::move(logTag)),
          m_publish(std::move(publish))
    {
    }
    ~JsonRecordStore() { waitForDone(); }
    JsonRecordStore(const JsonRecordStore &) = delete;
    JsonRecordStore &operator=(const JsonRecordStore &) = delete;

    // Blocks until every operation asked for has ended. Not on the UI thread while work waits.
    void waitForDone() { m_queue.waitForDone(); }

    QFuture<QList<Record>> readAll()
    {
        return enqueue<QList<Record>>([this] {
            const Located where = locate();
            if (!where.error.isEmpty()) {
                logger().error(where.error);
                return QList<Record>{};
            }
            FileUpdateLock lock(where.path);
            const Load load = readFile(where.path);
            if (!load.ok())
                logger().warning(load.error + QStringLiteral("; reading it as empty"));
            return load.records;
        });
    }

    // Reads the file and publishes its list (what a new store does first); the result is not awaited.
    void publishCurrent()
    {
        enqueue<bool>([this] {
            const Located where = locate();
            if (!where.error.isEmpty())
                return false;
            FileUpdateLock lock(where.path);
            const Load load = readFile(where.path);
            if (m_publish)
                m_publish(load.records);
            return true;
        });
    }

    // Appends `prepare(record)` (the store's id and creation date for a record without id).
    QFuture<Result> append(Record record, std::function<Record(Record)> prepare)
    {
        return change([record = std::move(record), prepare = std::move(prepare)](QList<Record> &records, bool) {
            Record stored = prepare(record);
            records.append(stored);
            return Result{{}, stored};
        });
    }

    // Removes every record with the record's id and appends `stamp(record)` at the end. With no
    // file yet it appends `prepare(record)` instead, like append().
    QFuture<Result> replace(Record record, std::function<Record(Record)> stamp, std::function<Record(Record)> prepare)
    {
        return change([record = std::move(record), stamp = std::move(stamp),
                       prepare = std::move(prepare)](QList<Record> &records, bool existed) {
            Record stored = existed ? stamp(record) : prepare(record);
            records.removeIf([&](const Record &r) { return r.id == record.id; });
            records.append(stored);
            return Result{{}, stored};
        });
    }

    // Removes every record with that id; writes the list back also when nothing was removed.
    // With no file it does nothing.
    QFuture<Result> remove(QString id)
    {
        return change([id = std::move(id)](QList<Record> &records, bool) {
            records.removeIf([&](const Record &r) { return r.id == id; });
            return Result{};
        }, /*createFile=*/false);
    }

    static QByteArray encode(const QList<Record> &records)
    {
        ValueList list;
        list.reserve(size_t(records.size()));
        for (const Record &r : records)
            list.push_back(r.toMap());
        return Value(std::move(list)).toJsonText();
    }

    static Load decode(const QByteArray &text)
    {
        Load load;
        if (text.trimmed().isEmpty())
            return load;
        QString error;
        const std::optional<Value> parsed = Value::parseJson(text, &error);
        if (!parsed)
            return {{}, error};
        if (!parsed->isList())
            return {{}, QStringLiteral("the content is not a JSON array")};
        load.records.reserve(qsizetype(parsed->asList().size()));
        for (const Value &element : parsed->asList()) {
            std::optional<Record> record = Record::fromMap(element, &error);
            if (!record)
                return {{}, QStringLiteral("record %1: %2").arg(load.records.size()).arg(error)};
            load.records.append(std::move(*record));
        }
        return load;
    }

private:
    struct Located {
        QString path;
        QString error;
    };

    Logger logger() const { return getLogger(m_logTag); }

    Located locate() const
    {
        try {
            QFuture<QString> future = m_directory();
            future.waitForFinished();
            if (future.isCanceled() || future.resultCount() == 0 || future.result().isEmpty())
                return {{}, QStringLiteral("The application directory is not available")};
            return {QDir(future.result()).filePath(m_fileName), {}};
        } catch (const std::exception &e) {
            return {{}, QStringLiteral("The application directory is not available: %1").arg(QString::fromUtf8(e.what()))};
        } catch (...) {
            return {{}, QStringLiteral("The application directory is not available")};
        }
    }

    static Load readFile(const QString &path)
    {
        QFile file(path);
        if (!file.exists())
            return {};
        if (!file.open(QIODevice::ReadOnly))
            return {{}, QStringLiteral("%1 could not be read: %2").arg(path, file.errorString())};
        Load load = decode(file.readAll());
        if (!load.ok())
            load.error = QStringLiteral("%1 could not be read: %2").arg(path, load.error);
        return load;
    }

    // Runs edit(records, fileExisted) on the current list under the file's lock and writes the
    // result. createFile false: a missing file is left missing.
    template <typename Edit>
    QFuture<Result> change(Edit edit, bool createFile = true)
    {
        return enqueue<Result>([this, edit = std::move(edit), createFile]() mutable {
            const Located where = locate();
            if (!where.error.isEmpty()) {
                logger().error(where.error);
                return Result{where.error, std::nullopt};
            }
            FileUpdateLock lock(where.path, FileUpdateLock::Scope::AcrossProcesses);
            const bool existed = QFile::exists(where.path);
            if (!existed && !createFile)
                return Result{};
            Load load = readFile(where.path);
            if (!load.ok()) {
                // Never replace stored records that could not be read with a shorter list.
                const QString error = load.error + QStringLiteral("; the file is kept unchanged");
                logger().error(error);
                return Result{error, std::nullopt};
            }
            Result result = edit(load.records, existed);
            const QString written = writeFileAtomically(where.path, encode(load.records));
            if (!written.isEmpty()) {
                logger().error(written);
                return Result{written, std::nullopt};
            }
            if (m_publish)
                m_publish(load.records);
            return result;
        });
    }

    template <typename T, typename Work>
    QFuture<T> enqueue(Work work)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        m_queue.post([this, promise, work = std::move(work)]() mutable {
            try {
                promise->addResult(work());
            } catch (const std::exception &e) {
                const QString message = QStringLiteral("A store operation on %1 failed: %2").arg(m_fileName, QString::fromUtf8(e.what()));
                logger().error(message);
                if constexpr (std::is_same_v<T, Result>)
                    promise->addResult(Result{message, std::nullopt});
                else
                    promise->addResult(T{});
            }
            promise->finish();
        });
        return future;
    }

    QString m_fileName;
    DirectoryProvider m_directory;
    QString m_logTag;
    Publish m_publish;
    SerialTaskQueue m_queue;
};

}  // namespace zavoriz
