/*
 * Keeps dashboards as JSON files, one per name, in a folder of the settings directory, and moves
 * those of an older single file there. The asynchronous methods go through run(), which posts a
 * task to the queue and returns a future; inside the task the directory is resolved and the static
 * functions ending in In do the file work. Reading answers an undecodable file with an empty
 * dashboard and a log entry, while writing throws DashboardFileError, which run() places in the
 * future. Before a write or a retire takes the place of an undecodable file, that file is kept
 * under a backup path.
 */
#include "home/dashboard/dashboard_repository.h"

#include "core/value.h"
#include "settings/settings_repository.h"
#include "utils/atomic_file.h"
#include "utils/await_future.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/serial_task_queue.h"
#include "utils/then_in.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <optional>
#include <type_traits>

namespace zavoriz {

namespace {

Logger dashboardFilesLogger() { return getLogger(QStringLiteral("Dashboards")); }

QString dashboardsFolder(const QString &settingsDirectory)
{
    return QDir(settingsDirectory).filePath(QStringLiteral("dashboards"));
}

QString dashboardPath(const QString &settingsDirectory, const QString &name)
{
    return QDir(dashboardsFolder(settingsDirectory)).filePath(name + QStringLiteral(".json"));
}

// Lies directly in the settings directory, beside the dashboards folder, so listing that folder
// does not meet it.
QString oldSingleFilePath(const QString &settingsDirectory)
{
    return QDir(settingsDirectory).filePath(QStringLiteral("dashboard.json"));
}

// The widgets of a dashboard file's text, or none (with the reason) when it is not an array of
// objects. An empty text is an empty dashboard.
std::optional<std::vector<ZavorizWidget>> decodeDashboard(const QByteArray &text, QString *error)
{
    // Callers rely on the difference between an empty vector and none: the first is a valid
    // dashboard without widgets, the second marks a file that must be kept before it is replaced.
    // The error pointer is written without a check and must not be null.
    if (text.isEmpty())
        return std::vector<ZavorizWidget>{};
    const std::optional<Value> document = Value::parseJson(text, error);
    if (!document)
        return std::nullopt;
    if (!document->isList()) {
        *error = QStringLiteral("the file does not hold a JSON array");
        return std::nullopt;
    }
    std::vector<ZavorizWidget> widgets;
    widgets.reserve(document->size());
    for (const Value &element : document->asList()) {
        // One wrong element rejects the whole text: [{}, 5] gives none, not a dashboard with one
        // widget. A shortened result would pass as readable, and the next save would lose the
        // rest.
        if (!element.isMap()) {
            *error = QStringLiteral("an element of the array is not an object");
            return std::nullopt;
        }
        widgets.push_back(ZavorizWidget::fromMap(element));
    }
    return widgets;
}

// Returns the bytes, or none with the reason in error, which must not be null. The limit is 16
// shifted by 20 bits, that is 16,777,216 bytes; a larger file counts as one that could not be
// read.
std::optional<QByteArray> readWholeFile(const QString &path, QString *error)
{
    // A dashboard is its widgets' configurations; an import text may hold 10 MB of them.
    constexpr qint64 kMaxDashboardFileBytes = qint64(16) << 20;
    BoundedFileRead read = readFileUpTo(path, kMaxDashboardFileBytes);
    if (!read.ok()) {
        *error = read.status == BoundedFileRead::Status::Missing
                     ? QStringLiteral("Could not read %1: no such file").arg(path)
                     : read.error;
        return std::nullopt;
    }
    return std::move(read.bytes);
}

// Keeps an existing file that does not read as a dashboard beside it before it is replaced.
void keepUnreadableFile(const QString &path, const QString &name)
{
    if (!QFileInfo(path).isFile())
        return;
    QString error;
    const std::optional<QByteArray> text = readWholeFile(path, &error);
    // A file that decodes needs no backup. After a failed read or a failed decode, error holds the
    // reason for the log entry below.
    if (text && decodeDashboard(*text, &error))
        return;
    const QString backup = freeBackupPath(path);
    // Copies rather than renames, so the original stays at its path until the new content replaces
    // it. When the copy fails the exception stops the save, because going on would destroy the
    // only copy.
    if (!QFile::copy(path, backup))
        throw DashboardFileError(QStringLiteral("Could not keep the unreadable dashboard file %1 as %2; not writing over it")
                                     .arg(path, backup)
                                     .toStdString());
    dashboardFilesLogger().warning(
        QStringLiteral("Dashboard %1 did not read; kept its file as %2 before saving").arg(name, backup), error);
}

// The old single file's dashboards replace files of their names; one that holds widgets of its
// own is kept beside it first, so migrating never costs a dashboard edited since. (A file that
// does not read is kept by the write itself.)
void keepReplacedDashboard(const QString &settingsDirectory, const QString &name)
{
    const QString path = dashboardPath(settingsDirectory, name);
    if (!QFileInfo(path).isFile())
        return;
    QString error;
    const std::optional<QByteArray> text = readWholeFile(path, &error);
    const std::optional<std::vector<ZavorizWidget>> widgets =
        text ? decodeDashboard(*text, &error) : std::nullopt;
    // An empty dashboard has nothing worth keeping. An unreadable one also returns here, since
    // writeDashboardIn() makes its backup through keepUnreadableFile(), and two copies would
    // result otherwise.
    if (!widgets || widgets->empty())
        return;
    const QString backup = freeBackupPath(path);
    if (!QFile::copy(path, backup))
        throw DashboardFileError(
            QStringLiteral("Could not keep the dashboard file %1 as %2; not migrating over it")
                .arg(path, backup)
                .toStdString());
    dashboardFilesLogger().warning(
        QStringLiteral("Dashboard %1 is replaced by the one of the old dashboard file; kept its file as %2")
            .arg(name, backup));
}

// Moves the old file away from the path where migrateIn() looks, so the same failure is not met
// again at the next migration. If the rename fails the file stays and the next run tries it again.
void setOldFileAside(const QString &path, const QString &why)
{
    const QString backup = freeBackupPath(path);
    if (QFile::rename(path, backup))
        dashboardFilesLogger().error(QStringLiteral("%1; kept the old dashboard file as %2").arg(why, backup));
    else
        dashboardFilesLogger().error(QStringLiteral("%1; could not rename %2, leaving it in place").arg(why, path));
}

QFuture<QString> systemSettingsDirectory() { return getZavorizSettingsDirectory(); }

}  // namespace

// Returns the reason a name cannot be used, or an empty string when it can. The name becomes part
// of a file path, so separators are refused: they would lead out of the dashboards folder. The
// functions that read, write, delete or list a dashboard check names through this one.
QString dashboardNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("A dashboard needs a name");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot name a dashboard").arg(name);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("A dashboard name cannot hold a slash or a backslash");
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A dashboard name cannot hold control characters");
    }
    // The length is counted in UTF-8 bytes, not characters: 128 times "é" is 256 bytes and is
    // refused, while 255 plain letters pass.
    if (name.toUtf8().size() > 255)
        return QStringLiteral("A dashboard name can be at most 255 bytes long");
    return {};
}

