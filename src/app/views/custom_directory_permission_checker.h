#pragma once

#include "settings/settings_repository.h"

#include <QObject>

class QWidget;

namespace zavoriz {

class ServiceRegistry;

// Checks, once the pages show, whether the custom data folder of the loaded settings can still be
// used; when not, asks over the pages: "Use Default Location" or "Re-Select Folder" (with the
// access-error dialog when the new folder fails too), and reports the outcome in a snackbar.
// Asks at most once per process; the home page's notice offers the same two actions for as long
// as the folder stays unusable. UI thread; a child of the root view (`host`).
class CustomDirectoryPermissionChecker final : public QObject {
    Q_OBJECT
public:
    CustomDirectoryPermissionChecker(ServiceRegistry &registry, StorageEnvironment storage, QWidget *host);

    void check();
    // Saves the default location (no custom folder) and says that a restart is needed.
    void useDefaultLocation();
    // Asks for the folder again, starting in the stored one, and gives it access: the success
    // notice, or the "Access Error" dialog when the chosen folder cannot be used either.
    void reselectFolder();

private:
    void reselectFolder(const SettingsModel &settings);

    ServiceRegistry &m_registry;
    StorageEnvironment m_storage;
    QWidget *m_host = nullptr;
    bool m_checked = false;
};

} // namespace zavoriz
