#include "training/import/manual_import_controller.h"

#include "data/database.h"
#include "platform/file_dialogs.h"
#include "support/test_support.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/data/save_training_session.h"
#include "training/fit/import/fit_parser.h"
#include "training/fit_import/fit_activity_writer.h"
#include "training/tcx/tcx_activity_writer.h"
#include "training/fit_import/fit_worn_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <set>

using namespace zavoriz;

namespace {

// Answers the dialog with prepared paths (nullopt: cancelled) and records how it was asked.
class FakeFileDialogs final : public FileDialogs {
public:
    std::optional<QStringList> answer;
    QStringList askedExtensions;
    bool askedMultiple = true;
    int calls = 0;

    std::optional<QStringList> pickFiles(const QString &, const QStringList &extensions,
                                         bool multiple) override
    {
        ++calls;
        askedExtensions = extensions;
        askedMultiple = multiple;
        return answer;
    }
};

// Runs the event loop until the future is done: the controller continues on this thread.
void waitFor(QFuture<void> future)
{
    QElapsedTimer guard;
    guard.start();
    while (!future.isFinished() && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(future.isFinished());
}

class ManualImport : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString writeFit(const QString &name, const std::vector<uint8_t> &bytes)
    {
        return write(name, QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    }
    QString fixtureCopy(const QString &name)
    {
        QFile file(zavoriz::testing::fixturePath(QStringLiteral("tcx/") + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return write(name, file.readAll());
    }
    std::vector<TrainingSession> stored() { return readSessions(db, TrainingZones::defaults()).result(); }
    QStringList titles() const
    {
        QStringList out;
        for (const ImportNotice &n : controller.notices())
            out << n.title;
        return out;
    }

    QTemporaryDir dir;
    QTemporaryDir dbDir;
    ZavorizDatabase db{dbDir.path()};
    FakeFileDialogs dialogs;
    ManualImportController controller{db, dialogs};
};

} // namespace

TEST_F(ManualImport, CancellingTheDialogShowsAndStoresNothing)
{
    waitFor(controller.manualImportTrainingSession());
    EXPECT_EQ(dialogs.calls, 1);
    EXPECT_EQ(dialogs.askedExtensions, (QStringList{QStringLiteral("tcx"), QStringLiteral("fit")}));
    EXPECT_TRUE(dialogs.askedMultiple);   // several files in one dialog
    EXPECT_TRUE(controller.notices().isEmpty());
    EXPECT_TRUE(stored().empty());
}

TEST_F(ManualImport, PickedFitFileIsStoredAndItsNoticeOpensTheParsedSession)
{
    dialogs.answer = QStringList{writeFit(QStringLiteral("run.fit"), fitwrite::runActivity(300, 300))};
    QSignalSpy open(&controller, &ManualImportController::openSessionRequested);
    QFuture<void> done = controller.manualImportTrainingSession();
    EXPECT_TRUE(controller.isImporting());
    waitFor(done);
    EXPECT_FALSE(controller.isImporting());
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("Importing"), QStringLiteral("Imported")}));
    EXPECT_EQ(controller.notices()[0].text, QStringLiteral("Importing your session"));
    EXPECT_EQ(controller.notices()[1].text, QStringLiteral("Session imported successfully"));
    EXPECT_EQ(controller.notices()[1].actionLabel, QStringLiteral("View Session"));
    ASSERT_EQ(stored().size(), 1u);
    controller.viewSession(1);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][1].toString(), QStringLiteral("run"));
    EXPECT_EQ(open[0][0].value<TrainingSession>().id, stored()[0].id);
}

namespace {

// A run an hour after the TCX fixtures' ride (their sessions start at kStartMs): another activity.
std::vector<uint8_t> laterRun(int seconds)
{
    fitwrite::FileIdParams laterFile;
    laterFile.timeCreated = fitwrite::kStartMs + 3600000;
    return fitwrite::runActivity(seconds, 60, true, false, laterFile, fitwrite::kStartMs + 3600000);
}

} // namespace

// Several files picked in one dialog are all imported, and the import ends in one result for all
// of them: "Importing" when it starts, then "Import finished" with the counts and the files that
// have something to say (each notice replaces the one before on screen, so one per file would
// leave only the last).
TEST_F(ManualImport, SeveralPickedFilesEndInOneResult)
{
    dialogs.answer = QStringList{writeFit(QStringLiteral("run.fit"), laterRun(120)),
                                 fixtureCopy(QStringLiteral("two_laps_ns3.tcx")),
                                 fixtureCopy(QStringLiteral("malformed.tcx"))};
    QSignalSpy added(&controller, &ManualImportController::noticeAdded);
    waitFor(controller.manualImportTrainingSession());
    EXPECT_EQ(stored().size(), 2u);
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("Importing"), QStringLiteral("Import finished")}));
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(controller.notices()[0].text, QStringLiteral("Importing 3 files"));
    const ImportNotice &result = controller.notices()[1];
    EXPECT_EQ(result.kind, ImportNotice::Kind::Summary);
    EXPECT_EQ(result.text, QStringLiteral("2 stored, 1 refused"));
    ASSERT_TRUE(result.summary);
    EXPECT_EQ(result.summary->stored, 2);
    EXPECT_EQ(result.summary->refused, 1);
    ASSERT_EQ(result.summary->files.size(), 1u);
    EXPECT_EQ(result.summary->files[0].name, QStringLiteral("malformed.tcx"));
    EXPECT_EQ(result.summary->files[0].reason,
              QStringLiteral("The file is damaged (it is not well-formed XML)"));
}

