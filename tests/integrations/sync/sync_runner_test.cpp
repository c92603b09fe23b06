/*
 * Checks the runner that starts an integration's sync on request, and the backup that follows a
 * sync. The fixture gives statefulBaseSync hand-driven runs for two integrations, a counting
 * backup and a toast service, so a test can hold a run open, send another request, then end the
 * run and look at futures, call counts and toasts. The later tests call triggerBackupIfNeeded
 * directly, with small callbacks that read the settings, do the backup and take the changed
 * settings.
 */
#include "integrations/base_sync.h"

#include "common_components/toast_service.h"
#include "providers/api_error_handler.h"
#include "integrations/sync/run_test_support.h"

#include <gtest/gtest.h>

#include <QPromise>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// A run that stays open until the test ends it.
struct ControlledRun {
    int calls = 0;
    std::shared_ptr<QPromise<void>> promise;
    // The returned function keeps a pointer to this object, so the object must stay in place while
    // the run can still be called. Each call replaces the promise: finish() and fail() act on the
    // latest call and need one to have happened.
    SyncRun run()
    {
        return [this](const SyncDateRange &) {
            ++calls;
            promise = std::make_shared<QPromise<void>>();
            promise->start();
            return promise->future();
        };
    }
    void finish() { promise->finish(); }
    void fail(std::exception_ptr error)
    {
        // The exception goes in before finish(), because a finished promise accepts nothing more.
        promise->setException(error);
        promise->finish();
    }
};

class SyncRunner : public ::testing::Test {
protected:
    ToastService toasts;
    QList<Toast> shown;
    ControlledRun polar, oura;
    int backups = 0;
    // Declared last, so it is destroyed before the toasts and runs it refers to.
    SyncFunction sync;

    void SetUp() override
    {
        QObject::connect(&toasts, &ToastService::toastRequested, &toasts,
                         [this](const Toast &t) { shown << t; });
        sync = statefulBaseSync(
            SyncRuns{polar.run(), oura.run(), {}, {}},
            [this] {
                // The backup is over at once, so only the controlled run decides when a sync ends.
                ++backups;
                return QtFuture::makeReadyFuture();
            },
            &toasts);
    }
};

TEST_F(SyncRunner, ASecondRequestJoinsTheRunningOne)
{
    QFuture<void> first = sync(AvailableIntegration::oura(), SyncDateRange::lastDays(28));
    // Asks for 2 days while 28 are being fetched: the open run is shared whatever the range, so
    // calls stays at 1.
    QFuture<void> second = sync(AvailableIntegration::oura(), SyncDateRange::lastDays(2));
    EXPECT_EQ(oura.calls, 1);
    EXPECT_FALSE(second.isFinished());
    oura.finish();
    EXPECT_EQ(failureOf(second), "");
    EXPECT_TRUE(first.isFinished());
    // Two requests shared one run, which makes one backup, not two.
    EXPECT_EQ(backups, 1);
    // Once ended, the next request runs again.
    sync(AvailableIntegration::oura(), SyncDateRange::lastDays(28));
    EXPECT_EQ(oura.calls, 2);
    // A QPromise destroyed unfinished cancels its future, so the second run is ended properly too.
    oura.finish();
}

TEST_F(SyncRunner, DifferentIntegrationsRunSideBySide)
{
    QFuture<void> p = sync(AvailableIntegration::polar(), SyncDateRange::lastDays(28));
    QFuture<void> o = sync(AvailableIntegration::oura(), SyncDateRange::lastDays(28));
    EXPECT_EQ(polar.calls, 1);
    EXPECT_EQ(oura.calls, 1);
    // Ended in the opposite order to the start, so neither run can be waiting for the other.
    oura.finish();
    polar.finish();
    EXPECT_EQ(failureOf(o), "");
    EXPECT_EQ(failureOf(p), "");
}

TEST_F(SyncRunner, TheAppsOwnEntryRunsNothingButBacksUp)
{
    EXPECT_EQ(failureOf(sync(AvailableIntegration::zavoriz(), SyncDateRange::lastDays(28))), "");
    EXPECT_EQ(backups, 1);
    // A second backup shows that the first request left nothing marked as running.
    EXPECT_EQ(failureOf(sync(AvailableIntegration::zavoriz(), SyncDateRange::lastDays(28))), "");
    EXPECT_EQ(backups, 2);
}

TEST_F(SyncRunner, AnErrorTheUserMustActOnIsShownAndPassedOn)
{
    QFuture<void> run = sync(AvailableIntegration::oura(), SyncDateRange::lastDays(28));
    oura.fail(std::make_exception_ptr(ApiErrorException(
        {QStringLiteral("integrationNotActive"), QStringLiteral("not linked"), std::nullopt, 403})));
    EXPECT_EQ(failureOf(run), "ApiError(integrationNotActive): not linked");
    ASSERT_EQ(shown.size(), 1);
    // The title carries the integration's name in lower case, as the runner knows it.
    EXPECT_EQ(shown[0].title, QStringLiteral("oura Sync Error"));
    EXPECT_EQ(shown[0].message, QStringLiteral("Please connect your oura account first"));
    EXPECT_EQ(shown[0].type, SnackbarType::Error);
    EXPECT_EQ(backups, 0); // a failed run is not backed up
}

