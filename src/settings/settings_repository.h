#pragma once

#include "settings/settings_model.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <stdexcept>

namespace zavoriz {

class ICloudDocuments;
class PreferencesStore;
class StandardDirectories;

// The preferences key under which the settings JSON is stored.
inline constexpr char appSettingsKey[] = "app_settings";

// A folder that the directory rules needed but could not create.
class DirectoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform services that the settings and directory rules read. The defaults are the
// process-wide ones; tests pass their own. The referenced objects must outlive every use.
struct StorageEnvironment {
    PreferencesStore *preferences = nullptr;
    StandardDirectories *directories = nullptr;
    ICloudDocuments *iCloud = nullptr;

    static StorageEnvironment system();
};

// Loads and saves the settings record. Each instance caches what it loaded or saved for
// itself; views learn of changes through the settings notifier, never through another
// instance's cache. Callable from the UI thread; the work runs on the thread pool.
class AbstractSettingsRepository {
public:
    virtual ~AbstractSettingsRepository() = default;

    virtual QFuture<SettingsModel> loadSettings() = 0;
    virtual QFuture<void> saveSettings(const SettingsModel &settings) = 0;
    // What the last load could not read of the stored record (each part took its default), one
    // line per part naming the field; empty when it read everything. Any thread.
    virtual QStringList loadProblems() const { return {}; }
};

// The settings stored as JSON under "app_settings" in the preferences store.
class FileSettingsRepository final : public AbstractSettingsRepository {
public:
    explicit FileSettingsRepository(StorageEnvironment environment = StorageEnvironment::system());
    ~FileSettingsRepository() override;

    // Never fails. An empty store gets the defaults written. Of a damaged stored value (no JSON,
    // no object, fields of the wrong kind, unknown names) each unreadable part takes its default
    // (logged, and listed by loadProblems); the stored text stays untouched until the user saves.
    QFuture<SettingsModel> loadSettings() override;
    QStringList loadProblems() const override;
    // Never fails towards the caller; a failed write is logged and the cache keeps its record.
    QFuture<void> saveSettings(const SettingsModel &settings) override;

    // True when the folder exists (it is created with its parents when missing) and a file can
    // be created in it. Never fails; problems are logged and answer false.
    QFuture<bool> validateDirectory(const QString &path);
    static bool validateDirectorySync(const QString &path);

private:
    struct State;
    static void save(State &state, const SettingsModel &settings);

    std::shared_ptr<State> m_state;
};

// <Documents>/zavoriz.
QString defaultZavorizDirectory(const StorageEnvironment &environment);

// The application directory (database, logs, metric and script files): the custom folder when
// the storage location is custom and its path is set, else <Documents>/zavoriz, also for iCloud
// Drive. A custom folder whose path holds nothing any more is not made again: the default
// folder stands in for it (the settings notifier then reports the access as failed).
// <Documents>/zavoriz itself is not created. Reads "app_settings" afresh from the store on every
// call (unreadable parts at their defaults). Fails with DirectoryError when something that is
// not a folder stands at the custom path.
QFuture<QString> getZavorizAppDirectory();
QFuture<QString> getZavorizAppDirectory(const StorageEnvironment &environment);

// The settings directory (athlete and planning settings, filters, dashboards, saved views):
// <iCloud documents>/Zavoriz for iCloud Drive when iCloud gives a path (created when missing;
// <Documents>/zavoriz otherwise), the custom folder as above, else <Documents>/zavoriz.
QFuture<QString> getZavorizSettingsDirectory();
QFuture<QString> getZavorizSettingsDirectory(const StorageEnvironment &environment);

// The same rules applied to a given record instead of the stored one; synchronous, they throw
// as described above. For the notifier and for code already on a worker thread.
QString appDirectoryFor(const SettingsModel &settings, const StorageEnvironment &environment);
QString settingsDirectoryFor(const SettingsModel &settings, const StorageEnvironment &environment);
// Whether a custom folder is chosen and nothing is at its path any more.
bool customDirectoryMissing(const SettingsModel &settings);
// The record the directory functions read: "{}" when nothing is stored; what cannot be read of
// it takes its default.
SettingsModel readStoredSettings(const StorageEnvironment &environment);

} // namespace zavoriz
