/*
 * Runs the Garmin FIT import against a fake backend, with a real HTTP client, a real database and
 * real files in a temporary folder. The fixture builds a sync whose save and copy steps are
 * lambdas writing to that database and folder, and a helper waits for the sync and returns the
 * files it imported. The tests then compare that list with what the backend was asked for, what
 * was logged and what was stored. The last test checks the name and URL rules alone, without a
 * backend.
 */
#include "training/garmin/sync_garmin_fit_files.h"

#include "platform/http_client.h"
#include "data/database.h"
#include "fakes/fake_provider_backend.h"
#include "integrations/integration_test_support.h"
#include "support/log_capture.h"
#include "training/data/save_training_session.h"
#include "training/fit_import/fit_activity_writer.h"
#include "utils/atomic_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zavoriz;
using zavoriz::testing::FakeProviderBackend;

namespace {

// Different creation times give files that import as separate sessions. The bytes go into a
// std::string because the backend takes its file bodies in that form, and the range constructor
// keeps zero bytes that a C string would cut at.
std::string activityBytes(int64_t createdMs)
{
    fitwrite::FileIdParams file;
    file.timeCreated = createdMs;
    const std::vector<uint8_t> bytes = fitwrite::runActivity(120, 60, true, false, file);
    return std::string(bytes.begin(), bytes.end());
}

GarminZavorizFileInfo fileNamed(const char *name)
{
    return GarminZavorizFileInfo::fromName(QString::fromUtf8(name));
}

// Member order matters: the database path comes from `dir`, so `dir` is declared first, and
// destruction in reverse closes the database before the temporary folder is removed.
class GarminFitFiles : public ::testing::Test {
protected:
    FakeProviderBackend backend;
    QTemporaryDir dir;
    ZavorizDatabase database{dir.filePath(QStringLiteral("db"))};
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});

    // Runs before the members are destroyed, so the client goes while the backend, the database
    // and the folder still exist.
    void TearDown() override { http.reset(); }

    // The result holds a raw pointer to the current client and lambdas that capture the fixture,
    // so it must not outlive the test. A test that replaces `http` has to do so before calling
    // this. Passing nullopt gives a sync without a token.
    GarminFitFileSync sync(std::optional<QString> token = QString::fromLatin1(FakeProviderBackend::defaultToken))
    {
        GarminFitFileSync s;
        s.http = http.get();
        s.apiBaseUrl = backend.baseUrl();
        s.idToken = token;
        // The continuation drops the SaveOutcome, which leaves a future without a value.
        s.save = [this](const TrainingSession &session) { return saveTrainingSession(database, session).then([](SaveOutcome) {}); };
        // Writes to files/<day>/<name> below the temporary folder, the path the first test reads
        // back. writeFileAtomically reports failure as a non-empty text, which is turned into an
        // exception here so that a failed write cannot pass as a stored copy.
        s.storeCopy = [this](const QString &day, const QString &name, const QByteArray &bytes) {
            const QString failure = writeFileAtomically(dir.filePath(QStringLiteral("files/%1/%2").arg(day, name)), bytes);
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            return QtFuture::makeReadyFuture();
        };
        // No waiting in the tests.
        s.pause = std::chrono::milliseconds(0);
        return s;
    }

    // Waits until the sync has finished before reading its result, so the checks that follow see
    // the final state of the log, the database and the folder.
    QList<GarminZavorizFileInfo> run(const QList<GarminZavorizFileInfo> &files, GarminFitFileSync s)
    {
        return zavoriz::testing::finished(syncGarminFitFiles(files, std::move(s))).result();
    }
};

TEST_F(GarminFitFiles, ImportsTheFilesThatDownloadAndParse)
{
    zavoriz::testing::LogCapture log;
    backend.addGarminFile("a-file.fit", activityBytes(fitwrite::kStartMs));
    backend.addGarminFile("b-file.fit", activityBytes(fitwrite::kStartMs + 3600000));
    backend.addGarminFile("c-file.fit", activityBytes(fitwrite::kStartMs + 7200000));
    backend.addGarminFile("broken-file.fit", "not a fit file");
    // The file exists on the backend, but the scripted status is answered in its place, so this is
    // a server error and not a missing file.
    backend.setStatus("GET", "/api/garmin/data/b-file.fit", 503);
    // One list mixes every outcome: two good files, a 503, a name the backend does not know, bytes
    // that are not FIT, and a name that is no activity. The good c-file comes last, so it imports
    // only if the failures before it do not end the run.
    const QList<GarminZavorizFileInfo> files = {fileNamed("a-file.fit"), fileNamed("b-file.fit"),
                                                fileNamed("gone-file.fit"), fileNamed("broken-file.fit"),
                                                fileNamed("x_sleep.json"), fileNamed("c-file.fit")};
    const QList<GarminZavorizFileInfo> imported = run(files, sync());

    EXPECT_EQ(imported, (QList<GarminZavorizFileInfo>{fileNamed("a-file.fit"), fileNamed("c-file.fit")}));
    // The server error is logged with its ApiError; the 404 is skipped without a line.
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to process Garmin FIT file b-file.fit: "
                                            "{\"errorCode\":\"proxyError\",\"message\":\"scripted status\"")));
    EXPECT_FALSE(log.contains(QStringLiteral("gone-file.fit")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to process Garmin FIT file: broken-file.fit")));
    // Only activity files are asked for, each with the token.
    const auto requests = backend.requests();
    // Five of the six names are requested: a, b, gone, broken and c. x_sleep.json is dropped
    // before any request.
    ASSERT_EQ(requests.size(), 5u);
    for (const auto &request : requests)
        EXPECT_EQ(request.header("Authorization"), "Bearer provider-token");
    // The copy lies in the folder of the session's date.
    const QString day = QDateTime::fromMSecsSinceEpoch(fitwrite::kStartMs).date().toString(QStringLiteral("yyyy-MM-dd"));
    QFile copy(dir.filePath(QStringLiteral("files/%1/a-file.fit").arg(day)));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll().toStdString(), activityBytes(fitwrite::kStartMs));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("files/%1/b-file.fit").arg(day))));
    // Two rows, for a-file and c-file: neither the 503 nor the unreadable file leaves a session
    // behind.
    EXPECT_EQ(database.select(QStringLiteral("SELECT COUNT(*) AS n FROM training_sessions")).result().at(0).value(
                  QStringLiteral("n")),
              Value(2));
}

