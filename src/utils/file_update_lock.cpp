/*
 * Serialises work on one path, first by a mutex shared within the process, then on request by a
 * lock file. A table maps each path to a weak pointer, while the lock objects own the mutexes. The
 * constructor returns with the mutex held whatever became of the lock file, so callers tell the
 * outcomes apart through holdsLockFile() and heldElsewhere().
 */
#include "utils/file_update_lock.h"

#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <atomic>
#include <map>

namespace zavoriz {
namespace {

struct FileLockTable {
    std::mutex mutex;
    std::map<QString, std::weak_ptr<std::mutex>> locks;
};

std::atomic<qint64> acrossProcessesWaitMs{60 * 1000};

FileLockTable &fileLockTable()
{
    static FileLockTable table;
    return table;
}

std::shared_ptr<std::mutex> mutexForPath(const QString &path)
{
    // "/a/x/../b" and "/a/b" give the same key, and so the same mutex.
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    FileLockTable &table = fileLockTable();
    // Held over both lookup and creation, or two threads could each make a mutex for one path.
    std::lock_guard guard(table.mutex);
    std::weak_ptr<std::mutex> &slot = table.locks[key];
    std::shared_ptr<std::mutex> mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::mutex>();
        slot = mutex;
    }
    // Forget the paths nobody holds any more, so the table does not grow without end.
    for (auto it = table.locks.begin(); it != table.locks.end();) {
        // The entry for this call survives the sweep, since the local `mutex` still owns it.
        if (it->second.expired())
            it = table.locks.erase(it);
        else
            ++it;
    }
    return mutex;
}

}  // namespace

FileUpdateLock::FileUpdateLock(const QString &path, Scope scope) : m_mutex(mutexForPath(path))
{
    // Not recursive: a thread must not lock a path it already holds.
    m_mutex->lock();
    if (scope != Scope::AcrossProcesses)
        return;
    // Taken after the process lock, so one thread of this process at a time waits for it.
    const QFileInfo info(path);
    const QString lockPath = info.absoluteFilePath() + QStringLiteral(".lock");
    if (!QDir().mkpath(info.absolutePath())) {
        getLogger(QStringLiteral("FileUpdateLock")).warning(QStringLiteral("No lock file for %1: its folder cannot be made; changing it under the process lock only").arg(path));
        return;
    }
    auto lockFile = std::make_unique<QLockFile>(lockPath);
    lockFile->setStaleLockTime(30 * 1000);   // changes take milliseconds; older lock files are left-overs
    if (lockFile->tryLock(int(acrossProcessesWaitMs.load()))) {
        m_lockFile = std::move(lockFile);
        return;
    }
    if (lockFile->error() == QLockFile::LockFailedError) {
        // Construction still succeeds, so a caller must check heldElsewhere() before it writes.
        m_heldElsewhere = true;
        getLogger(QStringLiteral("FileUpdateLock"))
            .warning(QStringLiteral("Another process holds the lock file %1; %2 is left unchanged").arg(lockPath, path));
        return;
    }
    getLogger(QStringLiteral("FileUpdateLock"))
        .warning(QStringLiteral("Could not take the lock file %1 (error %2); changing the file under the process lock only")
                     .arg(lockPath)
                     .arg(int(lockFile->error())));
}

void FileUpdateLock::setAcrossProcessesWait(std::chrono::milliseconds wait)
{
    acrossProcessesWaitMs = wait.count();
}

FileUpdateLock::~FileUpdateLock()
{
    // Released in reverse order: the next thread to get the mutex finds the lock file already
    // free.
    if (m_lockFile)
        m_lockFile->unlock();
    m_lockFile.reset();
    m_mutex->unlock();
}

bool FileUpdateLock::holdsLockFile() const
{
    return m_lockFile && m_lockFile->isLocked();
}

}  // namespace zavoriz