// Devices write ".FIT" and files are copied as ".TCX": extensions match without case.
TEST_F(ManualImport, CapitalExtensionsAreImported)
{
    QFile tcx(zavoriz::testing::fixturePath(QStringLiteral("tcx/two_laps_ns3.tcx")));
    ASSERT_TRUE(tcx.open(QIODevice::ReadOnly));
    const std::vector<FileImportOutcome> outcomes =
        importTrainingFilesNow(db, {writeFit(QStringLiteral("RIDE.FIT"), laterRun(60)),
                                    write(QStringLiteral("RIDE.TCX"), tcx.readAll())});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].result, FileImportOutcome::Result::Saved);
    EXPECT_EQ(outcomes[1].result, FileImportOutcome::Result::Saved);
    EXPECT_EQ(stored().size(), 2u);
}

// The same files a second time: nothing is written, and each says it is already stored with
// nothing changed; a changed copy of the FIT file replaces the stored one and says so.
TEST_F(ManualImport, OutcomesSaySavedReplacedOrAlreadyStored)
{
    const QString fit = writeFit(QStringLiteral("run.fit"), laterRun(120));
    const QString tcx = fixtureCopy(QStringLiteral("two_laps_ns3.tcx"));
    const std::vector<FileImportOutcome> first = importTrainingFilesNow(db, {fit, tcx});
    const std::vector<FileImportOutcome> second = importTrainingFilesNow(db, {fit, tcx});
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(first[0].resultText(), QStringLiteral("saved"));
    EXPECT_EQ(first[1].resultText(), QStringLiteral("saved"));
    for (const FileImportOutcome &again : second) {
        EXPECT_EQ(again.result, FileImportOutcome::Result::AlreadyStored) << again.path.toStdString();
        EXPECT_FALSE(again.stored());
        EXPECT_FALSE(again.failed());
        EXPECT_TRUE(again.skipReason.contains(QLatin1String("already stored")))
            << again.skipReason.toStdString();
    }
    EXPECT_EQ(second[0].reason, QStringLiteral("This activity is already stored; nothing was changed"));

    // The same run with ten more minutes: it replaces the stored copy.
    const QString longer = writeFit(QStringLiteral("run_longer.fit"), laterRun(720));
    const FileImportOutcome replaced = importTrainingFilesNow(db, {longer}).front();
    EXPECT_EQ(replaced.resultText(), QStringLiteral("replaced"));
    EXPECT_EQ(replaced.reason, QStringLiteral("It replaced the stored copy of this activity"));

    waitFor(controller.importFiles({longer}));
    waitFor(controller.importFiles({fit, tcx}));
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("Importing"), QStringLiteral("Already stored"),
                                     QStringLiteral("Importing"), QStringLiteral("Import finished")}));
    EXPECT_EQ(controller.notices()[1].text,
              QStringLiteral("run_longer.fit: This activity is already stored; nothing was changed"));
    EXPECT_FALSE(controller.notices()[1].session);
    const ImportSummary &summary = *controller.notices()[3].summary;
    EXPECT_EQ(controller.notices()[3].text, QStringLiteral("1 replaced, 1 already stored"));
    ASSERT_EQ(summary.files.size(), 2u);
    EXPECT_EQ(summary.files[0].result, FileImportOutcome::Result::AlreadyStored);
    EXPECT_EQ(summary.files[1].name, QStringLiteral("run.fit"));
    EXPECT_EQ(summary.files[1].reason, QStringLiteral("It replaced the stored copy of this activity"));
}

TEST_F(ManualImport, SameFitFileTwiceKeepsOneSession)
{
    const QString path = writeFit(QStringLiteral("run.fit"), fitwrite::runActivity(120, 60));
    importTrainingFilesNow(db, {path});
    importTrainingFilesNow(db, {path});
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(ManualImport, BrokenFilesFailAloneAndTheOthersAreStored)
{
    std::vector<uint8_t> corrupt = fitwrite::runActivity(120, 60);
    corrupt[corrupt[0]] = 0x0F; // its first record: data of a local id never defined
    fitwrite::rewriteCrc(corrupt);
    // Cut short (the records after the cut are gone): imported from its whole records.
    fitwrite::FileIdParams cutFile;
    cutFile.timeCreated = fitwrite::kStartMs + 7200000;
    std::vector<uint8_t> truncated =
        fitwrite::runActivity(120, 60, true, false, cutFile, fitwrite::kStartMs + 7200000);
    truncated.resize(truncated.size() / 3);
    fitwrite::FileIdParams deviceFile;
    deviceFile.type = 1;
    const QStringList paths{
        writeFit(QStringLiteral("corrupt.fit"), corrupt),
        writeFit(QStringLiteral("good.fit"), laterRun(120)),
        writeFit(QStringLiteral("truncated.fit"), truncated),
        fixtureCopy(QStringLiteral("malformed.tcx")),
        writeFit(QStringLiteral("device.fit"), fitwrite::encode({fitwrite::fileId(deviceFile)})),
        fixtureCopy(QStringLiteral("two_laps_ns3.tcx")),
        dir.filePath(QStringLiteral("missing.fit"))};
    const std::vector<FileImportOutcome> outcomes = importTrainingFilesNow(db, paths);
    EXPECT_EQ(stored().size(), 3u);
    ASSERT_EQ(outcomes.size(), 7u);
    EXPECT_TRUE(outcomes[0].failed());
    EXPECT_EQ(outcomes[0].reason, QStringLiteral("The file is damaged (its records cannot be read)"));
    EXPECT_TRUE(outcomes[1].stored());
    EXPECT_TRUE(outcomes[2].stored());
    EXPECT_TRUE(outcomes[2].recovered.contains(QLatin1String("cut short")))
        << outcomes[2].recovered.toStdString();
    EXPECT_TRUE(outcomes[1].recovered.isEmpty());
    EXPECT_TRUE(outcomes[3].failed());
    EXPECT_FALSE(outcomes[4].failed());
    EXPECT_FALSE(outcomes[4].stored());
    EXPECT_TRUE(outcomes[4].skipReason.contains(QLatin1String("file type 1")));
    EXPECT_EQ(outcomes[4].reason, QStringLiteral("This is a device file, not a recorded activity"));
    EXPECT_EQ(outcomes[5].result, FileImportOutcome::Result::Saved);
    EXPECT_TRUE(outcomes[6].error.startsWith(QLatin1String("Cannot read")));
    EXPECT_TRUE(outcomes[6].reason.startsWith(QLatin1String("The file cannot be read")))
        << outcomes[6].reason.toStdString();

    // Through the controller: one result, the refused and skipped files first with their reasons.
    waitFor(controller.importFiles(paths));
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("Importing"), QStringLiteral("Import finished")}));
    const ImportSummary &summary = *controller.notices()[1].summary;
    EXPECT_EQ(controller.notices()[1].text, QStringLiteral("3 already stored, 1 skipped, 3 refused"));
    QStringList listed;
    for (const ImportSummary::File &file : summary.files)
        listed << file.name;
    EXPECT_EQ(listed, (QStringList{QStringLiteral("corrupt.fit"), QStringLiteral("malformed.tcx"),
                                   QStringLiteral("missing.fit"), QStringLiteral("device.fit"),
                                   QStringLiteral("good.fit"), QStringLiteral("truncated.fit"),
                                   QStringLiteral("two_laps_ns3.tcx")}));
}

