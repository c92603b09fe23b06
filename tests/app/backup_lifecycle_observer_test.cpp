/*
 * Drives a BackupLifecycleObserver through app state changes and checks when it starts a backup
 * and what it hands back to be saved. A rig plays the app: its hooks supply the settings, a fixed
 * clock and a fake backup that only counts and returns an open future. A test fills in the
 * settings, sends lifecycle states, reads the count, and then ends the backup through the rig to
 * see what was recorded. The last suite checks how Qt's application states translate into those
 * lifecycle states.
 */
#include "app/backup_lifecycle_observer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>

namespace zavoriz {
namespace {

// The rig's clock hook returns this moment, so the 24-hour limit can be tested to the minute,
// whatever the machine's clock says.
const QDateTime now(QDate(2024, 3, 5), QTime(12, 0));

struct ObserverRig {
    SettingsModel settings;
    int backups = 0;
    std::optional<SettingsModel> recorded;
    QPromise<bool> running;
    // Must stay the last member: its hooks capture the rig and use the members above, which are
    // therefore built before the observer and destroyed after it.
    BackupLifecycleObserver observer{hooks()};

    BackupLifecycleObserver::Hooks hooks()
    {
        BackupLifecycleObserver::Hooks h;
        h.currentSettings = [this] { return std::optional<SettingsModel>(settings); };
        // Stores the update apart and leaves settings untouched, so a later resume still reads the
        // old lastICloudBackup from currentSettings.
        h.updateSettings = [this](const SettingsModel &s) { recorded = s; };
        h.backup = [this] {
            ++backups;
            // The returned future stays open until finishBackup() is called, which lets a test act
            // while the backup is running.
            running.start();
            return running.future();
        };
        h.now = [] { return now; };
        return h;
    }

    void finishBackup(bool done)
    {
        // The result has to come before finish(), because a finished promise takes no further
        // results.
        running.addResult(done);
        running.finish();
        // The observer has its own future, which may finish later than the backup's, so events are
        // processed until that one is done too.
        QFuture<void> last = observer.lastBackup();
        while (!last.isFinished())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// Daily: the app comes back some time after the last recorded backup.
struct DailyCase {
    const char *name;
    qint64 minutesSinceLastBackup; // negative: the recorded time lies in the future
    bool backsUp;
};

class DailyBackup : public ::testing::TestWithParam<DailyCase> {};

TEST_P(DailyBackup, RunsOnlyAfter24WholeHours)
{
    ObserverRig rig;
    rig.settings.iCloudBackupEnabled = true;
    rig.settings.backupFrequency = ICloudBackupFrequency::Daily;
    // Takes the minutes off as seconds: 1439 minutes gives 12:01 on 4 March, one minute short of a
    // day, while -60 adds an hour and gives 13:00 on 5 March.
    rig.settings.lastICloudBackup = now.addSecs(-60 * GetParam().minutesSinceLastBackup);
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    EXPECT_EQ(rig.backups, GetParam().backsUp ? 1 : 0);
    if (!GetParam().backsUp)
        return;
    rig.finishBackup(true);
    ASSERT_TRUE(rig.recorded);
    EXPECT_EQ(rig.recorded->lastICloudBackup, now);
    // Resuming again at once: the observer's own time says fewer than 24 hours.
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    EXPECT_EQ(rig.backups, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DailyBackup,
                         ::testing::Values(DailyCase{"hours_23_min_59", 23 * 60 + 59, false},
                                           DailyCase{"hours_24", 24 * 60, true},
                                           DailyCase{"in_the_future", -60, false}),
                         [](const ::testing::TestParamInfo<DailyCase> &info) { return info.param.name; });

// Either state starts a closing backup by itself, as the tests below show. Here Detached arrives
// while the backup begun at Paused is still open, and the count must stay at 1.
TEST(BackupLifecycleObserver, PausedThenDetachedMakesOneBackupOnClose)
{
    ObserverRig rig;
    rig.settings.iCloudBackupEnabled = true;
    rig.settings.backupFrequency = ICloudBackupFrequency::OnAppClose;
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Paused);
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Detached);
    EXPECT_EQ(rig.backups, 1);
    rig.finishBackup(false); // a failed backup records nothing
    EXPECT_FALSE(rig.recorded);
    EXPECT_FALSE(rig.observer.isBackingUp());
}

// Another application taking the focus, or our window being minimised, copies nothing: the
// backup "when the app closes" waits for the quit.
TEST(BackupLifecycleObserver, InactiveOrHiddenMakesNoBackupOnClose)
{
    ObserverRig rig;
    rig.settings.iCloudBackupEnabled = true;
    rig.settings.backupFrequency = ICloudBackupFrequency::OnAppClose;
    for (Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationActive})
        rig.observer.didChangeAppLifecycleState(lifecycleStateOf(state));
    EXPECT_EQ(rig.backups, 0);
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Detached);
    EXPECT_EQ(rig.backups, 1);
    rig.finishBackup(true);
}

// A setting changed while the backup ran stays: the time of the backup goes into the settings as
// they are when it ends.
TEST(BackupLifecycleObserver, AChangeMadeWhileTheBackupRunsIsKept)
{
    ObserverRig rig;
    rig.settings.iCloudBackupEnabled = true;
    rig.settings.backupFrequency = ICloudBackupFrequency::OnAppClose;
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Paused);
    ASSERT_EQ(rig.backups, 1);
    rig.settings.backupFrequency = ICloudBackupFrequency::Daily; // the user changes it meanwhile
    rig.finishBackup(true);
    ASSERT_TRUE(rig.recorded);
    // Had the observer written back the settings it read at the start, this would still be
    // OnAppClose.
    EXPECT_EQ(rig.recorded->backupFrequency, ICloudBackupFrequency::Daily);
    EXPECT_EQ(rig.recorded->lastICloudBackup, now);
}

// Tries the two conditions one at a time: a fitting frequency with backups off, then backups on
// with a frequency that neither pausing nor resuming serves.
TEST(BackupLifecycleObserver, SwitchedOffOrAnotherFrequencyNeverBacksUp)
{
    ObserverRig rig;
    rig.settings.backupFrequency = ICloudBackupFrequency::OnAppClose; // but not enabled
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Paused);
    rig.settings.iCloudBackupEnabled = true;
    rig.settings.backupFrequency = ICloudBackupFrequency::AfterSync;
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Paused);
    rig.observer.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    EXPECT_EQ(rig.backups, 0);
}

struct QtStateCase {
    const char *name;
    Qt::ApplicationState qt;
    AppLifecycleState state;
};

class QtApplicationState : public ::testing::TestWithParam<QtStateCase> {};

TEST_P(QtApplicationState, MapsToTheLifecycleState)
{
    EXPECT_EQ(lifecycleStateOf(GetParam().qt), GetParam().state);
}

// None of Qt's four states yields Detached, which is why the tests above send that one directly.
INSTANTIATE_TEST_SUITE_P(
    States, QtApplicationState,
    ::testing::Values(QtStateCase{"active", Qt::ApplicationActive, AppLifecycleState::Resumed},
                      QtStateCase{"inactive", Qt::ApplicationInactive, AppLifecycleState::Inactive},
                      QtStateCase{"hidden", Qt::ApplicationHidden, AppLifecycleState::Hidden},
                      QtStateCase{"suspended", Qt::ApplicationSuspended, AppLifecycleState::Paused}),
    [](const ::testing::TestParamInfo<QtStateCase> &info) { return info.param.name; });

} // namespace
} // namespace zavoriz
