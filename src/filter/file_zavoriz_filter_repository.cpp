/*
 * Stores named filter lists in one JSON file and answers through futures. Each request posts a
 * task to one queue: a load reads the file, while a save or delete goes through change(), which
 * reads the list, edits it and writes it back within a single task. Keeping those steps together
 * stops another queued change from slipping in between and being lost. An exception inside a task
 * ends up in its future. The tasks hold plain pointers to the Impl, which the destructor keeps
 * alive by waiting for the queue.
 */
#include "filter/file_zavoriz_filter_repository.h"

#include "utils/await_future.h"
#include "core/record_reading.h"
#include "utils/atomic_file.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/error_report.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/serial_task_queue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <stdexcept>

namespace zavoriz {

namespace {

Logger savedFiltersLog()
{
    return getLogger(QStringLiteral("SavedFilters"));
}

// Tells an empty list from a file whose text does not parse, so that change() can refuse to write
// over the latter.
struct FileRead {
    QList<SavedZavorizFilter> filters;
    bool unreadable = false;   // the file holds text that does not read as saved filters
};

FileRead readSavedFilters(const QString &path)
{
    FileRead read;
    // A saved filter is a few hundred bytes.
    constexpr qint64 kMaxSavedFiltersBytes = qint64(8) << 20;
    const BoundedFileRead bytes = readFileUpTo(path, kMaxSavedFiltersBytes);
    // A missing file counts as an empty list with unreadable left false, so the first save can
    // start from it.
    if (bytes.status == BoundedFileRead::Status::Missing)
        return read;
    // Other read failures throw instead of giving an empty list; otherwise a save would replace
    // filters it never saw.
    if (!bytes.ok())
        throw std::runtime_error(bytes.error.toStdString());
    try {
        read.filters = savedFiltersFromJson(bytes.bytes);
    } catch (const RecordReadError &e) {
        savedFiltersLog().warning(QStringLiteral("The saved filters in %1 cannot be read; they are left as they are").arg(path),
                                  QString::fromUtf8(e.what()));
        read.unreadable = true;
        read.filters.clear();
    }
    return read;
}

} // namespace

struct FileZavorizFilterRepository::Impl {
    DirectoryProvider settingsDirectory;
    SerialTaskQueue queue;

    QString path() const
    {
        // Without a provider the directory stays empty and ends in the same exception as an empty
        // answer from it.
        const QString directory = settingsDirectory ? resultOrThrow(settingsDirectory(), "The settings folder is not known") : QString();
        if (directory.isEmpty())
            throw std::runtime_error("the settings directory is unknown");
        return QDir(directory).filePath(FileZavorizFilterRepository::fileName());
    }

    // Reads, changes and writes the list back in one queued step; a failure is logged under
    // `failure` ("Failed to save filter", "Failed to delete filter") and fails the future.
    QFuture<void> change(std::function<bool(QList<SavedZavorizFilter> &)> edit, bool createWhenMissing,
                         QString failure)
    {
        // QPromise can be moved but not copied; the shared pointer lets the task and this function
        // both hold it.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        queue.post([this, promise, edit = std::move(edit), createWhenMissing, failure = std::move(failure)] {
            try {
                const QString file = path();
                // Deleting without a file succeeds at once and creates none; a save passes true
                // and goes on.
                if (!createWhenMissing && !QFileInfo::exists(file)) {
                    promise->finish();
                    return;
                }
                FileRead read = readSavedFilters(file);
                if (read.unreadable)
                    throw std::runtime_error(("The saved filters in " + file + " cannot be read; nothing is changed").toStdString());
                edit(read.filters);
                // The write reports failure as a text, and an empty one means success.
                if (const QString notWritten = writeFileAtomically(file, savedFiltersToJson(read.filters));
                    !notWritten.isEmpty())
                    throw std::runtime_error(notWritten.toStdString());
            } catch (...) {
                savedFiltersLog().error(failure, describeError(std::current_exception()));
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }
};

FileZavorizFilterRepository::FileZavorizFilterRepository(DirectoryProvider settingsDirectory)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->settingsDirectory = std::move(settingsDirectory);
}

FileZavorizFilterRepository::~FileZavorizFilterRepository()
{
    // Queued tasks use the Impl through a raw pointer, so they must end before it is released.
    m_impl->queue.waitForDone();
}

QFuture<QList<SavedZavorizFilter>> FileZavorizFilterRepository::getFilters()
{
    auto promise = std::make_shared<QPromise<QList<SavedZavorizFilter>>>();
    promise->start();
    QFuture<QList<SavedZavorizFilter>> future = promise->future();
    Impl *impl = m_impl.get();
    m_impl->queue.post([impl, promise] {
        try {
            // Text that does not parse gives an empty list here, while a failed read reaches the
            // caller as an exception.
            promise->addResult(readSavedFilters(impl->path()).filters);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QFuture<void> FileZavorizFilterRepository::saveFilter(const QString &name, const ZavorizFilters &filters)
{
    // The id is made before queueing, so it belongs to the call and not to the moment of writing.
    SavedZavorizFilter saved{newTimeBasedUuidText(), name.trimmed(), filters};
    return m_impl->change(
        [saved](QList<SavedZavorizFilter> &list) {
            list.append(saved);
            return true;
        },
        true, QStringLiteral("Failed to save filter"));
}

QFuture<void> FileZavorizFilterRepository::deleteFilter(const QString &id)
{
    return m_impl->change(
        [id](QList<SavedZavorizFilter> &list) {
            list.removeIf([&id](const SavedZavorizFilter &f) { return f.id == id; });
            return true;
        },
        false, QStringLiteral("Failed to delete filter"));
}

} // namespace zavoriz