TEST_F(SyncRunner, OtherErrorsAreOnlyPassedOn)
{
    QFuture<void> run = sync(AvailableIntegration::polar(), SyncDateRange::lastDays(28));
    // Here the sign-in was refused (401), which shows no toast, while the 403 for an unlinked
    // account does.
    polar.fail(std::make_exception_ptr(ApiErrorException(
        {QStringLiteral("integrationUnauthorized"), QStringLiteral("x"), std::nullopt, 401})));
    EXPECT_NE(failureOf(run), "");
    EXPECT_TRUE(shown.isEmpty());
    sync(AvailableIntegration::polar(), SyncDateRange::lastDays(28));
    EXPECT_EQ(polar.calls, 2); // the flag was cleared
    polar.finish();
}

// One row of settings with its outcome. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores.
struct BackupCase {
    const char *name;
    bool enabled;
    ICloudBackupFrequency frequency;
    bool backupWorks;
    int expectedBackups;
    bool expectedNewTime;
};

class BackupAfterSyncCases : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupAfterSyncCases, BacksUpOnlyWhenAskedAfterEachSync)
{
    const BackupCase &c = GetParam();
    SettingsModel settings;
    settings.iCloudBackupEnabled = c.enabled;
    settings.backupFrequency = c.frequency;
    int backups = 0;
    // Stays empty unless the settings callback is called, so it also records that no new time was
    // written.
    std::optional<SettingsModel> updated;
    BackupAfterSync backup{[settings] { return std::optional<SettingsModel>(settings); },
                           [&] {
                               ++backups;
                               return readyFuture(c.backupWorks);
                           },
                           [&](const SettingsModel &next) { updated = next; }};
    EXPECT_EQ(failureOf(triggerBackupIfNeeded(backup)), "");
    EXPECT_EQ(backups, c.expectedBackups);
    // The backup's own result decides this: in after_sync_fails it runs once but reports false, so
    // no time is stored.
    EXPECT_EQ(updated.has_value(), c.expectedNewTime);
    if (updated)
        EXPECT_TRUE(updated->lastICloudBackup);
}

// The "off" row keeps the AfterSync frequency, so only the disabled switch can explain its 0
// backups.
INSTANTIATE_TEST_SUITE_P(
    Settings, BackupAfterSyncCases,
    ::testing::Values(BackupCase{"after_sync", true, ICloudBackupFrequency::AfterSync, true, 1, true},
                      BackupCase{"after_sync_fails", true, ICloudBackupFrequency::AfterSync, false, 1, false},
                      BackupCase{"daily", true, ICloudBackupFrequency::Daily, true, 0, false},
                      BackupCase{"on_close", true, ICloudBackupFrequency::OnAppClose, true, 0, false},
                      BackupCase{"off", false, ICloudBackupFrequency::AfterSync, true, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A setting changed while the backup ran stays: the time of the backup goes into the settings as
// they are when it ends.
TEST(BackupAfterSync, AChangeMadeWhileTheBackupRunsIsKept)
{
    SettingsModel settings;
    // The frequency keeps its default, which has to be one that backs up after a sync or nothing
    // would be updated.
    settings.iCloudBackupEnabled = true;
    QPromise<bool> running;
    std::optional<SettingsModel> updated;
    // Captured by reference, unlike in the cases above, so that a second read of the settings sees
    // the change made below.
    BackupAfterSync backup{[&settings] { return std::optional<SettingsModel>(settings); },
                           [&running] {
                               running.start();
                               return running.future();
                           },
                           [&](const SettingsModel &next) { updated = next; }};
    QFuture<void> done = triggerBackupIfNeeded(backup);
    settings.dateFormat = QStringLiteral("dd.MM.yyyy"); // the user changes it meanwhile
    running.addResult(true);
    running.finish();
    EXPECT_EQ(failureOf(done), "");
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->dateFormat, QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(updated->lastICloudBackup);
}

TEST(BackupAfterSync, AFailingBackupNeverFailsTheSync)
{
    SettingsModel settings;
    settings.iCloudBackupEnabled = true;
    // The settings callback is empty because a failed backup must not reach it; calling an empty
    // std::function throws.
    BackupAfterSync backup{
        [settings] { return std::optional<SettingsModel>(settings); },
        [] { return failedFuture<bool>(std::make_exception_ptr(std::runtime_error("disk full"))); },
        {}};
    EXPECT_EQ(failureOf(triggerBackupIfNeeded(backup)), "");
    // With no callbacks at all there is nothing to back up, and the future still ends without an
    // error.
    EXPECT_EQ(failureOf(triggerBackupIfNeeded(BackupAfterSync{})), "");
}

} // namespace
