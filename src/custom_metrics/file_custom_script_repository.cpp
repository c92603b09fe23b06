/*
 * Stores user scripts in a JSON file and mirrors the result variables of each saved script as
 * metrics in the metric repository. Work runs on a serial queue: a save or delete finds the
 * directory, reads the whole list, adjusts the script's metrics, writes the list and publishes
 * what the file then holds. Metric calls are waited for on the queue's thread, so the metric
 * repository must be able to finish them without this queue. Scripts are matched by name when
 * saved and by id when deleted.
 */
#include "custom_metrics/file_custom_script_repository.h"

#include "utils/uuid_generator.h"
#include "utils/logging/zavoriz_logger.h"
#include "core/abstract_custom_metric_repository.h"
#include "settings/settings_repository.h"
#include "utils/atomic_file.h"
#include "utils/bounded_file_read.h"
#include "utils/serial_task_queue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QThreadPool>

#include <deque>
#include <exception>

namespace zavoriz {
namespace {

Logger logger()
{
    return getLogger(QStringLiteral("CustomScripts"));
}

struct Located {
    QString path;
    QString error;
};

// Waits for the provider on the calling thread, which is the queue's. Cancelled futures and those
// without a result are tested before result() is read, and an empty directory is refused because
// QDir would take it as the current one. Exceptions become the error text.
Located locate(const FileCustomScriptRepository::DirectoryProvider &provider)
{
    try {
        QFuture<QString> future = provider();
        future.waitForFinished();
        if (future.isCanceled() || future.resultCount() == 0 || future.result().isEmpty())
            return {{}, QStringLiteral("The application directory is not available")};
        return {QDir(future.result()).filePath(QString::fromLatin1(FileCustomScriptRepository::fileName)),
                {}};
    } catch (const std::exception &e) {
        return {{},
                QStringLiteral("The application directory is not available: %1")
                    .arg(QString::fromUtf8(e.what()))};
    } catch (...) {
        return {{}, QStringLiteral("The application directory is not available")};
    }
}

// Every script's source in one file: a script is a few KB, and one editor holds a few hundred KB
// at most.
constexpr qint64 kMaxScriptsFileBytes = qint64(32) << 20;

// A missing file is a valid empty list; failed reads and failed decodes both set the error. The
// size limit passed on is 32 << 20 = 33,554,432 bytes. Nothing is cached, so each call reads and
// decodes the file again.
FileCustomScriptRepository::Load readFile(const QString &path)
{
    const BoundedFileRead read = readFileUpTo(path, kMaxScriptsFileBytes);
    if (read.status == BoundedFileRead::Status::Missing)
        return {};
    if (!read.ok())
        return {{}, read.error};
    FileCustomScriptRepository::Load load = FileCustomScriptRepository::decode(read.bytes);
    // decode knows only the text, so the path is added here for the log and the caller.
    if (!load.ok())
        load.error = QStringLiteral("%1 could not be read: %2").arg(path, load.error);
    return load;
}

QString writeFile(const QString &path, const QList<CustomZavorizScript> &scripts)
{
    return writeFileAtomically(path, FileCustomScriptRepository::encode(scripts));
}

} // namespace

struct FileCustomScriptRepository::Queue : SerialTaskQueue {};

// The future is taken before the work is posted, and start() comes before a result is added. The
// shared_ptr is needed because QPromise can only be moved, while the lambda should stay copyable.
template <typename T, typename Work> QFuture<T> FileCustomScriptRepository::enqueue(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    m_queue->post([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (const std::exception &e) {
            logger().error(QStringLiteral("Custom script operation failed"), QString::fromUtf8(e.what()));
            promise->addResult(T{});
        }
        promise->finish();
    });
    return future;
}

FileCustomScriptRepository::DirectoryProvider FileCustomScriptRepository::appDirectory()
{
    return [] { return getZavorizAppDirectory(); };
}

// Nothing is read or published at construction; the signals come only after a change has been
// written. `metrics` is kept as a reference and used from the queue's thread.
FileCustomScriptRepository::FileCustomScriptRepository(AbstractCustomMetricRepository &metrics,
                                                       DirectoryProvider directory, QObject *parent)
    : AbstractCustomScriptRepository(parent), m_metrics(metrics), m_directory(std::move(directory)),
      m_queue(std::make_unique<Queue>())
{
}

FileCustomScriptRepository::FileCustomScriptRepository(AbstractCustomMetricRepository &metrics,
                                                       const QString &directory, QObject *parent)
    : FileCustomScriptRepository(
          metrics, [directory] { return QtFuture::makeReadyFuture(directory); }, parent)
{
}

// Queued saves and deletes hold `this` and use the members, so they have to finish before the
// members are destroyed.
FileCustomScriptRepository::~FileCustomScriptRepository()
{
    m_queue->waitForDone();
}

QByteArray FileCustomScriptRepository::encode(const QList<CustomZavorizScript> &scripts)
{
    ValueList list;
    for (const CustomZavorizScript &s : scripts)
        list.push_back(s.toMap());
    return Value(list).toJsonText();
}

// Blank text gives an empty list without an error. One element that cannot be converted fails the
// whole load, because a change writes the complete list back and would otherwise drop the skipped
// script for good.
FileCustomScriptRepository::Load FileCustomScriptRepository::decode(const QByteArray &text)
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
    for (const Value &element : parsed->asList()) {
        auto script = CustomZavorizScript::fromMap(element, &error);
        if (!script)
            return {{}, error};
        load.scripts.append(*script);
    }
    return load;
}

