#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"

#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/process_ended.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace zavoriz {

namespace {

Logger garminArchiveLog()
{
    return getLogger(QStringLiteral("garmin_archive"));
}

// When this process started (Linux: its start in clock ticks after boot, plus the boot time);
// the first call's time where that cannot be read.
QDateTime processStartTime()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile system(QStringLiteral("/proc/stat"));
    if (stat.open(QIODevice::ReadOnly) && system.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // Fields after the command name (which may hold spaces) start after its last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        qint64 bootSeconds = 0;
        for (const QByteArray &row : system.readAll().split('\n'))
            if (row.startsWith("btime "))
                bootSeconds = row.mid(6).trimmed().toLongLong();
        const long ticks = ::sysconf(_SC_CLK_TCK);
        bool ok = false;
        const qint64 startTicks = fields.size() > 19 ? fields[19].toLongLong(&ok) : 0; // field 22: starttime
        if (ok && bootSeconds > 0 && ticks > 0)
            return QDateTime::fromMSecsSinceEpoch(bootSeconds * 1000 + startTicks * 1000 / ticks, Qt::UTC);
    }
    return QDateTime::currentDateTimeUtc();
}

struct ZipArchiveCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipEntryCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// An entry's name as messages show it: a very long one keeps its start and its end.
QString shortEntryName(const QString &name)
{
    constexpr qsizetype kShown = 120;
    if (name.size() <= kShown)
        return name;
    return name.left(80) + QStringLiteral("…(%1 characters)…").arg(name.size()) + name.right(30);
}

