#include "app/dependency_injection.h"

#include "agent/api/chat_qanda.h"
#include "core/service_registry.h"
#include "app/sync_progress_adapter.h"
#include "utils/uuid_generator.h"
#include "app/commands/global_command_service.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "platform/http_client.h"
#include "platform/zavoriz_config.h"
#include "authentication/auth_notifier.h"
#include "common_components/notification_controller.h"
#include "common_components/toast_service.h"
#include "data/database.h"
#include "data/schema.h"
#include "core/shared_enums.h"
#include "http_api/http_api_server.h"
#include "http_logs/http_logs_controller.h"
#include "integrations/app_sync.h"
#include "integrations/apple_health/apple_health_integration_info_controller.h"
#include "integrations/garmin/garmin_integration_info_controller.h"
#include "integrations/history_import_controller.h"
#include "integrations/integration_info_controller.h"
#include "integrations/integrations_page_controller.h"
#include "integrations/polar/polar_integration_info_controller.h"
#include "integrations/sync_loading_controller.h"
#include "custom_metrics/custom_metric_evaluator.h"
#include "core/custom_metrics_notifier.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "custom_metrics/temporal_custom_metric_evaluator.h"
#include "metrics/file_saved_views_repository.h"
#include "metrics/metrics_page_controller.h"
#include "metrics/metrics_explorer_graphs_of_controller.h"
#include "planning/session_links/database_session_link_repository.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "platform/file_dialogs.h"
#include "platform/hot_key_service.h"
#include "platform/preferences_store.h"
#include "training/import/manual_import_controller.h"
#include "settings_pages/settings_advanced_page.h"
#include "settings_pages/settings_page_controller.h"
#include "settings/athlete_settings/athlete_settings_controller.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings_pages/settings_tags_page_controller.h"
#include "settings_pages/custom_scripts/settings_custom_scripts_page_controller.h"
#include "settings_pages/custom_metrics/settings_metrics_page_controller.h"
#include "settings/settings_provider.h"
#include "data/database_opening_gate.h"
#include "data/icloud_backup_service.h"
#include "filter/file_zavoriz_filter_repository.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/widgets/widget_data_sources.h"
#include "home/home_page_controller.h"
#include "app/metric_query_services.h"
#include "common_components/graph/graph_with_data_query_controller.h"
#include "common_components/widget_metric_query.h"
#include "core/queryable_metrics_provider.h"
#include "core/zavoriz_metric_query.h"
#include "platform/icloud_documents.h"
#include "sleep/sleep_charts_controller.h"
#include "tags/tag_queries.h"
#include "tags/tag_watch.h"
#include "utils/debouncer.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QPromise>