QFuture<QList<CustomZavorizScript>> FileCustomScriptRepository::getScripts()
{
    // The work takes a copy of the provider and does not touch `this`.
    return enqueue<QList<CustomZavorizScript>>([directory = m_directory] {
        const Located where = locate(directory);
        if (!where.error.isEmpty()) {
            logger().error(QStringLiteral("Error loading custom scripts: ") + where.error);
            return QList<CustomZavorizScript>{};
        }
        const Load load = readFile(where.path);
        if (!load.ok()) {
            logger().error(QStringLiteral("Error loading custom scripts: ") + load.error);
            return QList<CustomZavorizScript>{};
        }
        return load.scripts;
    });
}

// Called from queued work, so both signals are emitted on the queue's thread. Qt's automatic
// connections pass them on to the thread of a receiver that lives elsewhere; a direct connection
// would run its slot here.
void FileCustomScriptRepository::publish(const QString &path)
{
    // What the file holds now, read back; a file that no longer reads is an error of the
    // stream, never an empty list (its scripts are kept, not gone).
    const Load after = readFile(path);
    if (after.ok()) {
        emit scriptsChanged(after.scripts);
        return;
    }
    logger().error(QStringLiteral("Error loading custom scripts: ") + after.error);
    emit scriptsUnreadable(after.error);
}

// Deletes the script's metrics one after the other, waiting for each, so they have been dealt with
// before the caller goes on. A failure is logged and ends the loop; the caller is not told.
void FileCustomScriptRepository::removeScriptMetrics(const QString &scriptId)
{
    const CustomMetricsLoad load = m_metrics.loadCustomMetrics().result();
    if (!load.ok()) {
        logger().error(
            QStringLiteral("Error deleting custom metrics for script %1: %2").arg(scriptId, load.error));
        return;
    }
    for (const CustomMetric &metric : load.metrics) {
        // Both conditions must hold: a metric of another type stays even if it carries this script
        // id.
        if (metric.type != CustomMetricType::Script || metric.scriptId != scriptId)
            continue;
        const CustomMetricStoreResult r = m_metrics.deleteCustomMetric(metric).result();
        if (!r.ok()) {
            logger().error(
                QStringLiteral("Error deleting custom metrics for script %1: %2").arg(scriptId, r.error));
            return;
        }
    }
}

// Makes one metric per result variable, with the variable as both name and expression, so its
// formula is just that variable. A script with results "load" and "strain" gives two metrics, each
// listing all of the script's used metrics and its id. A failed save is logged and the loop goes
// on with the next variable. The record needs its id before this is called.
void FileCustomScriptRepository::createScriptMetrics(const CustomZavorizScript &script)
{
    for (const ZavorizQuerableMetric &variable : script.resultQuerableVariables) {
        CustomMetric metric;
        metric.name = variable.variable;
        metric.expression = variable.variable;
        metric.variables = script.usedMetrics;
        metric.type = CustomMetricType::Script;
        metric.scriptId = script.id;
        const CustomMetricStoreResult r = m_metrics.saveCustomMetric(metric).result();
        if (!r.ok())
            logger().error(QStringLiteral("Error creating custom metric for script result variable %1: %2")
                               .arg(variable.variable, r.error));
    }
}

// The name decides between adding and replacing: a new name appends a script, a known one
// overwrites the stored script.
QFuture<CustomScriptStoreResult>
FileCustomScriptRepository::saveScript(const QString &name, const QString &script, ScriptType scriptType,
                                       const QStringList &usedMetrics,
                                       const QList<ZavorizQuerableMetric> &resultQuerableVariables)
{
    // The arguments are references that may be gone when the work runs, so the lambda captures
    // copies.
    return enqueue<CustomScriptStoreResult>(
        [this, name, script, scriptType, usedMetrics, resultQuerableVariables] {
            const Located where = locate(m_directory);
            if (!where.error.isEmpty())
                return CustomScriptStoreResult{where.error};
            Load load = readFile(where.path);
            if (!load.ok()) {
                // Never replace stored scripts that could not be read with a shorter list.
                logger().error(QStringLiteral("Error loading custom scripts: ") + load.error);
                return CustomScriptStoreResult{load.error + QStringLiteral("; the file is kept unchanged")};
            }
            CustomZavorizScript record;
            record.name = name;
            record.script = script;
            record.scriptType = scriptType;
            record.usedMetrics = usedMetrics;
            record.resultQuerableVariables = resultQuerableVariables;
            // -1 stands for "not found". The comparison is exact, and the first match wins. Saving
            // "Recovery" into ["Sleep", "Recovery"] gives index 1, so that entry is replaced in
            // place and the order stays.
            qsizetype index = -1;
            for (qsizetype i = 0; i < load.scripts.size(); ++i) {
                if (load.scripts.at(i).name == name) {
                    index = i;
                    break;
                }
            }
            if (index < 0) {
                record.id = UuidGenerator().v1();
                load.scripts.append(record);
            } else {
                // The old id is kept, so whatever refers to the script by id still finds it. The
                // old metrics go first because the new version may have other result variables,
                // and because saving a metric in the file-based metric repository appends without
                // checking for an equal name.
                record.id = load.scripts.at(index).id;
                removeScriptMetrics(record.id);
                load.scripts[index] = record;
            }
            const QString written = writeFile(where.path, load.scripts);
            if (!written.isEmpty()) {
                logger().error(QStringLiteral("Could not save custom script ") + name, written);
                return CustomScriptStoreResult{written};
            }
            // Runs only after the write succeeded, so new metrics refer to a script that is in the
            // file. Publishing comes last, when the metric saves have been answered.
            createScriptMetrics(record);
            publish(where.path);
            return CustomScriptStoreResult{};
        });
}

// An id that matches no script is not an error: the list is written back unchanged and published.
QFuture<CustomScriptStoreResult> FileCustomScriptRepository::deleteScript(const QString &id)
{
    return enqueue<CustomScriptStoreResult>([this, id] {
        const Located where = locate(m_directory);
        if (!where.error.isEmpty())
            return CustomScriptStoreResult{where.error};
        // Without a file the call succeeds at once; no file is created, no metric is touched and
        // no signal is emitted.
        if (!QFile::exists(where.path))
            return CustomScriptStoreResult{};
        Load load = readFile(where.path);
        if (!load.ok()) {
            logger().error(QStringLiteral("Error loading custom scripts: ") + load.error);
            return CustomScriptStoreResult{load.error + QStringLiteral("; the file is kept unchanged")};
        }
        removeScriptMetrics(id);
        load.scripts.removeIf([&](const CustomZavorizScript &s) { return s.id == id; });
        // The error text is empty on success. On failure the call returns before publish, so
        // followers are not told of a list that was not stored.
        const QString written = writeFile(where.path, load.scripts);
        if (!written.isEmpty()) {
            logger().error(QStringLiteral("Could not delete custom script ") + id, written);
            return CustomScriptStoreResult{written};
        }
        publish(where.path);
        return CustomScriptStoreResult{};
    });
}

} // namespace zavoriz

#include "moc_file_custom_script_repository.cpp"
