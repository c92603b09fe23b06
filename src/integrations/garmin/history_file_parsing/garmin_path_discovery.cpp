#include "integrations/garmin/history_file_parsing/garmin_path_discovery.h"

#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace zavoriz {

namespace {

Logger garminDiscoveryLog()
{
    return getLogger(QStringLiteral("garmin_discovery"));
}

template <typename Match> bool directoryHoldsFile(const QString &path, Match match)
{
    QDirIterator it(path, QDir::Files);   // follows links; stops at the first match
    while (it.hasNext()) {
        it.next();
        if (match(it.fileName()))
            return true;
    }
    return false;
}

QString canonical(const QString &path)
{
    const QString result = QFileInfo(path).canonicalFilePath();
    return result.isEmpty() ? QDir::cleanPath(path) : result;
}

// The canonical path of a folder found in the folder whose canonical path is parent.
QString canonicalChild(const QFileInfo &child, const QString &parent)
{
    if (child.isSymLink())
        return canonical(child.filePath());
    return parent + QLatin1Char('/') + child.fileName();
}

QFileInfoList subdirectories(const QString &path)
{
    return QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

bool GarminPathDiscovery::isRelevantJsonFileName(const QString &fileName)
{
    const QString name = fileName.toLower();
    return name.contains(QLatin1String("heartratezones.json")) || name.contains(QLatin1String("powerzones.json")) ||
           name.contains(QLatin1String("sleepdata.json")) ||
           (name.contains(QLatin1String("udsfile")) && name.endsWith(QLatin1String(".json")));
}

bool GarminPathDiscovery::directoryContainsFitFiles(const QString &path)
{
    return directoryHoldsFile(path, [](const QString &name) { return name.endsWith(QLatin1String(".fit"), Qt::CaseInsensitive); });
}

bool GarminPathDiscovery::directoryContainsRelevantJsonFiles(const QString &path)
{
    return directoryHoldsFile(path, isRelevantJsonFileName);
}

bool GarminPathDiscovery::directoryContainsZipFiles(const QString &path)
{
    return directoryHoldsFile(path, GarminArchiveUtils::isZipFile);
}

GarminPathDiscoveryResult GarminPathDiscovery::discoverFitFilePaths(const QString &path)
{
    ArchiveExtractionContext context;
    return discoverFitFilePaths(path, context);
}

GarminPathDiscoveryResult GarminPathDiscovery::discoverFitFilePaths(const QString &path,
                                                                    ArchiveExtractionContext &context)
{
    Search search{context, {}, {}, {}};
    try {
        DirectoryDiscoveryResult found;
        switch (GarminArchiveUtils::getPathType(path)) {
        case GarminArchiveUtils::PathType::File: {
            if (!GarminArchiveUtils::isZipFile(path))
                throw std::runtime_error(
                    "Selected file is not a zip file. Please select a .zip file or a directory.");
            const QString directory = GarminArchiveUtils::extractZipToTemp(path, 1, context);
            search.tempDirectories.append(directory);
            search.levels[directory] = 1;
            found = discoverInDirectory(directory, canonical(directory), search);
            break;
        }
        case GarminArchiveUtils::PathType::Directory:
            found = discoverInDirectory(path, canonical(path), search);
            break;
        case GarminArchiveUtils::PathType::NotFound:
            throw std::runtime_error(QStringLiteral("Invalid path type: %1").arg(path).toStdString());
        }
        if (found.fitDirectories.isEmpty() && found.jsonDirectories.isEmpty())
            throw std::runtime_error(
                "No .fit or .json files found in the selected path. Please check your Garmin export data.");
        garminDiscoveryLog().info(
            QStringLiteral("Discovery complete: found %1 directories with FIT files, %2 directories with JSON files")
                .arg(found.fitDirectories.size())
                .arg(found.jsonDirectories.size()));
        return {found.fitDirectories, found.jsonDirectories, search.tempDirectories, context.rejections};
    } catch (const std::exception &e) {
        garminDiscoveryLog().error(QStringLiteral("Discovery failed for %1").arg(path), QString::fromUtf8(e.what()));
        GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
        throw;
    }
}

int GarminPathDiscovery::levelOf(const QString &canonicalPath, const Search &search)
{
    int level = 0;
    for (const auto &[directory, directoryLevel] : search.levels) {
        if ((canonicalPath == directory || canonicalPath.startsWith(directory + QLatin1Char('/'))) &&
            directoryLevel > level)
            level = directoryLevel;
    }
    return level;
}

GarminPathDiscovery::DirectoryDiscoveryResult
GarminPathDiscovery::discoverInDirectory(const QString &path, const QString &canonicalPath, Search &search)
{
    DirectoryDiscoveryResult result;
    if (!QFileInfo(path).isDir()) {
        garminDiscoveryLog().warning(QStringLiteral("Directory does not exist: %1").arg(path));
        return result;
    }
    if (search.context.isCancelled())
        throw ArchiveCancelledError("The import was cancelled");
    if (search.visited.contains(canonicalPath))
        return result;
    search.visited.insert(canonicalPath);

    const bool hasFit = directoryContainsFitFiles(path);
    const bool hasJson = directoryContainsRelevantJsonFiles(path);
    if (hasFit || hasJson) {
        if (hasFit) {
            garminDiscoveryLog().debug(QStringLiteral("Found FIT files directly in: %1").arg(path));
            result.fitDirectories.append(path);
        }
        if (hasJson) {
            garminDiscoveryLog().debug(QStringLiteral("Found JSON files directly in: %1").arg(path));
            result.jsonDirectories.append(path);
        }
        return result;
    }

    const QDir directory(path);
    if (directory.exists(QStringLiteral("DI_CONNECT")) && QFileInfo(directory.filePath(QStringLiteral("DI_CONNECT"))).isDir()) {
        const QDir diConnect(directory.filePath(QStringLiteral("DI_CONNECT")));
        const QString uploaded = diConnect.filePath(QStringLiteral("DI-Connect-Uploaded-Files"));
        if (QFileInfo(uploaded).isDir())
            result.fitDirectories.append(processUploadedFilesDirectory(uploaded, canonical(uploaded), search));
        for (const char *name : {"DI-Connect-Wellness", "DI-Connect-Aggregator"}) {
            const QString folder = diConnect.filePath(QLatin1String(name));
            if (QFileInfo(folder).isDir() && directoryContainsRelevantJsonFiles(folder))
                result.jsonDirectories.append(folder);
        }
    }

    if (result.fitDirectories.isEmpty() && result.jsonDirectories.isEmpty() && directoryContainsZipFiles(path)) {
        const int level = levelOf(canonicalPath, search) + 1;
        QStringList extractedHere;
        for (const auto &[zipName, extracted] :
             GarminArchiveUtils::extractAllZipsInDirectory(path, level, search.context)) {
            search.tempDirectories.append(extracted);
            search.levels[extracted] = level;
            extractedHere.append(extracted);
        }
        for (const QString &extracted : extractedHere) {
            const DirectoryDiscoveryResult nested = discoverInDirectory(extracted, canonical(extracted), search);
            result.fitDirectories.append(nested.fitDirectories);
            result.jsonDirectories.append(nested.jsonDirectories);
        }
    }

    if (result.fitDirectories.isEmpty() && result.jsonDirectories.isEmpty()) {
        for (const QFileInfo &child : subdirectories(path)) {
            const DirectoryDiscoveryResult nested =
                discoverInDirectory(child.filePath(), canonicalChild(child, canonicalPath), search);
            result.fitDirectories.append(nested.fitDirectories);
            result.jsonDirectories.append(nested.jsonDirectories);
        }
    }
    return result;
}

QStringList GarminPathDiscovery::processUploadedFilesDirectory(const QString &path, const QString &canonicalPath,
                                                               Search &search)
{
    QStringList found;
    const int level = levelOf(canonicalPath, search) + 1;
    QFileInfoList zips;
    for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::Files, QDir::Name)) {
        if (GarminArchiveUtils::isZipFile(entry.fileName()))
            zips.append(entry);
    }
    // Each archive fails alone: a broken one is reported and the others are still read.
    for (const QFileInfo &zip : zips) {
        QString extracted;
        try {
            extracted = GarminArchiveUtils::extractZipToTemp(zip.filePath(), level, search.context);
        } catch (const ArchiveLimitError &) {
            throw;
        } catch (const ArchiveCancelledError &) {
            throw;
        } catch (const std::exception &e) {
            garminDiscoveryLog().error(QStringLiteral("Failed to extract zips in directory: %1").arg(path),
                                       QString::fromUtf8(e.what()));
            search.context.failedArchives.push_back({zip.filePath(), {}, QString::fromUtf8(e.what())});
            continue;
        }
        search.tempDirectories.append(extracted);
        search.levels[extracted] = level;
        search.visited.insert(extracted);
        if (directoryContainsFitFiles(extracted))
            found.append(extracted);
        else
            findAllDirectoriesWithFitFiles(extracted, canonical(extracted), found, search.visited);
    }
    garminDiscoveryLog().info(QStringLiteral("Processed %1 zip files from uploaded files directory").arg(zips.size()));
    return found;
}

void GarminPathDiscovery::findAllDirectoriesWithFitFiles(const QString &path, const QString &canonicalPath,
                                                         QStringList &found, QSet<QString> &visited)
{
    if (!QFileInfo(path).isDir())
        return;
    if (directoryContainsFitFiles(path))
        found.append(path);
    for (const QFileInfo &child : subdirectories(path)) {
        const QString childPath = canonicalChild(child, canonicalPath);
        if (visited.contains(childPath))
            continue;
        visited.insert(childPath);
        findAllDirectoriesWithFitFiles(child.filePath(), childPath, found, visited);
    }
}

} // namespace zavoriz
