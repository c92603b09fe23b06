/*
 * Runs the settings page controller against real files and checks what lands in the stored
 * preferences, which toasts the user sees and what is logged. Tests prepare the store and the
 * registry first, then reach the controller through an accessor that builds and loads it on first
 * use, and wait for the futures it returns. A second group puts a store that refuses writes under
 * a separate controller, to see how failures surface. The last group checks the wording of a
 * backup's age, which needs no controller instance.
 */
#include "settings_pages/settings_page_controller.h"

#include "core/service_registry.h"
#include "common_components/toast_service.h"
#include "data/database.h"
#include "data/database_opening_gate.h"
#include "data/icloud_backup_service.h"
#include "platform/security_scoped_bookmarks.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"
#include "support/log_capture.h"
#include "settings/storage_fixture.h"
#include "utils/future_chain.h"

#include "app/await_future.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

namespace zavoriz {
namespace {

using testing::awaitFuture;
using testing::StorageFixture;

// The controller over a real preferences file, documents folder and (when enabled) iCloud
// folder; its notifications are recorded.
class SettingsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Toasts are flattened to "title / message", so a test can compare both the texts and
        // their order against one list of strings.
        registry.registerNow<ToastService>(std::make_shared<ToastService>());
        QObject::connect(&registry.get<ToastService>(), &ToastService::toastRequested,
                         [this](const Toast &toast) { toasts << toast.title + QStringLiteral(" / ") + toast.message; });
    }
    SettingsController &controller()
    {
        // Built on the first call, not in SetUp, so a test can still write preferences and
        // register services before the controller loads. Whatever is stored after that call is not
        // picked up by this accessor, which loads only once.
        if (!m_controller) {
            m_controller = std::make_unique<SettingsController>(registry, f.environment());
            awaitFuture(m_controller->loadAppSettings());
        }
        return *m_controller;
    }
    // Reads the preferences afresh on each call, so it shows what was really written and not what
    // the controller holds in memory. A missing file is parsed as empty text.
    SettingsModel stored() { return SettingsModel::fromJson(f.stored().value_or(QString()).toUtf8()); }
    // A real backup service over a database in the fixture's documents folder.
    void registerBackups()
    {
        // The options below carry plain pointers to the iCloud folder, the database and the gate,
        // so these have to outlive the backup service. The fixture keeps them as members for that
        // reason.
        database = std::make_shared<ZavorizDatabase>(f.documentsZavoriz());
        registry.registerNow<ZavorizDatabase>(database);
        ICloudBackupService::Options options;
        options.iCloud = f.iCloud.get();
        options.appDirectory = [this] { return getZavorizAppDirectory(f.environment()); };
        options.database = database.get();
        options.gate = &gate;
        registry.registerNow<ICloudBackupService>(std::make_shared<ICloudBackupService>(options));
    }

    StorageFixture f;
    // Declared before the registry and so destroyed after it: the backup service held by the
    // registry points to this gate.
    DatabaseOpeningGate gate;
    ServiceRegistry registry;
    std::shared_ptr<ZavorizDatabase> database;
    QStringList toasts;
    // Declared last and so destroyed first, while the registry it was built on still exists.
    std::unique_ptr<SettingsController> m_controller;
};

