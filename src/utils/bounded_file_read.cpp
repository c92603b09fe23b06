#include "utils/bounded_file_read.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
    QFile file(path);
    if (!file.exists())
        return {BoundedFileRead::Status::Missing, {}, {}};
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, file.errorString());
    if (QFileInfo(file).isDir())
        return unreadable(path, QStringLiteral("it is a folder"));
    const qint64 size = file.size();
    if (size > maxBytes)
        return tooLarge(path, maxBytes);
    // Read straight into the result, up to one byte past the bound: the size seen above may not be
    // the size read (a file that grows, or one whose size the file system does not know, as in
    // /proc), so the buffer grows in pieces when the file holds more. One byte more than the size
    // tells the end without a second buffer.
    constexpr qint64 kPieceBytes = qint64(1) << 20;
    QByteArray bytes(qsizetype(std::min(size, maxBytes) + 1), Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return tooLarge(path, maxBytes);
            bytes.resize(qsizetype(std::min(maxBytes + 1, filled + kPieceBytes)));
        }
        const qint64 n = file.read(bytes.data() + filled, bytes.size() - filled);
        if (n <= 0)
            break;
        filled += n;
    }
    if (filled > maxBytes)
        return tooLarge(path, maxBytes);
    if (file.error() != QFileDevice::NoError)
        return unreadable(path, file.errorString());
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
