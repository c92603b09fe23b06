#pragma once

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QTimer;

namespace zavoriz {

class HttpClient;
class NotificationController;

// A check that could not be made: no answer, a bad body, a file name or version that does not
// parse. Its text says which.
class UpdateCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asks the makers' backend which macOS versions can be downloaded (GET <apiBaseUrl>/downloads,
// without the account's token), 5 s after start and then every hour, and posts an "Update
// Available" notice for a newer one. "Later" ends the automatic checks for the run. Nothing is
// stored. UI thread; registered at start-up for the life of the process.
class AppUpdateService final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString apiBaseUrl;          // no trailing slash
        QString downloadsPageUrl;    // opened by "Go to downloads page"
        QString currentVersion;      // this build's version
        int firstCheckDelayMs = 5000;
        int checkIntervalMs = 3'600'000;
        // Opens an address in the default browser; only the configured page is ever opened.
        std::function<void(const QString &url)> openUrl;
    };

    // The notification controller is looked up when a notice is posted (it is registered after
    // this service).
    using NotificationsProvider = std::function<NotificationController *()>;

    AppUpdateService(HttpClient &http, NotificationsProvider notifications, Options options,
                     QObject *parent = nullptr);
    ~AppUpdateService() override;

    bool isChecking() const { return m_checking; }
    bool isAutomaticCheckingOn() const { return m_automatic; }
    bool isScheduled() const;

    // Schedules the checks and finishes with this service.
    QFuture<AppUpdateService *> init();
    void scheduleUpdateChecks();
    // One check; returns at once while another runs or after "Later". Never fails: a failed
    // check is logged at ERROR.
    QFuture<void> checkForUpdates();
    // The body of /downloads as platform name to file names; fails with UpdateCheckError.
    QFuture<QMap<QString, QStringList>> getLatestAppVersions();

    // The newest macOS version of the list, or none for an empty list. Throws UpdateCheckError
    // ("Unsupported platform, macos not found in response") without a "macos" key.
    static std::optional<QString> getLatestAppVersion(const QMap<QString, QStringList> &versions);
    // The version in "Zavoriz-<version>-macos.dmg"; throws without two hyphens.
    static QString versionOfFileName(const QString &fileName);
    // Whether `other` is newer than `current` by their first three parts, compared as numbers.
    // Throws UpdateCheckError for a part that is not a number or fewer than three parts.
    static bool isNewerVersion(const QString &current, const QString &other);

signals:
    void checkingChanged(bool checking);
    void updateNoticePosted(const QString &version);

private:
    void showUpdateDialog(const QString &version);
    void setChecking(bool checking);

    HttpClient &m_http;
    NotificationsProvider m_notifications;
    Options m_options;
    bool m_checking = false;
    bool m_automatic = true;
    QTimer *m_firstCheck = nullptr;
    QTimer *m_periodic = nullptr;
};

} // namespace zavoriz
