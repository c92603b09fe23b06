/*
 * Stores the list of saved views as one JSON file behind an interface of futures. Loading, saving,
 * updating and deleting hand a closure to a serial queue; the closure first makes sure the list is
 * loaded, then works on the cached copy and answers through a promise. The cache and the reason
 * for an unreadable file are shared by these closures and need no lock, as the queue runs them one
 * at a time. One static reader goes straight to the file instead, on the caller's thread, past
 * both queue and cache.
 */
#include "metrics/file_saved_views_repository.h"

#include "utils/await_future.h"
#include "core/record_reading.h"
#include "utils/atomic_file.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/serial_task_queue.h"
#include "utils/when_done.h"

#include <QDir>
#include <QFile>
#include <QPromise>

#include <optional>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger savedViewsLog()
{
    return getLogger(QStringLiteral("SavedViews"));
}

QString pathIn(const QString &directory)
{
    // An empty directory would make QDir resolve the file name against the working directory, so
    // it is refused here.
    if (directory.isEmpty())
        throw std::runtime_error("the settings directory is unknown");
    return QDir(directory).filePath(QString::fromLatin1(FileSavedViewsRepository::fileName));
}

// The views of an existing file; throws what keeps them from being read.
QList<SavedView> readFile(const QString &path)
{
    // A saved view is a graph's configuration, a few KB.
    constexpr qint64 kMaxSavedViewsFileBytes = qint64(16) << 20;
    // The limit is 16 << 20 = 16777216 bytes. The status tells a missing file, whose text is built
    // here, from failures that bring their own text.
    const BoundedFileRead read = readFileUpTo(path, kMaxSavedViewsFileBytes);
    if (!read.ok())
        throw std::runtime_error(
            (read.status == BoundedFileRead::Status::Missing ? "Cannot read " + path : read.error)
                .toStdString());
    return savedViewsFromJson(read.bytes);
}

QString errorText(std::exception_ptr error)
{
    return describeException(error);
}

}  // namespace

struct FileSavedViewsRepository::Impl {
    DirectoryProvider settingsDirectory;
    SerialTaskQueue queue;
    // Touched only by the queue's tasks, one at a time.
    std::optional<QList<SavedView>> cache;
    QString unreadable;   // why the file could not be read; changes are refused while set

    // Without a provider the directory is empty and pathIn throws. In load that marks the file as
    // unreadable; in change it reaches the catch in post.
    QString path() const { return pathIn(settingsDirectory ? resultOrThrow(settingsDirectory(), "The settings folder is not known") : QString()); }

    // The list, read from the file when there is no usable cache.
    void load()
    {
        // After a failed read the cache holds an empty list, so a set cache alone does not prove
        // that the file was read.
        if (cache && unreadable.isEmpty())
            return;
        unreadable.clear();
        try {
            const QString file = path();
            if (!QFile::exists(file)) {
                cache = QList<SavedView>();
                // A failed write here is logged by write but does not set unreadable: the load
                // still answers with an empty list and no error.
                write(file, *cache);
                return;
            }
            cache = readFile(file);
        } catch (...) {
            unreadable = QStringLiteral("Error loading saved views: ") + errorText(std::current_exception());
            savedViewsLog().error(unreadable + QStringLiteral("; the file is kept as it is"));
            // loadSavedViews dereferences the cache whatever happened, so it must hold a list
            // after a failure too.
            cache = QList<SavedView>();
        }
    }

    // Empty on success, else the logged error.
    static QString write(const QString &file, const QList<SavedView> &views)
    {
        if (const QString failure = writeFileAtomically(file, savedViewsToJson(views)); !failure.isEmpty()) {
            const QString message = QStringLiteral("Error writing saved views: ") + failure;
            savedViewsLog().error(message);
            return message;
        }
        return QString();
    }