// Why the file system cannot hold a path, by its name alone (empty when it can): a part longer
// than a name may be, or the whole longer than a path may be. It is asked before anything is
// made, so an entry of a chain of folders deeper than a path can reach is refused at once, its
// name never handed to the file system (which would walk the chain once for every try).
QString unholdableNameProblem(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    bool tooLong = encoded.size() >= PATH_MAX;
    for (qsizetype start = 0; !tooLong && start < encoded.size();) {
        qsizetype end = encoded.indexOf('/', start);
        if (end < 0)
            end = encoded.size();
        tooLong = end - start > NAME_MAX;
        start = end + 1;
    }
    if (!tooLong)
        return {};
    return QStringLiteral("a name this file system cannot hold (%1)")
        .arg(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
}

// Why a folder of an entry cannot be made below the extraction folder when the cause is the
// archive's names (empty when it is the file system's own failure): a name part is longer than
// the file system allows, or a part of the path is a file the archive wrote.
QString unwritableFolderProblem(const QString &root, const QString &folder)
{
    if (const QString problem = unholdableNameProblem(folder); !problem.isEmpty())
        return problem;
    QString path = root;
    for (const QString &part : folder.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            return QStringLiteral("a folder where the archive has a file of the same name");
    }
    return {};
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// What is wrong with an archive whose file exists but that libzip refuses with "No such file":
// it says so for a list of entries whose sizes or offsets point past what the file holds, as
// a size of 0xFFFFFFFF without the ZIP64 field that must then give the real one.
QString damagedDirectoryText(const QString &zipPath)
{
    QFile file(zipPath);
    const QString generic =
        QStringLiteral("its list of entries is damaged (an entry's size or place does not fit the file)");
    if (!file.open(QIODevice::ReadOnly))
        return generic;
    // The end record is in the last 64 KiB + 22 bytes.
    const qint64 tail = std::min<qint64>(file.size(), 65557);
    file.seek(file.size() - tail);
    const QByteArray end = file.read(tail);
    const qsizetype at = end.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (at < 0 || at + 22 > end.size())
        return generic;
    const auto u16 = [](const QByteArray &b, qsizetype i) {
        return uint32_t(uchar(b[i])) | (uint32_t(uchar(b[i + 1])) << 8);
    };
    const auto u32 = [&](const QByteArray &b, qsizetype i) { return u16(b, i) | (u16(b, i + 2) << 16); };
    const uint32_t directorySize = u32(end, at + 12);
    const uint32_t directoryOffset = u32(end, at + 16);
    if (directorySize > (uint32_t(64) << 20) || !file.seek(directoryOffset))
        return generic;
    const QByteArray directory = file.read(directorySize);
    for (qsizetype i = 0; i + 46 <= directory.size();) {
        if (directory.mid(i, 4) != QByteArray("PK\x01\x02", 4))
            break;
        const uint32_t nameLength = u16(directory, i + 28);
        const uint32_t extraLength = u16(directory, i + 30);
        const uint32_t commentLength = u16(directory, i + 32);
        const QString name = shortEntryName(QString::fromUtf8(directory.mid(i + 46, nameLength)));
        const QByteArray extra = directory.mid(i + 46 + nameLength, extraLength);
        bool zip64 = false;
        for (qsizetype e = 0; e + 4 <= extra.size(); e += 4 + u16(extra, e + 2))
            zip64 = zip64 || u16(extra, e) == 0x0001;
        const char *field = u32(directory, i + 24) == 0xFFFFFFFFu   ? "a size"
                            : u32(directory, i + 20) == 0xFFFFFFFFu ? "a compressed size"
                            : u32(directory, i + 42) == 0xFFFFFFFFu ? "an offset"
                                                                    : nullptr;
        if (field && !zip64)
            return QStringLiteral(
                       "entry %1 declares %2 of 0xFFFFFFFF without the ZIP64 field that must then give "
                       "the real one")
                .arg(name, QLatin1String(field));
        i += 46 + nameLength + extraLength + commentLength;
    }
    return generic;
}

QString byteLimitText(uint64_t bytes)
{
    return byteSizeText(qint64(std::min<uint64_t>(bytes, uint64_t(std::numeric_limits<qint64>::max()))));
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

// A descriptor owned by one holder at a time: closed when its holder goes, unless released.
class OwnedFile {
public:
    OwnedFile() = default;
    explicit OwnedFile(int fd) : m_fd(fd) {}
    OwnedFile(OwnedFile &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    OwnedFile &operator=(OwnedFile &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    OwnedFile(const OwnedFile &) = delete;
    OwnedFile &operator=(const OwnedFile &) = delete;
    ~OwnedFile() { reset(); }

    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    void reset()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

    int m_fd = -1;
};

// A file entry that passed the checks: the calling thread has made its (empty) file and hands it
// open to the thread that inflates the entry into it, so each file is opened once.
struct PlannedFile {
    size_t position = 0; // among the archive's planned files, in archive order
    zip_uint64_t index = 0;
    OwnedFile file;
    QByteArray target; // the file's path, as the file system names it

    QString targetText() const { return QFile::decodeName(target); }
};

// An entry's name as the archive holds it (the checks read it the same way).
QString entryName(zip_t *archive, zip_uint64_t index)
{
    const char *rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    return rawName ? QString::fromUtf8(rawName) : QString();
}

// An entry that a thread gave up because an earlier entry failed.
struct EntryAbandoned {};

// What the threads that inflate the entries of one archive share. The calling thread plans the
// entries in archive order (checks the names, makes the folders and the files) a few files ahead
// of the threads that inflate them, so a planned file waits open for its entry and at most a
// window of files is open at once. Entries are taken in archive order; a failure makes the
// threads give up the entries after the failed one, and the failure first in archive order is
// the one reported, whatever thread met it.
class SharedUnpacking {
public:
    SharedUnpacking(const QString &zipPath, const ArchiveExtractionContext &context)
        : zipPath(zipPath), context(context),
          totalLimit(std::min(context.budgetBytes, context.limits.maxTotalBytes)),
          written(context.writtenBytes)
    {
    }

    // The planning thread alone: files planned so far, and those that wait for a thread.
    size_t planned() const { return m_planned; }
    size_t waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting.size();
    }
    // The planning thread: a file made for an entry waits for a thread to inflate it.
    void add(zip_uint64_t index, OwnedFile file, QByteArray target)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back({m_planned++, index, std::move(file), std::move(target)});
        }
        m_ready.notify_one();
    }
    // The planning thread: no file comes after the ones added.
    void finishPlanning()
    {
        {
            std::lock_guard lock(m_mutex);
            m_planningDone = true;
        }
        m_ready.notify_all();
    }

    // The next file to inflate, none when all are taken or a failure came before (its file is
    // closed). With `wait`, waits while the planning thread may still add one.
    std::optional<PlannedFile> take(bool wait)
    {
        std::unique_lock lock(m_mutex);
        if (wait)
            m_ready.wait(lock, [this] { return !m_waiting.empty() || m_planningDone; });
        if (m_waiting.empty())
            return std::nullopt;
        PlannedFile file = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (file.position > m_failedAt.load())
            return std::nullopt;
        return file;
    }
    // After all threads have finished: closes the files after a failure, never inflated.
    void dropWaiting()
    {
        std::lock_guard lock(m_mutex);
        m_waiting.clear();
    }
    bool isAbandoned(size_t position) const { return position > m_failedAt.load(); }
    bool hasFailed() const { return m_failedAt.load() != SIZE_MAX; }
    void fail(size_t position, std::exception_ptr error)
    {
        std::lock_guard lock(m_mutex);
        if (position >= m_failurePosition)
            return;
        m_failurePosition = position;
        m_failure = std::move(error);
        m_failedAt.store(position);
    }
    // After all threads have finished.
    size_t failurePosition() const { return m_failurePosition; }
    std::exception_ptr failure() const { return m_failure; }

    const QString &zipPath;
    const ArchiveExtractionContext &context;
    const uint64_t totalLimit;
    std::atomic<uint64_t> written; // by the whole import so far

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<PlannedFile> m_waiting; // in archive order
    size_t m_planned = 0;
    bool m_planningDone = false;
    std::atomic<size_t> m_failedAt{SIZE_MAX};
    size_t m_failurePosition = SIZE_MAX;
    std::exception_ptr m_failure;
};

constexpr size_t kEntryBufferBytes = size_t(1) << 20;
// What an entry is inflated into before it is written, left uninitialised: an entry takes only
// the pages it fills (most files of an export are far smaller than the buffer).
using EntryBuffer = std::unique_ptr<char[]>;
EntryBuffer newEntryBuffer()
{
    return EntryBuffer(new char[kEntryBufferBytes]);
}
constexpr int kMostUnpackingThreads = 4;

QThreadPool &unpackingPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(kMostUnpackingThreads - 1);
        p->setObjectName(QStringLiteral("archive unpacking"));
        return p;
    }();
    return *pool;
}

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void writeAll(int fd, const char *data, size_t size, const PlannedFile &file)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                         .arg(file.targetText(), systemErrorText(n < 0 ? errno : ENOSPC))
                                         .toStdString());
        data += n;
        size -= size_t(n);
    }
}