TEST_F(SettingsPage, AStoredDefaultPatternShowsTheFirstChoiceAndWritesNothing)
{
    SettingsModel s;
    s.dateFormat = QStringLiteral("yyyy-MM-dd");
    f.store(s);
    // Taken before the first controller() call, so the comparison further down also covers the
    // construction and the load. It compares the raw text, which would reveal a rewrite even if
    // the parsed settings were equal.
    const std::optional<QString> before = f.stored();
    // The stored pattern has no time part, yet the page shows the first choice, which has one.
    // Only the display changes; the file keeps "yyyy-MM-dd".
    EXPECT_EQ(controller().shownDatePattern(), QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(SettingsController::datePatterns().front().example, QStringLiteral("2024-03-21 14:30"));
    EXPECT_EQ(f.stored(), before);
    EXPECT_EQ(controller().currentDirectory(), f.documentsZavoriz());
}

TEST_F(SettingsPage, ChoosingAPatternStoresItAndHandsItToTheNotifierQuietly)
{
    PathBookmarks platform;
    MacOSBookmarkService bookmarks{platform};
    auto notifier = std::make_shared<SettingsNotifier>(SettingsModel{}, f.environment(), bookmarks);
    // The notifier has to be in the registry before the controller is asked to change the format,
    // since the test expects the same value in the file and in the notifier.
    registry.registerNow<SettingsNotifier>(notifier);
    awaitFuture(controller().updateDateFormat(QStringLiteral("dd.MM.yyyy HH:mm")));
    EXPECT_EQ(stored().dateFormat, QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(notifier->settings().dateFormat, QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(controller().shownDatePattern(), QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_TRUE(toasts.isEmpty());
    // The notifier was given a reference to the bookmark service, a local of this test. Its
    // pending directory work is finished and the registry's share released here, because the
    // registry lives on after the locals are gone.
    awaitFuture(notifier->pendingAppDirectory());
    awaitFuture(notifier->pendingSettingsDirectory());
    registry.unregister<SettingsNotifier>();
}

TEST_F(SettingsPage, ICloudDriveIsRefusedWhenUnavailable)
{
    registerBackups();
    // Loads the controller before the snapshot, so the comparison at the end concerns the refused
    // switch alone.
    controller();
    const std::optional<QString> before = f.stored();
    awaitFuture(controller().useICloudDrive());
    EXPECT_EQ(controller().settings().storageLocation, StorageLocation::DefaultLocation);
    EXPECT_FALSE(controller().storageLocationChanged());
    EXPECT_EQ(toasts, QStringList({"iCloud Not Available / iCloud is not available on this device. Please enable iCloud "
                                   "Drive in System Settings."}));
    EXPECT_EQ(f.stored(), before);
}

TEST_F(SettingsPage, SwitchingStorageTurnsAutomaticBackupsWithItAndMovesNoFile)
{
    f.enableICloud();
    registerBackups();
    SettingsModel s;
    // Starts from a custom folder with both a path and a bookmark, so the test can tell that the
    // switch to iCloud Drive clears the two of them.
    s.storageLocation = StorageLocation::Custom;
    s.customDirectoryPath = f.path(QStringLiteral("custom"));
    s.customDirectoryBookmark = QStringLiteral("bookmark");
    f.store(s);

    awaitFuture(controller().useICloudDrive());
    EXPECT_EQ(stored().storageLocation, StorageLocation::ICloudDrive);
    EXPECT_FALSE(stored().customDirectoryPath.has_value());
    EXPECT_FALSE(stored().customDirectoryBookmark.has_value());
    EXPECT_TRUE(stored().iCloudBackupEnabled);
    // The flag is raised once the new location has been saved; the tests with a failing store
    // check that it stays off otherwise.
    EXPECT_TRUE(controller().storageLocationChanged());

    awaitFuture(controller().useDefaultDirectory());
    EXPECT_EQ(stored().storageLocation, StorageLocation::DefaultLocation);
    // The default location still stores a path: the documents folder takes the place of the custom
    // one.
    EXPECT_EQ(stored().customDirectoryPath, f.documentsZavoriz());
    EXPECT_FALSE(stored().iCloudBackupEnabled);
    EXPECT_EQ(controller().currentDirectory(), f.documentsZavoriz());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(SettingsPage, BackupNowSavesTheTimeThenReportsCompletion)
{
    f.enableICloud();
    registerBackups();
    awaitFuture(database->execute(QStringLiteral("CREATE TABLE probe (x INTEGER)")));
    // A fixed clock makes the saved time predictable, so it can be compared to the millisecond and
    // then formatted as "just now" against the same moment.
    const QDateTime now(QDate(2024, 3, 21), QTime(14, 30));
    controller().setClock([now] { return now; });
    QSignalSpy running(&controller(), &SettingsController::isBackupRunningChanged);
    // The future is kept instead of awaited at once, because the running flag must be seen on
    // before the backup ends. It is already set when the call returns.
    QFuture<void> backup = controller().performManualBackup();
    EXPECT_TRUE(controller().isBackupRunning());
    awaitFuture(backup);
    EXPECT_FALSE(controller().isBackupRunning());
    // One signal for switching on and one for switching off.
    EXPECT_EQ(running.count(), 2);
    // The middle toast comes from saving the backup time, which happens after the copy is made and
    // before completion is announced.
    EXPECT_EQ(toasts, QStringList({"Backing up... / Creating iCloud backup", "Success / Settings saved successfully",
                                   "Backup Complete / Database backed up to iCloud successfully"}));
    ASSERT_TRUE(stored().lastICloudBackup.has_value());
    EXPECT_EQ(stored().lastICloudBackup->toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
    EXPECT_EQ(SettingsController::formatLastBackupTime(*stored().lastICloudBackup, now), QStringLiteral("just now"));
    EXPECT_EQ(QDir(f.path(QStringLiteral("iCloud/Zavoriz/Backups"))).entryList({QStringLiteral("zavoriz_backup_*.sqlite")}).size(), 1);
}

TEST_F(SettingsPage, BackupNowWithoutICloudReportsTheFailure)
{
    registerBackups();
    awaitFuture(controller().performManualBackup());
    // Only the last toast is compared. No time is stored either, so a failed backup cannot pass
    // for a recent one.
    EXPECT_EQ(toasts.last(), QStringLiteral("Backup Failed / Failed to backup database to iCloud"));
    EXPECT_FALSE(stored().lastICloudBackup.has_value());
}

TEST_F(SettingsPage, BackupNowWithoutABackupServiceReportsTheError)
{
    const testing::LogCapture log;
    awaitFuture(controller().performManualBackup());
    // The start is announced before the absent service is noticed, so the user sees two toasts.
    // The log gets its own wording, and the running flag has to be cleared on this path as well.
    EXPECT_EQ(toasts, QStringList({"Backing up... / Creating iCloud backup",
                                   "Backup Error / Failed to create backup: the backup service is not available"}));
    EXPECT_TRUE(log.contains("Error performing manual backup: no backup service"));
    EXPECT_FALSE(controller().isBackupRunning());
    EXPECT_FALSE(stored().lastICloudBackup.has_value());
}

TEST_F(SettingsPage, DeletingWithoutAnAccountReportsAnError)
{
    const testing::LogCapture log;
    awaitFuture(controller().deleteAccount());
    EXPECT_EQ(toasts, QStringList({"Error / Failed to delete account. Please try again later."}));
    EXPECT_TRUE(log.contains("Failed to delete account: no account session"));
}

// A settings store whose writes fail, as a full or read-only disk makes them fail.
class FailingSettingsRepository final : public AbstractSettingsRepository {
public:
    // Loading succeeds with default settings, so a controller over this store starts normally and
    // fails only when it saves.
    QFuture<SettingsModel> loadSettings() override { return QtFuture::makeReadyFuture(SettingsModel{}); }
    QFuture<void> saveSettings(const SettingsModel &) override
    {
        // The error travels inside the returned future and is not thrown from the call, so the
        // controller meets it where it handles the result of the save.
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error("disk full")));
    }
};

// Each change of the page when the store refuses it: what the user is told and what the log says.
struct FailedSaveCase {
    const char *name;
    std::function<QFuture<void>(SettingsController &)> change;
    // The complete list in order; an empty one means that the user is told nothing.
    QStringList toasts;
    const char *logged; // nullptr: nothing logged at error level for it
};

// Takes the parameter through WithParamInterface because SettingsPage already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class SettingsPageWithFailingStore : public SettingsPage,
                                     public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(SettingsPageWithFailingStore, TellsTheUserOrLogsAndKeepsTheRestartNoticeOff)
{
    const FailedSaveCase &c = GetParam();
    // With iCloud available and a backup service registered, the switch to iCloud Drive gets past
    // the availability check and reaches the save that fails.
    f.enableICloud();
    registerBackups();
    // Built by hand and not through controller(), which would use the real preferences file.
    SettingsController failing(registry, f.environment(), std::make_shared<FailingSettingsRepository>());
    awaitFuture(failing.loadAppSettings());
    testing::LogCapture log;
    awaitFuture(c.change(failing));
    EXPECT_EQ(toasts, c.toasts);
    if (c.logged)
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << qPrintable(log.messages().join('\n'));
    EXPECT_FALSE(failing.storageLocationChanged());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SettingsPageWithFailingStore,
    ::testing::Values(FailedSaveCase{"date_format",
                                     [](SettingsController &c) {
                                         return c.updateDateFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
                                     },
                                     {"Error / Failed to update date format: disk full"},
                                     "Error updating date format: disk full"},
                      FailedSaveCase{"backup_frequency",
                                     [](SettingsController &c) {
                                         // This change reports through the general save message,
                                         // whereas the date format above has a message of its own.
                                         return c.updateBackupFrequency(ICloudBackupFrequency::Daily);
                                     },
                                     {"Error / Failed to save settings: disk full"},
                                     nullptr},
                      FailedSaveCase{"icloud_drive",
                                     [](SettingsController &c) { return c.useICloudDrive(); },
                                     {},
                                     "Error setting iCloud Drive: disk full"},
                      FailedSaveCase{"default_directory",
                                     [](SettingsController &c) { return c.useDefaultDirectory(); },
                                     {},
                                     "Error setting default directory: disk full"}),
    [](const auto &info) { return std::string(info.param.name); });

struct AgoCase {
    const char *name;
    // Negative values lie in the future; they count as "just now".
    qint64 secondsAgo;
    const char *expected;
};
class LastBackupTime : public ::testing::TestWithParam<AgoCase> {};

TEST_P(LastBackupTime, CountsWholeUnits)
{
    // Units are cut off, not rounded: 90 seconds give 1 minute and 119 minutes give 1 hour. Eight
    // days before 13 March is 5 March, written day first as "5/3/2024".
    const QDateTime now(QDate(2024, 3, 13), QTime(12, 0));
    EXPECT_EQ(SettingsController::formatLastBackupTime(now.addSecs(-GetParam().secondsAgo), now), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastBackupTime,
                         ::testing::Values(AgoCase{"future", -30, "just now"}, AgoCase{"seconds", 59, "just now"},
                                           AgoCase{"ninetySeconds", 90, "1 minute ago"},
                                           AgoCase{"minutes", 59 * 60 + 59, "59 minutes ago"},
                                           AgoCase{"almostTwoHours", 119 * 60, "1 hour ago"},
                                           AgoCase{"hours", 23 * 3600, "23 hours ago"},
                                           AgoCase{"sixDays", 6 * 86400, "6 days ago"},
                                           AgoCase{"eightDays", 8 * 86400, "5/3/2024"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz
