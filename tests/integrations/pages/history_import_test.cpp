/*
 * Runs the Garmin and Polar history import controllers against a fake importer that records the
 * calls it gets and ends an import when the test says so. A test fills in the form, starts the
 * import, checks the recorded call, may report progress, then calls succeed or fail and waits on
 * the returned future. That order matters: a started import stays pending until the importer is
 * told to end it, and the status line and toasts hold their final values after the wait.
 * Table-driven cases cover form validity and the summary texts built from the counts.
 */
#include "integrations/pages/integration_pages_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// Members are built in declaration order and destroyed in reverse. The world has to stay first,
// because both controllers are constructed from its services and importers and must be gone before
// it is.
class HistoryImport : public ::testing::Test {
protected:
    IntegrationPagesWorld world;
    GarminIntegrationInfoController garmin{world.services(), world.garminImport()};
    PolarIntegrationInfoController polar{world.services(), world.polarImport()};

    // Flattens the toasts, in the order shown, to "title / message" so that a test can compare the
    // whole history at once. An extra or missing toast then fails the comparison, which a look at
    // the last toast alone would not notice.
    std::vector<QString> toastTexts() const
    {
        std::vector<QString> texts;
        for (const Toast &t : world.toasts)
            texts.push_back(t.title + " / " + t.message);
        return texts;
    }
};

// One row of the form table. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores and must be unique within the table.
struct FormCase {
    const char *name;
    bool withSource;
    qint64 rangeSeconds;   // end minus start
    bool allDates;
    bool anyKind;
    bool valid;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class FormValidity : public HistoryImport, public ::testing::WithParamInterface<FormCase> {};

}  // namespace

TEST_P(FormValidity, NeedsASourceAnOrderedRangeAndOneKind)
{
    const FormCase &c = GetParam();
    // The casts give both elements one type; without them the range-for could not deduce a list
    // from two different pointer types.
    for (HistoryImportInfoController *controller : {static_cast<HistoryImportInfoController *>(&garmin),
                                                    static_cast<HistoryImportInfoController *>(&polar)}) {
        if (c.withSource)
            controller->setHistoryDataPath(QStringLiteral("/exports/archive"));
        // The end is derived from a fixed start at 08:00: 3600 gives 09:00, 0 gives the same
        // instant and -3600 gives 07:00, before the start.
        const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
        controller->setImportDateRange({start, start.addSecs(c.rangeSeconds)});
        controller->setImportAllDates(c.allDates);
        // Some switches are on by default, so each one is written. With anyKind just the last is
        // turned on (index 4 of Garmin's five), which shows that a kind other than the first is
        // enough; without it they all end up off.
        for (int i = 0; i < controller->importSwitches().size(); ++i)
            controller->setImportSwitch(i, c.anyKind && i == controller->importSwitches().size() - 1);
        EXPECT_EQ(controller->isFormValid(), c.valid) << controller->integration().name.toStdString();
        EXPECT_EQ(controller->hasSelectedKind(), c.anyKind);
    }
}