// Inflates one entry into its file, counting what is inflated against the limits.
void writeEntry(zip_t *archive, SharedUnpacking &shared, PlannedFile &file, EntryBuffer &buffer)
{
    const size_t position = file.position;
    const ArchiveExtractionContext &context = shared.context;
    std::unique_ptr<zip_file_t, ZipEntryCloser> entry(zip_fopen_index(archive, file.index, 0));
    if (!entry)
        throw std::runtime_error(
            QStringLiteral("Cannot read entry %1 of %2: %3")
                .arg(entryName(archive, file.index), shared.zipPath, QString::fromUtf8(zip_strerror(archive)))
                .toStdString());
    uint64_t entryBytes = 0;
    for (;;) {
        if (context.isCancelled())
            throw ArchiveCancelledError("The import was cancelled");
        if (shared.isAbandoned(position))
            throw EntryAbandoned{};
        const zip_int64_t n = zip_fread(entry.get(), buffer.get(), kEntryBufferBytes);
        if (n < 0)
            throw std::runtime_error(QStringLiteral("Cannot read entry %1 of %2: %3")
                                         .arg(entryName(archive, file.index), shared.zipPath,
                                              QString::fromUtf8(zip_file_strerror(entry.get())))
                                         .toStdString());
        if (n == 0)
            break;
        entryBytes += uint64_t(n);
        const uint64_t written = shared.written.fetch_add(uint64_t(n)) + uint64_t(n);
        if (entryBytes > context.limits.maxEntryBytes)
            throw ArchiveLimitError(
                QStringLiteral("Entry %1 of %2 unpacks to more than %3 (the limit of one entry)")
                    .arg(entryName(archive, file.index), shared.zipPath,
                         byteLimitText(context.limits.maxEntryBytes))
                    .toStdString());
        if (written > shared.totalLimit)
            throw ArchiveLimitError(
                QStringLiteral(
                    "Entry %1 of %2 takes the import beyond %3 unpacked (the limit is %4 times the "
                    "archive's size, at most %5)")
                    .arg(entryName(archive, file.index), shared.zipPath, byteLimitText(shared.totalLimit))
                    .arg(context.limits.maxTotalRatio)
                    .arg(byteLimitText(context.limits.maxTotalBytes))
                    .toStdString());
        writeAll(file.file.fd(), buffer.get(), size_t(n), file);
    }
    if (::close(file.file.release()) != 0)
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                     .arg(file.targetText(), systemErrorText(errno))
                                     .toStdString());
}

