/*
 * Finds the folders of an export that directly hold FIT files or the relevant JSON files,
 * unpacking ZIP archives into temporary folders on the way. A search starts from a file or folder
 * and recurses through open folder handles, while one Search object carries the extraction
 * context, the real paths already visited, the temporary folders and their archive levels. In each
 * folder the cheaper places are tried first: its own files, then the known export layout, then its
 * archives, then its subfolders. On success the temporary folders are handed to the caller in the
 * result; on failure they are removed here.
 */
#include "integrations/garmin/history_file_parsing/garmin_path_discovery.h"

#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace zavoriz {

namespace {

Logger garminDiscoveryLog()
{
    return getLogger(QStringLiteral("garmin_discovery"));
}

// The real path is empty when the file system cannot resolve it, for example when the folder is
// gone; the cleaned path then still gives a usable key.
QString canonical(const QString &path)
{
    const QString result = QFileInfo(path).canonicalFilePath();
    return result.isEmpty() ? QDir::cleanPath(path) : result;
}

QString joined(const QString &path, const QString &name)
{
    return QDir(path).filePath(name);
}

bool holdsFitFiles(const FolderHandle::Listing &listing)
{
    return std::any_of(listing.files.begin(), listing.files.end(), [](const QString &name) {
        return name.endsWith(QLatin1String(".fit"), Qt::CaseInsensitive);
    });
}

bool holdsRelevantJsonFiles(const FolderHandle::Listing &listing)
{
    return std::any_of(listing.files.begin(), listing.files.end(),
                       GarminPathDiscovery::isRelevantJsonFileName);
}

bool holdsZipFiles(const FolderHandle::Listing &listing)
{
    return std::any_of(listing.files.begin(), listing.files.end(), GarminArchiveUtils::isZipFile);
}

// Searches the folder `name` in `directory` (at `path`, whose real path is `canonicalParent`) with
// visit(FolderHandle &, its real path). A real folder
// is entered with its parent closed meanwhile, so that one descriptor is open however deep the
// tree; the parent is then opened again from the child's "..", and must be the folder it was. A
// link is entered with its parent kept open. A folder whose path would be too long to open by it
// later is left out.
template <typename Visit>
void descend(FolderHandle &directory, const QString &name, bool link, const QString &childPath,
             const QString &canonicalParent, Visit visit)
{
    // The limit counts encoded bytes, not characters, and PATH_MAX includes the closing null, so a
    // path of exactly that size is already too long.
    if (QFile::encodeName(childPath).size() >= PATH_MAX) {
        garminDiscoveryLog().warning(
            QStringLiteral("Directory path is too long: %1").arg(childPath.left(200)));
        return;
    }
    // A real folder is opened without following links, so one that was replaced by a link since
    // the listing fails to open instead of leading elsewhere.
    FolderHandle child = directory.child(name, link);
    if (!child.isOpen()) {
        garminDiscoveryLog().warning(QStringLiteral("Cannot open directory %1").arg(childPath),
                                     QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // From a link's target, ".." leads to the target's own parent and not back here, so this
    // folder must stay open. The real path cannot be built from the name either and is asked of
    // the open child.
    if (link) {
        visit(child, child.canonicalPath(childPath));
        return;
    }
    // Must be read before the handle is closed, as it is the only thing the reopened parent can be
    // compared with.
    const FolderHandle::Identity parentIdentity = directory.identity();
    directory = FolderHandle();
    visit(child, canonicalParent + QLatin1Char('/') + name);
    // Relies on the visit leaving the child open: deeper calls close and reopen it through the
    // same reference, so it is valid again by now.
    directory = child.parent();
    // The caller goes on with names from its earlier listing, which would be looked up in the
    // wrong folder if ".." now led to another one.
    if (!directory.isOpen() || directory.identity() != parentIdentity)
        throw std::runtime_error(
            QStringLiteral("The folder %1 changed while it was searched").arg(childPath).toStdString());
}

} // namespace

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, which its destructor skips, so a descriptor has one owner and is
// closed once.
FolderHandle::FolderHandle(FolderHandle &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// O_DIRECTORY makes the call fail for anything but a folder. A failure is not thrown: the handle
// then holds -1 and the caller has to check it.
FolderHandle FolderHandle::open(const QString &path)
{
    return FolderHandle(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Sorts the entries into files and folders, with links counted as what they point to. A closed
// handle gives an empty listing, the same as an empty folder.
FolderHandle::Listing FolderHandle::list() const
{
    Listing listing;
    if (m_fd < 0)
        return listing;
    // closedir() also closes the descriptor given to fdopendir(), so a copy is used and m_fd stays
    // open for the fstatat() calls below and for later use.
    const int fd = ::dup(m_fd);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return listing;
    }
    ::rewinddir(dir); // the copy shares the position of earlier listings
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Hidden entries are left out, as the folder listings of the toolkit do.
        if (name[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        bool link = type == DT_LNK;
        // Some file systems do not report a type, and a link's type says nothing about its target,
        // so both cases need a stat call.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat info {};
            if (type == DT_UNKNOWN) {
                // This first call looks at the entry itself, the one below at its target. An
                // unreported entry that links to a folder thus gets link set to true here and
                // DT_DIR afterwards.
                if (::fstatat(m_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                link = S_ISLNK(info.st_mode);
            }
            if (::fstatat(m_fd, name, &info, 0) != 0)
                continue; // a broken link
            // Sockets, devices and the like become DT_UNKNOWN and end up in neither list.
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            const QString folder = QFile::decodeName(name);
            listing.folders.append(folder);
            if (link)
                listing.linkFolders.insert(folder);
        } else if (type == DT_REG) {
            listing.files.append(QFile::decodeName(name));
        }
    }
    ::closedir(dir);
    // readdir() promises no order; sorting makes the search and its results repeatable. The files
    // stay unsorted, since the checks here only ask whether one of them matches.
    std::sort(listing.folders.begin(), listing.folders.end());
    return listing;
}

FolderHandle FolderHandle::child(const QString &name, bool followLinks) const
{
    if (m_fd < 0)
        return {};
    return FolderHandle(::openat(m_fd, QFile::encodeName(name).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
}

// The kernel resolves ".." from the open folder itself, so no path text is involved and a long
// path is no obstacle.
FolderHandle FolderHandle::parent() const
{
    if (m_fd < 0)
        return {};
    return FolderHandle(::openat(m_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Asks the kernel where the open descriptor points; the path passed in serves only as the fallback
// when that gives no usable answer.
QString FolderHandle::canonicalPath(const QString &path) const
{
    if (m_fd >= 0) {
        char target[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(m_fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof(target));
        // readlink() cuts a long target silently and adds no closing null. A result that fills the
        // whole buffer may be cut, so it is refused, and the length is passed on explicitly.
        if (n > 0 && std::size_t(n) < sizeof(target) && target[0] == '/')
            return QFile::decodeName(QByteArray(target, qsizetype(n)));
    }
    return canonical(path);
}

// The inode number is unique only within one file system, so the device belongs to the identity
// too.
FolderHandle::Identity FolderHandle::identity() const
{
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

// These patterns mirror the JSON tests of getFileType(). A pattern added only there would leave
// folders that hold nothing but such files undiscovered.
bool GarminPathDiscovery::isRelevantJsonFileName(const QString &fileName)
{
    const QString name = fileName.toLower();
    return name.contains(QLatin1String("heartratezones.json")) ||
           name.contains(QLatin1String("powerzones.json")) ||
           name.contains(QLatin1String("sleepdata.json")) ||
           (name.contains(QLatin1String("udsfile")) && name.endsWith(QLatin1String(".json")));
}

// The context lives only for this call. A caller that wants to read failedArchives, which the
// result does not carry, must pass its own.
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
            // Recorded before the search, so that an archive found inside this folder is counted
            // as level 2.
            search.levels[directory] = 1;
            FolderHandle folder = FolderHandle::open(directory);
            found = discoverInDirectory(folder, directory, canonical(directory), search);
            break;
        }
        case GarminArchiveUtils::PathType::Directory: {
            FolderHandle folder = FolderHandle::open(path);
            found = discoverInDirectory(folder, path, canonical(path), search);
            break;
        }
        case GarminArchiveUtils::PathType::NotFound:
            throw std::runtime_error(QStringLiteral("Invalid path type: %1").arg(path).toStdString());
        }
        if (found.fitDirectories.isEmpty() && found.jsonDirectories.isEmpty())
            throw std::runtime_error(
                "No .fit or .json files found in the selected path. Please check your Garmin export data.");
        garminDiscoveryLog().info(
            QStringLiteral(
                "Discovery complete: found %1 directories with FIT files, %2 directories with JSON files")
                .arg(found.fitDirectories.size())
                .arg(found.jsonDirectories.size()));
        return {found.fitDirectories, found.jsonDirectories, search.tempDirectories, context.rejections};
    } catch (const std::exception &e) {
        garminDiscoveryLog().error(QStringLiteral("Discovery failed for %1").arg(path),
                                   QString::fromUtf8(e.what()));
        // The context's list is used because search.tempDirectories receives a folder only after
        // its extraction has returned. The bare rethrow keeps the exception's type, so a cancel
        // can still be told from other errors.
        GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
        throw;
    }
}

// Gives the highest level among the extraction folders that contain the path, or 0 outside them.
// With /t/a at 1 and /t/b at 2, /t/b/x gives 2, and /t/ab gives 0 because the slash is part of the
// comparison. The comparison is by text, so the recorded folders must be real paths.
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
GarminPathDiscovery::discoverInDirectory(FolderHandle &directory, const QString &path,
                                         const QString &canonicalPath, Search &search)
{
    DirectoryDiscoveryResult result;
    if (!directory.isOpen()) {
        garminDiscoveryLog().warning(QStringLiteral("Directory does not exist: %1").arg(path));
        return result;
    }
    if (search.context.isCancelled())
        throw ArchiveCancelledError("The import was cancelled");
    // Keyed by real path, so a link back to a folder above ends here instead of looping, and a
    // folder reached in two ways is reported once.
    if (search.visited.contains(canonicalPath))
        return result;
    search.visited.insert(canonicalPath);

    const FolderHandle::Listing listing = directory.list();
    const bool hasFit = holdsFitFiles(listing);
    const bool hasJson = holdsRelevantJsonFiles(listing);
    // A match ends the search of this branch: archives and subfolders beside the matching files
    // are not looked at.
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

    const QString diConnectName = QStringLiteral("DI_CONNECT");
    if (listing.folders.contains(diConnectName)) {
        const FolderHandle diConnect = directory.child(diConnectName, true);
        const FolderHandle::Listing inside = diConnect.list();
        const QString diConnectPath = joined(path, diConnectName);
        const QString uploadedName = QStringLiteral("DI-Connect-Uploaded-Files");
        if (inside.folders.contains(uploadedName)) {
            const QString uploaded = joined(diConnectPath, uploadedName);
            result.fitDirectories.append(
                processUploadedFilesDirectory(uploaded, canonical(uploaded), search));
        }
        // Only the files lying directly in these two folders count; their subfolders are not
        // searched at this step.
        for (const char *name : {"DI-Connect-Wellness", "DI-Connect-Aggregator"}) {
            const QString folder = QLatin1String(name);
            if (inside.folders.contains(folder) &&
                holdsRelevantJsonFiles(diConnect.child(folder, true).list()))
                result.jsonDirectories.append(joined(diConnectPath, folder));
        }
    }

    if (result.fitDirectories.isEmpty() && result.jsonDirectories.isEmpty() && holdsZipFiles(listing)) {
        // An archive in the user's own folder gets level 1, and one inside its extracted content
        // level 2.
        const int level = levelOf(canonicalPath, search) + 1;
        QStringList extractedHere;
        for (const auto &[zipName, extracted] :
             GarminArchiveUtils::extractAllZipsInDirectory(path, level, search.context)) {
            search.tempDirectories.append(extracted);
            search.levels[extracted] = level;
            extractedHere.append(extracted);
        }
        // The levels of all archives from this folder are recorded by now, which the nested calls
        // need to work out their own.
        for (const QString &extracted : extractedHere) {
            FolderHandle folder = FolderHandle::open(extracted);
            const DirectoryDiscoveryResult nested =
                discoverInDirectory(folder, extracted, canonical(extracted), search);
            result.fitDirectories.append(nested.fitDirectories);
            result.jsonDirectories.append(nested.jsonDirectories);
        }
    }

    // The emptiness is tested once, before the loop, so a match in one subfolder does not stop its
    // siblings: two exports side by side are both found.
    if (result.fitDirectories.isEmpty() && result.jsonDirectories.isEmpty()) {
        for (const QString &name : listing.folders) {
            const bool link = listing.linkFolders.contains(name);
            const QString childPath = joined(path, name);
            // The handle may be closed and replaced during the call, but the listing holds its own
            // copies of the names, so the loop can go on.
            descend(directory, name, link, childPath, canonicalPath,
                    [&](FolderHandle &child, const QString &childCanonical) {
                        const DirectoryDiscoveryResult nested =
                            discoverInDirectory(child, childPath, childCanonical, search);
                        result.fitDirectories.append(nested.fitDirectories);
                        result.jsonDirectories.append(nested.jsonDirectories);
                    });
        }
    }
    return result;
}

// Unpacks each ZIP file lying directly in the folder, in name order, and returns the extracted
// folders that hold FIT files. JSON files inside these archives are not looked for.
QStringList GarminPathDiscovery::processUploadedFilesDirectory(const QString &path,
                                                               const QString &canonicalPath, Search &search)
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
            // A breached limit or a cancel is rethrown ahead of the general handler, so that it
            // ends the whole search instead of counting as one failed archive.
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
        // findAllDirectoriesWithFitFiles() marks the children it enters but not its starting
        // folder, so the caller has to do that.
        search.visited.insert(extracted);
        FolderHandle folder = FolderHandle::open(extracted);
        if (holdsFitFiles(folder.list()))
            found.append(extracted);
        else
            findAllDirectoriesWithFitFiles(folder, extracted, canonical(extracted), found, search.visited);
    }
    garminDiscoveryLog().info(
        QStringLiteral("Processed %1 zip files from uploaded files directory").arg(zips.size()));
    return found;
}

// Unlike discoverInDirectory(), this goes on below a folder that matches, so FIT files at several
// depths are all found, a parent listed before its children. It does not open archives.
void GarminPathDiscovery::findAllDirectoriesWithFitFiles(FolderHandle &directory, const QString &path,
                                                         const QString &canonicalPath, QStringList &found,
                                                         QSet<QString> &visited)
{
    if (!directory.isOpen())
        return;
    const FolderHandle::Listing listing = directory.list();
    if (holdsFitFiles(listing))
        found.append(path);
    for (const QString &name : listing.folders) {
        const bool link = listing.linkFolders.contains(name);
        const QString childPath = joined(path, name);
        descend(directory, name, link, childPath, canonicalPath,
                [&](FolderHandle &child, const QString &childCanonical) {
                    // The set is shared with the main search, so a link to a folder that either of
                    // them has already entered is skipped.
                    if (visited.contains(childCanonical))
                        return;
                    visited.insert(childCanonical);
                    findAllDirectoriesWithFitFiles(child, childPath, childCanonical, found, visited);
                });
    }
}

} // namespace zavoriz
