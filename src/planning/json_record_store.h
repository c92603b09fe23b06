#pragma once

#include "core/value.h"
#include "planning/planning_store_result.h"
#include "utils/atomic_file.h"
#include "utils/bounded_file_read.h"
#include "utils/file_update_lock.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/serial_task_queue.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <algorithm>
#include <exception>
#include <optional>
#include <functional>
#include <memory>
#include <type_traits>

namespace zavoriz {

// The shared mechanism of the template and planned-session stores: one JSON array of records in
// one file of the application directory, changed in memory and written back whole. A record type
// gives `id`, toMap() and fromMap(value, &error).
//
// The store keeps the records it last read or wrote, each with its JSON text, and the file's
// bytes: while the file holds those bytes it is not parsed again, and a change encodes only the
// records it adds, so saving records one by one costs reading and writing the file's bytes, not
// parsing and encoding every record. A file that another store or process changed differs, and
// is parsed anew.
//
// Every operation runs on a worker thread, in the order this store was asked, and holds the lock
// of the file while it reads and writes, so changes of every store instance, thread and process
// (the app beside a `zavoriz-tool` serving the local HTTP API) are serialised per file. Writes are
// atomic. A file that exists but cannot be read (bad JSON, not an array, one unreadable record,
// larger than maxFileBytes) is never overwritten: a read fails with PlanningStoreUnreadableError
// and a change fails, both naming it. Used only by the two store classes.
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

    // A planned session takes about a KB, a template of twenty steps three: the file of any
    // athlete's plans stays far below this. A larger one is refused before it is read, as the
    // whole file and its records would be held in memory several times over.
    static constexpr qint64 maxFileBytes = qint64(64) << 20;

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

    // Fails with PlanningStoreUnreadableError when the file cannot be read or the directory is
    // not known.
    QFuture<QList<Record>> readAll()
    {
        return enqueue<QList<Record>>([this] {
            const Located where = locate();
            if (!where.error.isEmpty()) {
                logger().error(where.error);
                throw PlanningStoreUnreadableError(where.error.toStdString());
            }
            FileUpdateLock lock(where.path);
            const Document &document = read(where.path);
            if (!document.ok()) {
                const QString error = document.error + QStringLiteral("; the file is kept as it is");
                logger().error(error);
                throw PlanningStoreUnreadableError(error.toStdString());
            }
            return document.records;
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
            const Document &document = read(where.path);
            // A file that cannot be read publishes nothing: an empty list would read as no plans.
            if (m_publish && document.ok())
                m_publish(document.records);
            return true;
        });
    }

    // Appends `prepare(record)` (the store's id and creation date for a record without id).
    QFuture<Result> append(Record record, std::function<Record(Record)> prepare)
    {
        return change([record = std::move(record), prepare = std::move(prepare)](Document &document, bool) {
            Record stored = prepare(record);
            document.append(stored);
            return Result{{}, stored};
        });
    }

    // Removes every record with the record's id and appends `stamp(record)` at the end. With no
    // file yet it appends `prepare(record)` instead, like append().
    QFuture<Result> replace(Record record, std::function<Record(Record)> stamp, std::function<Record(Record)> prepare)
    {
        return change([record = std::move(record), stamp = std::move(stamp),
                       prepare = std::move(prepare)](Document &document, bool existed) {
            Record stored = existed ? stamp(record) : prepare(record);
            document.removeId(record.id);
            document.append(stored);
            return Result{{}, stored};
        });
    }

    // Removes every record with that id; writes the list back also when nothing was removed.
    // With no file it does nothing.
    QFuture<Result> remove(QString id)
    {
        return change([id = std::move(id)](Document &document, bool) {
            document.removeId(id);
            return Result{};
        }, /*createFile=*/false);
    }