    QFuture<SavedViewsResult> post(std::function<SavedViewsResult()> work)
    {
        // QPromise can only be moved; the shared pointer lets the task that holds it be copied.
        auto promise = std::make_shared<QPromise<SavedViewsResult>>();
        promise->start();
        QFuture<SavedViewsResult> future = promise->future();
        queue.post([promise, work = std::move(work)] {
            SavedViewsResult result;
            try {
                result = work();
            } catch (...) {
                // An exception becomes the result's error, so the caller's future finishes with a
                // result and does not throw.
                result.error = errorText(std::current_exception());
                savedViewsLog().error(QStringLiteral("Saved views operation failed"), result.error);
            }
            promise->addResult(std::move(result));
            promise->finish();
        });
        return future;
    }

    // Loads, edits a copy, writes it and keeps it only when the write worked.
    QFuture<SavedViewsResult> change(std::function<void(QList<SavedView> &)> edit, QString done)
    {
        return post([this, edit = std::move(edit), done = std::move(done)] {
            load();
            if (!unreadable.isEmpty())
                return SavedViewsResult{{}, unreadable};
            // Editing a copy keeps the cache equal to the file if the edit throws or the write
            // fails.
            QList<SavedView> next = *cache;
            edit(next);
            const QString failure = write(path(), next);
            // The caller gets the unchanged list together with the error, so it can go on showing
            // what is stored.
            if (!failure.isEmpty())
                return SavedViewsResult{*cache, failure};
            cache = std::move(next);
            savedViewsLog().debug(done);
            return SavedViewsResult{*cache, {}};
        });
    }
};

FileSavedViewsRepository::FileSavedViewsRepository(DirectoryProvider settingsDirectory) : m_impl(std::make_shared<Impl>())
{
    m_impl->settingsDirectory = std::move(settingsDirectory);
}

FileSavedViewsRepository::~FileSavedViewsRepository()
{
    // Queued tasks hold a plain pointer to the Impl, so they must end before it is destroyed.
    m_impl->queue.waitForDone();
}

QFuture<SavedViewsResult> FileSavedViewsRepository::loadSavedViews()
{
    Impl *impl = m_impl.get();
    return m_impl->post([impl] {
        impl->load();
        return SavedViewsResult{*impl->cache, impl->unreadable};
    });
}

QFuture<SavedViewsResult> FileSavedViewsRepository::saveSavedView(const SavedView &view)
{
    return m_impl->change(
        [view](QList<SavedView> &views) {
            // A view of the same name is replaced and goes to the end: saving A into [A, B] gives
            // [B, A].
            views.removeIf([&view](const SavedView &v) { return v.name == view.name; });
            views.append(view);
        },
        QStringLiteral("Saved view \"%1\" saved successfully").arg(view.name));
}

QFuture<SavedViewsResult> FileSavedViewsRepository::updateSavedView(const SavedView &view)
{
    return m_impl->change(
        [view](QList<SavedView> &views) {
            // Here the view keeps its place: updating A in [A, B] gives [new A, B]. The time is
            // taken when the task runs, not when the caller asked. An unknown name is appended as
            // it came.
            for (SavedView &stored : views) {
                if (stored.name == view.name) {
                    stored = view.copyWith({}, QDateTime::currentDateTime());
                    return;
                }
            }
            views.append(view);
        },
        QStringLiteral("Saved view \"%1\" updated successfully").arg(view.name));
}

QFuture<SavedViewsResult> FileSavedViewsRepository::deleteSavedView(const QString &name)
{
    // A name that is not in the list changes nothing, yet the file is written again and the result
    // is a success.
    return m_impl->change([name](QList<SavedView> &views) { views.removeIf([&name](const SavedView &v) { return v.name == name; }); },
                          QStringLiteral("Saved view \"%1\" deleted successfully").arg(name));
}

SavedViewsResult FileSavedViewsRepository::readSavedViewsIn(const QString &settingsDirectory)
{
    try {
        const QString file = pathIn(settingsDirectory);
        // A missing file counts as no views and no error, and unlike load this does not create it.
        if (!QFile::exists(file))
            return {};
        return {readFile(file), {}};
    } catch (...) {
        return {{}, QStringLiteral("Error loading saved views: ") + errorText(std::current_exception())};
    }
}

}  // namespace zavoriz
