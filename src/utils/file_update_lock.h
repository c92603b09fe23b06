#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

class QLockFile;

namespace zavoriz {

// Holds the lock of one file path while it lives, so read-modify-write changes of that file never
// interleave, whichever object or thread makes them. Paths are compared after making them absolute
// and clean (symbolic links are not resolved). Any thread; never held across a wait on the UI
// thread.
//
// Scope::Process locks against the other threads of this process only (enough for a read, since
// writes replace the file atomically). Scope::AcrossProcesses also holds "<path>.lock" beside the
// file, so the app and a `zavoriz-tool` process (the local HTTP API, tool runs) changing the same
// file wait for each other; a lock file left by a process that died is taken over. When the lock
// file cannot be made (folder not writable), or another process holds it past a minute, the
// change goes on under the process lock alone and a warning is logged.
class FileUpdateLock {
public:
    enum class Scope { Process, AcrossProcesses };

    explicit FileUpdateLock(const QString &path, Scope scope = Scope::Process);
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock &) = delete;
    FileUpdateLock &operator=(const FileUpdateLock &) = delete;

    // Whether the lock file is held (Scope::AcrossProcesses only).
    bool holdsLockFile() const;
    // Whether another process held the lock file for the whole wait.
    bool heldElsewhere() const { return m_heldElsewhere; }

    // How long a change waits for another process's lock file (a minute; tests shorten it).
    static void setAcrossProcessesWait(std::chrono::milliseconds wait);

private:
    std::shared_ptr<std::mutex> m_mutex;
    std::unique_ptr<QLockFile> m_lockFile;
    bool m_heldElsewhere = false;
};

}  // namespace zavoriz