// A file longer than a download takes is refused as it arrives, logged naming Garmin, and the
// other files import.
TEST_F(GarminFitFiles, AFileLargerThanTheBoundIsSkippedAndTheRestImport)
{
    zavoriz::testing::LogCapture log;
    // Replaced before sync() is called below, because sync() takes the pointer of the client that
    // exists at that moment. The limit of 64 * 1024 bytes is the 64 KiB named in the expected
    // message.
    http = std::make_unique<HttpClient>(HttpClientOptions{.maxBodyBytes = 64 * 1024, .consoleTrace = false});
    backend.addGarminFile("a-file.fit", activityBytes(fitwrite::kStartMs));
    // 256u << 20 is 256 MiB, far above the limit. The large file is first in the list, so the
    // import of a-file shows that the run goes on after it.
    backend.route("GET", "/api/garmin/data/huge-file.fit",
                  zavoriz::testing::FakeResponse::tooLarge(256u << 20, false));
    const QList<GarminZavorizFileInfo> imported =
        run({fileNamed("huge-file.fit"), fileNamed("a-file.fit")}, sync());
    EXPECT_EQ(imported, (QList<GarminZavorizFileInfo>{fileNamed("a-file.fit")}));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Failed to process Garmin FIT file huge-file.fit: "
                                    "{\"errorCode\":\"answerTooLarge\",\"message\":\"The answer of Garmin is "
                                    "larger than 64 KiB")))
        << log.messages().join('\n').toStdString();
}

TEST_F(GarminFitFiles, NamesThatAreNotOnePathSegmentAreNeverSent)
{
    zavoriz::testing::LogCapture log;
    // A parent folder, a slash and a backslash: each ends in -file.fit like a real activity, so it
    // is the path characters that keep it from being requested.
    const QList<GarminZavorizFileInfo> files = {fileNamed("../etc-file.fit"), fileNamed("a/b-file.fit"),
                                                fileNamed("a\\b-file.fit")};
    EXPECT_TRUE(run(files, sync()).isEmpty());
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping the Garmin file with an unusable name: ../etc-file.fit")));
    // A space or a percent sign travels encoded and arrives as sent.
    backend.addGarminFile("my run 100%-file.fit", activityBytes(fitwrite::kStartMs));
    // The backend knows the file by its plain name, so one import proves that the encoded name was
    // decoded to the same text.
    EXPECT_EQ(run({fileNamed("my run 100%-file.fit")}, sync()).size(), 1);
}

TEST_F(GarminFitFiles, NothingToDoSendsNothing)
{
    EXPECT_TRUE(run({}, sync()).isEmpty());
    // The second name ends in -file.fit too, but counts as activity details and so is not
    // downloaded.
    EXPECT_TRUE(run({fileNamed("x_sleep.json"), fileNamed("y-activity-details-file.fit")}, sync()).isEmpty());
    // Without a token even a proper activity name leads to no request, which the check on the next
    // line covers for all three runs.
    EXPECT_TRUE(run({fileNamed("a-file.fit")}, sync(std::nullopt)).isEmpty());
    EXPECT_TRUE(backend.requests().empty());
}

TEST(GarminFileNames, KindsFromTheName)
{
    // This name also fits the pattern of a plain activity file, so the details kind has to win
    // over it.
    EXPECT_EQ(garminFileTypeFromName(QStringLiteral("u1-activity-details-file.fit")), GarminFileType::ActivityDetails);
    EXPECT_EQ(garminFileTypeFromName(QStringLiteral("u1-123-file.fit")), GarminFileType::ActivityFit);
    // With both words in the name, the result is Sleep.
    EXPECT_EQ(garminFileTypeFromName(QStringLiteral("u1_sleep_stress.json")), GarminFileType::Sleep);
    EXPECT_EQ(garminFileTypeFromName(QStringLiteral("u1_hrv.json")), GarminFileType::Hrv);
    EXPECT_EQ(garminFileTypeFromName(QStringLiteral("notes.txt")), GarminFileType::Unknown);
    EXPECT_EQ(toString(GarminFileType::ActivityFit), QStringLiteral("GarminFileType.activityFit"));
    // An unencoded # would begin the URL fragment and cut the name short, so it becomes %23 and
    // the space %20.
    EXPECT_EQ(garminDataFileUrl(QStringLiteral("http://h"), QStringLiteral("a b#c-file.fit")),
              QStringLiteral("http://h/api/garmin/data/a%20b%23c-file.fit"));
    // An empty URL is the sign of an unusable name; encoding alone would leave the two dots as
    // they are, and they would climb out of the data folder.
    EXPECT_TRUE(garminDataFileUrl(QStringLiteral("http://h"), QStringLiteral("..")).isEmpty());
}

}  // namespace
