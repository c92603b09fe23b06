#include "app/views/zavoriz_app.h"

#include "app/navigation/views/day_menu_records.h"
#include "chat/views/agent_chat_page.h"
#include "planning/session_links/views/session_plan_views.h"
#include "platform/http_client.h"
#include "core/service_registry.h"
#include "training/components/graph/views/training_multi_value_graph.h"
#include "training/components/map/views/training_session_map.h"
#include "training/details_view/views/training_session_details_view.h"
#include "training/import/manual_import_controller.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "app/views/athlete_settings_provider.h"
#include "app/views/auth_provider.h"
#include "app/views/custom_directory_permission_checker.h"
#include "app/uncaught_error_handler.h"
#include "app/views/qt_hot_key_service.h"
#include "app/views/zavoriz_window.h"
#include "platform/zavoriz_config.h"
#include "application_logs/application_log_provider.h"
#include "authentication/auth_notifier.h"
#include "authentication/user_endpoints.h"
#include "app/commands/global_command_service.h"
#include "common_components/notification_controller.h"
#include "common_components/toast_service.h"
#include "common_components/views/floating_notifications.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "core/queryable_metrics_provider.h"
#include "data/database.h"
#include "data/icloud_backup_service.h"
#include "core/custom_metrics_notifier.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "navigation/main_navigation_controller.h"
#include "navigation/sync_progress_source.h"
#include "app/navigation/views/base_navigation.h"
#include "app/navigation/views/view_opener.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "platform/cloud_account_client.h"
#include "platform/file_dialogs.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/custom_directory_access.h"
#include "settings/data_access_notice.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"
#include "tags/views/tag_provider.h"
#include "training/import/views/import_notices.h"
#include "training/import/views/qt_file_dialogs.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

Logger appViewLog()
{
    return getLogger(QStringLiteral("app"));
}

} // namespace

LoadingPlaceholder::LoadingPlaceholder(const QString &text, bool error, QWidget *parent)
    : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("loadingPlaceholder"));
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    if (!error) {
        auto *bike = new ZavorizIconSvgBouncySpinAnimated(ZavorizSvgVariant::Bike);
        bike->setFixedSize(64, 64);
        column->addWidget(bike, 0, Qt::AlignHCenter);
        column->addSpacing(16);
    }
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(textFont(TextStyle::MediumBody));
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(cssColor(error ? currentTheme().error : currentTheme().onSurface)));
    column->addWidget(label);
    column->addStretch(1);
}

ZavorizApp::ZavorizApp(ServiceRegistry &registry, Options options, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_options(std::move(options))
{
    m_layout = new QStackedLayout(this);
    m_athleteSettings = new AthleteSettingsProvider(registry, m_options.storage, this);
    m_auth = new AuthProvider(registry, this);
    m_permissionChecker = new CustomDirectoryPermissionChecker(registry, m_options.storage, this);
    // The theme controller lives in the registry; a later build keeps the first instance.
    ThemeController &theme = registry.registerNow<ThemeController>(std::make_shared<ThemeController>());
    followThemeController(theme);
    installTrainingSessionRouteMap(); // the route header of session pages
    installSessionPlanViews();        // their linked planned session and planned workout
    // The assistant's card views and the chats other features embed (the edit-widget panel's,
    // the template editor's): registered before any of them is built, not by the first chat.
    registerChatViews();
    // The main navigation is registered before its first view is built.
    registry.registerNow<MainNavigationController>(
        std::make_shared<MainNavigationController>(registry.find<HotKeyService>()));
    showView(new LoadingPlaceholder(QStringLiteral("Loading settings...")));
    QTimer::singleShot(0, this, &ZavorizApp::initializeApp);
}

ZavorizApp::~ZavorizApp() = default;

QWidget *ZavorizApp::currentView() const
{
    return m_current;
}

void ZavorizApp::showView(QWidget *view)
{
    if (m_current) {
        m_layout->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_current = view;
    m_layout->addWidget(view);
    m_layout->setCurrentWidget(view);
}

void ZavorizApp::initializeApp()
{
    // A newer iCloud backup is restored first, before anything opens the database; whatever
    // its outcome (logged by the service), the app goes on with the settings.
    ICloudBackupService *backups = m_registry.find<ICloudBackupService>();
    if (!backups) {
        loadSettings();
        return;
    }
    whenDone(backups->restoreFromiCloudIfNewer(), this, [this](bool restored) {
        if (restored)
            appViewLog().info(QStringLiteral("The database was restored from an iCloud backup"));
        loadSettings();
    });
}

void ZavorizApp::loadSettings()
{
    QFuture<std::shared_ptr<SettingsNotifier>> loading =
        m_options.loadSettings ? m_options.loadSettings() : loadSettingsNotifier();
    auto *watcher = whenDone(loading, this, [this](std::shared_ptr<SettingsNotifier> notifier) {
        if (!notifier) {
            showView(new LoadingPlaceholder(QStringLiteral("The settings could not be loaded."), true));
            return;
        }
        provideSettings(std::move(notifier));
    });
    // A failure even with the default settings: the error instead of the placeholder.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, loading] {
        try {
            QFuture<std::shared_ptr<SettingsNotifier>>(loading).waitForFinished();
        } catch (...) {
            showView(new LoadingPlaceholder(QStringLiteral("The settings could not be loaded: ") +
                                                describeException(std::current_exception()),
                                            true));
        }
    });
}

