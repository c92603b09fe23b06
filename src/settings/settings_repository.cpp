#include "settings/settings_repository.h"

#include "platform/icloud_documents.h"
#include "platform/preferences_store.h"
#include "platform/standard_directories.h"
#include "settings/background_task.h"
#include "settings/http_api_password.h"
#include "settings/settings_log.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <mutex>

namespace zavoriz {

namespace {

const QString &settingsKey()
{
    static const QString key = QString::fromLatin1(appSettingsKey);
    return key;
}

// Creates the folder with its parents when missing; throws DirectoryError when it cannot.
void ensureFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw DirectoryError(QStringLiteral("Cannot create directory %1").arg(path).toStdString());
}

bool holdsClearTextPassword(const QString &stored)
{
    const std::optional<Value> json = Value::parseJson(stored.toUtf8());
    if (!json)
        return false;
    const Value &password = (*json)[QStringLiteral("httpServer")][QStringLiteral("password")];
    return password.isString() && !isHttpApiPasswordHash(password.toQString());
}

} // namespace

StorageEnvironment StorageEnvironment::system()
{
    return {&defaultPreferencesStore(), &defaultStandardDirectories(), &defaultICloudDocuments()};
}

struct FileSettingsRepository::State {
    StorageEnvironment environment;
    mutable std::mutex mutex;
    std::optional<SettingsModel> cache;
    QStringList problems;   // of the last load; cleared by a save
};

FileSettingsRepository::FileSettingsRepository(StorageEnvironment environment)
    : m_state(std::make_shared<State>())
{
    m_state->environment = environment;
}

FileSettingsRepository::~FileSettingsRepository() = default;

QFuture<SettingsModel> FileSettingsRepository::loadSettings()
{
    return runInBackground([state = m_state]() -> SettingsModel {
        {
            std::lock_guard lock(state->mutex);
            if (state->cache)
                return *state->cache;
        }
        try {
            const std::optional<QString> stored = state->environment.preferences->string(settingsKey());
            if (!stored) {
                const SettingsModel defaults = SettingsModel::defaults();
                save(*state, defaults);
                return defaults;
            }
            StoredSettings read = SettingsModel::readStored(stored->toUtf8());
            if (!read.problems.isEmpty()) {
                // What cannot be read takes its default; the stored text stays as it is until
                // the user saves, so nothing of it is lost.
                for (const QString &problem : read.problems)
                    settingslog::warning("Settings", "Stored settings: " + problem +
                                                         "; using the default until the settings are saved");
                std::lock_guard lock(state->mutex);
                state->cache = read.settings;
                state->problems = read.problems;
                return read.settings;
            }
            if (holdsClearTextPassword(*stored)) {
                // An older settings text kept the local API password in clear: replace it by
                // the record that holds only its hash.
                save(*state, read.settings);
                return read.settings;
            }
            std::lock_guard lock(state->mutex);
            state->cache = read.settings;
            return read.settings;
        } catch (const std::exception &e) {
            // The stored text stays as it is: the user's next save replaces it.
            settingslog::error("Settings", "Error loading settings: " + QString::fromUtf8(e.what()));
            const SettingsModel defaults = SettingsModel::defaults();
            std::lock_guard lock(state->mutex);
            state->cache = defaults;
            return defaults;
        }
    });
}

QStringList FileSettingsRepository::loadProblems() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->problems;
}

QFuture<void> FileSettingsRepository::saveSettings(const SettingsModel &settings)
{
    return runInBackground([state = m_state, settings] { save(*state, settings); });
}

void FileSettingsRepository::save(State &state, const SettingsModel &settings)
{
    try {
        state.environment.preferences->setString(settingsKey(), QString::fromUtf8(settings.toJson()));
        std::lock_guard lock(state.mutex);
        state.cache = settings;
        state.problems.clear();
    } catch (const std::exception &e) {
        settingslog::error("Settings", "Error saving settings: " + QString::fromUtf8(e.what()));
    }
}

