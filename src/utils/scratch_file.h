#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace zavoriz {

// A file without a name in the temporary folder, for what a long operation sets aside and reads
// back later (the records an archive import keeps until its last file is read): bytes are
// appended and read back by the place they were given. The file is made at the first append and
// is gone when this closes, or when the process ends however it ends (it is unlinked as soon as
// it is made). When no file can be made, or the disk refuses a write, the bytes are kept in
// memory instead, so nothing set aside is lost. One thread at a time; not copied.
class ScratchFile final {
public:
    struct Place {
        qint64 offset = 0;
        quint32 size = 0;
        bool inMemory = false;
    };

    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // Bytes kept in memory because the file could not take them.
    qint64 bytesInMemory() const { return m_memory.size(); }

    // Sets the bytes aside (at most 4 GiB at once) and gives where they are.
    Place append(const char *data, qint64 size);
    Place append(const QByteArray &bytes) { return append(bytes.constData(), bytes.size()); }
    // The bytes at `place` into `into`; false when the file cannot give them back (an I/O error).
    bool read(const Place &place, QByteArray &into) const;

private:
    bool openFile(); // false once the file is refused: no file, or a write it did not take

    int m_fd = -1;
    bool m_fileRefused = false; // no file could be made, or a write failed: memory from then on
    qint64 m_fileSize = 0;
    QByteArray m_memory;
};

} // namespace zavoriz