void ZavorizApp::provideSettings(std::shared_ptr<SettingsNotifier> notifier)
{
    // 1 the settings; 2 the request log (registered at start-up).
    // The kit's date controls read the user's date format through it.
    m_registry.registerNow<DateFormatSource>(std::shared_ptr<DateFormatSource>(notifier));
    SettingsNotifier *settings = notifier.get();
    m_registry.registerNow<SettingsNotifier>(std::move(notifier));
    // What the home page says while the data folder or the database cannot be used; its folder
    // actions are the custom-folder check's.
    DataAccessNotice::OpenDatabase openDatabase;
    if (ZavorizDatabase *database = m_registry.find<ZavorizDatabase>())
        openDatabase = [database] { return database->open(); };
    auto dataAccess = std::make_shared<DataAccessNotice>(settings, std::move(openDatabase));
    QPointer<CustomDirectoryPermissionChecker> checker(m_permissionChecker);
    dataAccess->setFolderActions({[checker] {
                                      if (checker)
                                          checker->useDefaultLocation();
                                  },
                                  [checker] {
                                      if (checker)
                                          checker->reselectFolder();
                                  }});
    m_registry.registerNow<DataAccessNotice>(std::move(dataAccess));
    // 3 the application log.
    const StorageEnvironment storage = m_options.storage;
    m_registry.registerNow<ApplicationLogProvider>(
        std::make_shared<ApplicationLogProvider>([storage] { return getZavorizAppDirectory(storage); }));
    // 4 the queryable metrics: probed in the background while the pages show (a call while it
    // loads or once it has loaded does nothing).
    if (QueryableMetricsProvider *catalogue = m_registry.find<QueryableMetricsProvider>())
        catalogue->initialize();
    // 5 the custom metrics: the pages wait until the notifier holds the stored list.
    if (CustomMetricsNotifier *customMetrics = m_registry.find<CustomMetricsNotifier>()) {
        showView(new LoadingPlaceholder(QStringLiteral("Loading custom metrics...")));
        whenDone(customMetrics->refreshCustomMetrics(), this, [this] { provideAthleteSettings(); });
        return;
    }
    // 6 the athlete settings.
    provideAthleteSettings();
}

void ZavorizApp::provideAthleteSettings()
{
    // 7 then the tags: a TagProvider around the page stack (showPages).
    m_athleteSettings->provide([this] { provideAccount(); });
}

void ZavorizApp::provideAccount()
{
    // 8 the account: its placeholder while the stored session is checked.
    if (m_auth->provide([this] { showPages(); }))
        showView(new LoadingPlaceholder(QString::fromLatin1(AuthProvider::kLoadingText)));
    else
        showPages();
}

void ZavorizApp::showPages()
{
    auto *stack = new ZavorizPageStack;
    stack->setRootPage(new BaseNavigation);
    m_stack = stack;
    if (auto *windows = m_registry.find<ZavorizWindowManagerController>()) {
        // On a mobile-size window a detail view is a page with the window's title bar.
        windows->setPagePusher(
            [stack = QPointer<ZavorizPageStack>(stack)](QObject *view, const QString &title) {
                auto *widget = qobject_cast<QWidget *>(view);
                if (!stack) {
                    delete view;
                    return;
                }
                stack->push(new ZavorizResizableWindow(title, widget, false, false, {}), title);
            });
    }
    // The sample chart of every session page.
    installSessionSampleChart();
    // The activity and sleep records a calendar day's menu opens.
    if (auto *database = m_registry.find<ZavorizDatabase>())
        installDayMenuRecords(*database);
    // ... and what its "Assign Tag" and "Custom Metric Manual Input" open.
    installDayMenuActions();
    // The import's notices are toasts of the window; their "View Session" opens the session's page.
    if (auto *import = m_registry.find<ManualImportController>()) {
        showImportNoticesOf(*import, this);
        connect(import, &ManualImportController::openSessionRequested, this,
                [](const TrainingSession &session, const QString &) { openTrainingSessionDetails(session); });
    }
    QWidget *root = stack;
    // The tag controller of every page: views below find it with TagProvider::maybeOf.
    if (auto *database = m_registry.find<ZavorizDatabase>())
        root = new TagProvider(root, nullptr, database);
    if (auto *notifications = m_registry.find<NotificationController>())
        root = new FloatingNotifications(*notifications, root);
    showView(root);
    emit ready();
    // After the first frame of the pages.
    QTimer::singleShot(0, m_permissionChecker, &CustomDirectoryPermissionChecker::check);
}

