/*
 * Drives a whole Garmin run through fake steps that record what they are given, then checks the
 * recorded calls, the progress reports, the stored sync time and the error text. A test first
 * fills the fixture's input members, then calls run(), which wires the fakes to the code under
 * test and hands back the failure as text. The fakes read those members while the run is going on,
 * so the inputs must be set before run().
 */
#include "integrations/garmin/garmin_sync.h"

#include "integrations/sync/run_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

using Files = GarminSyncSteps::Files;

QStringList namesOf(const Files &files)
{
    QStringList names;
    for (const GarminZavorizFileInfo &file : files)
        names << file.filename;
    return names;
}

class GarminRun : public ::testing::Test {
protected:
    // Has to stay above progress, which is constructed from it: members are initialised in
    // declaration order.
    MemoryPreferencesStore preferences;
    SyncLoadingController progress{preferences};
    ProgressRecorder reports;
    QStringList listed;
    QStringList calls;
    QStringList importable;   // the activity files the import "imports"
    QString refusedDelete;
    bool listUnreadable = false; // the backend's list could not be read (the step showed why)

    void SetUp() override { reports.attach(progress); }

    // Four fakes add a line to calls naming the files they received, and the delete fake adds one
    // per file, so a single comparison checks both the order of the steps and how the files were
    // divided among them. The fakes capture this, so the fixture must outlive the run.
    GarminSyncSteps garminSteps()
    {
        GarminSyncSteps s;
        s.listFiles = [this]() -> QFuture<std::optional<Files>> {
            // An empty optional means the list could not be read; an optional holding an empty
            // list means there were no files. The flag wins over listed, so a test can set both.
            if (listUnreadable)
                return readyFuture(std::optional<Files>());
            Files files;
            for (const QString &name : listed)
                files.append(GarminZavorizFileInfo::fromName(name));
            return readyFuture(std::optional<Files>(files));
        };
        s.sleep = [this](const Files &sleep, const Files &hrv) {
            calls << QStringLiteral("sleep [%1] hrv [%2]").arg(namesOf(sleep).join(','), namesOf(hrv).join(','));
            return QtFuture::makeReadyFuture();
        };
        s.stress = [this](const Files &files) {
            calls << QStringLiteral("stress [%1]").arg(namesOf(files).join(','));
            return QtFuture::makeReadyFuture();
        };
        s.dailies = [this](const Files &files) {
            calls << QStringLiteral("dailies [%1]").arg(namesOf(files).join(','));
            return QtFuture::makeReadyFuture();
        };
        s.activities = [this](const Files &files) {
            calls << QStringLiteral("activities [%1]").arg(namesOf(files).join(','));
            // Returns just the files named in importable, in the order received. The run deletes
            // by this result, so a file left out of it is not deleted.
            Files imported;
            for (const GarminZavorizFileInfo &file : files) {
                if (importable.contains(file.filename))
                    imported.append(file);
            }
            return readyFuture(imported);
        };
        s.deleteFile = [this](const QString &name) {
            // Recorded before the refusal, so a refused attempt shows up in calls too.
            calls << QStringLiteral("delete ") + name;
            if (name == refusedDelete)
                return failedFuture(std::make_exception_ptr(
                    std::runtime_error("Failed to delete file, status code: 500, message: Internal Server Error")));
            return QtFuture::makeReadyFuture();
        };
        return s;
    }

    // Returns the text of the failure, or an empty string when the run succeeded. Passing
    // std::nullopt runs without a token.
    std::string run(std::optional<QString> token = QStringLiteral("tok"))
    {
        return failureOf(garminBaseSync(garminSteps(), contextWith(progress, nullptr, token))(SyncDateRange::lastDays(1)));
    }
};

TEST_F(GarminRun, NoFilesNoTrainingProgress)
{
    QSignalSpy markers(&progress, &SyncLoadingController::syncStatusChanged);
    ASSERT_EQ(run(), "");
    EXPECT_TRUE(reports.reports.isEmpty());
    // Sleep, stress and dailies are called even with nothing to hand them, while the activity
    // import is left out.
    EXPECT_EQ(calls, (QStringList{"sleep [] hrv []", "stress []", "dailies []"}));
    EXPECT_EQ(markers.count(), 4);   // started, two updates, removed at the end
    EXPECT_TRUE(progress.lastSyncTime(QStringLiteral("garmin")));
}

TEST_F(GarminRun, JustTheImportedActivityFilesAreDeleted)
{
    // u_sleep_stress.json goes to both the sleep and the stress step, three names count as
    // activities, and the activity details and epochs files reach no step. Two of the three
    // activities are imported, so two are deleted and the final report reads 2/3.
    listed = {"u-1-file.fit", "u_sleep_stress.json", "u_hrv.json", "u-2-file.fit", "u_dailies.json", "u-3-file.fit",
              "u-activity-details-file.fit", "u_epochs.json"};
    importable = {"u-1-file.fit", "u-3-file.fit"};
    ASSERT_EQ(run(), "");
    EXPECT_EQ(calls, (QStringList{"sleep [u_sleep_stress.json] hrv [u_hrv.json]", "stress [u_sleep_stress.json]",
                                  "dailies [u_dailies.json]", "activities [u-1-file.fit,u-2-file.fit,u-3-file.fit]",
                                  "delete u-1-file.fit", "delete u-3-file.fit"}));
    EXPECT_EQ(reports.reports, (QStringList{"garmin training inProgress 0/3", "garmin training completed 2/3"}));
}

TEST_F(GarminRun, ARefusedDeleteFailsTheRunAndKeepsTheRest)
{
    listed = {"u-1-file.fit", "u-2-file.fit"};
    // Both files are imported, so both are due for deletion; the refusal of the first must stop
    // the run before the second is tried.
    importable = listed;
    refusedDelete = QStringLiteral("u-1-file.fit");
    EXPECT_EQ(run(), "Failed to delete file, status code: 500, message: Internal Server Error");
    EXPECT_FALSE(calls.contains(QStringLiteral("delete u-2-file.fit")));
    EXPECT_EQ(reports.reports.last(),
              QStringLiteral("garmin training failed 0 Sync failed: Failed to delete file, status code: 500, message: "
                             "Internal Server Error"));
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("garmin")));
}

// A list that could not be read is no run without files: nothing is imported, the training
// entry says so, no sync time is stored and the caller learns of the failure.
TEST_F(GarminRun, AnUnreadableListFailsTheRun)
{
    listed = {"u-1-file.fit"};
    listUnreadable = true;
    EXPECT_EQ(run(), "The Garmin data files could not be listed");
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(
        reports.reports,
        (QStringList{"garmin training failed 0 Sync failed: The Garmin data files could not be listed"}));
    EXPECT_FALSE(progress.lastSyncTime(QStringLiteral("garmin")));
}

TEST_F(GarminRun, WithoutATokenNothingIsListed)
{
    // With a token this file would reach the activity step, so an empty calls shows that the
    // missing token stopped the run ahead of the file steps.
    listed = {"u-1-file.fit"};
    EXPECT_EQ(run(std::nullopt), "No Bearer token found. Please sign in.");
    EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