DashboardRepository::DashboardRepository() : DashboardRepository(systemSettingsDirectory) {}

DashboardRepository::DashboardRepository(DirectoryProvider settingsDirectory)
    : m_settingsDirectory(std::move(settingsDirectory)), m_queue(std::make_shared<SerialTaskQueue>())
{
}

// Runs work with the settings directory as a task on the queue and delivers its result or
// exception through the returned future. The task captures the promise, the directory's future and
// the work, but not this, so it does not touch the repository object when it runs later.
template <typename T> QFuture<T> DashboardRepository::run(std::function<T(const QString &)> work) const
{
    // QPromise cannot be copied, so the task shares it through a pointer.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QFuture<QString> directory = m_settingsDirectory();
    m_queue->post([promise, directory, work = std::move(work)]() mutable {
        try {
            // Resolved within the try block, so an unknown settings folder reaches the caller as a
            // failed future, like an error of the work itself.
            const QString dir = resultOrThrow(directory, "The settings folder is not known");
            // A void result has no value to add; finish() alone completes such a future.
            if constexpr (std::is_void_v<T>)
                work(dir);
            else
                promise->addResult(work(dir));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after success and after an exception alike; without it the future would not
        // complete normally.
        promise->finish();
    });
    return future;
}

QFuture<QStringList> DashboardRepository::listDashboards() const
{
    return run<QStringList>([](const QString &dir) { return listDashboardsIn(dir); });
}

QFuture<std::vector<ZavorizWidget>> DashboardRepository::getDashboardWidgets(const QString &name) const
{
    return run<std::vector<ZavorizWidget>>([name](const QString &dir) { return readDashboardIn(dir, name); });
}

// The name and the widgets are captured by value, because the task may run after the caller's
// references are gone.
QFuture<void> DashboardRepository::writeSingleDashboard(const QString &name, const std::vector<ZavorizWidget> &widgets) const
{
    return run<void>([name, widgets](const QString &dir) { writeDashboardIn(dir, name, widgets); });
}

QFuture<bool> DashboardRepository::deleteDashboard(const QString &name) const
{
    return run<bool>([name](const QString &dir) { return deleteDashboardIn(dir, name); });
}

// Differs from deleteDashboard() for a file that does not decode: this one renames it to a backup
// path, whereas deleteDashboard() removes it.
QFuture<bool> DashboardRepository::retireDashboard(const QString &name) const
{
    return run<bool>([name](const QString &dir) { return deleteDashboardIn(dir, name, true); });
}

// migrateIn() logs its own read and write failures and returns normally, so what mainly arrives at
// this handler is a settings directory that could not be found.
QFuture<void> DashboardRepository::migrateDashboardsNative() const
{
    return ifFailed(run<void>([](const QString &dir) { migrateIn(dir); }), [] {
        dashboardFilesLogger().error(QStringLiteral("Could not find the settings directory to migrate dashboards"));
    });
}

QFuture<DashboardList> DashboardRepository::loadDashboardPlatformSpecific() const
{
    // Migration, listing and reading form one task, so dashboards from the old file are already in
    // the list, and no other task of this queue comes between the steps.
    return run<DashboardList>([](const QString &dir) {
        migrateIn(dir);
        DashboardList dashboards;
        for (const QString &name : listDashboardsIn(dir))
            dashboards.push_back({name, readDashboardIn(dir, name)});
        return dashboards;
    });
}

// Returns the names in no set order. A missing folder means no dashboards yet and is not logged;
// an unreadable one is logged and also gives an empty list.
QStringList DashboardRepository::listDashboardsIn(const QString &settingsDirectory)
{
    const QDir folder(dashboardsFolder(settingsDirectory));
    if (!folder.exists())
        return {};
    if (!folder.isReadable()) {
        dashboardFilesLogger().error(QStringLiteral("Could not list the dashboards in %1").arg(folder.path()));
        return {};
    }
    QStringList names;
    // Hidden files are included because a dashboard name may start with a dot: ".work" is stored
    // as ".work.json", which Unix systems treat as hidden.
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        // The match is case-sensitive because dashboardPath() writes the ending in lower case. The
        // ending has five characters, which chopped(5) takes off below: "Runs.json" becomes
        // "Runs".
        if (!entry.endsWith(QLatin1String(".json"), Qt::CaseSensitive))
            continue;
        // A file such as ".json" names no dashboard: listed, it would show as one that can be
        // neither read, saved nor deleted.
        const QString name = entry.chopped(5);
        if (const QString problem = dashboardNameProblem(name); !problem.isEmpty()) {
            dashboardFilesLogger().warning(
                QStringLiteral("Not listing %1 in %2 as a dashboard").arg(entry, folder.path()), problem);
            continue;
        }
        names.append(name);
    }
    return names;
}

