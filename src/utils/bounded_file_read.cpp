#include "utils/bounded_file_read.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zavoriz {

namespace {

BoundedFileRead tooLarge(const QString &path, qint64 maxBytes)
{
    return {BoundedFileRead::Status::TooLarge,
            {},
            QStringLiteral("%1 is larger than %2").arg(path, byteSizeText(maxBytes))};
}

BoundedFileRead unreadable(const QString &path, const QString &reason)
{
    return {
        BoundedFileRead::Status::Unreadable, {}, QStringLiteral("%1 cannot be read: %2").arg(path, reason)};
}

} // namespace

BoundedFileRead readFileUpTo(const QString &path, qint64 maxBytes)
{
    // One open, one status and, for a file whose size the file system knows, one read: an import
    // reads thousands of files through here, and each further look at the file (an existence
    // check, a folder check, a size asked twice, a read only to meet the end) is a system call.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (!QFileInfo::exists(path))
            return {BoundedFileRead::Status::Missing, {}, {}};
        return unreadable(path, file.errorString());
    }
    const int fd = file.handle();
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return unreadable(path, qt_error_string(errno));
    if (S_ISDIR(info.st_mode))
        return unreadable(path, QStringLiteral("it is a folder"));
    const qint64 size = qint64(info.st_size);
    if (size > maxBytes)
        return tooLarge(path, maxBytes);
    // Read straight into the result, up to one byte past the bound: the size seen above may not be
    // the size read (a file that grows, or one whose size the file system does not know, as in
    // /proc), so the buffer grows in pieces when the file holds more. One byte more than the size
    // tells the end without a second buffer: a regular file that gives exactly its known size
    // when asked for one byte more is at its end, so no further read is needed to see it.
    constexpr qint64 kPieceBytes = qint64(1) << 20;
    const bool sizeKnown = S_ISREG(info.st_mode) && size > 0;
    QByteArray bytes(qsizetype(std::min(size, maxBytes) + 1), Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return tooLarge(path, maxBytes);
            bytes.resize(qsizetype(std::min(maxBytes + 1, filled + kPieceBytes)));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return unreadable(path, qt_error_string(errno));
        if (n == 0)
            break;
        filled += n;
        if (sizeKnown && filled == size)
            break;
    }
    if (filled > maxBytes)
        return tooLarge(path, maxBytes);
    bytes.resize(qsizetype(filled));
    return {BoundedFileRead::Status::Read, std::move(bytes), {}};
}

QString byteSizeText(qint64 bytes)
{
    if (bytes > 0 && bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes > 0 && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes > 0 && bytes % (qint64(1) << 10) == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace zavoriz