    static QByteArray encode(const QList<Record> &records)
    {
        QList<QByteArray> texts;
        texts.reserve(records.size());
        for (const Record &r : records)
            texts.append(encodeOne(r));
        return join(texts);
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

    // The records of the file with the JSON text of each (texts[i] is records[i] encoded).
    struct Document {
        QList<Record> records;
        QList<QByteArray> texts;
        QString error;   // set when stored data exists but cannot be read
        bool ok() const { return error.isEmpty(); }
        void append(Record record)
        {
            texts.append(encodeOne(record));
            records.append(std::move(record));
        }
        void removeId(const QString &id)
        {
            for (qsizetype i = records.size() - 1; i >= 0; --i) {
                if (records[i].id == id) {
                    records.removeAt(i);
                    texts.removeAt(i);
                }
            }
        }
    };

    // Compact JSON, as Value::toJsonText writes a list of the records' maps.
    static QByteArray encodeOne(const Record &record) { return Value(record.toMap()).toJsonText(); }
    static QByteArray join(const QList<QByteArray> &texts)
    {
        qsizetype size = 2 + std::max<qsizetype>(texts.size() - 1, 0);
        for (const QByteArray &t : texts)
            size += t.size();
        QByteArray out;
        out.reserve(size);
        out.append('[');
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i > 0)
                out.append(',');
            out.append(texts[i]);
        }
        out.append(']');
        return out;
    }

    // The document of the file at `path`: the one kept while the file holds the bytes it was read
    // or written with, else the file parsed anew. Worker thread, under the file's lock.
    const Document &read(const QString &path)
    {
        BoundedFileRead read = readFileUpTo(path, maxFileBytes);
        if (read.status == BoundedFileRead::Status::Missing) {
            keep(path, std::nullopt, Document{});
            return *m_cached;
        }
        if (!read.ok()) {
            m_cached.reset();
            m_unreadable = Document{};
            m_unreadable.error = read.error;
            return m_unreadable;
        }
        QByteArray bytes = std::move(read.bytes);
        if (m_cached && m_cachedPath == path && m_cachedBytes == bytes)
            return *m_cached;
        Load load = decode(bytes);
        if (!load.ok()) {
            // Read again next time: the file may be mended meanwhile.
            m_cached.reset();
            m_unreadable = Document{};
            m_unreadable.error = QStringLiteral("%1 could not be read: %2").arg(path, load.error);
            return m_unreadable;
        }
        Document document;
        document.texts.reserve(load.records.size());
        for (const Record &r : load.records)
            document.texts.append(encodeOne(r));
        document.records = std::move(load.records);
        keep(path, std::move(bytes), std::move(document));
        return *m_cached;
    }

    // `bytes`: the file's content; nullopt for no file.
    void keep(const QString &path, std::optional<QByteArray> bytes, Document document)
    {
        m_cachedPath = path;
        m_cachedBytes = std::move(bytes);
        m_cached = std::move(document);
    }

    // Runs edit(document, fileExisted) on the current records under the file's lock and writes
    // the result. createFile false: a missing file is left missing.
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
            if (lock.heldElsewhere()) {
                const QString error = QStringLiteral("%1 is being changed by another process; the change was not made")
                                          .arg(where.path);
                logger().error(error);
                return Result{error, std::nullopt};
            }
            const bool existed = QFile::exists(where.path);
            if (!existed && !createFile)
                return Result{};
            const Document &current = read(where.path);
            if (!current.ok()) {
                // Never replace stored records that could not be read with a shorter list.
                const QString error = current.error + QStringLiteral("; the file is kept unchanged");
                logger().error(error);
                return Result{error, std::nullopt};
            }
            // Edited on a copy (the lists are shared until changed): a failed write keeps the
            // document that matches the file.
            Document document = current;
            Result result = edit(document, existed);
            QByteArray bytes = join(document.texts);
            const QString written = writeFileAtomically(where.path, bytes);
            if (!written.isEmpty()) {
                logger().error(written);
                m_cached.reset();
                return Result{written, std::nullopt};
            }
            const QList<Record> records = document.records;
            keep(where.path, std::move(bytes), std::move(document));
            if (m_publish)
                m_publish(records);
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
            } catch (const PlanningStoreUnreadableError &) {
                promise->setException(std::current_exception());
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
    // Touched only by the queue's tasks, one at a time.
    std::optional<Document> m_cached;
    QString m_cachedPath;
    std::optional<QByteArray> m_cachedBytes;
    Document m_unreadable;   // what read() returns for a file it could not read
    SerialTaskQueue m_queue;
};

}  // namespace zavoriz