namespace zavoriz {

namespace {

// The services the synchronisation runs on, looked up in the registry. The account's token comes
// from the AuthNotifier the root view registers; the backup after a sync from the settings
// notifier and the iCloud backup service, once registered.
AppSyncServices appSyncServicesFrom(ServiceRegistry &registry, PreferencesStore &preferences,
                                    std::function<QFuture<QString>()> appDirectory)
{
    AppSyncServices services;
    services.database = &registry.get<ZavorizDatabase>();
    services.http = &registry.get<HttpClient>();
    services.progress = &registry.get<SyncLoadingController>();
    services.toasts = registry.find<ToastService>();
    services.preferences = &preferences;
    services.apiBaseUrl = ZavorizConfig::development().apiBaseUrl;
    services.idToken = [&registry]() -> std::optional<QString> {
        AuthNotifier *account = registry.find<AuthNotifier>();
        return account ? account->idToken() : std::nullopt;
    };
    services.appDirectory = std::move(appDirectory);
    services.backup = [&registry] {
        BackupAfterSync backup;
        backup.currentSettings = [&registry]() -> std::optional<SettingsModel> {
            SettingsNotifier *notifier = registry.find<SettingsNotifier>();
            return notifier ? std::optional<SettingsModel>(notifier->settings()) : std::nullopt;
        };
        if (ICloudBackupService *service = registry.find<ICloudBackupService>())
            backup.backupDatabaseToiCloud = [service] { return service->backupDatabaseToiCloud(); };
        backup.updateSettings = [&registry](const SettingsModel &settings) {
            if (AbstractSettingsRepository *repository = registry.find<AbstractSettingsRepository>())
                repository->saveSettings(settings);
            if (SettingsNotifier *notifier = registry.find<SettingsNotifier>())
                notifier->updateSettings(settings);
        };
        return triggerBackupIfNeeded(backup);
    };
    return services;
}

}  // namespace

QFuture<void> initializeDependencies(ServiceRegistry &registry, const StorageEnvironment &storage)
{
    const StorageEnvironment env = storage;
    auto appDirectory = [env] { return getZavorizAppDirectory(env); };

    // The registrations, in order. A row names what it registers (tag), the mode and what it
    // is built from. Rows whose services are not part of the app yet keep their place here as
    // a line naming them, so the order stays the one every later row relies on.

    // 1 UuidGenerator, now.
    registry.registerNow<UuidGenerator>(std::make_shared<UuidGenerator>());
    // 2 NotificationController, now.
    registry.registerNow<NotificationController>(std::make_shared<NotificationController>());
    // 2a ToastService, now: toasts of code that has no view (the main window shows them).
    registry.registerNow<ToastService>(std::make_shared<ToastService>());
    // 3 ZavorizDatabase, now; the file is opened at the first query, not here. Its opening
    // waits at the gate while a backup is being restored over the file.
    auto openingGate = std::make_shared<DatabaseOpeningGate>();
    registry.registerNow<DatabaseOpeningGate>(openingGate);
    registry.registerNow<ZavorizDatabase>(std::make_shared<ZavorizDatabase>(
        ZavorizDatabase::DirectoryProvider([appDirectory, openingGate] {
            openingGate->pass();
            return appDirectory();
        })));
    // 3a ICloudBackupService, lazy: backups of the database to the iCloud documents folder.
    registry.registerLazy<ICloudBackupService>([&registry, appDirectory, openingGate] {
        ICloudBackupService::Options options;
        options.iCloud = &defaultICloudDocuments();
        options.appDirectory = appDirectory;
        options.database = &registry.get<ZavorizDatabase>();
        options.gate = openingGate.get();
        return std::make_shared<ICloudBackupService>(std::move(options));
    });
    // 4 AbstractCustomMetricRepository, now: the file repository of custom metrics.
    registry.registerNow<AbstractCustomMetricRepository>(
        std::make_shared<FileCustomMetricRepository>(FileCustomMetricRepository::DirectoryProvider(appDirectory)));
    // 4a CustomMetricsNotifier, lazy: the custom metrics of row 4, loaded when first asked for.
    registry.registerLazy<CustomMetricsNotifier>([&registry] {
        auto notifier = std::make_shared<CustomMetricsNotifier>(registry.get<AbstractCustomMetricRepository>());
        notifier->refreshCustomMetrics();
        return notifier;
    });
    // 5 AbstractZavorizFilterRepository, lazy: FileZavorizFilterRepository.
    registry.registerLazy<AbstractZavorizFilterRepository>([env]() -> std::shared_ptr<AbstractZavorizFilterRepository> {
        return std::make_shared<FileZavorizFilterRepository>([env] { return getZavorizSettingsDirectory(env); });
    });
    // 6 AbstractCustomScriptRepository, lazy: FileCustomScriptRepository with row 4.
    registry.registerLazy<AbstractCustomScriptRepository>([&registry, appDirectory] {
        return std::make_shared<FileCustomScriptRepository>(registry.get<AbstractCustomMetricRepository>(),
                                                            FileCustomScriptRepository::DirectoryProvider(appDirectory));
    });
    // 7 AbstractSavedViewsRepository, lazy: FileSavedViewsRepository.
    registry.registerLazy<AbstractSavedViewsRepository>([env]() -> std::shared_ptr<AbstractSavedViewsRepository> {
        return std::make_shared<FileSavedViewsRepository>([env] { return getZavorizSettingsDirectory(env); });
    });
    // 8 AbstractTrainingSessionTemplateRepository, lazy: FileTrainingSessionTemplateRepository with row 1.
    registry.registerLazy<AbstractTrainingSessionTemplateRepository>([&registry, appDirectory] {
        return std::make_shared<FileTrainingSessionTemplateRepository>(
            FileTrainingSessionTemplateRepository::DirectoryProvider(appDirectory), registry.get<UuidGenerator>());
    });
    // 9 AbstractPlannedTrainingSessionRepository, lazy: FilePlannedTrainingSessionRepository with row 1.
    registry.registerLazy<AbstractPlannedTrainingSessionRepository>([&registry, appDirectory] {
        return std::make_shared<FilePlannedTrainingSessionRepository>(
            FilePlannedTrainingSessionRepository::DirectoryProvider(appDirectory), registry.get<UuidGenerator>());
    });
    // 10 AbstractSessionLinkRepository, lazy: DatabaseSessionLinkRepository with rows 3 and 1.
    registry.registerLazy<AbstractSessionLinkRepository>([&registry] {
        return std::make_shared<DatabaseSessionLinkRepository>(registry.get<ZavorizDatabase>(), registry.get<UuidGenerator>());
    });
    // 11 CustomMetricEvaluator, now: the formula parser is built here, once.
    registry.registerNow<CustomMetricEvaluator>(std::make_shared<CustomMetricEvaluator>());
    // 12 TemporalCustomMetricEvaluator, lazy: rows 4 and 6, its history read from row 3. The
    // metric query finds it as its TemporalMetricEvaluator.
    registry.registerLazy<TemporalCustomMetricEvaluator>([&registry] {
        MetricQueryContext history;
        history.database = registry.find<ZavorizDatabase>();
        if (CustomMetricEvaluator *formulas = registry.find<CustomMetricEvaluator>())
            history.formulaVariables = [evaluator = *formulas](const QString &expression) {
                return evaluator.extractVariables(expression);
            };
        return std::make_shared<TemporalCustomMetricEvaluator>(registry.find<AbstractCustomMetricRepository>(),
                                                               registry.find<AbstractCustomScriptRepository>(), history);
    });
    registry.registerLazy<TemporalMetricEvaluator>([&registry] {
        return std::shared_ptr<TemporalMetricEvaluator>(&registry.get<TemporalCustomMetricEvaluator>(),
                                                        [](TemporalMetricEvaluator *) {});
    });
    // 13 SessionLinkingService, lazy: rows 10, 9 and 3.
    registry.registerLazy<SessionLinkingService>([&registry] {
        return std::make_shared<SessionLinkingService>(registry.get<AbstractSessionLinkRepository>(),
                                                       registry.get<AbstractPlannedTrainingSessionRepository>(),
                                                       registry.get<ZavorizDatabase>(), registry.get<UuidGenerator>());
    });
    // 14 GlobalCommandService, lazy.
    registry.registerLazy<GlobalCommandService>([&registry] { return std::make_shared<GlobalCommandService>(registry); });
    // 15 HomePageController, lazy: the dashboard files of the settings directory, the widget
    // controllers by widget id, and the account of the root view when it is registered. The
    // shell reads it as its DashboardState.
    registry.registerLazy<HomePageController>([&registry] {
        auto controller = std::make_shared<HomePageController>(DashboardRepository(), [&registry](const QString &id) {
            return registry.find<AbstractZavorizWidgetController>(id);
        });
        if (AuthNotifier *account = registry.find<AuthNotifier>()) {
            controller->setAccount([account] { return account->userInfo().has_value(); },
                                   [account] { return account->syncAllIntegrations(); });
            QObject::connect(account, &AuthNotifier::changed, controller.get(), &HomePageController::handleAccountChanged);
        }
        // The widgets read any table: committed changes of stored data fetch them again, once a
        // burst of commits (an import writes many) has paused, so the widgets do not reload
        // over and over while it runs.
        if (ZavorizDatabase *database = registry.find<ZavorizDatabase>()) {
            QStringList tables;
            for (const TableInfo *table : allSchemaEntities())
                tables << table->actualTableName();
            auto *changes = new TableChangeWatch(*database, tables, controller.get());
            auto pause = std::make_shared<Debouncer>(750);
            HomePageController *home = controller.get();
            QObject::connect(changes, &TableChangeWatch::changed, home,
                             [pause, home] { pause->run([home] { home->handleStoreChanged(); }); });
        }
        return controller;
    });
    registry.registerLazy<DashboardState>([&registry] {
        return std::shared_ptr<DashboardState>(std::shared_ptr<void>(), &registry.get<HomePageController>());
    });
    // The graphs on the home page keep their trackballs in step through the controller's.
    registry.registerLazy<GraphTrackballSync>([&registry] {
        return std::shared_ptr<GraphTrackballSync>(std::shared_ptr<void>(), &registry.get<HomePageController>().trackballs());
    });
    // The metric query of the dashboard graphs: one row per record, no day combining.
    registry.registerLazy<GraphMetricQuery>([&registry] {
        return std::make_shared<GraphMetricQuery>(
            [&registry](const QStringList &variables, const DateTimeRange &range, const std::optional<ZavorizFilters> &filters) {
                MetricQueryOptions options;
                options.filters = filters;
                options.performDateCombining = false;
                return zavorizMetricQuery(metricQueryContextFromRegistry(registry), variables, range, options);
            });
    });
    // The stored tags of a range, which the graphs that draw tags read beside their queries.
    registry.registerLazy<GraphTagQuery>([&registry] {
        return std::make_shared<GraphTagQuery>([&registry](const DateTimeRange &range) {
            return getTagRowsForDateRange(registry.get<ZavorizDatabase>(), range.start, range.end);
        });
    });
    // The catalogue of queryable metrics, lazy: the metric pickers offer it; the graph editors
    // start its loading.
    registry.registerLazy<QueryableMetricsProvider>([&registry] {
        return std::make_shared<QueryableMetricsProvider>(&registry.get<ZavorizDatabase>());
    });
    // The metric query of the other dashboard widgets, with the options each kind asks for.
    registry.registerLazy<WidgetMetricQuery>([&registry] {
        return std::make_shared<WidgetMetricQuery>(
            [&registry](const QStringList &variables, const DateTimeRange &range, const MetricQueryOptions &options) {
                return zavorizMetricQuery(metricQueryContextFromRegistry(registry), variables, range, options);
            });
    });
    // The reads of the calendar and list widgets: the widgets' metric query, tags, recorded and
    // planned sessions.
    registry.registerLazy<WidgetDataSources>([&registry] {
        WidgetDataSources sources = widgetDataSourcesFor(registry.get<ZavorizDatabase>(), metricQueryContextFromRegistry(registry),
                                                         registry.find<AbstractPlannedTrainingSessionRepository>());
        if (WidgetMetricQuery *query = registry.find<WidgetMetricQuery>())
            sources.metricQuery = *query;
        return std::make_shared<WidgetDataSources>(std::move(sources));
    });
    // 16 SettingsController, lazy: loads the settings when first asked for. It saves through the
    // registered settings store, whose cache the views that read the date format from it (cards,
    // session details) then share: a view built after a change reads the new settings, not those
    // of the start. The registry holds the store, registered before the controller and so
    // destroyed after it.
    registry.registerLazy<SettingsController>([&registry] {
        std::shared_ptr<AbstractSettingsRepository> store;
        if (AbstractSettingsRepository *registered = registry.find<AbstractSettingsRepository>())
            store =
                std::shared_ptr<AbstractSettingsRepository>(registered, [](AbstractSettingsRepository *) {});
        return std::make_shared<SettingsController>(registry, StorageEnvironment::system(), std::move(store));
    });
    // The athlete settings card's controller, lazy: loads the file when made; what it writes also
    // goes to the athlete settings notifier.
    registry.registerLazy<AthleteSettingsController>([&registry] {
        return std::make_shared<AthleteSettingsController>(StorageEnvironment::system(),
                                                           registry.find<AthleteSettingsNotifier>());
    });
    // The local HTTP API's running state, the one process-wide object its server sets: the
    // advanced settings follow it (row 17). It lives for the process; the registry never deletes it.
    registry.registerNow<HttpApiServerStatus>(
        std::shared_ptr<HttpApiServerStatus>(&httpApiServerRunningStream(), [](HttpApiServerStatus *) {}));
    // 17 AdvancedSettingsController, lazy: follows row 16, the settings notifier and the server's state.
    registry.registerLazy<AdvancedSettingsController>([&registry] { return std::make_shared<AdvancedSettingsController>(registry); });
    // 18 HttpLogsController, lazy.
    registry.registerLazy<HttpLogsController>([] { return std::make_shared<HttpLogsController>(); });
    // 19 SettingsTagsPageController, lazy.
    registry.registerLazy<SettingsTagsPageController>([] { return std::make_shared<SettingsTagsPageController>(); });
    // 20 SettingsCustomScriptsPageController, lazy: rows 6 and 4; test runs read from row 3.
    registry.registerLazy<SettingsCustomScriptsPageController>([&registry] {
        MetricQueryContext history;
        history.database = registry.find<ZavorizDatabase>();
        return std::make_shared<SettingsCustomScriptsPageController>(registry.find<AbstractCustomScriptRepository>(),
                                                                     registry.find<AbstractCustomMetricRepository>(), history);
    });
    // 21 SettingsMetricsPageController, lazy: row 4 and the notifier of row 4a.
    registry.registerLazy<SettingsMetricsPageController>([&registry] {
        return std::make_shared<SettingsMetricsPageController>(registry.find<AbstractCustomMetricRepository>(),
                                                               registry.find<CustomMetricsNotifier>());
    });
    // 22 IntegrationsPageController, now: starts by asking the account for its integrations.
    registry.registerNow<IntegrationsPageController>(
        std::make_shared<IntegrationsPageController>([&registry] { return registry.find<AuthNotifier>(); }));
    // 23 MetricsPageController, lazy: the metrics explorer's page; row 7, the graph query, the
    // home page and the graph cards' toolbar controllers.
    registry.registerLazy<MetricsPageController>([&registry, env] {
        PreferencesStore &store = env.preferences ? *env.preferences : defaultPreferencesStore();
        return std::make_shared<MetricsPageController>(MetricsPageServices::fromRegistry(registry, store));
    });
    // ... and its graphs as the assistant chat's "Open in Explorer" reaches them.
    registry.registerLazy<MetricsExplorerGraphs>([&registry] {
        return std::make_shared<MetricsExplorerGraphsOfController>([&registry] { return registry.find<MetricsPageController>(); });
    });
    // 24 SleepChartsController ("sleep_charts"), lazy.
    registry.registerLazy<SleepChartsController>([] { return std::make_shared<SleepChartsController>(); },
                                                 QStringLiteral("sleep_charts"));
    // 25 SleepChartsController (no tag), lazy: a second, independent instance.
    registry.registerLazy<SleepChartsController>([] { return std::make_shared<SleepChartsController>(); });
    // 26 ChatController ("metrics_page"), lazy.
    registry.registerLazy<ChatController>([] { return std::make_shared<ChatController>(); }, QStringLiteral("metrics_page"));
    // 27 SyncLoadingController, now: starts loading the last-sync times.
    PreferencesStore *preferences = env.preferences ? env.preferences : &defaultPreferencesStore();
    registry.registerNow<SyncLoadingController>(std::make_shared<SyncLoadingController>(*preferences));
    // ... and as the shell reads it (the top bar's indicator, the palette's sync reports).
    registry.registerNow<SyncProgressSource>(
        std::make_shared<SyncLoadingProgressSource>(registry.get<SyncLoadingController>()));
    // ... and the Apple Health page's account of the import, lazy.
    registry.registerLazy<AppleHealthIntegrationInfoController>([&registry] {
        return std::make_shared<AppleHealthIntegrationInfoController>(registry.get<SyncLoadingController>());
    });
    // 28 RegisterViewController, lazy.
    // 29 IntegrationTypeConverter, lazy.
    registry.registerLazy<IntegrationTypeConverter>([] { return std::make_shared<IntegrationTypeConverter>(); });
    // 30 ZavorizWindowManagerController, now: starts by registering its window-closing hot key.
    registry.registerNow<ZavorizWindowManagerController>(
        std::make_shared<ZavorizWindowManagerController>(registry.find<HotKeyService>()));
    // 31 OuraIntegrationInfoController, now, with a new OuraIntegration. 31 to 33 check the
    // connection when registered and find the account, the client and the dialogs when used.
    registry.registerNow<OuraIntegrationInfoController>(
        std::make_shared<OuraIntegrationInfoController>(IntegrationPageServices::fromRegistry(registry)));
    // 32 PolarIntegrationInfoController and 33 GarminIntegrationInfoController, now, both
    // importing through the one HistoryImportController (one import at a time).
    registry.registerLazy<HistoryImportController>([&registry] {
        auto imports = std::make_shared<HistoryImportController>(registry.get<ZavorizDatabase>(),
                                                                 registry.get<SyncLoadingController>());
        // Zones from an archive are written straight to the athlete settings file: the notifier
        // the views read (and the planning settings save over) takes them at once.
        HistoryImportController *controller = imports.get();
        QObject::connect(controller, &HistoryImportController::finished, controller, [&registry, controller] {
            const HistoryImportCounts &counts = controller->counts();
            const auto stored = [&counts](const char *kind) {
                const auto it = counts.find(QString::fromLatin1(kind));
                return it != counts.end() && it->second > 0;
            };
            if (!stored("heartRateZones") && !stored("powerZones"))
                return;
            if (AthleteSettingsNotifier *notifier = registry.find<AthleteSettingsNotifier>())
                ifFailed(notifier->reload(), [](const std::exception &e) {
                    getLogger(QStringLiteral("athlete_settings"))
                        .warning(QStringLiteral("The imported zones could not be read back"),
                                 QString::fromUtf8(e.what()));
                });
        });
        return imports;
    });
    registry.registerNow<PolarIntegrationInfoController>(std::make_shared<PolarIntegrationInfoController>(
        IntegrationPageServices::fromRegistry(registry),
        polarArchiveImportThrough([&registry] { return registry.find<HistoryImportController>(); })));
    registry.registerNow<GarminIntegrationInfoController>(std::make_shared<GarminIntegrationInfoController>(
        IntegrationPageServices::fromRegistry(registry),
        garminArchiveImportThrough([&registry] { return registry.find<HistoryImportController>(); })));
    // 34 the synchronisation function ("syncFunction"), now: statefulBaseSync over the app's runs,
    // built at its first call (so it finds the services of later registrations).
    auto appSync = std::make_shared<std::optional<SyncFunction>>();
    registry.registerNow<SyncFunction>(
        std::make_shared<SyncFunction>(
            [&registry, appSync, preferences, appDirectory](const AvailableIntegration &entry, const SyncDateRange &range) {
                if (!*appSync)
                    *appSync = appSyncFunction(appSyncServicesFrom(registry, *preferences, appDirectory));
                return (**appSync)(entry, range);
            }),
        QString::fromLatin1(syncFunctionTag));

    // The manual import of training files (the palette's import command), lazy: the database
    // and the file dialogs that the view side registers.
    registry.registerLazy<ManualImportController>([&registry] {
        return std::make_shared<ManualImportController>(registry.get<ZavorizDatabase>(), registry.get<FileDialogs>());
    });

    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

}  // namespace zavoriz
