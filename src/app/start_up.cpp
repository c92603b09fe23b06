#include "app/start_up.h"

#include "app/agent_start_up.h"
#include "app/backup_lifecycle_observer.h"
#include "app/dependency_injection.h"
#include "app/register_feature_queries.h"
#include "data/icloud_backup_service.h"
#include "settings/settings_provider.h"
#include "app_update/app_update_service.h"
#include "common_components/notification_controller.h"
#include "platform/app_version.h"
#include "core/service_registry.h"
#include "app/uncaught_error_handler.h"
#include "platform/zavoriz_config.h"
#include "common_components/notification_controller.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"
#include "http_logs/request_log_interceptor.h"
#include "http_logs/request_log_provider.h"
#include "platform/cloud_account_client.h"
#include "platform/hot_key_service.h"
#include "platform/preferences_store.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QElapsedTimer>
#include <QPromise>

#include <stdexcept>

namespace zavoriz {

namespace {

Logger startUpLog()
{
    return getLogger(QStringLiteral("startup"));
}

// Steps 6 to 12: synchronous, except initializeDependencies, whose future is returned.
QFuture<void> registerCoreServices(ServiceRegistry &registry, const StartUpOptions &options)
{
    // The settings repository, registered lazily; its builder hands out this one object.
    auto settingsRepository = std::make_shared<FileSettingsRepository>(options.storage);
    registry.registerLazy<AbstractSettingsRepository>(
        [settingsRepository]() -> std::shared_ptr<AbstractSettingsRepository> { return settingsRepository; });

    // The request log, then the shared HTTP client built with it.
    RequestLogProvider &requestLog = registry.registerNow<RequestLogProvider>(std::make_shared<RequestLogProvider>());
    HttpClient &http = registry.registerNow<HttpClient>(createZavorizHttpClient(requestLog, options.http));

    // The update service: its first check runs 5 s from now, then every hour.
    ServiceRegistry *reg = &registry;
    registry.registerAsync<AppUpdateService>([&http, reg, &options]() -> QFuture<std::shared_ptr<AppUpdateService>> {
        AppUpdateService::Options update;
        update.apiBaseUrl = ZavorizConfig::development().apiBaseUrl;
        update.downloadsPageUrl = downloadsPageUrl();
        update.currentVersion = applicationVersion();
        update.openUrl = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
        if (options.updateCheckDelayMs)
            update.firstCheckDelayMs = *options.updateCheckDelayMs;
        auto service = std::make_shared<AppUpdateService>(
            http, [reg] { return reg->find<NotificationController>(); }, update);
        return andThen(service->init(), [service](AppUpdateService *) { return service; });
    });

    // The update service registers here (asynchronously) once the app has one.
    // Hot keys: every registration left from an earlier run goes.
    try {
        HotKeyService *hotKeys = registry.find<HotKeyService>();
        if (!hotKeys)
            throw std::runtime_error("no hot-key service is registered");
        hotKeys->unregisterAll();
    } catch (...) {
        startUpLog().warning(QStringLiteral("Hotkey manager not available: ") + describeError(std::current_exception()));
    }

    // The account-service client; without it the app runs signed out.
    try {
        const ZavorizConfig &config = ZavorizConfig::development();
        CloudAccountClient::Options account;
        account.serviceUrl = config.accountServiceUrl;
        account.serviceKey = config.accountServiceKey;
        account.sessionFile =
            options.accountSessionFile.isEmpty() ? CloudAccountClient::defaultSessionFile() : options.accountSessionFile;
        registry.registerNow<CloudAccountClient>(std::make_shared<CloudAccountClient>(account));
    } catch (...) {
        startUpLog().error(QStringLiteral("The account service client could not start; running signed out"),
                           describeError(std::current_exception()));
    }

    return initializeDependencies(registry, options.storage);
}

// The observer of the app's life-cycle states that starts the backups on closing and daily.
// It reads the settings the root view provides, and records a backup's time in memory only.
void startBackupObserver(ServiceRegistry &registry)
{
    ICloudBackupService *backups = registry.find<ICloudBackupService>();
    if (!backups)
        return;
    ServiceRegistry *reg = &registry;
    BackupLifecycleObserver::Hooks hooks;
    hooks.currentSettings = [reg]() -> std::optional<SettingsModel> {
        SettingsNotifier *notifier = reg->find<SettingsNotifier>();
        return notifier ? std::optional<SettingsModel>(notifier->settings()) : std::nullopt;
    };
    hooks.updateSettings = [reg](const SettingsModel &settings) {
        if (SettingsNotifier *notifier = reg->find<SettingsNotifier>())
            notifier->updateSettings(settings);
    };
    hooks.backup = [backups] { return backups->backupDatabaseToiCloud(); };
    hooks.waitForBackups = [backups] { backups->waitForDone(); };
    auto observer = std::make_shared<BackupLifecycleObserver>(std::move(hooks));
    observer->followApplication();
    registry.registerNow<BackupLifecycleObserver>(observer);
}

// Tells the user when parts of the stored settings could not be read and run on their defaults
// (the log has each part). The stored text is kept until the user saves.
void noticeUnreadSettings(ServiceRegistry &registry)
{
    auto *settings = registry.find<AbstractSettingsRepository>();
    auto *notifications = registry.find<NotificationController>();
    const QStringList problems = settings ? settings->loadProblems() : QStringList();
    if (problems.isEmpty() || !notifications)
        return;
    notifications->showNotice(
        QStringLiteral("Settings could not be read"),
        QStringLiteral("Some stored settings could not be read, so the app uses their defaults until you save "
                       "your settings again. The log lists what could not be read."));
}

}  // namespace

std::optional<QString> unusableCustomFolder(const StorageEnvironment &storage)
{
    const SettingsModel settings = readStoredSettings(storage);
    if (!settings.hasCustomDirectory())
        return std::nullopt;
    try {
        appDirectoryFor(settings, storage);
    } catch (const std::exception &) {
        return settings.customDirectoryPath;
    }
    return std::nullopt;
}

bool storeDefaultLocation(const StorageEnvironment &storage)
{
    SettingsModel settings =
        readStoredSettings(storage).withoutCustomDirectoryPath().withoutCustomDirectoryBookmark();
    settings.storageLocation = StorageLocation::DefaultLocation;
    try {
        storage.preferences->setString(QString::fromLatin1(appSettingsKey),
                                       QString::fromUtf8(settings.toJson()));
    } catch (const std::exception &e) {
        startUpLog().error(QStringLiteral("Could not store the default location"),
                           QString::fromUtf8(e.what()));
        return false;
    }
    startUpLog().info(QStringLiteral("Stored the default location in place of the custom folder"));
    return true;
}

QLocale appLocaleFor(const QLocale &device)
{
    static const QLocale supported[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                        QLocale(QLocale::English, QLocale::UnitedKingdom),
                                        QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale &locale : supported)
        if (locale.language() == device.language() && locale.territory() == device.territory())
            return locale;
    return supported[0];
}

QFuture<bool> runStartUp(ServiceRegistry &registry, StartUpOptions options)
{
    QObject *context = QCoreApplication::instance();
    ServiceRegistry *reg = &registry;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    // The features' domain fetches and catalogue tables, before anything can query.
    registerFeatureQueries();

    return recoverFailure(
        thenIn(
            thenIn(
                thenIn(
                    thenIn(getZavorizAppDirectory(options.storage), context,
                           [storage = options.storage](const QString &directory) {
                               if (directory.isEmpty())
                                   throw std::runtime_error("the application directory is unknown");
                               // The default folder is the user's alone, also when an older version made it
                               // readable for everyone; a folder the user chose keeps the rights they gave
                               // it.
                               if (QDir(directory) == QDir(defaultZavorizDirectory(storage)) &&
                                   QFileInfo(directory).isDir())
                                   QFile::setPermissions(directory, QFileDevice::ReadOwner |
                                                                        QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
                               if (!LogManager::initialize(directory))
                                   getLogger(QStringLiteral("startup"))
                                       .warning(
                                           QStringLiteral(
                                               "The log file in %1 cannot be written; logging to the console")
                                               .arg(directory));
                               startUpLog().info(QStringLiteral("Zavoriz starting; application directory ") +
                                                 directory);
                           }),
                    context, [reg, options] { return registerCoreServices(*reg, options); }),
                context,
                [reg] {
                    // The settings, read once now; the local HTTP API starts from them once the
                    // app has one.
                    // Its failure is this step's alone: logged, and start-up goes on.
                    auto settingsFailed = [] {
                        startUpLog().error(
                            QStringLiteral("Loading the settings failed; the local HTTP API stays off"),
                            describeError(std::current_exception()));
                        return SettingsModel{};
                    };
                    try {
                        return recoverFailure(reg->get<AbstractSettingsRepository>().loadSettings(),
                                              settingsFailed);
                    } catch (...) {
                        startUpLog().error(
                            QStringLiteral("Loading the settings failed; the local HTTP API stays off"),
                            describeError(std::current_exception()));
                        QPromise<SettingsModel> fallback;
                        fallback.start();
                        fallback.addResult(SettingsModel{});
                        fallback.finish();
                        return fallback.future();
                    }
                }),
            context,
            [reg, elapsed, options](const SettingsModel &settings) {
                noticeUnreadSettings(*reg);
                // The local HTTP API, then the assistant's tool registry and agent service.
                logFailures(startHttpApiAndAgent(*reg, settings, options.storage),
                            QStringLiteral("Starting the assistant core"));
                startBackupObserver(*reg);
                startUpLog().info(QStringLiteral("Start-up finished in %1ms").arg(elapsed->elapsed()));
                return true;
            }),
        context, [storage = options.storage] {
            const QString error = describeError(std::current_exception());
            // A failure before the log file was set up still reaches the disk: the day's log in
            // the default folder, or the console when even that cannot be written.
            if (!LogManager::isInitialized()) {
                try {
                    LogManager::initialize(defaultZavorizDirectory(storage));
                } catch (...) {
                }
            }
            startUpLog().error(QStringLiteral("Start-up failed"), error);
            return false;
        });
}

}  // namespace zavoriz
