/*
 * Checks how sync progress is recorded, shown and remembered. A run goes through startSync,
 * updateSyncProgress and finishSync on the controller, which keeps one entry per domain for each
 * integration, emits signals on changes and writes the time of a successful run to the
 * preferences. The tests read that state back through the controller and the store. The last ones
 * use a store that throws, or text that is no date, to show that such failures end up in the log
 * and not at the caller.
 */
#include "integrations/sync_loading_controller.h"

#include "providers/apple_health/apple_health_last_sync.h"
#include "integrations/integration_test_support.h"
#include "utils/iso_date_time.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace zavoriz;
using zavoriz::testing::LogCapture;
using zavoriz::testing::MemoryPreferencesStore;

namespace {

// The progress is filled in the order type, count, total, status, message; the total and the
// message may be empty.
struct DisplayCase {
    const char *name;
    SyncDataTypeProgress progress;
    const char *text;
};

class DisplayText : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayText, OneLinePerEntry)
{
    EXPECT_EQ(GetParam().progress.getDisplayText(), QString::fromUtf8(GetParam().text));
}

// With a total the text shows both numbers (3/12), without one just the count (0). A failed entry
// shows neither its numbers, 4 of 9, nor its message "x".
INSTANTIATE_TEST_SUITE_P(
    Entries, DisplayText,
    ::testing::Values(
        DisplayCase{"activity_in_progress_with_total",
                    {DomainType::Activity, 3, 12, SyncDataTypeStatus::InProgress, std::nullopt},
                    "Syncing activity summaries (3/12)"},
        DisplayCase{"training_in_progress", {DomainType::Training, 0, std::nullopt, SyncDataTypeStatus::InProgress, {}},
                    "Syncing training sessions (0)"},
        DisplayCase{"sleep_failed", {DomainType::Sleep, 4, 9, SyncDataTypeStatus::Failed, QStringLiteral("x")},
                    "sleep records sync failed"},
        DisplayCase{"sensing_completed", {DomainType::Sensing, 2, 2, SyncDataTypeStatus::Completed, {}},
                    "2/2 sensing records synced"},
        DisplayCase{"stress_completed_zero", {DomainType::Stress, 0, std::nullopt, SyncDataTypeStatus::Completed, {}},
                    "0 stress records synced"}),
    [](const auto &info) { return std::string(info.param.name); });

// The controller works on the preferences declared before it, so a test can prepare or inspect the
// stored values directly.
class SyncProgress : public ::testing::Test {
protected:
    MemoryPreferencesStore preferences;
    SyncLoadingController controller{preferences};
};

TEST_F(SyncProgress, SyncingStaysOnUntilTheLastIntegrationFinishes)
{
    // Two starts and two finishes give only two signals, because the second start and the first
    // finish leave the overall state as it was.
    QSignalSpy syncing(&controller, &SyncLoadingController::isSyncingChanged);
    controller.startSync(AvailableIntegration::polar());
    controller.startSync(AvailableIntegration::oura());
    controller.finishSync(AvailableIntegration::polar());
    EXPECT_TRUE(controller.isSyncing());
    EXPECT_EQ(controller.syncingIntegrations(), QList<AvailableIntegration>{AvailableIntegration::oura()});
    controller.finishSync(AvailableIntegration::oura());
    EXPECT_FALSE(controller.isSyncing());
    EXPECT_EQ(syncing.count(), 2);   // on once, off once
}

TEST_F(SyncProgress, FinishingCompletesRunningEntriesAndKeepsFailedOnes)
{
    const QString oura = QStringLiteral("oura");
    controller.startSync(AvailableIntegration::oura());
    controller.updateSyncProgress(oura, DomainType::Sleep, 2, SyncDataTypeStatus::Failed, QStringLiteral("Failed"));
    // The total comes last in the call, after the message, though it is the third field of the
    // entry.
    controller.updateSyncProgress(oura, DomainType::Activity, 3, SyncDataTypeStatus::InProgress, {}, 12);
    // The false marks the run as ended with an error, which keeps its time from being stored.
    controller.finishSync(AvailableIntegration::oura(), false);

    const QList<SyncDataTypeProgress> entries = controller.progress(oura);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].getDisplayText(), QStringLiteral("sleep records sync failed"));
    // An entry still in progress turns to Completed with its numbers unchanged, 3 of 12, even
    // though the run as a whole failed.
    EXPECT_EQ(entries[1], (SyncDataTypeProgress{DomainType::Activity, 3, 12, SyncDataTypeStatus::Completed, {}}));
    // The run ended with an error: no last-sync time.
    EXPECT_FALSE(preferences.contains(QStringLiteral("oura_last_sync")));
    EXPECT_FALSE(controller.lastSyncTime(oura));
}

TEST_F(SyncProgress, ALaterReportOfADomainReplacesTheEarlierOneInPlace)
{
    const QString polar = QStringLiteral("polar");
    controller.startSync(AvailableIntegration::polar());
    controller.updateSyncProgress(polar, DomainType::Sleep, 0, SyncDataTypeStatus::InProgress, QStringLiteral("a"));
    controller.updateSyncProgress(polar, DomainType::Sensing, 0);
    // The second sleep report arrives after sensing, yet sleep must stay first: an update keeps
    // the entry's position, so the lines do not jump about.
    controller.updateSyncProgress(polar, DomainType::Sleep, 1, SyncDataTypeStatus::InProgress, QStringLiteral("b"));
    const QList<SyncDataTypeProgress> entries = controller.progress(polar);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].statusMessage, std::optional<QString>(QStringLiteral("b")));
    EXPECT_EQ(entries[1].type, DomainType::Sensing);
}

TEST_F(SyncProgress, ANewRunDropsTheProgressOfTheLastOne)
{
    const QString garmin = QStringLiteral("garmin");
    controller.startSync(AvailableIntegration::garmin());
    controller.updateSyncProgress(garmin, DomainType::Training, 1);
    controller.finishSync(AvailableIntegration::garmin());
    // Finishing keeps the entries; it is the next start that clears them.
    EXPECT_EQ(controller.progress(garmin).size(), 1);   // readable after the run
    controller.startSync(AvailableIntegration::garmin());
    EXPECT_TRUE(controller.progress(garmin).isEmpty());
    // A run that has only started is left out of the progress lines.
    EXPECT_TRUE(controller.getAllSyncProgress().isEmpty());
}

TEST_F(SyncProgress, EveryStatusUpdateGivesAFreshMarkerAndFinishingRemovesIt)
{
    controller.startSync(AvailableIntegration::garmin());
    const quint64 first = controller.syncStatus(QStringLiteral("garmin"));
    controller.setSyncStatus(QStringLiteral("garmin"));
    EXPECT_NE(controller.syncStatus(QStringLiteral("garmin")), first);
    // Zero is the value for an integration without a status, so a marker must never be zero.
    EXPECT_NE(first, 0u);
    controller.finishSync(AvailableIntegration::garmin());
    EXPECT_EQ(controller.syncStatus(QStringLiteral("garmin")), 0u);
}

TEST_F(SyncProgress, ASuccessfulRunStoresItsTime)
{
    controller.startSync(AvailableIntegration::garmin());
    controller.finishSync(AvailableIntegration::garmin());
    const std::optional<QString> stored = preferences.string(QStringLiteral("garmin_last_sync"));
    ASSERT_TRUE(stored);
    const std::optional<QDateTime> time = controller.lastSyncTime(QStringLiteral("garmin"));
    ASSERT_TRUE(time);
    // Compares the stored text with the time in memory, so both must come from the same moment and
    // not from two separate clock readings.
    EXPECT_EQ(*stored, formatIsoDateTime(*time));
    EXPECT_FALSE(stored->endsWith(QLatin1Char('Z')));   // local time, no zone
}