// Inflates one planned entry; a failure is kept for the end. The calling thread reports the
// progress after each of its own.
void unpackEntry(zip_t *archive, SharedUnpacking &shared, PlannedFile &file, EntryBuffer &buffer,
                 bool reportsProgress) noexcept
{
    try {
        writeEntry(archive, shared, file, buffer);
        if (reportsProgress && shared.context.onBytesWritten)
            shared.context.onBytesWritten(shared.written.load());
    } catch (const EntryAbandoned &) {
    } catch (...) {
        shared.fail(file.position, std::current_exception());
    }
}

int unpackingThreads(const ArchiveExtractionContext &context, zip_int64_t entries)
{
    const int wanted = context.threads > 0
                           ? context.threads
                           : std::clamp(QThread::idealThreadCount(), 1, kMostUnpackingThreads);
    return int(std::min<zip_int64_t>(zip_int64_t(std::max(wanted, 1)), std::max<zip_int64_t>(entries, 1)));
}

// Files planned ahead of the threads that inflate them, per thread.
constexpr size_t kWaitingFilesPerThread = 8;

// Plans the entries with `plan` (the calling thread, in archive order) and inflates them with the
// calling thread and helpers, each helper on an archive handle of its own (a handle serves one
// thread). `plan` adds the file of an entry that passed its checks; what it throws ends the
// planning, and the files planned before are still inflated. Gives the position of the failure
// of inflating reported (SIZE_MAX for none), that failure, and the planning's failure.
template <typename Plan>
std::tuple<size_t, std::exception_ptr, std::exception_ptr>
unpackFiles(zip_t *archive, SharedUnpacking &shared, ArchiveExtractionContext &context,
            zip_int64_t entryCount, const Plan &plan)
{
    EntryBuffer buffer = newEntryBuffer();
    const int threads = unpackingThreads(context, entryCount);
    const int helpers = threads - 1;
    std::latch helpersDone(helpers);
    const QByteArray encodedPath = QFile::encodeName(shared.zipPath);
    // A helper starts when there is a file for it: the n-th helper once n + 1 files are planned,
    // so an archive of one file is unpacked by the calling thread alone.
    int started = 0;
    const auto startHelpers = [&] {
        for (; started < helpers && shared.planned() > size_t(started) + 1; ++started) {
            unpackingPool().start([&shared, &helpersDone, &encodedPath, entryCount] {
                // A helper that cannot have a handle or a buffer, or finds the archive changed,
                // leaves the work to the others: the calling thread takes entries until none is
                // left.
                try {
                    int errorCode = 0;
                    std::unique_ptr<zip_t, ZipArchiveCloser> own(
                        zip_open(encodedPath.constData(), ZIP_RDONLY, &errorCode));
                    if (own && zip_get_num_entries(own.get(), 0) == entryCount) {
                        EntryBuffer ownBuffer = newEntryBuffer();
                        while (std::optional<PlannedFile> file = shared.take(true))
                            unpackEntry(own.get(), shared, *file, ownBuffer, false);
                    }
                } catch (...) {
                }
                helpersDone.count_down();
            });
        }
    };
    std::exception_ptr planningFailure;
    const size_t window = kWaitingFilesPerThread * size_t(threads);
    zip_int64_t next = 0;
    try {
        // Plans while the window has room, else inflates the first waiting file itself.
        while (next < entryCount && !planningFailure && !shared.hasFailed()) {
            if (shared.waiting() < window) {
                try {
                    plan(zip_uint64_t(next));
                } catch (...) {
                    planningFailure = std::current_exception();
                }
                ++next;
                startHelpers();
                continue;
            }
            if (std::optional<PlannedFile> file = shared.take(false))
                unpackEntry(archive, shared, *file, buffer, true);
        }
    } catch (...) {
        // Only the window's bookkeeping can fail here (no memory): the helpers must still end.
        if (!planningFailure)
            planningFailure = std::current_exception();
    }
    shared.finishPlanning();
    helpersDone.count_down(helpers - started); // those never started
    while (std::optional<PlannedFile> file = shared.take(false))
        unpackEntry(archive, shared, *file, buffer, true);
    helpersDone.wait();
    shared.dropWaiting();
    context.writtenBytes = shared.written.load();
    if (!shared.failure() && shared.planned() > 0 && context.onBytesWritten)
        context.onBytesWritten(context.writtenBytes);
    return {shared.failurePosition(), shared.failure(), planningFailure};
}

} // namespace

