#include "training/import/manual_import_controller.h"

#include "data/database.h"
#include "platform/file_dialogs.h"
#include "support/test_support.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/fit_import/fit_activity_writer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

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
    EXPECT_FALSE(dialogs.askedMultiple);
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

TEST_F(ManualImport, CapitalExtensionIsSkippedWithoutMessage)
{
    const std::vector<FileImportOutcome> outcomes =
        importTrainingFilesNow(db, {writeFit(QStringLiteral("ride.FIT"), fitwrite::runActivity(60, 60))});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].stored());
    EXPECT_FALSE(outcomes[0].failed());
    EXPECT_FALSE(outcomes[0].skipReason.isEmpty());
    EXPECT_TRUE(stored().empty());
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
    corrupt[corrupt.size() / 2] ^= 0xFF;
    std::vector<uint8_t> truncated = fitwrite::runActivity(120, 60);
    truncated.resize(truncated.size() / 3);
    fitwrite::FileIdParams deviceFile;
    deviceFile.type = 1;
    fitwrite::FileIdParams laterFile; // not the TCX fixture's id
    laterFile.timeCreated = fitwrite::kStartMs + 3600000;
    const QStringList paths{
        writeFit(QStringLiteral("corrupt.fit"), corrupt),
        writeFit(QStringLiteral("good.fit"), fitwrite::runActivity(120, 60, true, false, laterFile)),
        writeFit(QStringLiteral("truncated.fit"), truncated),
        fixtureCopy(QStringLiteral("malformed.tcx")),
        writeFit(QStringLiteral("device.fit"), fitwrite::encode({fitwrite::fileId(deviceFile)})),
        fixtureCopy(QStringLiteral("two_laps_ns3.tcx")),
        dir.filePath(QStringLiteral("missing.fit"))};
    waitFor(controller.importFiles(paths));
    const std::vector<TrainingSession> sessions = stored();
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(titles().count(QStringLiteral("Imported")), 2);
    EXPECT_EQ(titles().count(QStringLiteral("Import failed")), 4); // corrupt, truncated, malformed, missing

    const std::vector<FileImportOutcome> outcomes = importTrainingFilesNow(db, paths);
    ASSERT_EQ(outcomes.size(), 7u);
    EXPECT_TRUE(outcomes[0].failed());
    EXPECT_TRUE(outcomes[1].stored());
    EXPECT_TRUE(outcomes[2].failed());
    EXPECT_TRUE(outcomes[3].failed());
    EXPECT_FALSE(outcomes[4].failed());
    EXPECT_FALSE(outcomes[4].stored());
    EXPECT_TRUE(outcomes[4].skipReason.contains(QLatin1String("file type 1")));
    EXPECT_TRUE(outcomes[5].stored());
    EXPECT_TRUE(outcomes[6].error.startsWith(QLatin1String("Cannot read")));
}

TEST(FileExtension, FromTheLastDotOfTheName)
{
    EXPECT_EQ(fileExtension(QStringLiteral("/a.b/ride.fit")), QStringLiteral(".fit"));
    EXPECT_EQ(fileExtension(QStringLiteral("/a.b/ride")), QString());
    EXPECT_EQ(fileExtension(QStringLiteral("/x/.fit")), QString());
    EXPECT_EQ(fileExtension(QStringLiteral("x.tar.TCX")), QStringLiteral(".TCX"));
}