void registerViewServices(ServiceRegistry &registry, QWidget *host)
{
    registry.registerNow<HotKeyService>(std::make_shared<QtHotKeyService>(host));
    registry.registerNow<FileDialogs>(std::make_shared<QtFileDialogs>(host));
}

ZavorizApp *showRootView(ServiceRegistry &registry, ZavorizWindow &window, ZavorizAppOptions options)
{
    initializeCrashReporting(crashReportingDsn());
    connectCommandHooks(registry);
    // The root view registers the theme (every kit control follows it) and the navigation.
    auto *app = new ZavorizApp(registry, std::move(options));
    window.setRootView(app);
    if (ToastService *toasts = registry.find<ToastService>())
        showToastsOf(*toasts, &window);
    window.show();
    return app;
}

void connectCommandHooks(ServiceRegistry &registry)
{
    GlobalCommandService *service = registry.find<GlobalCommandService>();
    if (!service)
        return;
    CommandHooks hooks;
    // Toasts go through the app's toast service, which the main window shows.
    ServiceRegistry *reg = &registry;
    hooks.notify = [reg](CommandNoticeKind kind, const QString &title, const QString &text) {
        ToastService *toasts = reg->find<ToastService>();
        if (!toasts)
            return;
        const SnackbarType type = kind == CommandNoticeKind::Error     ? SnackbarType::Error
                                  : kind == CommandNoticeKind::Success ? SnackbarType::Success
                                                                       : SnackbarType::Info;
        toasts->show(title, text, type);
    };
    hooks.openView = [](const ViewRequest &request) { openRequestedView(request); };
    hooks.closeTopmostRoute = [] {
        ZavorizPageStack *stack = ZavorizPageStack::current();
        if (ZavorizDialog *dialog = ZavorizDialog::topmost(stack)) {
            dialog->dismiss();
            return;
        }
        if (stack && stack->canPop())
            stack->pop();
    };
    hooks.chooseSyncRange = [](const QString &displayName, const QDateTime &start, const QDateTime &end) {
        auto promise = std::make_shared<QPromise<std::optional<std::pair<QDateTime, QDateTime>>>>();
        promise->start();
        QWidget *context = ZavorizPageStack::current();
        if (!context) {
            promise->addResult(std::nullopt);
            promise->finish();
            return promise->future();
        }
        // "Manual Sync Range - <name>": "Cancel" starts nothing, "Start Sync" the chosen range
        // (the last 28 days unless changed). The widget time-range picker shows the range; a
        // range it reports without a start begins 28 days ago, one without an end ends now.
        auto range = std::make_shared<std::pair<QDateTime, QDateTime>>(start, end);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *text = new QLabel(QStringLiteral("Select the date range to manually sync from ") + displayName +
                                QStringLiteral("."));
        text->setWordWrap(true);
        column->addWidget(text);
        column->addSpacing(16);
        ZavorizWidgetTimeRangePicker::Options picker;
        picker.timeRange = ZavorizWidgetTimeRange{start, end, ZavorizWidgetTimeRangeQuickSelection::Custom};
        picker.onChanged = [range, span = start.secsTo(end)](const ZavorizWidgetTimeRange &chosen) {
            const QDateTime now = QDateTime::currentDateTime();
            range->first = chosen.start.value_or(now.addSecs(-span));
            range->second = chosen.end.value_or(now);
        };
        column->addWidget(new ZavorizWidgetTimeRangePicker(std::move(picker), content));
        // The kit dialog is as wide as what it holds asks for, and the wrapped text asks for
        // little: without a width of its own the picker's controls wrap onto a second line that
        // the dialog's body then hides below its fold. Desktop windows leave room for it.
        if (!isMobileSize(context))
            content->setMinimumWidth(420);
        ZavorizDialogOptions options;
        options.title = QStringLiteral("Manual Sync Range - ") + displayName;
        options.maxWidth = 500;
        options.actions = {
            ZavorizDialogAction{
                QStringLiteral("Cancel"), QVariant(false), ZavorizDialogActionStyle::Cancel, {}},
            ZavorizDialogAction{
                QStringLiteral("Start Sync"), QVariant(true), ZavorizDialogActionStyle::Primary, {}}};
        thenIn(ZavorizDialog::show(content, context, options), QCoreApplication::instance(),
               [promise, range](const ZavorizDialog::Result &choice) {
                   if (choice && choice->toBool())
                       promise->addResult(std::optional<std::pair<QDateTime, QDateTime>>(*range));
                   else
                       promise->addResult(std::nullopt);
                   promise->finish();
               });
        return promise->future();
    };
    service->setHooks(std::move(hooks));
}

} // namespace zavoriz

#include "moc_zavoriz_app.cpp"
#include "utils/then_in.h"