GarminArchiveUtils::PathType GarminArchiveUtils::getPathType(const QString &path)
{
    const QFileInfo info(path); // QFileInfo follows symbolic links
    if (info.isDir())
        return PathType::Directory;
    if (info.isFile())
        return PathType::File;
    return PathType::NotFound;
}

QStringList GarminArchiveUtils::filesByName(const QString &folder)
{
    QStringList names = fileNamesByName(folder);
    const QDir dir(folder);
    for (QString &name : names)
        name = dir.filePath(name);
    return names;
}

QStringList GarminArchiveUtils::fileNamesByName(const QString &folder)
{
    QStringList names;
    QDirIterator entries(folder, QDir::Files);
    while (entries.hasNext()) {
        entries.next();
        names.append(entries.fileName());
    }
    // QDir::Name without IgnoreCase or LocaleAware: the names' UTF-16 units compared in order.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    return names;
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
    static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
    const QStringList segments = name.split(separator);
    if (segments.contains(QStringLiteral("..")))
        return QStringLiteral("a \"..\" segment in the name");
    return {};
}

QString GarminArchiveUtils::extractZipToTemp(const QString &zipPath, int nesting,
                                             ArchiveExtractionContext &context, const QString &prefix)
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
    if (nesting <= 1) {
        context.budgetBytes += context.limits.maxTotalRatio * uint64_t(zipInfo.size());
        removeAbandonedExtractions();
    }

    // The process id in the name tells a later import whether the folder's import still runs.
    QTemporaryDir temporary(QDir::tempPath() + QLatin1Char('/') + prefix + QString::number(::getpid()) +
                            QStringLiteral("_XXXXXX"));
    if (!temporary.isValid())
        throw std::runtime_error(QStringLiteral("Cannot create a temporary directory: %1")
                                     .arg(temporary.errorString())
                                     .toStdString());
    temporary.setAutoRemove(false);
    const QString directory = QDir(temporary.path()).canonicalPath();
    context.createdDirectories.append(directory);
    garminArchiveLog().debug(QStringLiteral("Extracting %1 to %2").arg(zipPath, directory));

    try {
        int errorCode = 0;
        std::unique_ptr<zip_t, ZipArchiveCloser> archive(
            zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &errorCode));
        if (!archive)
            throw std::runtime_error(QStringLiteral("Cannot read the archive %1: %2")
                                         .arg(zipPath, errorCode == ZIP_ER_NOENT
                                                           ? damagedDirectoryText(zipPath)
                                                           : zipErrorText(errorCode))
                                         .toStdString());
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        if (count < 0)
            throw std::runtime_error(QStringLiteral("Cannot read the archive %1").arg(zipPath).toStdString());
        context.entryCount += uint64_t(count);
        if (context.entryCount > context.limits.maxEntries)
            throw ArchiveLimitError(
                QStringLiteral("Archive %1 brings the import to %2 entries (the limit is %3)")
                    .arg(zipPath)
                    .arg(context.entryCount)
                    .arg(context.limits.maxEntries)
                    .toStdString());
        // The names are checked and the folders and files made in archive order, so a
        // duplicate or a clash of a file with a folder is met as one at a time would meet it.
        const QDir root(directory);
        QSet<QString> madeFolders{directory};
        SharedUnpacking shared(zipPath, context);
        std::vector<std::pair<size_t, ArchiveRejection>> rejections; // after how many files
        const auto plan = [&](zip_uint64_t i) {
            const QString name = entryName(archive.get(), i);
            auto reject = [&](const QString &reason) {
                rejections.emplace_back(shared.planned(),
                                        ArchiveRejection{zipPath, shortEntryName(name), reason});
            };
            if (const QString problem = entryNameProblem(name); !problem.isEmpty()) {
                reject(problem);
                return;
            }
            if (isLinkEntry(archive.get(), i)) {
                reject(QStringLiteral("a link entry"));
                return;
            }
            QString relative = name;
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString target = QDir::cleanPath(root.filePath(relative));
            if (!target.startsWith(directory + QLatin1Char('/'))) {
                reject(QStringLiteral("a name outside the extraction folder"));
                return;
            }
            if (const QString problem = unholdableNameProblem(target); !problem.isEmpty()) {
                reject(problem);
                return;
            }
            // Makes a folder with its parents; false when the archive's names are why it cannot be
            // (the entry is then rejected).
            const auto makeFolder = [&](const QString &folder) {
                if (root.mkpath(folder))
                    return true;
                if (const QString problem = unwritableFolderProblem(directory, folder); !problem.isEmpty()) {
                    reject(problem);
                    return false;
                }
                throw std::runtime_error(
                    QStringLiteral("Cannot create %1").arg(shortEntryName(folder)).toStdString());
            };
            if (relative.endsWith(QLatin1Char('/'))) {
                makeFolder(target);
                return;
            }
            const QString parent = QFileInfo(target).path();
            if (!madeFolders.contains(parent)) {
                if (!makeFolder(parent))
                    return;
                madeFolders.insert(parent);
            }
            const QByteArray encodedTarget = QFile::encodeName(target);
            const int fd =
                ::open(encodedTarget.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) {
                reject(QStringLiteral("a second entry of the same name"));
                return;
            }
            if (fd < 0 && (errno == EISDIR || errno == ENAMETOOLONG || errno == ENOTDIR || errno == EILSEQ ||
                           errno == EINVAL)) {
                reject(errno == EISDIR ? QStringLiteral("a second entry of the same name")
                                       : QStringLiteral("a name this file system cannot hold (%1)")
                                             .arg(systemErrorText(errno)));
                return;
            }
            if (fd < 0)
                throw std::runtime_error(QStringLiteral("Cannot create %1: %2")
                                             .arg(shortEntryName(target), systemErrorText(errno))
                                             .toStdString());
            shared.add(i, OwnedFile(fd), encodedTarget);
        };
        const auto [failedAt, failure, planningFailure] =
            unpackFiles(archive.get(), shared, context, count, plan);
        for (auto &[position, rejection] : rejections) {
            if (position > failedAt)
                break; // after the entry that failed: never reached
            garminArchiveLog().warning(
                QStringLiteral("Skipped entry %1 of %2: %3").arg(rejection.entry, zipPath, rejection.reason));
            context.rejections.push_back(std::move(rejection));
        }
        if (failure)
            std::rethrow_exception(failure);
        if (planningFailure)
            std::rethrow_exception(planningFailure);
        garminArchiveLog().info(
            QStringLiteral("Successfully extracted %1 files to %2").arg(count).arg(directory));
        context.unpackedArchives.append(zipPath);
    } catch (const std::exception &e) {
        garminArchiveLog().error(QStringLiteral("Failed to extract zip file: %1").arg(zipPath),
                                 QString::fromUtf8(e.what()));
        cleanupTempDirectory(directory);
        throw;
    }
    return directory;
}

