#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zavoriz {

// The bounds of one archive import. Sizes are counted while inflating, never taken from the
// sizes an archive declares.
struct ArchiveLimits {
    uint64_t maxEntryBytes = uint64_t(4) << 30;  // one entry
    uint64_t maxTotalBytes = uint64_t(64) << 30; // everything one import writes
    uint64_t maxTotalRatio = 100;                // ... and at most this × the archives' sizes
    uint64_t maxEntries = 200000;                // entries of all archives of one import
    int maxNesting = 3;                          // the chosen archive is level 1

    bool operator==(const ArchiveLimits &) const = default;
};

// A breach of a limit: ends the whole import. The message names the entry and the limit.
class ArchiveLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The import was cancelled while unpacking.
class ArchiveCancelledError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry that was not written: a name that would leave the folder, a link, a duplicate.
struct ArchiveRejection {
    QString archive; // the archive's path
    QString entry;   // the entry's name as the archive holds it
    QString reason;

    bool operator==(const ArchiveRejection &) const = default;
};

// What every unpacking of one import shares: the limits, the bytes and entries used so far, the
// entries rejected, and an optional cancel flag. One import, one thread.
struct ArchiveExtractionContext {
    ArchiveLimits limits;
    uint64_t budgetBytes = 0; // grows by maxTotalRatio × the size of each outer archive
    uint64_t writtenBytes = 0;
    uint64_t entryCount = 0;
    std::vector<ArchiveRejection> rejections;
    std::vector<ArchiveRejection> failedArchives; // archives that could not be read (entry empty)
    // Progress of the unpacking, in bytes written so far (called after each entry).
    std::function<void(uint64_t writtenBytes)> onBytesWritten;
    const std::atomic<bool> *cancelled = nullptr;
    // Threads that inflate the entries of one archive, the calling thread included; 0 takes
    // one per core, at most 4. The files written are the same for any number.
    int threads = 0;
    // Folders made by unpacking, also those of archives that then failed; the import removes
    // them all at its end.
    QStringList createdDirectories;
    // Archives unpacked whole, in the order unpacked (the chosen one and those inside it).
    QStringList unpackedArchives;

    bool isCancelled() const { return cancelled && cancelled->load(); }
};

// The file-system and ZIP operations of the Garmin export discovery.
class GarminArchiveUtils final {
public:
    enum class PathType { File, Directory, NotFound };

    // Follows symbolic links.
    static PathType getPathType(const QString &path);
    // The ending ".zip" in any case.
    static bool isZipFile(const QString &path);
    // The paths of a folder's files (symbolic links to files included, hidden files not), in the
    // order and form QDir(folder).entryInfoList(QDir::Files, QDir::Name) gives their filePath(),
    // without a file-info object per entry (an export folder holds thousands of files).
    static QStringList filesByName(const QString &folder);
    // The same files' names alone, in the same order: a folder's path is made with
    // QDir(folder).filePath(name) as each file is reached.
    static QStringList fileNamesByName(const QString &folder);

    // Whether an entry name may be written below the extraction folder: relative, no ".."
    // segment (with "/" or "\" as separators), no drive letter, no NUL. Gives the reason of a
    // refusal, empty when the name is fine.
    static QString entryNameProblem(const QString &name);

    // Unpacks one ZIP file into a new folder "<prefix><pid>_*" in the system's temporary
    // folder and gives its path. `nesting` is the archive's level (the chosen archive 1; an
    // archive found inside an unpacked one a level deeper). Entries are streamed from the file
    // and written as new files; unsafe entries are skipped and listed in the context. The
    // calling thread checks the names and makes the folders and files in archive order, a few
    // files ahead of the threads that inflate the entries (itself and helpers, `threads`), and
    // hands each file over open (a file is opened once); it returns when all are written.
    // Of several failing entries the first in archive order is reported. Throws
    // ArchiveLimitError on a breach of a limit (the half-written folder is removed), and
    // std::runtime_error for an archive that cannot be read or a file that cannot be written.
    // `prefix` names the folder ("garmin_extract_" for a Garmin export, "polar_extract_" for
    // a Polar one).
    static QString extractZipToTemp(const QString &zipPath, int nesting, ArchiveExtractionContext &context,
                                    const QString &prefix = QStringLiteral("garmin_extract_"));
    // Every ZIP file directly in a folder, in listing order: base name to its folder.
    static std::vector<std::pair<QString, QString>>
    extractAllZipsInDirectory(const QString &path, int nesting, ArchiveExtractionContext &context);

    // Removes the extraction folders that imports killed before their clean-up left in the
    // system's temporary folder: "<prefix><pid>_*" of a process that no longer runs, and the
    // older "<prefix>*" without a process id when they are older than this process. Runs at the
    // start of each import (the first extraction of its chosen archive); gives the number removed.
    static int removeAbandonedExtractions();

    // Removes each folder with its contents; a failure is logged, never thrown.
    static void cleanupTempDirectories(const QStringList &paths);
    static void cleanupTempDirectory(const QString &path);
};

// Removes the files an import has read from its extraction folders while the import goes on, on
// a thread of its own: removing thousands of files mostly waits on the file system (blocks freed,
// a journal committed), and those waits then pass while the import reads and saves the next
// files. Only a file inside one of the folders is ever removed; the folders themselves, and
// what is left in them, go with GarminArchiveUtils::cleanupTempDirectories. A file that cannot be
// removed here is left to that. Used by the one thread of the import that owns it; finish()
// (or the destructor) returns once every file handed over is removed.
class ExtractedFileRemover final {
public:
    explicit ExtractedFileRemover(const QStringList &folders);
    ~ExtractedFileRemover();
    ExtractedFileRemover(const ExtractedFileRemover &) = delete;
    ExtractedFileRemover &operator=(const ExtractedFileRemover &) = delete;

    // Whether the path lies inside one of the folders (by its text: the folders are the
    // canonical paths the extraction made, and the paths are made from them).
    bool holds(const QString &path) const;

    // The file at `path` (read, never read again) is removed soon; a path outside the folders
    // is left alone.
    void remove(const QString &path);
    void finish();

private:
    struct Shared;
    QStringList m_prefixes; // each folder with a '/' after it
    std::shared_ptr<Shared> m_shared;
};

} // namespace zavoriz
