/*
 * Keeps blocks of bytes out of memory where it can. append() puts each block at the end of a
 * temporary file, made on first use, and returns the Place that read() later needs to find it. If
 * the file cannot be made or a write falls short, that block and the later ones go to a memory
 * buffer, while earlier Places still read from the file.
 */
#include "utils/scratch_file.h"

#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace zavoriz {

namespace {

Logger scratchLog()
{
    return getLogger(QStringLiteral("scratch_file"));
}

} // namespace

ScratchFile::~ScratchFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ScratchFile::openFile()
{
    // A refusal is final, so the warning is logged once and not at each append.
    if (m_fileRefused)
        return false;
    if (m_fd >= 0)
        return true;
    // An empty path: the folder TMPDIR names does not exist.
    const QString folder = QDir::tempPath();
    // mkostemp overwrites the X's in this buffer, which then holds the real name for unlink.
    QByteArray path = QFile::encodeName(folder + QStringLiteral("/zavoriz_scratch_XXXXXX"));
    m_fd = folder.isEmpty() ? -1 : ::mkostemp(path.data(), O_CLOEXEC);
    if (m_fd < 0) {
        scratchLog().warning(
            QStringLiteral("Cannot make a scratch file in %1 (%2); keeping the data in memory")
                .arg(QDir::tempPath(), QString::fromLocal8Bit(std::strerror(errno))));
        m_fileRefused = true;
        return false;
    }
    // Nameless from here on: the file goes with its descriptor, whatever ends the process.
    ::unlink(path.constData());
    return true;
}

ScratchFile::Place ScratchFile::append(const char *data, qint64 size)
{
    Q_ASSERT(size >= 0 && size <= qint64(std::numeric_limits<quint32>::max()));
    if (openFile()) {
        qint64 written = 0;
        while (written < size) {
            const ssize_t n = ::pwrite(m_fd, data + written, size_t(size - written), m_fileSize + written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        if (written == size) {
            // m_fileSize moves only once the whole block is written: at 100, a block of 40 gets
            // offset 100 and the size becomes 140. A partial block stays beyond it, with no Place.
            const Place place{m_fileSize, quint32(size), false};
            m_fileSize += size;
            return place;
        }
        scratchLog().warning(
            QStringLiteral("The scratch file took %1 of %2 bytes (%3); keeping the data in memory")
                .arg(written)
                .arg(size)
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_fileRefused = true; // what the file holds stays readable
    }
    // This offset counts from the start of m_memory, so the first block kept there gets 0 whatever
    // the file holds.
    const Place place{m_memory.size(), quint32(size), true};
    m_memory.append(data, size);
    return place;
}

bool ScratchFile::read(const Place &place, QByteArray &into) const
{
    // Resized before any check, so after a false return the contents of `into` mean nothing.
    into.resize(qsizetype(place.size));
    if (place.inMemory) {
        if (place.offset + qint64(place.size) > m_memory.size())
            return false;
        std::memcpy(into.data(), m_memory.constData() + place.offset, place.size);
        return true;
    }
    if (m_fd < 0)
        return false;
    qint64 done = 0;
    while (done < qint64(place.size)) {
        const ssize_t n =
            ::pread(m_fd, into.data() + done, size_t(qint64(place.size) - done), place.offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the block was complete.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace zavoriz
