#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"

#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>

#include <memory>

namespace zavoriz {

namespace {

Logger garminArchiveLog()
{
    return getLogger(QStringLiteral("garmin_archive"));
}

struct ZipArchiveCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipEntryCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString byteLimitText(uint64_t bytes)
{
    if (bytes % (uint64_t(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes % (uint64_t(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

bool isLinkEntry(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Writes one entry as a new file, counting what is inflated against the limits.
void writeEntry(zip_t *archive, zip_uint64_t index, const QString &zipPath, const QString &name,
                const QString &target, ArchiveExtractionContext &context, std::vector<char> &buffer)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw std::runtime_error(QStringLiteral("Cannot create %1: %2").arg(target, out.errorString()).toStdString());
    std::unique_ptr<zip_file_t, ZipEntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        throw std::runtime_error(QStringLiteral("Cannot read entry %1 of %2: %3")
                                     .arg(name, zipPath, QString::fromUtf8(zip_strerror(archive)))
                                     .toStdString());
    const uint64_t totalLimit = std::min(context.budgetBytes, context.limits.maxTotalBytes);
    uint64_t entryBytes = 0;
    for (;;) {
        if (context.isCancelled())
            throw ArchiveCancelledError("The import was cancelled");
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0)
            throw std::runtime_error(QStringLiteral("Cannot read entry %1 of %2: %3")
                                         .arg(name, zipPath, QString::fromUtf8(zip_file_strerror(entry.get())))
                                         .toStdString());
        if (n == 0)
            break;
        entryBytes += uint64_t(n);
        context.writtenBytes += uint64_t(n);
        if (entryBytes > context.limits.maxEntryBytes)
            throw ArchiveLimitError(QStringLiteral("Entry %1 of %2 unpacks to more than %3 (the limit of one entry)")
                                        .arg(name, zipPath, byteLimitText(context.limits.maxEntryBytes))
                                        .toStdString());
        if (context.writtenBytes > totalLimit)
            throw ArchiveLimitError(
                QStringLiteral("Entry %1 of %2 takes the import beyond %3 unpacked (the limit is %4 times the "
                               "archive's size, at most %5)")
                    .arg(name, zipPath, byteLimitText(totalLimit))
                    .arg(context.limits.maxTotalRatio)
                    .arg(byteLimitText(context.limits.maxTotalBytes))
                    .toStdString());
        if (out.write(buffer.data(), n) != n)
            throw std::runtime_error(
                QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()).toStdString());
    }
    if (!out.flush())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()).toStdString());
}

} // namespace

GarminArchiveUtils::PathType GarminArchiveUtils::getPathType(const QString &path)
{
    const QFileInfo info(path);   // QFileInfo follows symbolic links
    if (info.isDir())
        return PathType::Directory;
    if (info.isFile())
        return PathType::File;
    return PathType::NotFound;
}

bool GarminArchiveUtils::isZipFile(const QString &path)
{
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

QString GarminArchiveUtils::entryNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("empty name");
    if (name.contains(QChar(0)))
        return QStringLiteral("a NUL character in the name");
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QStringLiteral("an absolute name");
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    if (driveLetter.match(name).hasMatch())
        return QStringLiteral("a drive letter in the name");
    const QStringList segments = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (segments.contains(QStringLiteral("..")))
        return QStringLiteral("a \"..\" segment in the name");
    return {};
}

QString GarminArchiveUtils::extractZipToTemp(const QString &zipPath, int nesting, ArchiveExtractionContext &context,
                                             const QString &prefix)
{
    const QFileInfo zipInfo(zipPath);
    if (!zipInfo.isFile())
        throw std::runtime_error(QStringLiteral("Zip file does not exist: %1").arg(zipPath).toStdString());
    if (nesting > context.limits.maxNesting)
        throw ArchiveLimitError(QStringLiteral("Archive %1 is nested %2 levels deep (the limit is %3)")
                                    .arg(zipPath)
                                    .arg(nesting)
                                    .arg(context.limits.maxNesting)
                                    .toStdString());
    if (nesting <= 1)
        context.budgetBytes += context.limits.maxTotalRatio * uint64_t(zipInfo.size());

    QTemporaryDir temporary(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!temporary.isValid())
        throw std::runtime_error(
            QStringLiteral("Cannot create a temporary directory: %1").arg(temporary.errorString()).toStdString());
    temporary.setAutoRemove(false);
    const QString directory = QDir(temporary.path()).canonicalPath();
    context.createdDirectories.append(directory);
    garminArchiveLog().debug(QStringLiteral("Extracting %1 to %2").arg(zipPath, directory));

    try {
        int errorCode = 0;
        std::unique_ptr<zip_t, ZipArchiveCloser> archive(
            zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &errorCode));
        if (!archive)
            throw std::runtime_error(
                QStringLiteral("Cannot read the archive %1: %2").arg(zipPath, zipErrorText(errorCode)).toStdString());
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        if (count < 0)
            throw std::runtime_error(QStringLiteral("Cannot read the archive %1").arg(zipPath).toStdString());
        context.entryCount += uint64_t(count);
        if (context.entryCount > context.limits.maxEntries)
            throw ArchiveLimitError(QStringLiteral("Archive %1 brings the import to %2 entries (the limit is %3)")
                                        .arg(zipPath)
                                        .arg(context.entryCount)
                                        .arg(context.limits.maxEntries)
                                        .toStdString());
        const QDir root(directory);
        QSet<QString> madeFolders{directory};
        std::vector<char> buffer(1 << 18);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            const QString name = rawName ? QString::fromUtf8(rawName) : QString();
            auto reject = [&](const QString &reason) {
                garminArchiveLog().warning(
                    QStringLiteral("Skipped entry %1 of %2: %3").arg(name, zipPath, reason));
                context.rejections.push_back({zipPath, name, reason});
            };
            if (const QString problem = entryNameProblem(name); !problem.isEmpty()) {
                reject(problem);
                continue;
            }
            if (isLinkEntry(archive.get(), zip_uint64_t(i))) {
                reject(QStringLiteral("a link entry"));
                continue;
            }
            QString relative = name;
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString target = QDir::cleanPath(root.filePath(relative));
            if (!target.startsWith(directory + QLatin1Char('/'))) {
                reject(QStringLiteral("a name outside the extraction folder"));
                continue;
            }
            if (relative.endsWith(QLatin1Char('/'))) {
                if (!root.mkpath(target))
                    throw std::runtime_error(QStringLiteral("Cannot create %1").arg(target).toStdString());
                continue;
            }
            const QString parent = QFileInfo(target).path();
            if (!madeFolders.contains(parent)) {
                if (!root.mkpath(parent))
                    throw std::runtime_error(QStringLiteral("Cannot create %1").arg(parent).toStdString());
                madeFolders.insert(parent);
            }
            if (QFileInfo::exists(target)) {
                reject(QStringLiteral("a second entry of the same name"));
                continue;
            }
            writeEntry(archive.get(), zip_uint64_t(i), zipPath, name, target, context, buffer);
            if (context.onBytesWritten)
                context.onBytesWritten(context.writtenBytes);
        }
        garminArchiveLog().info(QStringLiteral("Successfully extracted %1 files to %2").arg(count).arg(directory));
    } catch (const std::exception &e) {
        garminArchiveLog().error(QStringLiteral("Failed to extract zip file: %1").arg(zipPath),
                                 QString::fromUtf8(e.what()));
        cleanupTempDirectory(directory);
        throw;
    }
    return directory;
}

std::vector<std::pair<QString, QString>>
GarminArchiveUtils::extractAllZipsInDirectory(const QString &path, int nesting, ArchiveExtractionContext &context)
{
    try {
        if (!QFileInfo(path).isDir())
            throw std::runtime_error(QStringLiteral("Directory does not exist: %1").arg(path).toStdString());
        const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files, QDir::Name);
        QFileInfoList zips;
        for (const QFileInfo &entry : entries) {
            if (isZipFile(entry.fileName()))
                zips.append(entry);
        }
        garminArchiveLog().debug(QStringLiteral("Found %1 zip files in %2").arg(zips.size()).arg(path));
        std::vector<std::pair<QString, QString>> extracted;
        for (const QFileInfo &zip : zips)
            extracted.emplace_back(zip.fileName(), extractZipToTemp(zip.filePath(), nesting, context));
        return extracted;
    } catch (const std::exception &e) {
        garminArchiveLog().error(QStringLiteral("Failed to extract zips in directory: %1").arg(path),
                                 QString::fromUtf8(e.what()));
        throw;
    }
}

void GarminArchiveUtils::cleanupTempDirectories(const QStringList &paths)
{
    for (const QString &path : paths)
        cleanupTempDirectory(path);
}

void GarminArchiveUtils::cleanupTempDirectory(const QString &path)
{
    QDir directory(path);
    if (!directory.exists())
        return;
    if (directory.removeRecursively())
        garminArchiveLog().debug(QStringLiteral("Cleaned up temporary directory: %1").arg(path));
    else
        garminArchiveLog().warning(QStringLiteral("Failed to clean up temporary directory: %1").arg(path));
}

} // namespace zavoriz