// The same run twice as TCX, first without heart rate: the copy with it replaces the stored one;
// the other way round the stored copy with heart rate is kept.
TEST_F(ManualImport, TheCopyWithMoreDataIsKeptWhicheverArrivesFirst)
{
    QFile original(zavoriz::testing::fixturePath(QStringLiteral("tcx/two_laps_ns3.tcx")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QString withHr = QString::fromUtf8(original.readAll());
    QString withoutHr = withHr;
    withoutHr.remove(
        QRegularExpression(QStringLiteral("<(Average|Maximum)?HeartRateBpm>\\s*<Value>\\d+</Value>\\s*"
                                          "</(Average|Maximum)?HeartRateBpm>")));
    ASSERT_FALSE(withoutHr.contains(QLatin1String("HeartRateBpm")));
    const QString poor = write(QStringLiteral("no_hr.tcx"), withoutHr.toUtf8());
    const QString rich = write(QStringLiteral("with_hr.tcx"), withHr.toUtf8());

    ASSERT_EQ(importTrainingFilesNow(db, {poor}).front().result, FileImportOutcome::Result::Saved);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_FALSE(stored().front().hrAverage);
    const FileImportOutcome second = importTrainingFilesNow(db, {rich}).front();
    EXPECT_EQ(second.result, FileImportOutcome::Result::Replaced);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_GT(stored().front().hrAverage, 0);
    const FileImportOutcome third = importTrainingFilesNow(db, {poor}).front();
    EXPECT_EQ(third.result, FileImportOutcome::Result::AlreadyStored);
    EXPECT_GT(stored().front().hrAverage, 0);
}

// One run as a FIT file and as the TCX file of its start: one session whichever comes first.
// The FIT copy holds more (power, cadence, speed) and replaces the TCX copy under its id; the
// TCX copy after the FIT one is already stored.
struct OneActivityCase {
    const char *name;
    bool tcxFirst;
    FileImportOutcome::Result second;
    const char *reason;
    friend void PrintTo(const OneActivityCase &c, std::ostream *out) { *out << c.name; }
};

class OneActivityTwoFormats : public ManualImport, public ::testing::WithParamInterface<OneActivityCase> {};

TEST_P(OneActivityTwoFormats, IsOneSession)
{
    fitwrite::FileIdParams created; // the watch creates the file a few seconds after the start
    created.timeCreated = fitwrite::kStartMs + 3600000 + 3000;
    const QString fit =
        writeFit(QStringLiteral("run.fit"),
                 fitwrite::runActivity(300, 60, true, false, created, fitwrite::kStartMs + 3600000));
    const QString tcx =
        write(QStringLiteral("run.tcx"), tcxwrite::heartRateRun(fitwrite::kStartMs + 3600000, 300, 60));
    const QString first = GetParam().tcxFirst ? tcx : fit;
    const QString second = GetParam().tcxFirst ? fit : tcx;

    const FileImportOutcome firstOutcome = importTrainingFilesNow(db, {first}).front();
    ASSERT_EQ(firstOutcome.result, FileImportOutcome::Result::Saved) << firstOutcome.error.toStdString();
    const FileImportOutcome secondOutcome = importTrainingFilesNow(db, {second}).front();
    EXPECT_EQ(secondOutcome.result, GetParam().second) << secondOutcome.skipReason.toStdString();
    EXPECT_EQ(secondOutcome.reason, QLatin1String(GetParam().reason));
    ASSERT_TRUE(secondOutcome.session);
    EXPECT_EQ(secondOutcome.session->id, firstOutcome.session->id); // the stored copy's id stays

    const std::vector<TrainingSession> sessions = stored();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id, firstOutcome.session->id);
    EXPECT_GT(sessions[0].powerAverage, 0); // the FIT copy's
    EXPECT_EQ(importTrainingFilesNow(db, {fit, tcx}).size(), 2u);
    EXPECT_EQ(stored().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OneActivityTwoFormats,
    ::testing::Values(OneActivityCase{"TcxFirst", true, FileImportOutcome::Result::Replaced,
                                      "It replaced the stored copy of this activity, which held less"},
                      OneActivityCase{
                          "FitFirst", false, FileImportOutcome::Result::AlreadyStored,
                          "This activity is already stored with as much data; the stored copy was kept"}),
    [](const ::testing::TestParamInfo<OneActivityCase> &info) { return std::string(info.param.name); });

// Two variants of one file (one id: the same file_id), picked in one import: the fuller one is
// stored whichever comes first, and the other says which file holds the activity; a second copy
// of the same bytes says it is the same.
TEST_F(ManualImport, VariantsOfOneFileInOneImportKeepTheFullerOne)
{
    const QString whole = writeFit(QStringLiteral("run.fit"), laterRun(720));
    const QString shorter = writeFit(QStringLiteral("run (copy).fit"), laterRun(120));
    const QString same = writeFit(QStringLiteral("run (1).fit"), laterRun(720));
    const struct {
        QStringList paths;
        FileImportOutcome::Result second;
        const char *reason;
    } cases[] = {
        {{whole, shorter},
         FileImportOutcome::Result::AlreadyStored,
         "run.fit, earlier in this import, holds this activity with as much data; its copy was kept"},
        {{shorter, whole},
         FileImportOutcome::Result::Replaced,
         "It holds more than run (copy).fit, earlier in this import, and replaced its copy"},
        {{whole, same},
         FileImportOutcome::Result::AlreadyStored,
         "This is the same activity as run.fit, earlier in this import; nothing was changed"},
    };
    for (const auto &c : cases) {
        for (const TrainingSession &s : stored())
            deleteTrainingSession(db, s.id).waitForFinished();
        const std::vector<FileImportOutcome> outcomes = importTrainingFilesNow(db, c.paths);
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_TRUE(outcomes[0].stored()) << c.paths[0].toStdString();
        EXPECT_EQ(outcomes[1].result, c.second) << c.paths[1].toStdString();
        EXPECT_EQ(outcomes[1].reason, QLatin1String(c.reason));
        const std::vector<TrainingSession> sessions = stored();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].endTime.toSecsSinceEpoch() - sessions[0].startTime.toSecsSinceEpoch(), 720);
    }
}

