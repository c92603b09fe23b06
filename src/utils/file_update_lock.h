#pragma once

#include <QString>

#include <memory>
#include <mutex>

namespace zavoriz {

// Holds the process-wide lock of one file path while it lives, so read-modify-write changes of
// that file never interleave, whichever object or thread makes them. Paths are compared after
// making them absolute and clean (symbolic links are not resolved). Any thread; never held
// across a wait on the UI thread.
class FileUpdateLock {
public:
    explicit FileUpdateLock(const QString &path);
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock &) = delete;
    FileUpdateLock &operator=(const FileUpdateLock &) = delete;

private:
    std::shared_ptr<std::mutex> m_mutex;
};

}  // namespace zavoriz
