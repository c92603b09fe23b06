/*
 * Builds the application-wide palette commands and carries out the synchronisations some of them
 * start. getGlobalCommands makes a new list on each call from the dashboards' present state and
 * ends it with what the registered sources add. Views are opened and notices shown through hooks,
 * which may be unset. Both refresh methods lead to performSync, which reports the outcome as a
 * notice and ends its future normally even after a failure, so a caller learns from the future
 * when the run is over but not how it went.
 */
#include "app/commands/global_command_service.h"

#include "core/service_registry.h"
#include "common_components/material_icons.h"
#include "integrations/provider_sync.h"
#include "providers/sync_function.h"
#include "navigation/dashboard_state.h"
#include "navigation/sync_progress_source.h"
#include "settings_pages/settings_page_controller.h"
#include "training/import/manual_import_controller.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QPromise>

#include <memory>

namespace zavoriz {

namespace {

// 27 times 86,400 seconds. Counting the day it starts on and today, such a span touches 28
// calendar days.
constexpr qint64 kTwentySevenDays = 2'332'800;
// 28 times 86,400 seconds, the span first offered when the user picks a range.
constexpr qint64 kTwentyEightDays = 2'419'200;

QFuture<void> finishedVoid()
{
    // For paths that have nothing to wait for: the future is already complete when the caller gets
    // it.
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

Command command(const QString &name, const char *icon, RequiredPage page, std::function<void()> action)
{
    // The secondary text stays unset, so two commands made here with the same name and page share
    // a key unless the caller sets one.
    Command c;
    c.name = name;
    c.icon = materialIcon(icon);
    c.requiredPage = page;
    c.action = std::move(action);
    return c;
}

// The cause of a failed run as the athlete reads it: a run that found no signed-in account says
// so plainly, instead of the run's own words about tokens.
QString syncFailureText(std::exception_ptr error)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
    // null. Other types leave the try block through the empty handler and get the general
    // description below.
    try {
        std::rethrow_exception(error);
    } catch (const MissingTokenError &) {
        return QStringLiteral("you are not signed in. Sign in to your Zavoriz account first.");
    } catch (...) {
    }
    return describeException(error);
}

} // namespace

GlobalCommandService::GlobalCommandService(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry)
{
}

QList<Command> GlobalCommandService::getGlobalCommands(const CommandContext &context) const
{
    ServiceRegistry *registry = &m_registry;
    // The method is const, but some actions call the non-const refresh methods later. They keep
    // this pointer, so the commands must not outlive the service.
    auto *self = const_cast<GlobalCommandService *>(this);
    DashboardState *dashboards = registry->find<DashboardState>();
    // The editing state and the current name are read when the list is built. A list kept for
    // longer shows old labels and passes on the old name.
    const bool editing = dashboards && dashboards->isEditing();
    const QString current = dashboards ? dashboards->currentDashboardName() : QString();
    // Looks the dashboards up again at the time of running, and does nothing if they are not
    // registered then.
    auto withDashboards = [registry](std::function<void(DashboardState &)> act) {
        return [registry, act] {
            if (DashboardState *state = registry->find<DashboardState>())
                act(*state);
        };
    };

    QList<Command> list;
    list << command(QStringLiteral("Create new dashboard"), "dashboard", RequiredPage::Home,
                    [self] { self->openView(ViewSlot::CreateDashboard); });
    // The label shows the state at the time of listing, while the action flips whatever state it
    // finds when it runs.
    list << command(editing ? QStringLiteral("Save dashboard") : QStringLiteral("Edit dashboard"),
                    "dashboard", RequiredPage::Home,
                    withDashboards([](DashboardState &s) { s.setEditing(!s.isEditing()); }));
    // Copied out because the context is only a reference and the action runs after this call has
    // returned.
    const bool mobile = context.mobile;
    list << command(QStringLiteral("Add widget"), "widgets", RequiredPage::Home, [self, registry, mobile] {
        if (mobile) {
            self->openView(ViewSlot::AddWidget, {}, QStringLiteral("Add Widget"));
            return;
        }
        // The desktop has a panel for this instead of a view, and the selected widget is cleared
        // when the panel opens.
        if (DashboardState *state = registry->find<DashboardState>()) {
            state->setAddWidgetPanelShown(true);
            state->clearSelectedWidget();
        }
    });
    list << command(QStringLiteral("Rename dashboard"), "edit", RequiredPage::Home,
                    [self, current] { self->openView(ViewSlot::RenameDashboard, current); });
    list << command(QStringLiteral("Delete dashboard"), "delete", RequiredPage::Home,
                    [self, current] { self->openView(ViewSlot::DeleteDashboard, current); });
    list << command(QStringLiteral("Import dashboard"), "upload", RequiredPage::Home,
                    [self] { self->openView(ViewSlot::ImportDashboard); });
    list << command(QStringLiteral("Export dashboard"), "download", RequiredPage::Home,
                    [self, current] { self->openView(ViewSlot::ExportDashboard, current); });

    const QList<std::pair<QString, QString>> integrations = {
        {QStringLiteral("polar"), QStringLiteral("Polar")},
        {QStringLiteral("oura"), QStringLiteral("Oura")},
        {QStringLiteral("garmin"), QStringLiteral("Garmin")}};
    for (const auto &integration : integrations) {
        const QString name = integration.first;
        const QString display = integration.second;
        list << command(QStringLiteral("Refresh %1 integration").arg(display), "refresh", RequiredPage::Any,
                        [self, name, display] {
                            logFailures(self->refreshIntegration(name, display),
                                        QStringLiteral("A synchronisation"));
                        });
    }
    // Only the first two, Polar and Oura, get a time range command, so the order of the list above
    // matters.
    for (int i = 0; i < 2; ++i) {
        const QString name = integrations.at(i).first;
        const QString display = integrations.at(i).second;
        list << command(QStringLiteral("Refresh %1 for time range").arg(display), "date_range",
                        RequiredPage::Any, [self, name, display] {
                            logFailures(self->refreshIntegrationWithTimeRange(name, display),
                                        QStringLiteral("A synchronisation"));
                        });
    }

    // One entry per dashboard. They share the name "Open dashboard", and the secondary text keeps
    // their keys apart, without which a palette that takes each key once would show only the
    // first.
    if (dashboards) {
        for (const QString &name : dashboards->dashboardNames()) {
            Command open =
                command(QStringLiteral("Open dashboard"), "dashboard", RequiredPage::Home,
                        withDashboards([name](DashboardState &s) {
                            logFailures(s.switchToDashboard(name), QStringLiteral("Switching dashboards"));
                        }));
            open.secondaryText = name;
            list << open;
        }
    }

    list << command(QStringLiteral("Import training file (.tcx, .fit)"), "file_open", RequiredPage::Any,
                    [registry] {
                        if (ManualImportController *import = registry->find<ManualImportController>())
                            logFailures(import->manualImportTrainingSession(),
                                        QStringLiteral("Importing a training file"));
                    });
    list << command(QStringLiteral("Custom metrics"), "insights", RequiredPage::Any,
                    [self] { self->openView(ViewSlot::CustomMetricList); });
    list << command(QStringLiteral("Manage tags"), "sell", RequiredPage::Any,
                    [self] { self->openView(ViewSlot::TagList); });
    // Moving to the settings page is the whole effect.
    list << command(QStringLiteral("Open settings"), "settings", RequiredPage::Settings, [] {});
    // Reloads the settings into the settings page's controller.
    list << command(QStringLiteral("Refresh settings"), "sync", RequiredPage::Settings, [registry] {
        if (SettingsController *settings = registry->find<SettingsController>())
            logFailures(settings->refreshSettings(), QStringLiteral("Refreshing settings"));
    });
    if (context.mobile)
        list << command(QStringLiteral("Refresh dashboard"), "refresh", RequiredPage::Home,
                        withDashboards([](DashboardState &s) {
                            logFailures(s.loadDashboards(), QStringLiteral("Loading dashboards"));
                        }));

    // Added last, so where a palette keeps the first of two equal keys, the service's own command
    // wins over one from a source.
    for (const CommandSource &source : m_sources)
        list << source(context);
    return list;
}

QFuture<void> GlobalCommandService::refreshIntegration(const QString &integration, const QString &displayName)
{
    const QDateTime end = now();
    const QDateTime start = end.addSecs(-kTwentySevenDays);
    // Only the text of the first notice depends on the provider; the range passed on is the same.
    const QString text = displayName.toLower() == QStringLiteral("garmin")
                             ? QStringLiteral("Starting sync for all available data...")
                             : QStringLiteral("Starting sync for the past 28 days...");
    return performSync(integration, displayName, start, end, text);
}

QFuture<void> GlobalCommandService::refreshIntegrationWithTimeRange(const QString &integration,
                                                                    const QString &displayName)
{
    const QDateTime end = now();
    const QDateTime start = end.addSecs(-kTwentyEightDays);
    // The two times are just the suggestion given to the chooser. Without a chooser nothing is
    // synchronised and no notice appears.
    if (!m_hooks.chooseSyncRange)
        return finishedVoid();
    // Shared because several handlers must be able to finish it and a QPromise cannot be copied.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    onFailedIn(thenIn(m_hooks.chooseSyncRange(displayName, start, end), this,
                      [this, integration, displayName,
                       done](const std::optional<std::pair<QDateTime, QDateTime>> &range) {
                          // No range means the choice was cancelled: the future ends without a
                          // synchronisation or a notice.
                          if (!range) {
                              done->finish();
                              return;
                          }
                          // The outer future ends only when the synchronisation has. A failure of
                          // the chooser or of the run finishes it as well, so every outcome
                          // handled here completes it.
                          onFailedIn(
                              thenIn(performSync(integration, displayName, range->first, range->second,
                                                 QStringLiteral("Starting sync for selected date range...")),
                                     this, [done] { done->finish(); }),
                              this, [done] { done->finish(); });
                      }),
               this, [done] { done->finish(); });
    return done->future();
}

