/*
 * Keeps the current settings record and works out, off the UI thread, which application directory
 * it leads to and whether a chosen custom folder can be used. loadSettingsNotifier reads the
 * record, builds the notifier and hands it out once both directory computations have ended. Later
 * changes go through updateSettings, which starts the same two computations again. They work on
 * copies of the record in one serial queue, and their outcome is carried back to the notifier's
 * thread, where m_appDirectory is written without a lock.
 */
#include "settings/settings_provider.h"

#include "settings/background_task.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_log.h"
#include "utils/then_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace zavoriz {

namespace {

constexpr char area[] = "Settings";

// The two parts are independent: for a custom folder that is gone, directory holds the default
// folder while accessFailed is true. An empty directory means that not even the default could be
// found.
struct AppDirectoryOutcome {
    std::optional<QString> directory;
    bool accessFailed = false;
};

// The custom folder is usable when its bookmark can be activated and the folder validates, or,
// failing that, when it validates without bookmark access.
bool customFolderUsable(const SettingsModel &settings, MacOSBookmarkService &bookmarks)
{
    const QString path = *settings.customDirectoryPath;
    // This check has to come first, because validateDirectorySync creates a missing folder: the
    // folder of an unmounted drive would come back empty and pass as usable.
    if (customDirectoryMissing(settings))
        return false;
    if (settings.customDirectoryBookmark) {
        if (bookmarks.activateBookmarkSync(*settings.customDirectoryBookmark, path)) {
            if (FileSettingsRepository::validateDirectorySync(path))
                return true;
            // Gives up the access just started before the plain check below. On success the access
            // stays active, and the notifier's destructor ends it.
            bookmarks.stopAccessingCurrentResourceSync();
        }
    }
    return FileSettingsRepository::validateDirectorySync(path);
}

AppDirectoryOutcome computeAppDirectoryNow(const SettingsModel &settings,
                                           const StorageEnvironment &environment,
                                           MacOSBookmarkService &bookmarks)
{
    AppDirectoryOutcome outcome;
    try {
        // Can throw, for instance when a plain file stands at the custom path; the default folder
        // then takes its place.
        outcome.directory = appDirectoryFor(settings, environment);
        if (settings.hasCustomDirectory())
            outcome.accessFailed = !customFolderUsable(settings, bookmarks);
    } catch (const std::exception &e) {
        settingslog::error(area,
                           QStringLiteral("Error computing the application directory, using the default: ") +
                               QString::fromUtf8(e.what()));
        // The default can fail as well, when the documents directory is unknown, so a second throw
        // ends in an empty directory instead of leaving the task.
        try {
            outcome.directory = defaultZavorizDirectory(environment);
        } catch (const std::exception &) {
            outcome.directory.reset();
        }
    }
    return outcome;
}

} // namespace

SettingsNotifier::SettingsNotifier(SettingsModel settings, StorageEnvironment environment,
                                   MacOSBookmarkService &bookmarks, QObject *parent)
    : DateFormatSource(parent), m_settings(std::move(settings)), m_environment(environment),
      m_bookmarks(bookmarks)
{
    // Runs in the body, when all members exist, since the tasks need m_computations, which is
    // declared last.
    startComputations();
}

SettingsNotifier::~SettingsNotifier()
{
    // Done here so no background call outlives the notifier's collaborators: the computations
    // are quick file checks, and the last one may have started access to the custom folder.
    m_computations.waitForDone();
    m_bookmarks.stopAccessingCurrentResourceSync();
}

void SettingsNotifier::updateSettings(const SettingsModel &settings)
{
    if (settings == m_settings)
        return;
    // Must be stored before the computations start, as they copy m_settings. Listeners then see
    // the new record, while appDirectory() may still hold the old folder.
    m_settings = settings;
    startComputations();
    emit settingsChanged();
    emit dateFormatChanged();
}

void SettingsNotifier::startComputations()
{
    // The queue keeps this order, so any bookmark access is attempted before the settings
    // computation touches the custom folder.
    m_appComputation = computeAppDirectory();
    m_settingsComputation = computeSettingsDirectory();
}

QFuture<void> SettingsNotifier::computeAppDirectory()
{
    // The task gets this pointer and copies of the record and environment, not the notifier, so a
    // later updateSettings cannot change what a running task reads.
    MacOSBookmarkService *bookmarks = &m_bookmarks;
    return thenIn(runInQueue(m_computations,
                             [settings = m_settings, environment = m_environment, bookmarks] {
                                 return computeAppDirectoryNow(settings, environment, *bookmarks);
                             }),
                  this, [this](AppDirectoryOutcome outcome) {
                      m_appDirectory = outcome.directory;
                      if (outcome.accessFailed)
                          m_customDirectoryAccessFailed = true;
                  });
}

QFuture<void> SettingsNotifier::computeSettingsDirectory()
{
    return runInQueue(m_computations, [settings = m_settings, environment = m_environment] {
        try {
            settingsDirectoryFor(settings, environment); // creates the iCloud or custom folder
        } catch (const std::exception &e) {
            settingslog::error(area, QStringLiteral("Error computing the settings directory: ") +
                                         QString::fromUtf8(e.what()));
        }
    });
}

QFuture<std::shared_ptr<SettingsNotifier>> loadSettingsNotifier(StorageEnvironment environment,
                                                                MacOSBookmarkService &bookmarks)
{
    auto promise = std::make_shared<QPromise<std::shared_ptr<SettingsNotifier>>>();
    promise->start();
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto repository = std::make_shared<FileSettingsRepository>(environment);
    thenIn(repository->loadSettings(), QCoreApplication::instance(),
           [promise, timer, repository, environment, &bookmarks](QFuture<SettingsModel> loaded) {
               SettingsModel settings;
               try {
                   // result() rethrows a failure of the load, which is why the continuation takes
                   // the future and not the value.
                   settings = loaded.result();
               } catch (const std::exception &) {
                   settings = SettingsModel::defaults(); // not saved
               }
               auto notifier = std::make_shared<SettingsNotifier>(settings, environment, bookmarks);
               thenIn(notifier->pendingAppDirectory(), QCoreApplication::instance(),
                      [promise, timer, notifier](QFuture<void>) {
                          thenIn(notifier->pendingSettingsDirectory(), QCoreApplication::instance(),
                                 [promise, timer, notifier](QFuture<void>) {
                                     settingslog::info(area,
                                                       QStringLiteral("Time taken to load settings: %1ms")
                                                           .arg(timer->elapsed()));
                                     promise->addResult(notifier);
                                     promise->finish();
                                 });
                      });
           });
    return promise->future();
}

QFuture<std::shared_ptr<SettingsNotifier>> loadSettingsNotifier()
{
    return loadSettingsNotifier(StorageEnvironment::system(), MacOSBookmarkService::instance());
}

} // namespace zavoriz

#include "moc_settings_provider.cpp"