TEST_F(SyncProgress, StoredTimesAreLoadedAndUnreadableOnesAreEmpty)
{
    // The key is the integration's name followed by _last_sync. The controller already exists at
    // this point, so the values can only arrive through onInit().
    preferences.setString(QStringLiteral("polar_last_sync"), QStringLiteral("2024-03-05T07:15:02.120"));
    preferences.setString(QStringLiteral("oura_last_sync"), QStringLiteral("not a date"));
    // Apple Health's key is spelled differently from the name apple_health used to ask the
    // controller for its time.
    preferences.setString(QStringLiteral("AppleHealth_last_sync"), QStringLiteral("2024-01-01T00:00:00.000"));
    controller.onInit();
    EXPECT_EQ(controller.lastSyncTime(QStringLiteral("polar")),
              std::optional<QDateTime>(QDateTime(QDate(2024, 3, 5), QTime(7, 15, 2, 120))));
    EXPECT_FALSE(controller.lastSyncTime(QStringLiteral("oura")));
    // The unreadable time still has an entry in the map, with an empty value, so looking for the
    // key alone does not tell whether a time is known.
    EXPECT_TRUE(controller.lastSyncTimes().count(QStringLiteral("oura")));
    EXPECT_FALSE(controller.lastSyncTime(QStringLiteral("garmin")));
    // Apple Health's time is its importer's, read on request.
    controller.refreshLastSyncTimestamp(AvailableIntegration::appleHealth());
    EXPECT_EQ(controller.lastSyncTime(QStringLiteral("apple_health")),
              std::optional<QDateTime>(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
}

TEST_F(SyncProgress, EachReportIsAnnouncedAsRecorded)
{
    QList<SyncDataTypeProgress> reports;
    QObject::connect(&controller, &SyncLoadingController::progressUpdated, &controller,
                     [&](const QString &, const SyncDataTypeProgress &p) { reports.append(p); });
    // No startSync comes first: a report is recorded and announced even without a run.
    controller.updateSyncProgress(QStringLiteral("oura"), DomainType::Stress, 1, SyncDataTypeStatus::Completed,
                                  QStringLiteral("done"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].statusMessage, std::optional<QString>(QStringLiteral("done")));
}

// A preferences store whose storage has gone: every read and write throws.
class BrokenPreferencesStore final : public PreferencesStore {
public:
    std::optional<QString> string(const QString &key) const override
    {
        throw std::runtime_error("cannot read " + key.toStdString());
    }
    // Answers without throwing, while the tests below still expect a read error in the log, so
    // loading must go through string() and not stop at this answer.
    bool contains(const QString &) const override { return false; }
    void setString(const QString &key, const QString &) override
    {
        throw std::runtime_error("cannot write " + key.toStdString());
    }
    void remove(const QString &) override {}
};

TEST(SyncProgressStore, AnUnreadableStoreLeavesEveryTimeEmptyAndLogsWhichOne)
{
    BrokenPreferencesStore preferences;
    SyncLoadingController controller{preferences};
    // In place before onInit(), so that it catches the messages logged while loading.
    LogCapture log;
    controller.onInit();
    EXPECT_TRUE(controller.lastSyncTimes().count(QStringLiteral("polar")));
    EXPECT_FALSE(controller.lastSyncTime(QStringLiteral("polar")));
    EXPECT_FALSE(controller.lastSyncTime(QStringLiteral("oura")));
    // Each message names the integration and the key. Finding both polar and oura shows that one
    // failed read does not stop the others.
    EXPECT_TRUE(log.contains(
        QStringLiteral("Failed to get last sync timestamp for polar: cannot read polar_last_sync")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Failed to get last sync timestamp for oura: cannot read oura_last_sync")));
}

TEST(AppleHealthLastSync, AStoredTextThatIsNoDateTimeReadsAsNoneAndIsLogged)
{
    MemoryPreferencesStore preferences;
    preferences.setString(QStringLiteral("AppleHealth_last_sync"), QStringLiteral("yesterday"));
    LogCapture log;
    // Text that cannot be parsed gives the same empty result as no stored time; the log line,
    // which quotes the text, is what tells them apart.
    EXPECT_FALSE(readAppleHealthLastSync(preferences));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "AppleHealthSyncService: Failed to get last sync date: not an ISO-8601 date-time: yesterday")));
}

TEST(AppleHealthLastSync, AStoreThatRefusesTheWriteIsLoggedAndNothingThrows)
{
    BrokenPreferencesStore preferences;
    LogCapture log;
    // Called without a guard, so an exception escaping from the write would fail the test by
    // itself.
    writeAppleHealthLastSync(preferences, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "AppleHealthSyncService: Failed to update last sync date: cannot write AppleHealth_last_sync")));
}

}  // namespace