QFuture<void> GlobalCommandService::performSync(const QString &integration, const QString &displayName,
                                                const QDateTime &start, const QDateTime &end,
                                                const QString &startText)
{
    // Sent before the checks below, so an unavailable synchronisation shows this notice first and
    // the error after it.
    notify(CommandNoticeKind::Info, QStringLiteral("Syncing ") + displayName, startText);
    const QString failedPrefix = QStringLiteral("Failed to sync ") + displayName + QStringLiteral(" data: ");
    SyncFunction *sync = m_registry.find<SyncFunction>(QString::fromLatin1(syncFunctionTag));
    const std::optional<AvailableIntegration> entry = availableIntegrationByName(integration);
    if (!sync || !*sync || !entry) {
        notify(CommandNoticeKind::Error, QStringLiteral("Sync Failed"),
               failedPrefix + QStringLiteral("synchronisation is not available"));
        return finishedVoid();
    }
    // A request for an integration that is being synchronised is ignored by the sync function;
    // it ends without a report of its own.
    SyncProgressSource *progress = m_registry.find<SyncProgressSource>();
    // Must be read before the sync function is called; afterwards this very run could be the one
    // reported as in progress.
    const bool ignored = progress && progress->isIntegrationSyncing(integration);

    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> running;
    try {
        // The function may throw before it returns a future. The handlers below would not see
        // that, so it is reported in the catch block.
        running = (*sync)(*entry, SyncDateRange{start, end});
    } catch (...) {
        notify(CommandNoticeKind::Error, QStringLiteral("Sync Failed"),
               failedPrefix + describeException(std::current_exception()));
        return finishedVoid();
    }
    onFailedIn(
        thenIn(running, this,
               [this, integration, displayName, ignored, done] {
                   if (!ignored) {
                       QStringList completed;
                       if (SyncProgressSource *source = m_registry.find<SyncProgressSource>()) {
                           // Only completed entries count, joined by commas: the texts "A" and "B"
                           // give "A, B". With none, the notice falls back to a sentence such as
                           // "Successfully synced Polar data".
                           for (const SyncProgressEntry &entry :
                                source->getAllSyncProgress().value(integration))
                               if (entry.status == SyncProgressEntry::Status::Completed)
                                   completed << entry.displayText;
                       }
                       const QString message = completed.isEmpty() ? QStringLiteral("Successfully synced ") +
                                                                         displayName + QStringLiteral(" data")
                                                                   : completed.join(QStringLiteral(", "));
                       notify(CommandNoticeKind::Success, QStringLiteral("Sync Complete"), message);
                   }
                   done->finish();
               }),
        this, [this, failedPrefix, done] {
            // current_exception() yields the error only while it is being handled, so it has to be
            // read here and not in something run later.
            notify(CommandNoticeKind::Error, QStringLiteral("Sync Failed"),
                   failedPrefix + syncFailureText(std::current_exception()));
            // Finished normally on purpose of the contract above: the error ends as a notice and
            // is not passed on to whoever waits.
            done->finish();
        });
    return done->future();
}

void GlobalCommandService::notify(CommandNoticeKind kind, const QString &title, const QString &text) const
{
    // Without a hook the notice is dropped, and the synchronisation itself goes on unchanged.
    if (m_hooks.notify)
        m_hooks.notify(kind, title, text);
}

void GlobalCommandService::openView(ViewSlot slot, const QString &text, const QString &title) const
{
    if (!m_hooks.openView)
        return;
    // The meaning of the text depends on the slot; the dashboard commands, for example, pass the
    // current dashboard's name in it.
    ViewRequest request;
    request.slot = slot;
    request.text = text;
    request.title = title;
    m_hooks.openView(request);
}

} // namespace zavoriz

#include "moc_global_command_service.cpp"
