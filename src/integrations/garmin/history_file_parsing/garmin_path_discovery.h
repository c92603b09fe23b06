#pragma once

#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>

namespace zavoriz {

// One open descriptor of a folder, closed with the handle. The folder's children are listed and
// opened relative to it (openat), never by a path from the root.
class FolderHandle final {
public:
    struct Listing {
        QStringList files;         // names of files, links followed
        QStringList folders;       // names of folders, links followed, sorted
        QSet<QString> linkFolders; // those of `folders` that are links
    };

    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    // Not open when the path is not a folder that can be read.
    static FolderHandle open(const QString &path);

    bool isOpen() const { return m_fd >= 0; }
    // The folder's entries; empty when they cannot be read.
    Listing list() const;
    // The child folder `name` (links followed only when followLinks).
    FolderHandle child(const QString &name, bool followLinks) const;
    // This folder's parent, reached from it.
    FolderHandle parent() const;
    // The folder's canonical path, from the open descriptor (no walk along the path); that of
    // `path` resolved when the system cannot tell.
    QString canonicalPath(const QString &path) const;

    // The device and inode of the folder, to check that a folder opened again is the same.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity &) const = default;
    };
    Identity identity() const;

private:
    explicit FolderHandle(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

struct GarminPathDiscoveryResult {
    QStringList fitDirectories;
    QStringList jsonDirectories;
    QStringList tempDirectories;   // in the order made
    std::vector<ArchiveRejection> rejections;

    bool operator==(const GarminPathDiscoveryResult &) const = default;
};

// Finds the FIT and JSON folders of a Garmin Connect export: its ZIP file, the folder it
// unpacks to, or a folder around either. Nested archives are unpacked into folders of their own.
// Each canonical folder is searched once (a link back to a parent folder ends there).
class GarminPathDiscovery final {
public:
    // Throws std::runtime_error with the texts of the export checks, ArchiveLimitError on a
    // breach of a limit and ArchiveCancelledError; every folder made so far is then removed.
    static GarminPathDiscoveryResult discoverFitFilePaths(const QString &path, ArchiveExtractionContext &context);
    static GarminPathDiscoveryResult discoverFitFilePaths(const QString &path);

    static bool isRelevantJsonFileName(const QString &fileName);

private:
    struct DirectoryDiscoveryResult {
        QStringList fitDirectories;
        QStringList jsonDirectories;
    };
    struct Search {
        ArchiveExtractionContext &context;
        QStringList tempDirectories;
        std::map<QString, int> levels;   // extraction folder -> nesting level of its archive
        QSet<QString> visited;           // canonical folders already searched
    };

    // Each folder is searched through a descriptor held open on it (`directory`, given back open
    // on the same folder): its children are opened relative to it, so a deep tree costs one name
    // lookup per level rather than a walk from the root at each. canonicalPath is path's
    // canonical form: a child's is its parent's plus its name unless the child is a link.
    static DirectoryDiscoveryResult discoverInDirectory(FolderHandle &directory, const QString &path,
                                                        const QString &canonicalPath, Search &search);
    static QStringList processUploadedFilesDirectory(const QString &path, const QString &canonicalPath,
                                                     Search &search);
    static void findAllDirectoriesWithFitFiles(FolderHandle &directory, const QString &path,
                                               const QString &canonicalPath, QStringList &found,
                                               QSet<QString> &visited);
    static int levelOf(const QString &canonicalPath, const Search &search);
};

} // namespace zavoriz