QFuture<bool> FileSettingsRepository::validateDirectory(const QString &path)
{
    return runInBackground([path] { return validateDirectorySync(path); });
}

bool FileSettingsRepository::validateDirectorySync(const QString &path)
{
    try {
        if (path.isEmpty())
            throw DirectoryError("no directory given");
        if (!QFileInfo(path).isDir()) {
            settingslog::debug("Settings", "Directory does not exist, attempting to create: " + path);
            ensureFolder(path);
        }
        // A folder we cannot write to is of no use for the database and the settings files:
        // prove it by creating (and removing) a file there.
        QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".zavoriz_write_check_XXXXXX")));
        if (!probe.open())
            throw DirectoryError(
                QStringLiteral("Cannot write to %1: %2").arg(path, probe.errorString()).toStdString());
        return true;
    } catch (const std::exception &e) {
        settingslog::error("Settings", "Error validating directory: " + QString::fromUtf8(e.what()));
        return false;
    }
}

QString defaultZavorizDirectory(const StorageEnvironment &environment)
{
    const QString documents = environment.directories->documentsDirectory();
    if (documents.isEmpty())
        throw DirectoryError("The documents directory is unknown");
    return documents + QStringLiteral("/zavoriz");
}

SettingsModel readStoredSettings(const StorageEnvironment &environment)
{
    const QString stored = environment.preferences->string(settingsKey()).value_or(QStringLiteral("{}"));
    // Unreadable parts take their defaults; the settings repository logs and reports them.
    return SettingsModel::readStored(stored.toUtf8()).settings;
}

bool customDirectoryMissing(const SettingsModel &settings)
{
    return settings.hasCustomDirectory() && !QFileInfo::exists(*settings.customDirectoryPath);
}

QString appDirectoryFor(const SettingsModel &settings, const StorageEnvironment &environment)
{
    if (settings.hasCustomDirectory()) {
        // A chosen folder that is gone (deleted, or on a drive that is not mounted) is not made
        // again, empty, with a new database in it: this run uses the default folder, and the
        // user is asked to choose the folder again or to stay with the default.
        if (customDirectoryMissing(settings)) {
            settingslog::warning("Settings", "The custom folder " + *settings.customDirectoryPath +
                                                 " does not exist; using the default folder");
            return defaultZavorizDirectory(environment);
        }
        ensureFolder(*settings.customDirectoryPath);
        return *settings.customDirectoryPath;
    }
    return defaultZavorizDirectory(environment);
}

QString settingsDirectoryFor(const SettingsModel &settings, const StorageEnvironment &environment)
{
    if (settings.storageLocation == StorageLocation::ICloudDrive) {
        try {
            if (const std::optional<QString> documents = environment.iCloud->documentsPath()) {
                const QString folder = *documents + QStringLiteral("/Zavoriz");
                ensureFolder(folder);
                return folder;
            }
        } catch (const std::exception &e) {
            settingslog::error("Settings", "Error getting iCloud settings directory: " +
                                               QString::fromUtf8(e.what()) + ", using the local directory");
        }
        return defaultZavorizDirectory(environment);
    }
    return appDirectoryFor(settings, environment);
}

QFuture<QString> getZavorizAppDirectory()
{
    return getZavorizAppDirectory(StorageEnvironment::system());
}

QFuture<QString> getZavorizAppDirectory(const StorageEnvironment &environment)
{
    return runInBackground(
        [environment] { return appDirectoryFor(readStoredSettings(environment), environment); });
}

QFuture<QString> getZavorizSettingsDirectory()
{
    return getZavorizSettingsDirectory(StorageEnvironment::system());
}

QFuture<QString> getZavorizSettingsDirectory(const StorageEnvironment &environment)
{
    return runInBackground(
        [environment] { return settingsDirectoryFor(readStoredSettings(environment), environment); });
}

} // namespace zavoriz
