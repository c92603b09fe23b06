#pragma once

#include "settings/settings_repository.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace zavoriz {

class ApplicationLogProvider;
class AthleteSettingsProvider;
class AuthProvider;
class CustomDirectoryPermissionChecker;
class AthleteSettingsNotifier;
class AuthNotifier;
class ServiceRegistry;
class SettingsNotifier;
class ZavorizPageStack;
class ZavorizWindow;

// A full-window placeholder: the busy bike picture above a text ("Loading settings...",
// "Checking sign in state..."), or an error in red. UI thread.
class LoadingPlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPlaceholder(const QString &text, bool error = false, QWidget *parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};

struct ZavorizAppOptions {
    StorageEnvironment storage = StorageEnvironment::system();
    // Replaces loadSettingsNotifier (tests).
    std::function<QFuture<std::shared_ptr<SettingsNotifier>>()> loadSettings;
};

// The root view: registers the theme controller and the main navigation, restores a newer
// iCloud backup, loads the settings (a placeholder meanwhile), then provides the shared
// notifiers in their fixed order, each waiting for its own load behind its placeholder:
// settings, request log, application log, queryable metrics, custom metrics, athlete settings,
// tags, account. "Providing" a notifier registers it in the service registry, where views find
// it. Then it checks access to a custom data folder and shows the main navigation inside the
// application's page stack, with the notification cards over it. UI thread; one per process.
class ZavorizApp final : public QWidget {
    Q_OBJECT
public:
    using Options = ZavorizAppOptions;

    explicit ZavorizApp(ServiceRegistry &registry, Options options = {}, QWidget *parent = nullptr);
    ~ZavorizApp() override;

    // The view shown now: a placeholder until the providers are ready, then the page stack.
    QWidget *currentView() const;
    ZavorizPageStack *pageStack() const { return m_stack; }
    bool isReady() const { return m_stack != nullptr; }

signals:
    void ready();

private:
    void showView(QWidget *view);
    void initializeApp();
    void loadSettings();
    void provideSettings(std::shared_ptr<SettingsNotifier> notifier);
    void provideAthleteSettings();
    void provideAccount();
    void showPages();

    ServiceRegistry &m_registry;
    Options m_options;
    QStackedLayout *m_layout = nullptr;
    QPointer<QWidget> m_current;
    ZavorizPageStack *m_stack = nullptr;
    AthleteSettingsProvider *m_athleteSettings = nullptr;
    AuthProvider *m_auth = nullptr;
    CustomDirectoryPermissionChecker *m_permissionChecker = nullptr;
};

// What the view side adds to the registry before start-up's rows run: the hot keys (held by
// `host`, the main window) and the file dialogs. And, once the registry is filled, the hooks
// by which the commands show toasts, views and the range dialog.
void registerViewServices(ServiceRegistry &registry, QWidget *host);
void connectCommandHooks(ServiceRegistry &registry);

// What follows a successful start-up: crash reporting, the command hooks, the root view in the
// main window with the app's toasts shown in its toaster, and the window shown. Returns the
// root view (the window owns it).
ZavorizApp *showRootView(ServiceRegistry &registry, ZavorizWindow &window, ZavorizAppOptions options = {});

} // namespace zavoriz
