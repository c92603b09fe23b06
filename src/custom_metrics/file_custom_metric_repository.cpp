/*
 * Carries the list of custom metrics between a JSON file and its callers. Each load or change
 * becomes one piece of work on a serial queue: it finds the directory and reads the text through a
 * shared cache; a change then edits the list, writes the whole file and reads it back to publish
 * it. customMetricsNow goes round the queue when no change is pending, which is why the cache has
 * a mutex and pending changes are counted. Errors travel as strings inside the results, where an
 * empty string means success.
 */
#include "custom_metrics/file_custom_metric_repository.h"

#include "utils/logging/zavoriz_logger.h"
#include "settings/settings_repository.h"
#include "utils/atomic_file.h"
#include "utils/bounded_file_read.h"
#include "utils/serial_task_queue.h"
#include "utils/then_in.h"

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
    return getLogger(QStringLiteral("CustomMetrics"));
}

struct Located {
    QString path;  // <directory>/custom_metrics.json
    QString error; // the directory could not be found
};

// Blocks until the provider's future has finished. waitForFinished rethrows an exception stored in
// the future, so a provider that fails either way ends in the handlers below and becomes an error
// text. With "/data/app" the path is "/data/app/custom_metrics.json".
Located locate(const FileCustomMetricRepository::DirectoryProvider &provider)
{
    try {
        QFuture<QString> future = provider();
        future.waitForFinished();
        // result() may only be called on a future that holds a result, so cancelled and empty
        // futures are sorted out first.
        if (future.isCanceled() || future.resultCount() == 0)
            return {{}, QStringLiteral("The application directory is not available")};
        const QString directory = future.result();
        // QDir takes an empty path as the current directory, so without this test the file would
        // land wherever the process was started.
        if (directory.isEmpty())
            return {{}, QStringLiteral("The application directory is not available")};
        return {QDir(directory).filePath(QString::fromLatin1(FileCustomMetricRepository::fileName)), {}};
    } catch (const std::exception &e) {
        return {{},
                QStringLiteral("The application directory is not available: %1")
                    .arg(QString::fromUtf8(e.what()))};
    } catch (...) {
        return {{}, QStringLiteral("The application directory is not available")};
    }
}

// The file's text; a missing file reads as empty text.
struct FileText {
    QByteArray text;
    QString error;
};

// A definition takes a few hundred bytes: a file beyond this is no metrics file.
constexpr qint64 kMaxMetricsFileBytes = qint64(16) << 20;

// The size limit passed on is 16 << 20 = 16,777,216 bytes. A missing file gives empty text and no
// error, which decode turns into an empty list; any other failed read keeps its error, so callers
// can tell "no metrics yet" from "cannot be read".
FileText readText(const QString &path)
{
    BoundedFileRead read = readFileUpTo(path, kMaxMetricsFileBytes);
    if (read.status == BoundedFileRead::Status::Missing)
        return {};
    if (!read.ok())
        return {{}, read.error};
    return {std::move(read.bytes), {}};
}

QString writeFile(const QString &path, const QList<CustomMetric> &metrics)
{
    return writeFileAtomically(path, FileCustomMetricRepository::encode(metrics));
}

// Removes every entry whose name matches exactly, case included; without a match the list stays as
// it is.
void removeByName(QList<CustomMetric> &metrics, const QString &name)
{
    metrics.removeIf([&](const CustomMetric &metric) { return metric.name == name; });
}

} // namespace

struct FileCustomMetricRepository::Queue : SerialTaskQueue {};

// What the file last held and the list it decoded to. Reads of unchanged text (the common
// case: the list is read for every metric query) skip decoding. Any thread.
struct FileCustomMetricRepository::DecodedText {
    CustomMetricsLoad read(const QString &path)
    {
        FileText file = readText(path);
        // A failed read returns before the cache is touched, so the last text that was read stays
        // usable.
        if (!file.error.isEmpty())
            return {{}, file.error};
        QMutexLocker lock(&mutex);
        // The path is compared too, because the directory is asked for anew each time and a
        // decoding error names the path. `filled` keeps the empty initial members from counting as
        // something already read.
        if (filled && path == lastPath && file.text == lastText)
            return lastLoad;
        // Decoding happens under the lock, so a second thread with the same text waits and then
        // takes the cached list. A failed decode is cached as well: unchanged bad text gives the
        // same error again without another parse.
        CustomMetricsLoad load = FileCustomMetricRepository::decode(file.text);
        if (!load.ok())
            load.error = QStringLiteral("%1 could not be read: %2").arg(path, load.error);
        filled = true;
        lastPath = path;
        lastText = std::move(file.text);
        lastLoad = load;
        return load;
    }

