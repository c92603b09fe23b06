#include "utils/file_update_lock.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace zavoriz {
namespace {

struct FileLockTable {
    std::mutex mutex;
    std::map<QString, std::weak_ptr<std::mutex>> locks;
};

FileLockTable &fileLockTable()
{
    static FileLockTable table;
    return table;
}

std::shared_ptr<std::mutex> mutexForPath(const QString &path)
{
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    FileLockTable &table = fileLockTable();
    std::lock_guard guard(table.mutex);
    std::weak_ptr<std::mutex> &slot = table.locks[key];
    std::shared_ptr<std::mutex> mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::mutex>();
        slot = mutex;
    }
    // Forget the paths nobody holds any more, so the table does not grow without end.
    for (auto it = table.locks.begin(); it != table.locks.end();) {
        if (it->second.expired())
            it = table.locks.erase(it);
        else
            ++it;
    }
    return mutex;
}

}  // namespace

FileUpdateLock::FileUpdateLock(const QString &path) : m_mutex(mutexForPath(path))
{
    m_mutex->lock();
}

FileUpdateLock::~FileUpdateLock()
{
    m_mutex->unlock();
}

}  // namespace zavoriz