std::vector<std::pair<QString, QString>>
GarminArchiveUtils::extractAllZipsInDirectory(const QString &path, int nesting,
                                              ArchiveExtractionContext &context)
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

int GarminArchiveUtils::removeAbandonedExtractions()
{
    static const QDateTime processStart = processStartTime();
    static const QRegularExpression ours(QStringLiteral("^(garmin|polar)_extract_(?:(\\d+)_)?[A-Za-z0-9]+$"));
    int removed = 0;
    const QDir temp(QDir::tempPath());
    for (const QFileInfo &folder :
         temp.entryInfoList({QStringLiteral("garmin_extract_*"), QStringLiteral("polar_extract_*")},
                            QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = ours.match(folder.fileName());
        if (!match.hasMatch())
            continue;
        bool abandoned = false;
        if (match.capturedLength(2) > 0) {
            bool ok = false;
            const qint64 pid = match.captured(2).toLongLong(&ok);
            // A process that does not run any more; a live one keeps its folder.
            abandoned = ok && processHasEnded(pid);
        } else {
            abandoned = folder.lastModified().toUTC() < processStart;
        }
        if (!abandoned)
            continue;
        garminArchiveLog().info(QStringLiteral("Removing the extraction folder an earlier import left: %1")
                                    .arg(folder.filePath()));
        cleanupTempDirectory(folder.filePath());
        ++removed;
    }
    return removed;
}

void GarminArchiveUtils::cleanupTempDirectories(const QStringList &paths)
{
    for (const QString &path : paths)
        cleanupTempDirectory(path);
}

struct ExtractedFileRemover::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QByteArray> waiting; // file system names
    bool finishing = false;
    std::thread thread;
};