TEST_F(ManualImport, ARecoveredFileSaysSoInItsNotice)
{
    std::vector<uint8_t> ride = fitwrite::powerRide();
    ride.resize(ride.size() * 8 / 10);
    waitFor(controller.importFiles({writeFit(QStringLiteral("flat_battery.fit"), ride)}));
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("Importing"), QStringLiteral("Imported")}));
    const QString text = controller.notices()[1].text;
    EXPECT_TRUE(
        text.startsWith(QLatin1String("Session imported successfully. Recovered: the file is cut short")))
        << text.toStdString();
    ASSERT_TRUE(controller.notices()[1].session);
    EXPECT_EQ(stored().size(), 1u);
}

// --- The files of tests/fixtures/fit/, shaped as the devices write them, imported as a person
// imports them ---

class FieldFiles : public ManualImport {
protected:
    static QString path(const char *name) { return zavoriz::testing::fixturePath(QStringLiteral("fit/") + QLatin1String(name)); }
    FileImportOutcome importOne(const char *name) { return importTrainingFilesNow(db, {path(name)}).front(); }
    TrainingSession read(const FileImportOutcome &outcome)
    {
        EXPECT_TRUE(outcome.session) << outcome.error.toStdString();
        if (!outcome.session)
            return {};
        const auto back =
            getTrainingSessionByIdWithSamples(db, outcome.session->id,
                                              {QStringLiteral("hrSamples"), QStringLiteral("powerSamples"),
                                               QStringLiteral("cadenceSamples")},
                                              TrainingZones::defaults())
                .result();
        EXPECT_TRUE(back) << outcome.session->id.toStdString();
        return back.value_or(TrainingSession{});
    }
    static std::vector<const Lap *> laps(const TrainingSession &s)
    {
        std::vector<const Lap *> out;
        for (const TrainingSubSession &sub : s.sessions)
            for (const Lap &lap : sub.laps)
                out.push_back(&lap);
        return out;
    }
};

// 20 minutes on an Edge 500 with a power meter: the file's power, ascent and cadence are stored
// for the session and its laps, the pace is the ride's time over its distance.
TEST_F(FieldFiles, APowerMeterRideKeepsPowerAscentAndCadence)
{
    fitwrite::RideSummary file;
    fitwrite::powerRide({}, &file);
    const FileImportOutcome outcome = importOne("edge500_power_ride.fit");
    ASSERT_EQ(outcome.result, FileImportOutcome::Result::Saved) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.recovered.isEmpty());
    const TrainingSession s = read(outcome);
    EXPECT_DOUBLE_EQ(s.powerAverage.value_or(NAN), double(file.avgPower));
    EXPECT_DOUBLE_EQ(s.powerMax.value_or(NAN), 619);
    EXPECT_DOUBLE_EQ(s.ascentTotal.value_or(NAN), double(file.ascent));
    EXPECT_DOUBLE_EQ(s.cadenceAverage.value_or(NAN), 87);
    EXPECT_EQ(s.hrAverage, file.avgHeartRate);
    EXPECT_NEAR(s.paceAverage.value_or(NAN), 20.0 / (file.distance / 1000.0), 1e-6);
    // The laps carry what the laps table shows by default when a lap has it (power, ascent).
    ASSERT_EQ(laps(s).size(), 2u);
    for (const Lap *lap : laps(s)) {
        EXPECT_GT(lap->powerAverage, 0);
        EXPECT_GT(lap->powerMax, 0);
        EXPECT_GT(lap->ascentTotal, 0);
    }
    ASSERT_TRUE(s.device);
    EXPECT_EQ(s.device->product, QStringLiteral("GarminProduct.edge500"));
}