// "complete" is the valid baseline and each invalid row breaks one rule of it.
// "equal_but_all_dates" has the same empty range as "start_equals_end" but is valid, since asking
// for all dates makes the range irrelevant.
INSTANTIATE_TEST_SUITE_P(Cases, FormValidity,
                         ::testing::Values(FormCase{"complete", true, 3600, false, true, true},
                                           FormCase{"no_source", false, 3600, false, true, false},
                                           FormCase{"start_equals_end", true, 0, false, true, false},
                                           FormCase{"start_after_end", true, -3600, false, true, false},
                                           FormCase{"equal_but_all_dates", true, 0, true, true, true},
                                           FormCase{"no_kind", true, 3600, false, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Garmin starts with one of its five kinds on, Polar with every kind on. Other tests build on
// this: they start imports without touching the switches, or turn off just the ones they don't
// want.
TEST_F(HistoryImport, DefaultsAreTheDialogsFirstChoices)
{
    QStringList garminOn;
    for (const HistoryImportSwitch &s : garmin.importSwitches())
        if (s.on)
            garminOn << s.field;
    EXPECT_EQ(garminOn, QStringList{"importTrainingSessions"});
    EXPECT_EQ(garmin.importSwitches().size(), 5);
    for (const HistoryImportSwitch &s : polar.importSwitches())
        EXPECT_TRUE(s.on) << s.field.toStdString();
    EXPECT_FALSE(garmin.overrideExistingData());
    EXPECT_FALSE(garmin.importAllDates());
    EXPECT_FALSE(garmin.historyDataPath().has_value());
    // The default range spans 365 days, 31,536,000 seconds. The LL suffix makes the product
    // 64-bit, the type secsTo returns.
    EXPECT_EQ(garmin.importDateRange().start.secsTo(garmin.importDateRange().end), 365LL * 24 * 3600);
}

TEST_F(HistoryImport, GarminDailyActivityHandsTwoKindsAndTheirCountsAddUp)
{
    garmin.setHistoryDataPath(QStringLiteral("/exports/garmin.zip"));
    garmin.setImportSwitch(1, true);   // "Daily Activity Data"
    garmin.setOverrideExistingData(true);
    auto done = garmin.importHistoricalData();
    // The call is expected as soon as importHistoricalData returns, before any wait. It is an
    // ASSERT because the next line indexes calls[0], which must not happen on an empty list.
    ASSERT_EQ(world.importer.calls.size(), 1u);
    const FakeImporter::Call &call = world.importer.calls[0];
    EXPECT_EQ(call.path, "/exports/garmin.zip");
    // Two switches give three kinds: trainingSession from the default switch, then dailyWellness
    // and dailyActivity together from switch 1. List equality also fixes their order.
    EXPECT_EQ(call.kinds, (QStringList{"trainingSession", "dailyWellness", "dailyActivity"}));
    EXPECT_TRUE(call.overrideExisting);
    EXPECT_TRUE(garmin.isImporting());
    EXPECT_EQ(garmin.importStatusMessage(), "Importing...");

    world.importer.progress(0.25);
    EXPECT_DOUBLE_EQ(garmin.importProgress(), 0.25);
    world.importer.progress(0.75);
    EXPECT_DOUBLE_EQ(garmin.importProgress(), 0.75);   // shares, not increments
    world.importer.progress(0.8, QStringLiteral("Reading files: 8 of 10 (daily summaries)"));
    EXPECT_EQ(garmin.importStatusMessage(), "Reading files: 8 of 10 (daily summaries)");
    world.importer.progress(0.9); // no line: the line stays
    EXPECT_EQ(garmin.importStatusMessage(), "Reading files: 8 of 10 (daily summaries)");
    world.importer.succeed({{"trainingSession", 3}, {"dailyActivity", 2}, {"dailyWellness", 1}});
    waitFor(done);

    EXPECT_FALSE(garmin.isImporting());
    // The daily summaries read are merged into the two days saved: two records, not three.
    EXPECT_EQ(garmin.importStatusMessage(),
              "Imported 3 training sessions, Imported 2 daily activity records");
    // Four progress reports came in between, yet the list holds just the start and the end toast:
    // progress changes the status line and the share, not the toasts.
    EXPECT_EQ(toastTexts(),
              (std::vector<QString>{
                  "Import Started / Importing historical data from Garmin Connect export folder, this "
                  "might take a while.",
                  "Import Complete / Imported 3 training sessions, Imported 2 daily activity records"}));
    EXPECT_EQ(world.toasts.back().type, SnackbarType::Success);
}

struct SummaryCase {
    const char *name;
    HistoryImportCounts counts;
    const char *summary;
};
// garminImportSummary depends on nothing but the counts, so these cases need no controller,
// importer or event loop.
class GarminImportSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(GarminImportSummary, CountsEachKindAsItselfAndTellsWhatWasAlreadyStored)
{
    EXPECT_EQ(garminImportSummary(GetParam().counts), GetParam().summary);
}

// A zero count adds no clause, and dailyWellness adds none at any count. Zones are named without a
// number: powerZones 2 still reads "Updated power zones". Sessions already stored get a clause of
// their own at the end, with "was" for 1 and "were" for 239.
INSTANTIATE_TEST_SUITE_P(
    Cases, GarminImportSummary,
    ::testing::Values(
        SummaryCase{"nothing", {}, ""}, SummaryCase{"zero_sessions", {{"trainingSession", 0}}, ""},
        // A year of nights and days: 365 of each, not 730 days.
        SummaryCase{
            "a_year",
            {{"trainingSession", 239}, {"dailyActivity", 365}, {"dailyWellness", 365}, {"sleepData", 365}},
            "Imported 239 training sessions, Imported 365 daily activity records, Imported 365 sleep "
            "records"},
        SummaryCase{"summaries_read_are_no_days", {{"dailyWellness", 4}}, ""},
        SummaryCase{"nights_alone", {{"sleepData", 9}}, "Imported 9 sleep records"},
        SummaryCase{"zones",
                    {{"heartRateZones", 1}, {"powerZones", 2}},
                    "Updated heart rate zones, Updated power zones"},
        SummaryCase{"a_second_import",
                    {{"trainingSessionAlreadyStored", 239}, {"dailyActivity", 365}},
                    "Imported 365 daily activity records, 239 training sessions were already stored"},
        SummaryCase{"a_longer_export",
                    {{"trainingSession", 12}, {"trainingSessionAlreadyStored", 1}},
                    "Imported 12 training sessions, 1 training session was already stored"}),
    [](const auto &info) { return std::string(info.param.name); });

// An import that ran to its end but could not bring in all it read is never shown as a success:
// the summary says what failed or was refused, and the toast is an error.
struct IncompleteImportCase {
    const char *name;
    bool polar;
    HistoryImportCounts counts;
    const char *summary;
};

// Needs the fixture's controllers as well as the row, since the toast and the status line are
// checked along with the text.
class IncompleteImport : public HistoryImport, public ::testing::WithParamInterface<IncompleteImportCase> {};

// The importer is ended with succeed, not fail: the future finishes normally, and it is the
// "failed" or "rejected" count that turns the result into an error toast. The status line must
// carry the same text as the toast.
TEST_P(IncompleteImport, IsShownAsAnErrorNamingWhatFailed)
{
    const IncompleteImportCase &c = GetParam();
    QFuture<void> done;
    if (c.polar) {
        polar.setHistoryDataPath(QStringLiteral("/exports/polar"));
        done = polar.importHistoricalData();
    } else {
        garmin.setHistoryDataPath(QStringLiteral("/exports/garmin"));
        done = garmin.importHistoricalData();
    }
    world.importer.succeed(c.counts);
    waitFor(done);
    EXPECT_EQ(world.toasts.back().title, "Import Incomplete");
    EXPECT_EQ(world.toasts.back().message, QString::fromUtf8(c.summary));
    EXPECT_EQ(world.toasts.back().type, SnackbarType::Error);
    EXPECT_EQ(c.polar ? polar.importStatusMessage() : garmin.importStatusMessage(),
              QString::fromUtf8(c.summary));
}

// What was imported comes first, then failed files, then refused entries. The nouns follow the
// number: failed 1 gives "1 file", 948 gives "948 files", rejected 1 gives "1 entry". The two
// sources word their imports differently: sleepData 3 reads "Imported 3 sleep records" for Garmin,
// sleepResult 2 reads "2 sleep records" for Polar.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncompleteImport,
    ::testing::Values(
        IncompleteImportCase{"garminFullDisk",
                             false,
                             {{"trainingSession", 32}, {"failed", 948}},
                             "Imported 32 training sessions, 948 files could not be imported"},
        IncompleteImportCase{"garminNothingSaved", false, {{"failed", 1}}, "1 file could not be imported"},
        IncompleteImportCase{"garminRefusedEntries",
                             false,
                             {{"sleepData", 3}, {"rejected", 570}},
                             "Imported 3 sleep records, 570 entries of the archive refused"},
        IncompleteImportCase{
            "polarFailedAndRefused",
            true,
            {{"sleepResult", 2}, {"failed", 3}, {"rejected", 1}},
            "2 sleep records, 3 files could not be imported, 1 entry of the archive refused"},
        IncompleteImportCase{"polarNothingSaved", true, {{"failed", 2}}, "2 files could not be imported"}),
    [](const auto &info) { return std::string(info.param.name); });

// The dialog's range limits the Garmin import as it does Polar's; "Import all available dates"
// hands no bounds.
TEST_F(HistoryImport, GarminTakesTheRangeUnlessAllDates)
{
    garmin.setHistoryDataPath(QStringLiteral("/exports/garmin.zip"));
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
    const QDateTime end(QDate(2023, 6, 1), QTime(0, 0));
    garmin.setImportDateRange({start, end});
    auto done = garmin.importHistoricalData();
    ASSERT_EQ(world.importer.calls.size(), 1u);
    EXPECT_EQ(world.importer.calls[0].start, start);
    EXPECT_EQ(world.importer.calls[0].end, end);
    world.importer.succeed({});
    waitFor(done);

    // The January to June range from the first run is still set, so the missing bounds below show
    // that this flag outranks it.
    garmin.setImportAllDates(true);
    done = garmin.importHistoricalData();
    ASSERT_EQ(world.importer.calls.size(), 2u);
    EXPECT_FALSE(world.importer.calls[1].start.has_value());
    EXPECT_FALSE(world.importer.calls[1].end.has_value());
    world.importer.succeed({});
    waitFor(done);
}

TEST_F(HistoryImport, GarminImportWithNothingNewAndAFailedImport)
{
    garmin.setHistoryDataPath(QStringLiteral("/exports/garmin"));
    auto done = garmin.importHistoricalData();
    // Daily summaries alone produce an empty Garmin summary. That counts as nothing new: the toast
    // is a notice rather than a success, and the status line is cleared.
    world.importer.succeed({{"dailyWellness", 4}});
    waitFor(done);
    EXPECT_EQ(world.toasts.back().message, "Import completed with no new data found");
    EXPECT_EQ(world.toasts.back().type, SnackbarType::Info);
    EXPECT_EQ(garmin.importStatusMessage(), "");

    done = garmin.importHistoricalData();
    // Read before the importer reports anything, so a second run on the same controller has to
    // begin at zero by itself.
    EXPECT_DOUBLE_EQ(garmin.importProgress(), 0.0);
    // The importer's text appears twice with different lead-ins: "Import failed: " on the status
    // line and "Error importing data: " in the toast.
    world.importer.fail("The archive is damaged");
    waitFor(done);
    EXPECT_FALSE(garmin.isImporting());
    EXPECT_EQ(garmin.importStatusMessage(), "Import failed: The archive is damaged");
    EXPECT_EQ(world.toasts.back().title, "Import Failed");
    EXPECT_EQ(world.toasts.back().message, "Error importing data: The archive is damaged");
}

// A running import can be stopped from its page: the importer hears it once, the line says so,
// and the end is a notice that the import stopped, not that it failed.
TEST_F(HistoryImport, AStoppedImportEndsInItsOwnNotice)
{
    for (HistoryImportInfoController *controller : {static_cast<HistoryImportInfoController *>(&garmin),
                                                    static_cast<HistoryImportInfoController *>(&polar)}) {
        SCOPED_TRACE(controller->integration().name.toStdString());
        // Both controllers share one importer, so its cancel count carries over from the Garmin
        // pass to the Polar pass. Comparing with the value at the start of the pass keeps the
        // check valid for both.
        const int cancelsBefore = world.importer.cancels;
        controller->cancelImport(); // nothing runs: nothing to stop
        EXPECT_EQ(world.importer.cancels, cancelsBefore);
        controller->setHistoryDataPath(QStringLiteral("/exports/archive"));
        auto done = controller->importHistoricalData();
        // Attached while the import is still pending, so the single importFinished emitted at its
        // end is caught.
        QSignalSpy finished(controller, &HistoryImportInfoController::importFinished);
        controller->cancelImport();
        controller->cancelImport();
        EXPECT_EQ(world.importer.cancels, cancelsBefore + 1);
        EXPECT_TRUE(controller->isCancellingImport());
        // A late progress line must not replace the stopping notice; the importer may still report
        // between the request and its end.
        world.importer.progress(0.5, QStringLiteral("Reading files: 5 of 10"));
        EXPECT_EQ(controller->importStatusMessage(), "Stopping the import...");
        // A stopped import also reaches the controller as a failure. After a cancel request it
        // must end as "Import Stopped" with an Info toast, not as "Import Failed", and the
        // cancelling state must be cleared with it.
        world.importer.fail("The import was cancelled");
        waitFor(done);
        EXPECT_FALSE(controller->isImporting());
        EXPECT_FALSE(controller->isCancellingImport());
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(world.toasts.back().title, "Import Stopped");
        EXPECT_EQ(world.toasts.back().type, SnackbarType::Info);
        EXPECT_EQ(controller->importStatusMessage(), "Import stopped");
    }
}

TEST_F(HistoryImport, WithoutSourceOrKindNothingStarts)
{
    // No succeed or fail is needed here: a refused start returns a future that finishes without
    // the importer. Garmin has a kind on by default, so the missing source is the one thing wrong
    // with the form.
    waitFor(garmin.importHistoricalData());
    EXPECT_EQ(garmin.importError(), HistoryImportError::NoFileSelected);
    EXPECT_EQ(toastTexts(), std::vector<QString>{"Error / Please select a Garmin Connect export zip file or folder"});
    waitFor(polar.importHistoricalData());
    EXPECT_EQ(world.toasts.back().message, "Please select a directory with Polar export data");

    polar.setHistoryDataPath(QStringLiteral("/exports/polar"));
    // Polar's four switches are all on by default, so each must be turned off to reach the message
    // about kinds. The source was set just before, because a missing one gives the other message.
    for (int i = 0; i < 4; ++i)
        polar.setImportSwitch(i, false);
    waitFor(polar.importHistoricalData());
    EXPECT_EQ(world.toasts.back().message, "Please select at least one data type to import");
    // Covers the three attempts above: none of them got as far as the importer.
    EXPECT_TRUE(world.importer.calls.empty());
    EXPECT_FALSE(polar.isImporting());

    // Opening the dialog clears the error and renews the form.
    const quint64 key = garmin.importFormKey();
    garmin.beginImportDialog();
    EXPECT_FALSE(garmin.importError().has_value());
    EXPECT_NE(garmin.importFormKey(), key);
}

TEST_F(HistoryImport, GarminSourceFallsBackToAFolderAndACancelKeepsTheOldOne)
{
    // The fake dialogs hold one file answer here and one folder answer further down. Once an
    // answer is used up, the next dialog of that kind behaves as cancelled.
    world.dialogs.files = {QStringList{"/exports/first.zip"}};
    garmin.selectHistoryDataSource();
    EXPECT_EQ(garmin.historyDataPath(), "/exports/first.zip");
    EXPECT_EQ(world.dialogs.askedExtensions.back(), QStringList{"zip"});
    EXPECT_FALSE(world.dialogs.askedMultiple.back());
    EXPECT_EQ(world.dialogs.folderCalls, 0);

    world.dialogs.folders = {QStringLiteral("/exports/unpacked")};
    garmin.selectHistoryDataSource();   // the file dialog is cancelled
    EXPECT_EQ(garmin.historyDataPath(), "/exports/unpacked");
    EXPECT_EQ(world.dialogs.folderCalls, 1);

    garmin.selectHistoryDataSource();   // both cancelled
    EXPECT_EQ(garmin.historyDataPath(), "/exports/unpacked");
    EXPECT_EQ(world.dialogs.folderCalls, 2);

    // The folder answers are used up, so Polar's dialog is cancelled and its path stays unset. The
    // three entries in askedExtensions come from the three Garmin calls.
    polar.selectHistoryDataDirectory();
    EXPECT_FALSE(polar.historyDataPath().has_value());
    EXPECT_EQ(world.dialogs.askedExtensions.size(), 3u);   // Polar asks only for a folder
}

TEST_F(HistoryImport, PolarSleepBringsHeartRateAndTheRangeUnlessAllDates)
{
    polar.setHistoryDataPath(QStringLiteral("/exports/polar"));
    // Heart rate is switched off, yet hr247 is still handed over, at the end of the list, because
    // the sleep switch is on by default and brings it along.
    polar.setImportSwitch(2, false);   // "24/7 Heart Rate Data"
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
    const QDateTime end(QDate(2023, 6, 1), QTime(0, 0));
    polar.setImportDateRange({start, end});
    auto done = polar.importHistoricalData();
    ASSERT_EQ(world.importer.calls.size(), 1u);
    EXPECT_EQ(world.importer.calls[0].kinds,
              (QStringList{"activity", "trainingSession", "sleepResult", "sleepScore", "hr247"}));
    EXPECT_EQ(world.importer.calls[0].start, start);
    EXPECT_EQ(world.importer.calls[0].end, end);
    // Polar's reports are added: 0.25 + 0.25 gives 0.5, where a share that replaces the last one,
    // as in the Garmin import, would stay at 0.25.
    world.importer.progress(0.25);
    world.importer.progress(0.25);
    EXPECT_DOUBLE_EQ(polar.importProgress(), 0.5);   // increments add up
    // The zero heart rate count leaves no clause, so the summary names the sleep records alone.
    world.importer.succeed({{"sleepResult", 2}, {"hr247", 0}});
    waitFor(done);
    EXPECT_EQ(polar.importStatusMessage(), "2 sleep records");

    polar.setImportAllDates(true);
    done = polar.importHistoricalData();
    EXPECT_FALSE(world.importer.calls[1].start.has_value());
    EXPECT_FALSE(world.importer.calls[1].end.has_value());
    world.importer.succeed({});
    waitFor(done);
}

struct PolarSummaryCase {
    const char *name;
    HistoryImportCounts counts;
    // No value means that none of the counted keys was present; an empty string means that keys
    // were present but their counts were zero. The two lead to different toasts and status lines.
    std::optional<QString> summary;
    const char *toast;
};

class PolarSummary : public HistoryImport, public ::testing::WithParamInterface<PolarSummaryCase> {};

// Checks the summary function by itself first, then the same counts through a whole import, where
// the controller picks the toast and the status line from the result.
TEST_P(PolarSummary, ReadsTheFourCounts)
{
    const PolarSummaryCase &c = GetParam();
    EXPECT_EQ(polarImportSummary(c.counts), c.summary);
    polar.setHistoryDataPath(QStringLiteral("/exports/polar"));
    auto done = polar.importHistoricalData();
    world.importer.succeed(c.counts);
    waitFor(done);
    EXPECT_EQ(world.toasts.back().title, "Import Complete");
    EXPECT_EQ(world.toasts.back().message, QString::fromUtf8(c.toast));
    // With no key the status line keeps "Importing..."; otherwise it shows the summary.
    EXPECT_EQ(polar.importStatusMessage(), c.summary.value_or(QStringLiteral("Importing...")));
}

// "zero_counts" and "no_keys" mark the border: activity 0 gives an empty summary and "Import
// completed successfully", while nightlyRecovery 3 is not a counted key, so there is no summary
// and the toast says no new data was found. Clauses follow a fixed order, with the already stored
// ones last: sleepResultAlreadyStored 1 reads "1 sleep record was", 3 reads "3 sleep records
// were".
INSTANTIATE_TEST_SUITE_P(
    Cases, PolarSummary,
    ::testing::Values(
        PolarSummaryCase{"sleep_only", {{"sleepResult", 2}}, QString("2 sleep records"), "2 sleep records"},
        PolarSummaryCase{
            "all_four",
            {{"trainingSession", 5}, {"sleepResult", 2}, {"activity", 7}, {"hr247", 30}},
            QString(
                "Imported 5 training sessions, 2 sleep records, 7 activity records, 30 heart rate records"),
            "Imported 5 training sessions, 2 sleep records, 7 activity records, 30 heart rate records"},
        PolarSummaryCase{"zero_counts",
                         {{"trainingSession", 0}, {"activity", 0}},
                         QString(""),
                         "Import completed successfully"},
        PolarSummaryCase{
            "no_keys", {{"nightlyRecovery", 3}}, std::nullopt, "Import completed with no new data found"},
        PolarSummaryCase{
            "already_stored",
            {{"activity", 1}, {"trainingSessionAlreadyStored", 1}, {"sleepResultAlreadyStored", 3}},
            QString("1 activity records, 1 training session was already stored, 3 sleep records were "
                    "already stored"),
            "1 activity records, 1 training session was already stored, 3 sleep records were already "
            "stored"},
        PolarSummaryCase{
            "only_stored",
            {{"trainingSessionAlreadyStored", 2}, {"sleepResultAlreadyStored", 1}},
            QString("2 training sessions were already stored, 1 sleep record was already stored"),
            "2 training sessions were already stored, 1 sleep record was already stored"}),
    [](const auto &info) { return std::string(info.param.name); });