    QMutex mutex;
    bool filled = false;
    QString lastPath;
    QByteArray lastText;
    CustomMetricsLoad lastLoad;
};

// Counts a queued change from when it is asked for until its work is done.
class QueuedChange {
public:
    // change() creates this on the caller's thread before the work is posted. A customMetricsNow
    // that follows a save at once therefore already sees a count of 1 and waits.
    explicit QueuedChange(std::atomic<int> &count) : m_count(count) { m_count.fetch_add(1); }
    QueuedChange(const QueuedChange &) = delete;
    QueuedChange &operator=(const QueuedChange &) = delete;
    ~QueuedChange() { m_count.fetch_sub(1); }

private:
    std::atomic<int> &m_count;
};

// Runs `work` on the queue's thread and hands its return value to the future. QPromise can only be
// moved, so it is held by a shared_ptr, which keeps the lambda copyable and the promise alive
// until the work has run.
template <typename T, typename Work> QFuture<T> FileCustomMetricRepository::enqueue(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    m_queue->post([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// The first load is published through the event loop of this object's thread, so slots connected
// before control returns to that loop still receive it.
FileCustomMetricRepository::FileCustomMetricRepository(DirectoryProvider directory, QObject *parent)
    : AbstractCustomMetricRepository(parent), m_directory(std::move(directory)),
      m_decoded(std::make_unique<DecodedText>()), m_queue(std::make_unique<Queue>())
{
    // The stored list is published once at start; nothing waits for it.
    read(true);
}

FileCustomMetricRepository::FileCustomMetricRepository(const QString &directory, QObject *parent)
    : FileCustomMetricRepository([directory] { return QtFuture::makeReadyFuture(directory); }, parent)
{
}

FileCustomMetricRepository::DirectoryProvider FileCustomMetricRepository::appDirectory()
{
    return [] { return getZavorizAppDirectory(); };
}

FileCustomMetricRepository::~FileCustomMetricRepository()
{
    // Let queued operations finish: a change once asked for is written.
    m_queue->waitForDone();
}

QFuture<QList<CustomMetric>> FileCustomMetricRepository::getCustomMetrics()
{
    // The error is dropped here: an unreadable file gives an empty list. Callers that must tell
    // the two apart use loadCustomMetrics.
    return andThen(loadCustomMetrics(), [](const CustomMetricsLoad &load) { return load.metrics; });
}

QFuture<CustomMetricsLoad> FileCustomMetricRepository::loadCustomMetrics()
{
    return read(false);
}

QList<CustomMetric> FileCustomMetricRepository::customMetricsNow()
{
    // A queued change is finished first, as for every read through the queue.
    if (m_queuedChanges.load() > 0)
        return getCustomMetrics().result();
    // From here the calling thread does the reading itself. A change asked for after the check
    // above may run at the same time; as the file is replaced whole, this read gets either the old
    // text or the new one.
    const Located located = locate(m_directory);
    if (!located.error.isEmpty()) {
        logger().warning(QStringLiteral("Could not load custom metrics"), located.error);
        return {};
    }
    const CustomMetricsLoad load = m_decoded->read(located.path);
    if (!load.ok())
        logger().warning(load.error + QStringLiteral("; keeping the file unchanged"));
    return load.metrics;
}

QFuture<CustomMetricsLoad> FileCustomMetricRepository::read(bool publishResult)
{
    return enqueue<CustomMetricsLoad>([this, directory = m_directory, publishResult]() -> CustomMetricsLoad {
        const Located located = locate(directory);
        if (!located.error.isEmpty()) {
            logger().warning(QStringLiteral("Could not load custom metrics"), located.error);
            return {{}, located.error};
        }
        CustomMetricsLoad load = m_decoded->read(located.path);
        if (!load.ok())
            logger().warning(load.error + QStringLiteral("; keeping the file unchanged"));
        if (publishResult)
            publish(load);
        return load;
    });
}

QFuture<CustomMetricStoreResult> FileCustomMetricRepository::saveCustomMetric(const CustomMetric &metric)
{
    return change(Change::Save, metric, {});
}

// Only the name of `stored` is used, to find the entries to remove; its other fields are not
// compared.
QFuture<CustomMetricStoreResult>
FileCustomMetricRepository::updateCustomMetric(const CustomMetric &stored, const CustomMetric &replacement)
{
    return change(Change::Update, stored, replacement);
}

QFuture<CustomMetricStoreResult> FileCustomMetricRepository::deleteCustomMetric(const CustomMetric &metric)
{
    return change(Change::Delete, metric, {});
}

QFuture<CustomMetricStoreResult> FileCustomMetricRepository::change(Change kind, CustomMetric first,
                                                                    CustomMetric second)
{
    // Counted until the change is written, so a read on another thread waits for it.
    auto queued = std::make_shared<QueuedChange>(m_queuedChanges);
    return enqueue<CustomMetricStoreResult>([this, directory = m_directory, kind, first = std::move(first),
                                             second = std::move(second),
                                             queued = std::move(queued)]() mutable -> CustomMetricStoreResult {
        // Moving the counter into a local ties it to this call. It drops when the work returns,
        // after the write and just before the future gets its result, rather than whenever the
        // queue destroys the lambda.
        const auto done = std::move(queued); // released when this work returns
        const Located located = locate(directory);
        if (!located.error.isEmpty()) {
            logger().warning(QStringLiteral("Could not change custom metrics"), located.error);
            return {located.error};
        }
        const bool exists = QFileInfo::exists(located.path);
        // With no file there is nothing to delete: the call succeeds without creating a file or
        // emitting a signal.
        if (kind == Change::Delete && !exists)
            return {};

        CustomMetricsLoad load = m_decoded->read(located.path);
        if (!load.ok()) {
            const QString error =
                load.error + QStringLiteral(". The file is kept unchanged; custom metrics cannot be saved "
                                            "until it is repaired or moved aside.");
            logger().error(error);
            publish(load);
            return {error};
        }
        QList<CustomMetric> &metrics = load.metrics;
        // The edits work on this call's own copy of the list, so the cached one is unaffected if
        // the write fails. Save appends without looking for an equal name. Update moves the entry
        // to the end: replacing b by d in [a, b, c] gives [a, c, d].
        switch (kind) {
        case Change::Save:
            metrics.append(first);
            break;
        case Change::Update:
            // A missing file makes this a plain save of the replacement.
            removeByName(metrics, first.name);
            metrics.append(second);
            break;
        case Change::Delete:
            removeByName(metrics, first.name);
            break;
        }
        const QString error = writeFile(located.path, metrics);
        if (!error.isEmpty()) {
            logger().error(error + QStringLiteral("; the previous file is kept"));
            return {error};
        }
        // What others see is what the file now holds.
        publish(m_decoded->read(located.path));
        return {};
    });
}

void FileCustomMetricRepository::publish(const CustomMetricsLoad &load)
{
    // Runs on the repository's thread: the signal is emitted on this object's own thread.
    // The destructor waits for the queue, so `this` outlives every queued call made here.
    QMetaObject::invokeMethod(
        this,
        [this, load] {
            // The lambda holds its own copy of the load, since the work that called publish may
            // have returned long before this runs.
            if (load.ok())
                emit customMetricsChanged(load.metrics);
            else
                emit customMetricsUnreadable(load.error);
        },
        Qt::QueuedConnection);
}

QByteArray FileCustomMetricRepository::encode(const QList<CustomMetric> &metrics)
{
    ValueList list;
    list.reserve(size_t(metrics.size()));
    for (const CustomMetric &metric : metrics)
        list.push_back(metric.toMap());
    return Value(std::move(list)).toJsonText();
}

// All or nothing: one bad entry fails the whole text. A partial list would pass as complete, and
// the next change would write it back without the skipped entries. Blank text is a valid empty
// list.
CustomMetricsLoad FileCustomMetricRepository::decode(const QByteArray &text)
{
    if (text.trimmed().isEmpty())
        return {};
    QString error;
    const std::optional<Value> parsed = Value::parseJson(text, &error);
    if (!parsed)
        return {{}, QStringLiteral("not valid JSON (%1)").arg(error)};
    if (!parsed->isList())
        return {{}, QStringLiteral("the top level is not a list")};
    CustomMetricsLoad load;
    int index = 0;
    for (const Value &item : parsed->asList()) {
        std::optional<CustomMetric> metric = CustomMetric::fromMap(item, &error);
        // The index counts from 0, so a fault in the second entry is reported as "entry 1".
        if (!metric)
            return {{}, QStringLiteral("entry %1: %2").arg(index).arg(error)};
        load.metrics.append(std::move(*metric));
        ++index;
    }
    return load;
}

} // namespace zavoriz

#include "moc_file_custom_metric_repository.cpp"