// Five files from four watches in one database: each session names its own device row; the Edge
// ride and its cut-short copy share theirs.
TEST_F(FieldFiles, EachWatchKeepsItsOwnDeviceRow)
{
    std::map<QString, TrainingSession> byFile;
    for (const fitwrite::FixtureFile &f : fitwrite::fieldFixtures()) {
        const FileImportOutcome outcome = importOne(f.name);
        ASSERT_TRUE(outcome.stored()) << f.name << ": " << outcome.error.toStdString();
        byFile[QLatin1String(f.name)] = read(outcome);
    }
    std::set<QString> rows;
    for (const auto &[name, s] : byFile) {
        ASSERT_TRUE(s.deviceId) << name.toStdString();
        rows.insert(*s.deviceId);
    }
    EXPECT_EQ(rows.size(), 4u); // Edge 500, fēnix 2, Swim, fēnix 7
    const auto device = [&](const char *name) { return byFile[QLatin1String(name)].device.value_or(Device{}); };
    EXPECT_EQ(device("edge500_power_ride.fit").serialNumber, QStringLiteral("3811234567"));
    EXPECT_EQ(device("fenix2_ride_hr_in_records_only.fit").product, QStringLiteral("GarminProduct.fenix2"));
    EXPECT_EQ(device("fenix2_ride_hr_in_records_only.fit").serialNumber, QStringLiteral("3900000042"));
    EXPECT_EQ(device("pool_swim_hr_messages.fit").product, QStringLiteral("GarminProduct.swim"));
    EXPECT_EQ(device("device_relative_run.fit").product, QStringLiteral("GarminProduct.fenix7"));
    EXPECT_EQ(device("edge500_ride_cut_short.fit").id, device("edge500_power_ride.fit").id);
    EXPECT_NE(device("fenix2_ride_hr_in_records_only.fit").id, device("edge500_power_ride.fit").id);
}

// A fēnix 2 whose laps and session give no heart rate, and a pool swim whose heart rate is only in
// hr messages: both show the heart rate that their samples hold.
TEST_F(FieldFiles, HeartRateComesFromTheSamplesWhenTheSummaryHasNone)
{
    fitwrite::RideSummary ride;
    fitwrite::powerRide({.sessionHeartRate = false}, &ride);
    const TrainingSession fenix = read(importOne("fenix2_ride_hr_in_records_only.fit"));
    EXPECT_EQ(fenix.hrAverage, ride.avgHeartRate);
    EXPECT_EQ(fenix.hrMax, ride.maxHeartRate);

    const TrainingSession swim = read(importOne("pool_swim_hr_messages.fit"));
    EXPECT_EQ(swim.type, QStringLiteral("pool swim"));
    EXPECT_DOUBLE_EQ(swim.totalDistance.value_or(NAN), 1500);
    size_t samples = 0;
    for (const Lap *lap : laps(swim))
        samples += lap->hrSamples.size();
    EXPECT_GT(samples, 1700u); // one a second over 30 minutes
    EXPECT_GE(swim.hrAverage, 118);
    EXPECT_LE(swim.hrMax, 158);
}

// Times counted from the watch's power-on (1990 on the FIT clock) start at the file's creation.
TEST_F(FieldFiles, DeviceRelativeTimesStartWhenTheFileWasCreated)
{
    const TrainingSession s = read(importOne("device_relative_run.fit"));
    const qint64 start = fitwrite::kStartMs + 3 * 86400000LL;
    EXPECT_EQ(s.startTime.toMSecsSinceEpoch(), start);
    EXPECT_EQ(s.endTime.toMSecsSinceEpoch(), start + 1200 * 1000);
    EXPECT_EQ(s.date.date(), QDateTime::fromMSecsSinceEpoch(start).date());
}