ExtractedFileRemover::ExtractedFileRemover(const QStringList &folders)
{
    for (const QString &folder : folders)
        if (!folder.isEmpty())
            m_prefixes.append(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

ExtractedFileRemover::~ExtractedFileRemover()
{
    finish();
}

bool ExtractedFileRemover::holds(const QString &path) const
{
    // A name of ".." could lead out of a folder: such a path is never taken.
    if (path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/..")))
        return false;
    return std::any_of(m_prefixes.begin(), m_prefixes.end(), [&path](const QString &prefix) {
        return path.size() > prefix.size() && path.startsWith(prefix);
    });
}

void ExtractedFileRemover::remove(const QString &path)
{
    if (!holds(path))
        return;
    if (!m_shared) {
        auto shared = std::make_shared<Shared>();
        try {
            shared->thread = std::thread([state = shared.get()] {
                std::unique_lock lock(state->mutex);
                for (;;) {
                    state->wake.wait(lock, [state] { return state->finishing || !state->waiting.empty(); });
                    if (state->waiting.empty())
                        return;
                    const QByteArray name = std::move(state->waiting.front());
                    state->waiting.pop_front();
                    lock.unlock();
                    ::unlink(name.constData()); // a failure leaves the file to the folder's removal
                    lock.lock();
                }
            });
        } catch (const std::system_error &) {
            return; // no thread: the folder's removal takes the file
        }
        m_shared = std::move(shared);
    }
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_shared->mutex);
        wasEmpty = m_shared->waiting.empty();
        m_shared->waiting.push_back(QFile::encodeName(path));
    }
    // The thread waits only for an empty queue: while it has files it takes the next itself.
    if (wasEmpty)
        m_shared->wake.notify_one();
}

void ExtractedFileRemover::finish()
{
    if (!m_shared)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->finishing = true;
    }
    m_shared->wake.notify_one();
    m_shared->thread.join();
    m_shared.reset();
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