// An unusable name, a missing file and a file that fails to read or decode all give an empty
// vector; only the last is logged. The caller cannot tell them from an empty dashboard, which is
// why writeDashboardIn() examines the file again before it replaces it.
std::vector<ZavorizWidget> DashboardRepository::readDashboardIn(const QString &settingsDirectory, const QString &name)
{
    if (!dashboardNameProblem(name).isEmpty())
        return {};
    const QString path = dashboardPath(settingsDirectory, name);
    if (!QFileInfo(path).isFile())
        return {};
    QString error;
    const std::optional<QByteArray> text = readWholeFile(path, &error);
    std::optional<std::vector<ZavorizWidget>> widgets;
    if (text)
        widgets = decodeDashboard(*text, &error);
    if (!widgets) {
        dashboardFilesLogger().error(QStringLiteral("Failed to load dashboard %1").arg(name), error);
        return {};
    }
    return *std::move(widgets);
}

// Throws DashboardFileError for an unusable name, a failed backup or a failed write. The backup
// comes before the write, since afterwards the old content is gone. The messages are turned into
// UTF-8, which migrateIn() relies on when it logs what().
void DashboardRepository::writeDashboardIn(const QString &settingsDirectory, const QString &name,
                                           const std::vector<ZavorizWidget> &widgets)
{
    const QString problem = dashboardNameProblem(name);
    if (!problem.isEmpty())
        throw DashboardFileError(problem.toStdString());
    const QString path = dashboardPath(settingsDirectory, name);
    keepUnreadableFile(path, name);
    const QString error = writeFileAtomically(path, encodeDashboard(widgets));
    if (!error.isEmpty())
        throw DashboardFileError(error.toStdString());
}