// A ride whose recording stopped inside a record, and a run with a field of a base type the
// format does not know: both import what they hold and say what was recovered; a file whose
// header does not say FIT is still refused.
TEST_F(FieldFiles, DamagedFilesImportWhatTheyHoldAndSaySo)
{
    const FileImportOutcome cut = importOne("edge500_ride_cut_short.fit");
    ASSERT_EQ(cut.result, FileImportOutcome::Result::Saved) << cut.error.toStdString();
    EXPECT_TRUE(cut.recovered.startsWith(QLatin1String("Recovered: the file is cut short")))
        << cut.recovered.toStdString();
    const TrainingSession ride = read(cut);
    EXPECT_GT(ride.duration, std::chrono::minutes(17));
    EXPECT_GT(ride.powerAverage, 0);
    EXPECT_GT(ride.hrAverage, 0);

    const FileImportOutcome odd = importOne("run_unknown_base_type.fit");
    ASSERT_EQ(odd.result, FileImportOutcome::Result::Saved) << odd.error.toStdString();
    EXPECT_TRUE(odd.recovered.contains(QLatin1String("base type"))) << odd.recovered.toStdString();
    const TrainingSession run = read(odd);
    EXPECT_EQ(run.duration, std::chrono::minutes(10));
    EXPECT_EQ(laps(run).front()->hrSamples.size(), 600u);

    QFile original(path("edge500_ride_cut_short.fit"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    bytes[9] = 'X'; // ".XIT"
    const FileImportOutcome notFit = importTrainingFilesNow(db, {write(QStringLiteral("not_fit.fit"), bytes)}).front();
    EXPECT_TRUE(notFit.failed());
}

// What a worn file holds of a session is stored and read back as it holds it; what it leaves out
// is stored as NULL and read back as absent, never as 0.
struct StoredFigureCase {
    const char *name;
    const char *file;
    const char *column; // of training_sessions
    std::optional<double> (*figure)(const TrainingSession &);
    std::optional<double> expected; // nullopt: the file does not hold it
};

template <typename T> std::optional<double> asReal(const std::optional<T> &v)
{
    return v ? std::optional<double>(double(*v)) : std::nullopt;
}

class StoredFigures : public FieldFiles, public ::testing::WithParamInterface<StoredFigureCase> {};

TEST_P(StoredFigures, AreWhatTheFileHolds)
{
    const StoredFigureCase &c = GetParam();
    const FileImportOutcome outcome = importOne(c.file);
    ASSERT_TRUE(outcome.stored()) << outcome.error.toStdString();
    const TrainingSession s = read(outcome);
    const std::optional<double> figure = c.figure(s);
    const SqlRows rows =
        db.select(
              QStringLiteral("SELECT %1 FROM training_sessions WHERE id = ?").arg(QLatin1String(c.column)),
              {Value(s.id)})
            .result();
    ASSERT_EQ(rows.size(), 1u);
    const Value &column = rows[0].value(QLatin1String(c.column));
    if (!c.expected) {
        EXPECT_FALSE(figure) << *figure;
        EXPECT_TRUE(column.isNull()) << column.toQString().toStdString();
        return;
    }
    ASSERT_TRUE(figure);
    EXPECT_NEAR(*figure, *c.expected, 1e-6);
    EXPECT_NEAR(column.toDouble(), *c.expected, 1e-6);
}

constexpr const char *kFr110 = "forerunner110_run_without_cadence.fit";
constexpr const char *kSwim = "forerunner735xt_pool_swim_with_pauses.fit";
constexpr const char *kTriathlon = "forerunner735xt_triathlon.fit";

INSTANTIATE_TEST_SUITE_P(
    WornFiles, StoredFigures,
    ::testing::Values(
        StoredFigureCase{"run_without_foot_pod_has_no_cadence", kFr110, "cadence_average",
                         [](const TrainingSession &s) { return s.cadenceAverage; }, std::nullopt},
        StoredFigureCase{"run_without_foot_pod_has_no_cadence_max", kFr110, "cadence_max",
                         [](const TrainingSession &s) { return s.cadenceMax; }, std::nullopt},
        StoredFigureCase{"run_without_power_meter_has_no_power", kFr110, "power_average",
                         [](const TrainingSession &s) { return s.powerAverage; }, std::nullopt},
        StoredFigureCase{"run_keeps_its_heart_rate", kFr110, "hr_average",
                         [](const TrainingSession &s) { return asReal(s.hrAverage); },
                         double(fitwrite::forerunner110RunSummary().avgHeartRate)},
        StoredFigureCase{"swim_without_strap_has_no_heart_rate", kSwim, "hr_average",
                         [](const TrainingSession &s) { return asReal(s.hrAverage); }, std::nullopt},
        StoredFigureCase{"swim_without_strap_has_no_heart_rate_max", kSwim, "hr_max",
                         [](const TrainingSession &s) { return asReal(s.hrMax); }, std::nullopt},
        StoredFigureCase{"swim_has_no_cadence_max", kSwim, "cadence_max",
                         [](const TrainingSession &s) { return s.cadenceMax; }, std::nullopt},
        StoredFigureCase{"swim_keeps_its_stroke_rate", kSwim, "cadence_average",
                         [](const TrainingSession &s) { return s.cadenceAverage; },
                         double(fitwrite::forerunner735PoolSwimSummary().avgStrokeRate)},
        StoredFigureCase{"swim_has_no_altitude", kSwim, "altitude_average",
                         [](const TrainingSession &s) { return s.altitudeAverage; }, std::nullopt},
        StoredFigureCase{"swim_has_no_altitude_max", kSwim, "altitude_max",
                         [](const TrainingSession &s) { return s.altitudeMax; }, std::nullopt},
        StoredFigureCase{"swim_has_no_altitude_min", kSwim, "altitude_min",
                         [](const TrainingSession &s) { return s.altitudeMin; }, std::nullopt},
        StoredFigureCase{"swim_has_no_ascent", kSwim, "ascent_total",
                         [](const TrainingSession &s) { return s.ascentTotal; }, std::nullopt},
        StoredFigureCase{"run_without_training_effect_has_no_load", kFr110, "exercise_load",
                         [](const TrainingSession &s) { return s.exerciseLoad; }, std::nullopt},
        StoredFigureCase{"run_without_training_effect_has_no_aerobic_effect", kFr110,
                         "aerobic_training_effect",
                         [](const TrainingSession &s) { return s.aerobicTrainingEffect; }, std::nullopt},
        StoredFigureCase{"swim_without_training_effect_has_no_anaerobic_effect", kSwim,
                         "anaerobic_training_effect",
                         [](const TrainingSession &s) { return s.anaerobicTrainingEffect; }, std::nullopt},
        StoredFigureCase{"run_has_no_step_count", kFr110, "steps_total",
                         [](const TrainingSession &s) { return asReal(s.stepsTotal); }, std::nullopt},
        StoredFigureCase{"swim_keeps_its_calories", kSwim, "calories_total",
                         [](const TrainingSession &s) { return asReal(s.caloriesTotal); },
                         double(fitwrite::forerunner735PoolSwimSummary().calories)},
        // Crank turns of the ride and steps of the run make no cadence of the whole triathlon,
        // neither at import nor from the samples at read.
        StoredFigureCase{"triathlon_has_no_overall_cadence", kTriathlon, "cadence_average",
                         [](const TrainingSession &s) { return s.cadenceAverage; }, std::nullopt},
        StoredFigureCase{"triathlon_has_no_overall_cadence_max", kTriathlon, "cadence_max",
                         [](const TrainingSession &s) { return s.cadenceMax; }, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// One time base for a session: its duration is its end minus its start, and its average pace and
// speed are its distance over that same time (the pool swim's own average speed is over its
// moving time, 2704 of its 4567 seconds). The same holds for each sub-session.
class OneTimeBase : public FieldFiles, public ::testing::WithParamInterface<fitwrite::FixtureFile> {};

TEST_P(OneTimeBase, DurationPaceAndSpeedAgree)
{
    const TrainingSession s = read(importOne(GetParam().name));
    auto check = [](const auto &part, const std::string &what) {
        const qint64 seconds = part.startTime.secsTo(part.endTime);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(part.duration).count(), seconds) << what;
        ASSERT_GT(part.totalDistance, 0) << what;
        const double km = part.totalDistance.value_or(0) / 1000.0;
        EXPECT_NEAR(part.paceAverage.value_or(NAN), seconds / 60.0 / km, 1e-9) << what;
        EXPECT_NEAR(part.speedAvg.value_or(NAN), km / (seconds / 3600.0), 1e-9) << what;
    };
    check(s, "session");
    for (const TrainingSubSession &sub : s.sessions)
        if (sub.totalDistance > 0) // a transition without distance has neither
            check(sub, sub.id.toStdString());
}

INSTANTIATE_TEST_SUITE_P(WornFiles, OneTimeBase, ::testing::ValuesIn(fitwrite::wornFixtures()),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(FieldFiles, APoolSwimsSpeedIsOverItsElapsedTime)
{
    const fitwrite::SwimSummary file = fitwrite::forerunner735PoolSwimSummary();
    const TrainingSession swim = read(importOne("forerunner735xt_pool_swim_with_pauses.fit"));
    EXPECT_EQ(swim.duration, std::chrono::seconds(4567));
    EXPECT_NEAR(swim.speedAvg.value_or(NAN), 2600 / 4567.0 * 3.6, 1e-9);
    EXPECT_NEAR(swim.paceAverage.value_or(NAN), 4567 / 60.0 / 2.6, 1e-9);
    EXPECT_GT(file.avgSpeed * 3.6, *swim.speedAvg * 1.5) << "the file's speed is over its moving time";
}

// The legs of a triathlon whose sessions all carry the profile name "Triathlon" are stored and
// read back with their own sports.
TEST_F(FieldFiles, MultisportLegsAreStoredWithTheirOwnSport)
{
    const FileImportOutcome outcome =
        importTrainingFilesNow(
            db, {writeFit(QStringLiteral("triathlon.fit"), fitwrite::triathlonNamedByItsProfile())})
            .front();
    const TrainingSession s = read(outcome);
    QStringList legs;
    for (const TrainingSubSession &sub : s.sessions)
        legs << sub.type;
    EXPECT_EQ(legs, (QStringList{"swimming", "transition", "cycling", "transition", "running"}));
    const SqlRows rows =
        db.select(QStringLiteral(
                      "SELECT type FROM training_session_sessions WHERE session_id = ? ORDER BY start_time"),
                  {Value(s.id)})
            .result();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].value(QStringLiteral("type")).toQString(), QStringLiteral("cycling"));
}

// Files of different activities that start in the same second (the fixtures all begin at one
// instant, and their ids, made from that instant, meet): an Edge ride, a ride of another watch of
// the same maker, a run as TCX. Each is an activity of its own, stored whole; each file again,
// alone or together, finds its own copy.
TEST_F(FieldFiles, ActivitiesBegunInOneSecondAreEachStored)
{
    const QStringList files{path("edge500_power_ride.fit"), path("misfit_ride.fit"),
                            zavoriz::testing::fixturePath(QStringLiteral("tcx/two_laps_ns3.tcx"))};
    const std::vector<FileImportOutcome> outcomes = importTrainingFilesNow(db, files);
    ASSERT_EQ(outcomes.size(), 3u);
    std::set<QString> ids;
    for (const FileImportOutcome &outcome : outcomes) {
        EXPECT_EQ(outcome.result, FileImportOutcome::Result::Saved)
            << outcome.path.toStdString() << ": " << outcome.reason.toStdString();
        if (outcome.session)
            ids.insert(outcome.session->id);
    }
    EXPECT_EQ(ids.size(), 3u);
    ASSERT_EQ(stored().size(), 3u);
    const TrainingSession run = read(outcomes[2]);
    EXPECT_EQ(run.sessions.size(), 1u);
    EXPECT_EQ(laps(run).size(), 2u);

    for (const FileImportOutcome &again : importTrainingFilesNow(db, files))
        EXPECT_EQ(again.result, FileImportOutcome::Result::AlreadyStored) << again.path.toStdString();
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const FileImportOutcome alone = importTrainingFilesNow(db, {files[i]}).front();
        EXPECT_EQ(alone.result, FileImportOutcome::Result::AlreadyStored) << alone.path.toStdString();
        ASSERT_TRUE(alone.session);
        EXPECT_EQ(alone.session->id, outcomes[size_t(i)].session->id);
    }
    EXPECT_EQ(stored().size(), 3u);
}

TEST(FileExtension, FromTheLastDotOfTheName)
{
    EXPECT_EQ(fileExtension(QStringLiteral("/a.b/ride.fit")), QStringLiteral(".fit"));
    EXPECT_EQ(fileExtension(QStringLiteral("/a.b/ride")), QString());
    EXPECT_EQ(fileExtension(QStringLiteral("/x/.fit")), QString());
    EXPECT_EQ(fileExtension(QStringLiteral("x.tar.TCX")), QStringLiteral(".TCX"));
}

// A watch and a bike computer record one ride: same start, same lap and sub-session ids, two
// sessions (the files' creation times differ). Both keep all their sub-sessions and laps.
TEST_F(ManualImport, SameRideFromTwoDevicesGivesTwoCompleteSessions)
{
    fitwrite::FileIdParams watch;
    fitwrite::FileIdParams bikeComputer;
    bikeComputer.timeCreated = fitwrite::kStartMs + 4000;
    bikeComputer.serialNumber = 99;
    const QStringList paths{
        writeFit(QStringLiteral("watch.fit"), fitwrite::runActivity(900, 300, true, false, watch)),
        writeFit(QStringLiteral("edge.fit"), fitwrite::runActivity(900, 300, true, false, bikeComputer))};
    const std::vector<FileImportOutcome> outcomes = importTrainingFilesNow(db, paths);
    ASSERT_EQ(outcomes.size(), 2u);
    ASSERT_TRUE(outcomes[0].stored() && outcomes[1].stored());
    ASSERT_NE(outcomes[0].session->id, outcomes[1].session->id);
    EXPECT_EQ(outcomes[0].session->sessions[0].laps[0].id, outcomes[1].session->sessions[0].laps[0].id);
    importTrainingFilesNow(db, paths); // importing both again changes nothing
    for (const FileImportOutcome &outcome : outcomes) {
        const auto back = getTrainingSessionById(db, outcome.session->id, TrainingZones::defaults()).result();
        ASSERT_TRUE(back) << outcome.path.toStdString();
        ASSERT_EQ(back->sessions.size(), 1u);
        ASSERT_EQ(back->sessions[0].laps.size(), 3u) << outcome.path.toStdString();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(back->sessions[0].laps[i].hrSamples, outcome.session->sessions[0].laps[i].hrSamples);
    }
}

// The files of one import are saved in batches with one commit. A file whose save the database
// refuses (a trigger on its laps, after its session row went in) fails with the error, and
// nothing of it is stored; the files before and after it in the batch are stored whole. With
// RAISE(ROLLBACK) the refusal ends the batch's whole transaction, as a full disk would: the
// import then saves that batch's files one by one, with the same result.
class BatchedImport : public ::testing::TestWithParam<const char *> {};

TEST_P(BatchedImport, AFileWhoseSaveFailsIsAbsentAndTheOthersAreStored)
{
    QTemporaryDir files;
    QTemporaryDir dbDir;
    ZavorizDatabase db{dbDir.path()};
    QStringList paths;
    std::vector<std::vector<uint8_t>> bytes;
    for (int i = 0; i < 5; ++i) {
        fitwrite::FileIdParams params;
        params.timeCreated = fitwrite::kStartMs + i * 86400000LL;
        bytes.push_back(fitwrite::runActivity(600, 300, true, false, params, *params.timeCreated));
        paths << files.filePath(QStringLiteral("ride%1.fit").arg(i));
        QFile file(paths.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(bytes.back().data()), qsizetype(bytes.back().size()));
    }
    const QString refusedId = parseFit(std::span<const uint8_t>(bytes[2])).session->id;
    // The id is this test's own text; a trigger's body takes no bound parameter.
    db.execute(QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON training_session_laps WHEN "
                              "NEW.session_id = '%1' BEGIN SELECT RAISE(%2, 'laps refused'); END")
                   .arg(refusedId, QLatin1String(GetParam())))
        .waitForFinished();

    const std::vector<FileImportOutcome> outcomes = importTrainingFilesNow(db, paths);
    ASSERT_EQ(outcomes.size(), 5u);
    for (size_t i = 0; i < outcomes.size(); ++i) {
        if (i == 2) {
            EXPECT_TRUE(outcomes[i].failed());
            EXPECT_TRUE(outcomes[i].error.startsWith(QLatin1String("Saving the session failed: ")))
                << outcomes[i].error.toStdString();
            EXPECT_TRUE(outcomes[i].error.contains(QLatin1String("laps refused"))) << outcomes[i].error.toStdString();
            continue;
        }
        ASSERT_EQ(outcomes[i].result, FileImportOutcome::Result::Saved) << i;
        const auto back = getTrainingSessionById(db, outcomes[i].session->id, TrainingZones::defaults()).result();
        ASSERT_TRUE(back) << i;
        ASSERT_EQ(back->sessions.size(), 1u);
        ASSERT_EQ(back->sessions[0].laps.size(), outcomes[i].session->sessions[0].laps.size());
        for (size_t l = 0; l < back->sessions[0].laps.size(); ++l) {
            EXPECT_EQ(back->sessions[0].laps[l].hrSamples, outcomes[i].session->sessions[0].laps[l].hrSamples);
            EXPECT_EQ(back->sessions[0].laps[l].positionSamples,
                      outcomes[i].session->sessions[0].laps[l].positionSamples);
        }
    }
    const auto count = [&db, &refusedId](const QString &sql) {
        return db.select(sql, {refusedId}).result().front().begin()->second.toInt();
    };
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM training_sessions WHERE id = ?")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM training_session_sessions WHERE session_id = ?")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM training_session_laps WHERE session_id = ?")), 0);
    EXPECT_EQ(db.select(QStringLiteral("SELECT COUNT(*) AS n FROM training_sessions")).result().front().value(
                  QStringLiteral("n")),
              Value(4));
}

INSTANTIATE_TEST_SUITE_P(Refusals, BatchedImport, ::testing::Values("ABORT", "ROLLBACK"),
                         [](const auto &info) { return std::string(info.param); });
