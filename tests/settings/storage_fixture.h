#pragma once

#include "platform/icloud_documents.h"
#include "platform/preferences_store.h"
#include "platform/standard_directories.h"
#include "settings/settings_repository.h"

#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace zavoriz::testing {

// Documents folder inside a temporary directory.
class TempStandardDirectories final : public StandardDirectories {
public:
    explicit TempStandardDirectories(QString root) : m_root(std::move(root)) {}
    QString documentsDirectory() const override { return m_root + QStringLiteral("/Documents"); }
    QString applicationSupportDirectory() const override { return m_root + QStringLiteral("/Support"); }

private:
    QString m_root;
};

// A real preferences file, documents folder and iCloud folder, all inside one temporary directory.
struct StorageFixture {
    // The settings reads and writes a case set off on the thread pool (a save still running when
    // the case ends, a load of a state the case has dropped) use these preferences and folders:
    // they end before these go.
    ~StorageFixture() { QThreadPool::globalInstance()->waitForDone(); }

    QTemporaryDir dir;
    QSettingsPreferencesStore preferences{dir.filePath(QStringLiteral("prefs.ini"))};
    TempStandardDirectories directories{dir.path()};
    std::unique_ptr<FolderICloudDocuments> iCloud = std::make_unique<FolderICloudDocuments>(QString());

    StorageEnvironment environment() { return {&preferences, &directories, iCloud.get()}; }
    QString documentsZavoriz() const { return dir.path() + QStringLiteral("/Documents/zavoriz"); }
    QString path(const QString &relative) const { return dir.filePath(relative); }
    // Makes <tmp>/iCloud the iCloud documents folder (it exists, so iCloud is available).
    QString enableICloud()
    {
        const QString folder = dir.filePath(QStringLiteral("iCloud"));
        QDir().mkpath(folder);
        iCloud = std::make_unique<FolderICloudDocuments>(folder);
        return folder;
    }
    void store(const SettingsModel &settings)
    {
        preferences.setString(QString::fromLatin1(appSettingsKey), QString::fromUtf8(settings.toJson()));
    }
    std::optional<QString> stored() const { return preferences.string(QString::fromLatin1(appSettingsKey)); }
};

} // namespace zavoriz::testing