// Returns true when the dashboard's file is gone from its path, and false when the name is
// unusable, there is no such file or the file system refused. Nothing is thrown for these cases.
bool DashboardRepository::deleteDashboardIn(const QString &settingsDirectory, const QString &name, bool keepUnreadable)
{
    if (!dashboardNameProblem(name).isEmpty())
        return false;
    QFile file(dashboardPath(settingsDirectory, name));
    if (!QFileInfo(file.fileName()).isFile())
        return false;
    // Only an undecodable file takes this way; a readable one goes on to the plain removal below.
    // Renaming counts as success because the dashboard no longer exists under its name.
    if (keepUnreadable) {
        QString error;
        const std::optional<QByteArray> text = readWholeFile(file.fileName(), &error);
        if (!text || !decodeDashboard(*text, &error)) {
            const QString backup = freeBackupPath(file.fileName());
            if (!file.rename(backup)) {
                dashboardFilesLogger().error(QStringLiteral("Failed to delete dashboard %1").arg(name), file.errorString());
                return false;
            }
            dashboardFilesLogger().warning(
                QStringLiteral("Dashboard %1 did not read; kept its file as %2").arg(name, backup), error);
            return true;
        }
    }
    if (!file.remove()) {
        dashboardFilesLogger().error(QStringLiteral("Failed to delete dashboard %1").arg(name), file.errorString());
        return false;
    }
    return true;
}

