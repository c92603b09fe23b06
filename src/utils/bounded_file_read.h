#pragma once

#include <QByteArray>
#include <QString>

namespace zavoriz {

// The outcome of reading a file whole up to a bound.
struct BoundedFileRead {
    enum class Status {
        Read,       // `bytes` holds the whole file
        Missing,    // there is no such file
        TooLarge,   // larger than the bound: nothing was read
        Unreadable, // it cannot be opened or read
    };
    Status status = Status::Missing;
    QByteArray bytes;
    // For TooLarge and Unreadable: what failed, naming the file ("<path> is larger than 16 MiB",
    // "<path> cannot be read: <reason>").
    QString error;

    bool ok() const { return status == Status::Read; }
};

// Reads a file whole, up to `maxBytes`. The size is checked before anything is read, so a file
// far larger than what its kind can hold costs no memory; it is counted again while reading, so
// one that grows meanwhile is refused too. Each kind of file (a settings document, a store, an
// activity file) has its own bound, set where it is read. Any thread.
BoundedFileRead readFileUpTo(const QString &path, qint64 maxBytes);

// A bound as messages name it: "4 GiB", "256 MiB", "64 KiB" for whole units, else "1000 bytes".
QString byteSizeText(qint64 bytes);

} // namespace zavoriz
