#pragma once

#include "core/zavoriz_widget.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zavoriz {

class SerialTaskQueue;

// One named dashboard with its widgets in list order.
struct NamedDashboard {
    QString name;
    std::vector<ZavorizWidget> widgets;
};
// Dashboards in a fixed order (of a folder, a document or a choice).
using DashboardList = std::vector<NamedDashboard>;

// A dashboard file could not be written (an unusable name, a folder or a write that failed).
class DashboardFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a text can name a dashboard file directly in the dashboards folder: not empty, not
// "." or "..", no slash, backslash or control character, at most 255 bytes of UTF-8. The
// reason when it cannot, else an empty text.
QString dashboardNameProblem(const QString &name);

// The dashboard files: `<settings directory>/dashboards/<name>.json`, each a compact JSON array
// of widget maps, plus the migration of the older single file `<settings directory>/dashboard.json`
// (an object of name -> widget array). Holds no state but where the settings directory comes
// from, which is asked anew for every call. The operations of one repository and its copies run
// one after another, in the order asked, on a worker thread, so the last write asked wins.
//
// Nothing stored is lost: writes are atomic, and a dashboard file that exists but does not read
// (bad JSON, not an array of objects) is first copied to `<name>.json.bak` (or the next free
// `<name>.json.<n>.bak`) before it is written over. An old single file that cannot be parsed,
// or whose names could not all be migrated, is renamed to `dashboard.json.bak` instead of
// being removed.
class DashboardRepository {
public:
    using DirectoryProvider = std::function<QFuture<QString>()>;

    // The process's settings directory (getZavorizSettingsDirectory).
    DashboardRepository();
    explicit DashboardRepository(DirectoryProvider settingsDirectory);

    // Names of the `*.json` files (case-sensitive, files only) in the folder's listing order;
    // empty when the folder is missing or cannot be listed (logged).
    QFuture<QStringList> listDashboards() const;
    // Never fails: a missing, empty or unreadable file, or an unusable name, gives an empty
    // list; an unreadable file logs "Failed to load dashboard <name>".
    QFuture<std::vector<ZavorizWidget>> getDashboardWidgets(const QString &name) const;
    // Replaces `<name>.json` with the widgets' map forms. Fails with DashboardFileError (an
    // unusable name before anything is touched, or the failed write).
    QFuture<void> writeSingleDashboard(const QString &name, const std::vector<ZavorizWidget> &widgets) const;
    // True when the file existed and was deleted.
    QFuture<bool> deleteDashboard(const QString &name) const;
    // Like deleteDashboard, but a file that does not read as a dashboard is renamed to
    // `<name>.json.bak` (or the next free backup name) instead of being deleted. For a
    // dashboard whose widgets now live under another name.
    QFuture<bool> retireDashboard(const QString &name) const;
    // Moves the old single file's dashboards into dashboard files. Never fails (logs).
    QFuture<void> migrateDashboardsNative() const;
    // Migration, then every listed dashboard with its widgets.
    QFuture<DashboardList> loadDashboardPlatformSpecific() const;

    // The same, synchronous, for code already on a worker thread and for the tool.
    static QStringList listDashboardsIn(const QString &settingsDirectory);
    static std::vector<ZavorizWidget> readDashboardIn(const QString &settingsDirectory, const QString &name);
    static void writeDashboardIn(const QString &settingsDirectory, const QString &name,
                                 const std::vector<ZavorizWidget> &widgets);
    static bool deleteDashboardIn(const QString &settingsDirectory, const QString &name, bool keepUnreadable = false);
    static void migrateIn(const QString &settingsDirectory);

    // The compact JSON text of a dashboard file.
    static QByteArray encodeDashboard(const std::vector<ZavorizWidget> &widgets);

private:
    template <typename T> QFuture<T> run(std::function<T(const QString &)> work) const;

    DirectoryProvider m_settingsDirectory;
    std::shared_ptr<SerialTaskQueue> m_queue;
};

// Where a widget added below all others goes: x 0, y the largest y + height (0 when none).
struct WidgetPosition {
    qint64 x = 0;
    qint64 y = 0;
    bool operator==(const WidgetPosition &) const = default;
};

}  // namespace zavoriz