// Works in three stages: read and parse the old file, decode everything in memory, then write one
// file per dashboard. The old file is removed only after everything was written, and the early
// exits decide whether it stays for another attempt or is set aside.
void DashboardRepository::migrateIn(const QString &settingsDirectory)
{
    const QString path = oldSingleFilePath(settingsDirectory);
    if (!QFileInfo(path).isFile())
        return;
    QString error;
    const std::optional<QByteArray> text = readWholeFile(path, &error);
    // A failed read leaves the file in place, so the next call tries again; it may be a passing
    // condition, unlike content that does not parse.
    if (!text) {
        dashboardFilesLogger().error(QStringLiteral("Could not migrate the old dashboards"), error);
        return;
    }
    if (text->isEmpty())
        return;
    const std::optional<Value> document = Value::parseJson(*text, &error);
    if (!document || !document->isMap()) {
        setOldFileAside(path, QStringLiteral("The old dashboard file %1 could not be read (%2)")
                                  .arg(path, document ? QStringLiteral("not a JSON object") : error));
        return;
    }
    // Everything is decoded before the first write, so a malformed entry changes no dashboard
    // file: with {"a": [{}], "b": 5} the old file is set aside and "a" is not written either.
    DashboardList dashboards;
    for (const auto &[name, value] : document->asMap()) {
        if (!value.isList()) {
            setOldFileAside(path, QStringLiteral("The old dashboard file %1 holds a dashboard that is not an array").arg(path));
            return;
        }
        NamedDashboard dashboard{name, {}};
        for (const Value &element : value.asList()) {
            if (!element.isMap()) {
                setOldFileAside(path, QStringLiteral("The old dashboard file %1 holds a widget that is not an object").arg(path));
                return;
            }
            dashboard.widgets.push_back(ZavorizWidget::fromMap(element));
        }
        dashboards.push_back(std::move(dashboard));
    }
    dashboardFilesLogger().debug(QStringLiteral("Migrating %1 dashboards from old format").arg(dashboards.size()));
    bool skipped = false;
    for (const NamedDashboard &dashboard : dashboards) {
        // An unusable name is passed over without stopping the others. The flag keeps the old file
        // from being removed at the end, as it holds the only copy of that dashboard.
        if (!dashboardNameProblem(dashboard.name).isEmpty()) {
            dashboardFilesLogger().warning(QStringLiteral("Not migrating a dashboard with an unusable name"),
                                           dashboardNameProblem(dashboard.name));
            skipped = true;
            continue;
        }
        try {
            // Has to run before the write, while the file about to be replaced still has its
            // content.
            keepReplacedDashboard(settingsDirectory, dashboard.name);
            writeDashboardIn(settingsDirectory, dashboard.name, dashboard.widgets);
        } catch (const std::exception &failure) {
            dashboardFilesLogger().error(
                QStringLiteral("Migrating dashboard %1 failed; keeping the old file to try again").arg(dashboard.name),
                QString::fromUtf8(failure.what()));
            // Stops at the first failure with the old file still in place. Dashboards already
            // written stay; the next attempt writes them again and first keeps copies of those
            // that hold widgets.
            return;
        }
    }
    if (skipped) {
        // Set aside rather than left, because another run would fail on the same names and write
        // the migrated dashboards over later edits.
        setOldFileAside(path, QStringLiteral("Some dashboards of %1 could not be migrated").arg(path));
        return;
    }
    // Removal ends the migration: a file left here would be migrated again by the next call and
    // replace dashboards edited since, though keepReplacedDashboard() would keep copies of them.
    if (QFile::remove(path))
        dashboardFilesLogger().debug(QStringLiteral("Removed the old dashboard file %1").arg(path));
    else
        dashboardFilesLogger().error(QStringLiteral("Could not remove the old dashboard file %1").arg(path));
}

// The counterpart of decodeDashboard(): the widgets become an array of objects in their given
// order. No widgets give an empty array, which decodes to an empty dashboard again.
QByteArray DashboardRepository::encodeDashboard(const std::vector<ZavorizWidget> &widgets)
{
    ValueList list;
    list.reserve(widgets.size());
    for (const ZavorizWidget &widget : widgets)
        list.push_back(widget.toMap());
    return Value(std::move(list)).toJsonText();
}

}  // namespace zavoriz
