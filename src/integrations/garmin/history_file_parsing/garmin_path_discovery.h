#pragma once

#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>

namespace zavoriz {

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

    // canonicalPath is path's canonical form: a child's is its parent's plus its name unless the
    // child is a link, so a deep tree is not resolved again from the root at every level.
    static DirectoryDiscoveryResult discoverInDirectory(const QString &path, const QString &canonicalPath,
                                                        Search &search);
    static QStringList processUploadedFilesDirectory(const QString &path, const QString &canonicalPath,
                                                     Search &search);
    static void findAllDirectoriesWithFitFiles(const QString &path, const QString &canonicalPath, QStringList &found,
                                               QSet<QString> &visited);
    static int levelOf(const QString &canonicalPath, const Search &search);

public:
    static bool directoryContainsFitFiles(const QString &path);
    static bool directoryContainsRelevantJsonFiles(const QString &path);
    static bool directoryContainsZipFiles(const QString &path);
    static bool isRelevantJsonFileName(const QString &fileName);
};

} // namespace zavoriz
