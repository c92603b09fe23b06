// The runs against the fake backend: the real exercise, Garmin file and FIT steps, recording
// steps where a feature is not part of this test.
#include "integrations/app_sync.h"

#include "platform/http_client.h"
#include "authentication/user_endpoints.h"
#include "data/database.h"
#include "fakes/fake_provider_backend.h"
#include "common_components/toast_service.h"
#include "integrations/garmin/garmin_data_files.h"
#include "integrations/polar/polar_user.h"
#include "integrations/sync/run_test_support.h"
#include "support/log_capture.h"
#include "training/data/save_training_session.h"
#include "training/fit_import/fit_activity_writer.h"
#include "training/garmin/sync_garmin_fit_files.h"
#include "training/polar/sync_recent_polar_json.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// Only the creation time in the file id changes with the argument; the recorded activity is the
// same each time. The bytes go into a std::string because the fake backend takes file contents
// that way.
std::string garminActivity(int64_t createdMs)
{
    fitwrite::FileIdParams file;
    file.timeCreated = createdMs;
    const std::vector<uint8_t> bytes = fitwrite::runActivity(60, 60, true, false, file);
    return std::string(bytes.begin(), bytes.end());
}

// Holds one real database, HTTP client and progress controller around a fake backend. The members
// depend on each other in order: the database lies in the temporary directory and the controller
// is built from the preferences, so those two have to be declared first.
class SyncAgainstBackend : public ::testing::Test {
protected:
    FakeProviderBackend backend;
    QTemporaryDir dir;
    // The same "app" folder that services() gives as the app directory, so imported files and the
    // database end up side by side.
    ZavorizDatabase database{dir.filePath(QStringLiteral("app"))};
    MemoryPreferencesStore preferences;
    SyncLoadingController progress{preferences};
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClientOptions{.consoleTrace = false});
    StepRecorder steps;
    const QString token = QString::fromLatin1(FakeProviderBackend::defaultToken);

    // Ends the client while the backend and the database still exist. What services() returned
    // holds a raw pointer to it and must not be used after this point.
    void TearDown() override { http.reset(); }

    // Each call fills a new struct, but the pointers in it lead to the same fixture members, so
    // steps built from separate calls share one database and one controller. The fixture keeps
    // ownership.
    AppSyncServices services()
    {
        AppSyncServices s;
        s.database = &database;
        s.http = http.get();
        s.progress = &progress;
        s.preferences = &preferences;
        s.apiBaseUrl = backend.baseUrl();
        s.idToken = [this] { return std::optional<QString>(token); };
        const QString appDirectory = dir.filePath(QStringLiteral("app"));
        s.appDirectory = [appDirectory] { return readyFuture(appDirectory); };
        return s;
    }
};

TEST_F(SyncAgainstBackend, AYearOfPolarIsFourteenChunksWithOneExerciseFetch)
{
    // One exercise is enough, as the test counts requests and saved rows and not the contents.
    backend.setPolarExercises(
        R"([{"id":"P1","start_time":"2024-03-01T07:00:00","start_time_utc_offset":60,"duration":"PT30M","samples":[]}])");
    // Starts from the app's real steps and replaces five of them with recorders. Only training
    // still talks to the backend and writes to the database.
    PolarSyncSteps polar = appPolarSyncSteps(services());
    polar.sleep = steps.range("sleep");
    polar.cardioLoad = steps.range("cardio");
    polar.sensing = steps.range("sensing");
    polar.activity = steps.withToken("activity");
    polar.hr247 = steps.range("hr247");
    const SyncRun run = polarBaseSync(polar, ProviderSyncContext{&progress, nullptr, services().idToken});
    // 365 days: thirteen chunks of 28 days and one of a single day.
    ASSERT_EQ(failureOf(run({at(2023, 3, 6), at(2024, 3, 5)})), "");

    const QStringList sleeps = steps.callsOf(QStringLiteral("sleep"));
    ASSERT_EQ(sleeps.size(), 14);
    EXPECT_EQ(sleeps.first(), QStringLiteral("sleep 2024-02-06..2024-03-05 provider-token"));
    // The oldest chunk is what remains after 13 x 28 = 364 days, here one day.
    EXPECT_EQ(sleeps.last(), QStringLiteral("sleep 2023-03-06..2023-03-07 provider-token"));
    // Training runs only with the newest chunk, so fourteen chunks still lead to one request.
    EXPECT_EQ(backend.requestsTo("GET", "/api/polar/proxy/v3/exercises").size(), 1u);
    EXPECT_EQ(database.select(QStringLiteral("SELECT id FROM training_sessions")).result().size(), 1u);
}

// Twelve Oura sleep periods the proxy answers for every window.
std::string twelveOuraPeriods()
{
    std::string data = "[";
    for (int i = 0; i < 12; ++i) {
        // The ids p0 to p11 belong to the days 2024-02-20 to 2024-03-02, passing over 29 February.
        const QString day = QDate(2024, 2, 20).addDays(i).toString(Qt::ISODate);
        // Each night starts on the evening before its day, so 23:00 to 07:00 is 8 hours, the 28800
        // seconds given as time_in_bed.
        const QString before = QDate(2024, 2, 19).addDays(i).toString(Qt::ISODate);
        // The first marker is the comma between entries, left empty for the first one so that the
        // array stays valid JSON. The day and the evening before are used several times, and each
        // arg call replaces all places with its number.
        data += QStringLiteral(R"(%1{"id":"p%2","type":"long_sleep","day":"%3","bedtime_start":"%4T23:00:00+00:00",)"
                               R"("bedtime_end":"%3T07:00:00+00:00","total_sleep_duration":25000,"time_in_bed":28800,)"
                               R"("awake_time":600,"deep_sleep_duration":6000,"light_sleep_duration":14000,)"
                               R"("rem_sleep_duration":5000,"efficiency":88,"latency":300,"period":0,)"
                               R"("sleep_phase_5_min":"4421","movement_30_sec":"1122","average_breath":14,"average_heart_rate":52.5,)"
                               R"("average_hrv":44,"lowest_heart_rate":47,"restless_periods":3,"low_battery_alert":false,)"
                               R"("heart_rate":{"items":[50,47],"timestamp":"%4T23:00:00+00:00","interval":300},)"
                               R"("hrv":{"items":[40,60],"timestamp":"%4T23:00:00+00:00","interval":300}})")
                    .arg(i ? "," : "")
                    .arg(i)
                    .arg(day, before)
                    .toStdString();
    }
    return data + "]";
}

TEST_F(SyncAgainstBackend, TwentyNineOuraDaysAreTwoWindowsOfFetchedAndSavedSleep)
{
    // The backend gives the same twelve periods whatever dates are asked for, so both windows
    // receive identical records.
    backend.setOuraSleep(twelveOuraPeriods(), "[]");
    ProgressRecorder reports;
    reports.attach(progress);
    // Sleep stays the real step, with fetch and save; the other five only write their calls down.
    OuraSyncSteps oura = appOuraSyncSteps(services());
    oura.continuousHr = steps.range("hr");
    oura.activity = steps.range("activity");
    oura.tags = steps.range("tags");
    oura.sensing = steps.range("sensing");
    oura.stress = steps.range("stress");
    const SyncRun run = ouraBaseSync(oura, ProviderSyncContext{&progress, nullptr, services().idToken});
    // 5 February to 5 March 2024 is 29 days: one window of 28 days and one of a single day.
    ASSERT_EQ(failureOf(run({at(2024, 2, 5), at(2024, 3, 5)})), "");

    const auto fetches = backend.requestsTo("GET", "/api/oura/proxy/v2/usercollection/sleep");
    ASSERT_EQ(fetches.size(), 2u);
    // The newest window is fetched first, so it ends on the last day of the range.
    EXPECT_EQ(fetches[0].query.find("end_date")->second, "2024-03-05");
    // The second window ends on the date where the first one starts, without a gap.
    EXPECT_EQ(fetches[1].query.find("end_date")->second, fetches[0].query.find("start_date")->second);
    // Both windows save the same twelve ids, and the table still holds twelve rows: a record that
    // comes again does not add another.
    EXPECT_EQ(database.select(QStringLiteral("SELECT id FROM oura_sleeps")).result().size(), 12u);
    // The first window reports after record 1, then after every fifth one more (6 and 11), and at
    // the last, 12. The first four lines are enough to show this.
    EXPECT_EQ(reports.containing(QStringLiteral("Saved ")).mid(0, 4),
              (QStringList{"oura sleep inProgress 1 Saved 1 sleep records", "oura sleep inProgress 6 Saved 6 sleep records",
                           "oura sleep inProgress 11 Saved 11 sleep records",
                           "oura sleep inProgress 12 Saved 12 sleep records"}));
    // The final number counts records handled, 12 in each of two windows, and not the rows in the
    // table.
    EXPECT_EQ(reports.reports.last(), QStringLiteral("oura sleep completed 24 Completed syncing 24 sleep records"));
}

TEST_F(SyncAgainstBackend, GarminDeletesJustTheImportedFitFilesAndKeepsTheirCopies)
{
    // Two readable FIT files, one JSON file and one .fit file with unreadable content. The second
    // activity has a file id created 86400000 ms, one day, later.
    backend.addGarminFile("u-1-file.fit", garminActivity(fitwrite::kStartMs));
    backend.addGarminFile("u_sleep.json", "{}");
    backend.addGarminFile("u-2-file.fit", "this is not a FIT file");
    backend.addGarminFile("u-3-file.fit", garminActivity(fitwrite::kStartMs + 86400000));
    GarminSyncSteps garmin = appGarminSyncSteps(services());
    // The run succeeds even though one of the files cannot be imported.
    ASSERT_EQ(failureOf(garminBaseSync(garmin, ProviderSyncContext{&progress, nullptr, services().idToken})(
                  SyncDateRange::lastDays(28))),
              "");
    // The unreadable file stays on the backend along with the JSON file; only what was imported
    // has been removed.
    EXPECT_EQ(backend.garminFileNames(), (std::vector<std::string>{"u_sleep.json", "u-2-file.fit"}));
    EXPECT_EQ(backend.requestsTo("DELETE", "/api/garmin/data/u-1-file.fit").size(), 1u);
    // Checks the requests as well as the remaining files: the deletion was not even tried.
    EXPECT_TRUE(backend.requestsTo("DELETE", "/api/garmin/data/u-2-file.fit").empty());
    // Both activities start at kStartMs (only their file ids differ): one date folder.
    const QString day = QDateTime::fromMSecsSinceEpoch(fitwrite::kStartMs).date().toString(QStringLiteral("yyyy-MM-dd"));
    // The imported files are copied into a folder named after the activity's day. The unreadable
    // one leaves no copy.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("app/files/") + day)).entryList(QDir::Files),
              (QStringList{"u-1-file.fit", "u-3-file.fit"}));
    // The total of 3 counts the .fit files and not the JSON one. One failed import leaves the
    // count at 2, yet the status is Completed.
    EXPECT_EQ(progress.progress(QStringLiteral("garmin"), DomainType::Training),
              (SyncDataTypeProgress{DomainType::Training, 2, 3, SyncDataTypeStatus::Completed, std::nullopt}));
}

TEST_F(SyncAgainstBackend, GarminFilesWhoseNameIsNotOnePathSegmentAreNeverAskedFor)
{
    // A backslash, a leading parent folder, a parent folder in the middle, and two dots inside a
    // name without any separator: all four count as names that may not go into a request path.
    for (const char *name : {"a\\u_stress.json", "../u_dailies.json", "x/../u_sleep.json", "u-1..-file.fit"})
        backend.addGarminFile(name, "{}");
    GarminSyncSteps garmin = appGarminSyncSteps(services());
    // Such names are passed over and do not make the run fail.
    ASSERT_EQ(failureOf(garminBaseSync(garmin, ProviderSyncContext{&progress, nullptr, services().idToken})(
                  SyncDateRange::lastDays(28))),
              "");
    const auto requests = backend.requests();
    // Without this check the loop below would also pass if nothing had been sent at all.
    ASSERT_FALSE(requests.empty());   // the listing
    // A request for a single file would have its name after this path, so the bare path in each
    // request shows that none was read or deleted.
    for (const auto &request : requests)
        EXPECT_EQ(request.path, "/api/garmin/data") << request.method << " " << request.path;
    EXPECT_EQ(backend.garminFileNames().size(), 4u);
}

TEST_F(SyncAgainstBackend, GarminListingSkipsEntriesWithoutANameOrModificationTime)
{
    LogCapture log;
    // The route replaces the answer of the fake's own file store. Of the six entries only the
    // first and the last are complete; between them are one without a name, one with a number as
    // its name, one whose time is not a date and one without a time.
    backend.route("GET", "/api/garmin/data",
                  FakeResponse::json(200, R"({"data":[{"filename":"a-file.fit","lastModified":"2024-01-05T10:00:00.000Z"},)"
                                          R"({"size":3},{"filename":7,"lastModified":"2024-01-05T10:00:00Z"},)"
                                          R"({"filename":"b-sleep.json","lastModified":"yesterday"},)"
                                          R"({"filename":"c-sleep.json"},)"
                                          R"({"filename":"d-stress.json","lastModified":"2024-01-06T11:00:00Z"}]})"));
    const QList<GarminZavorizFileInfo> files =
        finished(GarminDataFiles{http.get(), backend.baseUrl(), token, nullptr}.listGarminFiles()).result();
    ASSERT_EQ(files.size(), 2);
    // The answer has no type field, so the type comes from the file name.
    EXPECT_EQ(files[0].type, GarminFileType::ActivityFit);
    EXPECT_EQ(files[1].filename, "d-stress.json");
    // The Z at the end of the text makes the time UTC, so the expected value is given in UTC and
    // does not depend on the time zone of the machine.
    EXPECT_EQ(files[1].lastModified, QDateTime(QDate(2024, 1, 6), QTime(11, 0), Qt::UTC));
    // Entries are numbered by their position in the list, starting at 0, so the good ones are 0
    // and 5.
    for (int skipped : {1, 2, 3, 4})
        EXPECT_TRUE(log.contains(QStringLiteral("Skipping Garmin file entry %1").arg(skipped))) << skipped;
    // The run's reading of the list gives the same files.
    const std::optional<QList<GarminZavorizFileInfo>> read =
        finished(GarminDataFiles{http.get(), backend.baseUrl(), token, nullptr}.readGarminFileList())
            .result();
    // The optional tells a list that could be read from one that could not; an empty list would
    // still have a value.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 2);
}

// A listing that fails: the user is told, the log says why, and no file is listed.
struct GarminListingFailureCase {
    // Becomes part of the test's name, where only letters, digits and underscores are allowed.
    const char *name;
    FakeResponse answer;
    const char *toast;
    // Only a part of the log line, so the case can leave out how the line goes on.
    const char *logged;
};

class GarminListingFailure : public SyncAgainstBackend,
                             public ::testing::WithParamInterface<GarminListingFailureCase> {};

TEST_P(GarminListingFailure, ShowsTheErrorLogsItAndListsNothing)
{
    const GarminListingFailureCase &c = GetParam();
    backend.route("GET", "/api/garmin/data", c.answer);
    ToastService toasts;
    QStringList shown;
    // Title and message are joined into one string, so a single comparison covers both and also
    // shows how many toasts there were.
    QObject::connect(&toasts, &ToastService::toastRequested,
                     [&shown](const Toast &t) { shown << t.title + QStringLiteral(" / ") + t.message; });
    LogCapture log;
    const QList<GarminZavorizFileInfo> files =
        finished(GarminDataFiles{http.get(), backend.baseUrl(), token, &toasts}.listGarminFiles()).result();
    EXPECT_TRUE(files.isEmpty());
    // Exactly one toast, titled "Error".
    EXPECT_EQ(shown, QStringList{QStringLiteral("Error / ") + QString::fromUtf8(c.toast)});
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << qPrintable(log.messages().join('\n'));
    // The run's reading of the list tells the failure from a list without files.
    EXPECT_FALSE(finished(GarminDataFiles{http.get(), backend.baseUrl(), token, nullptr}.readGarminFileList())
                     .result());
}

// Three ways to get no list. With an HTTP error the errorCode in the body picks the text for the
// user. A 204 is no error in HTTP but has no list to read, and a 200 with another JSON shape is
// refused as well; both give the general text.
INSTANTIATE_TEST_SUITE_P(
    Answers, GarminListingFailure,
    ::testing::Values(
        GarminListingFailureCase{"http_error",
                                 FakeResponse::json(503, R"({"errorCode":"integrationTokenExpired"})"),
                                 "Your Garmin connection has expired. Please reconnect.",
                                 "Failed to list Garmin files: {"},
                        GarminListingFailureCase{"other_status", FakeResponse::text(204, ""),
                                 "Failed to list Garmin data files, please try again later",
                                 "Failed to list Garmin files: status 204"},
                        GarminListingFailureCase{"no_data_list", FakeResponse::json(200, R"({"files":[]})"),
                                 "Failed to list Garmin data files, please try again later",
                                 "Failed to list Garmin files: the answer has no \"data\" list"}),
    [](const auto &info) { return std::string(info.param.name); });

// A refusal names the status and the reason phrase the backend sent with it.
TEST_F(SyncAgainstBackend, GarminDeleteOnlyAcceptsTwoHundred)
{
    backend.addGarminFile("a-file.fit", "x");
    const GarminDataFiles files{http.get(), backend.baseUrl(), token, nullptr};
    // 204 stands for the other success codes: it is treated as a refusal just like 410 and 418.
    const std::vector<std::pair<int, QString>> refusals{{204, QStringLiteral("No Content")},
                                                        {410, QStringLiteral("Gone")},
                                                        {418, QStringLiteral("I'm a teapot")}};
    for (const auto &[status, phrase] : refusals) {
        backend.setGarminDeleteStatus(status);
        // For 410 the text is "Failed to delete file, status code: 410, message: Gone". The phrase
        // is the one that came with the answer.
        EXPECT_EQ(failureOf(files.deleteGarminFile(QStringLiteral("a-file.fit"))),
                  QStringLiteral("Failed to delete file, status code: %1, message: %2")
                      .arg(status)
                      .arg(phrase)
                      .toStdString());
    }
    // A name that is not one path segment is never sent.
    const size_t deletes = backend.requests().size();
    // Checks only that the call fails, not with which text; the unchanged request count then shows
    // that the name was refused before sending.
    EXPECT_NE(failureOf(files.deleteGarminFile(QStringLiteral("../a-file.fit"))), "");
    EXPECT_EQ(backend.requests().size(), deletes);
}

// One proxy answer and the result it must lead to. The number of proxy calls is part of the case,
// as without an id in the record the proxy is not to be asked.
struct PolarUserCase {
    const char *name;
    const char *polarUserId;   // in the account's user record; nullptr: none
    int proxyStatus;
    const char *expected;      // the Failure message; nullptr: Success with the id
    size_t proxyCalls;
};

class PolarUserId : public SyncAgainstBackend, public ::testing::WithParamInterface<PolarUserCase> {};

TEST_P(PolarUserId, OnlyATwoHundredAnswerOfTheProxyConfirmsTheRecordsId)
{
    const PolarUserCase &c = GetParam();
    // The quotes belong to the value, so a missing id becomes a JSON null and not the string
    // "null".
    const std::string polarId = c.polarUserId ? "\"" + std::string(c.polarUserId) + "\"" : "null";
    backend.route("GET", "/api/users/me",
                  FakeResponse::json(200, R"({"user":{"id":"u1","email":"a@b.c","displayName":"A",)"
                                          R"("createdAt":"2024-01-02T03:04:05.000Z","updatedAt":"2024-01-02T03:04:05.000Z",)"
                                          R"("polarUserId":)" + polarId + R"(},"integrations":[]})"));
    const std::string proxyPath = std::string("/api/polar/proxy/v3/users/") + (c.polarUserId ? c.polarUserId : "");
    // The body holds a marker text that the last check of the test looks for in the log.
    backend.route("GET", proxyPath, FakeResponse::json(c.proxyStatus, R"({"secret-body":"never logged"})"));
    LogCapture log;
    const UserEndpoints users(*http, backend.baseUrl());
    const Result<PolarUser> result = finished(getPolarUserId(*http, users, backend.baseUrl(), token)).result();
    if (c.expected) {
        // Ends the test if the result is of the wrong kind, since message() and value() each
        // belong to one kind.
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.message(), c.expected);
    } else {
        ASSERT_TRUE(result.isSuccess());
        // The id is the one from the user record; the proxy's answer has no id in it and only
        // confirms the record.
        EXPECT_EQ(result.value().userId, c.polarUserId);
    }
    EXPECT_EQ(backend.requestsTo("GET", proxyPath).size(), c.proxyCalls);
    EXPECT_FALSE(log.contains(QStringLiteral("never logged")));
}

// Despite the test's name, 204 confirms the id as well as 200. The redirect is reported as a
// failure with its own status, and 503 has a different wording from 404 and 302. Without an id the
// failure comes with no status and no call to the proxy.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolarUserId,
    ::testing::Values(PolarUserCase{"ok", "p-42", 200, nullptr, 1u},
                      PolarUserCase{"no_content", "p-42", 204, nullptr, 1u},
                      PolarUserCase{"not_found", "p-42", 404, "Failed to fetch user ID: HTTP 404", 1u},
                      PolarUserCase{"redirect", "p-42", 302, "Failed to fetch user ID: HTTP 302", 1u},
                      PolarUserCase{"server_error", "p-42", 503, "Failed to fetch user ID: The server answered with status 503", 1u},
                      PolarUserCase{"no_polar_id", nullptr, 200, "Failed to fetch user ID", 0u}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SyncAgainstBackend, TheToolPrintsProgressNoticesAndTheOutcome)
{
    // A single FIT file, so the counts in the expected output go from 0/1 to 1/1.
    backend.addGarminFile("u-1-file.fit", garminActivity(fitwrite::kStartMs));
    const QString tokenFile = dir.filePath(QStringLiteral("token"));
    QFile file(tokenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line break is not part of the token, so the tool has to cope with it when it reads the
    // file.
    file.write(QByteArray(FakeProviderBackend::defaultToken) + "\n");
    // Closing writes the buffered bytes out, which must happen before another process opens the
    // file.
    file.close();

    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Home, documents and settings folders all point into the temporary directory. The tool then
    // keeps its database and preferences there and does not touch those of the user running the
    // tests.
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("home/Documents")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
    // Sends the tool's requests to the fake backend and not to the real service.
    environment.insert(QStringLiteral("ZAVORIZ_API_BASE_URL"), backend.baseUrl());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(ZAVORIZ_TOOL_PATH), {QStringLiteral("sync"), QStringLiteral("garmin"),
                                                    QStringLiteral("--token-file"), tokenFile});
    ASSERT_TRUE(tool.waitForFinished(60000));
    // The error output is read only if the check fails, and then becomes part of the message.
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // One JSON object per line: the start, the end and the outcome. The first text contains a
    // closing bracket followed by a quote, which would end a plain raw string, so it needs the x
    // delimiter.
    const QStringList expected = {
        QString::fromUtf8(R"({"integration":"garmin","domain":"training","status":"inProgress","count":0,"total":1,)"
                          R"x("message":null,"text":"Syncing training sessions (0/1)"})x"),
        QString::fromUtf8(R"({"integration":"garmin","domain":"training","status":"completed","count":1,"total":1,)"
                          R"("message":null,"text":"1/1 training sessions synced"})"),
        QString::fromUtf8(R"({"integration":"garmin","result":"ok"})")};
    EXPECT_EQ(lines, expected);
    // The imported file was deleted from the backend, as in a run inside the app.
    EXPECT_TRUE(backend.garminFileNames().empty());

    // Signed out (no token file): the run fails with the sign-in message.
    QProcess signedOut;
    // The environment is the same, so the missing token file is what makes the difference.
    signedOut.setProcessEnvironment(environment);
    signedOut.start(QStringLiteral(ZAVORIZ_TOOL_PATH), {QStringLiteral("sync"), QStringLiteral("oura")});
    ASSERT_TRUE(signedOut.waitForFinished(60000));
    EXPECT_EQ(signedOut.exitCode(), 1);
    const QString signedOutLast = QString::fromUtf8(R"({"integration":"oura","error":"No Bearer token found. Please sign in."})");
    // Looks only at the end of the output, so lines printed before the error do not matter.
    EXPECT_TRUE(QString::fromUtf8(signedOut.readAllStandardOutput()).trimmed().endsWith(signedOutLast));
}

// An Oura run of the tool stores the day's activity, stress and body readings; the metric query
// of another process answers each of their domains and combines them into that day's row.
TEST_F(SyncAgainstBackend, TheToolsOuraRunReachesTheQueryForActivityStressAndSensing)
{
    const std::string collection = "/api/oura/proxy/v2/usercollection/";
    const std::string none = R"({"data":[]})";
    // These collections are asked for in an Oura run too. An empty list is a valid answer, so they
    // add no data and cause no failure.
    for (const char *empty : {"heartrate", "enhanced_tag", "daily_resilience", "daily_cardiovascular_age", "daily_spo2"})
        backend.route("GET", collection + empty, FakeResponse::json(200, none));
    // One day with 9100 steps, the value the query must give back at the end.
    backend.route("GET", collection + "daily_activity",
                  FakeResponse::json(200, R"({"data":[{"id":"a1","day":"2024-03-05","active_calories":500,)"
                                          R"("equivalent_walking_distance":8000,"average_met_minutes":1.5,)"
                                          R"("high_activity_met_minutes":10,"high_activity_time":600,"inactivity_alerts":1,)"
                                          R"("low_activity_time":7200,"low_activity_met_minutes":200,"medium_activity_time":1800,)"
                                          R"("medium_activity_met_minutes":90,"meters_to_target":1000,"non_wear_time":0,)"
                                          R"("resting_time":30000,"sedentary_met_minutes":20,"sedentary_time":25000,)"
                                          R"("target_calories":600,"total_calories":2500,"target_meters":9000,"steps":9100,)"
                                          R"("class_5_min":"0123","met":{"items":[0.9,1,1.25],"interval":60,)"
                                          R"("timestamp":"2024-03-05T04:00:00.000+01:00"},"contributors":{"stay_active":80}}]})"));
    backend.route("GET", collection + "daily_stress",
                  FakeResponse::json(200, R"({"data":[{"id":"s1","day":"2024-03-05","stress_high":3600,)"
                                          R"("recovery_high":1800,"day_summary":"normal"}]})"));
    backend.route("GET", collection + "vO2_max",
                  FakeResponse::json(200, R"({"data":[{"id":"v1","day":"2024-03-05","vo2_max":48.5}]})"));
    const QString tokenFile = dir.filePath(QStringLiteral("token"));
    QFile file(tokenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(FakeProviderBackend::defaultToken) + "\n");
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("home/Documents")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
    environment.insert(QStringLiteral("ZAVORIZ_API_BASE_URL"), backend.baseUrl());
    QProcess sync;
    sync.setProcessEnvironment(environment);
    // 19 days, less than one window of 28, so no day is fetched twice.
    sync.start(QStringLiteral(ZAVORIZ_TOOL_PATH),
               {QStringLiteral("sync"), QStringLiteral("oura"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
                QStringLiteral("--to"), QStringLiteral("2024-03-20"), QStringLiteral("--token-file"), tokenFile});
    ASSERT_TRUE(sync.waitForFinished(60000));
    // An assertion, because the query below has nothing to find if the sync did not work. Both
    // outputs are added to the message, as the tool prints run errors on standard output.
    ASSERT_EQ(sync.exitCode(), 0) << sync.readAllStandardError().toStdString() << sync.readAllStandardOutput().toStdString();

    QProcess query;
    // The same environment leads the second process to the same database. It shares no memory with
    // the first, so what it prints must have been stored.
    query.setProcessEnvironment(environment);
    // One metric from each of three domains, over a range that reaches beyond the synced days.
    query.start(QStringLiteral(ZAVORIZ_TOOL_PATH),
                {QStringLiteral("query"), QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"),
                 QStringLiteral("2024-03-31"), QStringLiteral("oura.activity.steps"), QStringLiteral("oura.stress.stress_high"),
                 QStringLiteral("oura.sensing.vo2_max")});
    ASSERT_TRUE(query.waitForFinished(60000));
    EXPECT_EQ(query.exitCode(), 0) << query.readAllStandardError().toStdString();
    const QList<QByteArray> rows = query.readAllStandardOutput().trimmed().split('\n');
    // The three domains are merged into one row for 5 March, and the other days of the month,
    // having no data, give no rows.
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    const std::optional<Value> row = Value::parseJson(rows[0]);
    ASSERT_TRUE(row);
    // A row's date is midnight of its day, written without a time zone.
    EXPECT_EQ((*row)["date"], Value(QStringLiteral("2024-03-05T00:00:00.000")));
    EXPECT_EQ((*row)["oura.activity.steps"], Value(9100)) << rows[0].toStdString();
    EXPECT_EQ((*row)["oura.stress.stress_high"], Value(3600.0));
    EXPECT_EQ((*row)["oura.sensing.vo2_max"], Value(48.5));
}

// The HealthKit export as the app reads it: a night in bed and a run of one source, three days ago.
QByteArray appleHealthExport(const QDate &day)
{
    // 23:00 on the evening before until 07:00 is 8 hours, the 480 minutes given as the value of
    // the sleep entry. The times are local, then turned into milliseconds since the epoch.
    const qint64 bed = QDateTime(day.addDays(-1), QTime(23, 0)).toMSecsSinceEpoch();
    const qint64 up = QDateTime(day, QTime(7, 0)).toMSecsSinceEpoch();
    const qint64 run = QDateTime(day, QTime(18, 0)).toMSecsSinceEpoch();
    // The last three markers are 09:00, 12:00 and 15:00 and are shared: the heart rates 50, 60 and
    // 70 are taken at these times, and the two step entries fill the three hours between each
    // pair. The run starts at 18:00 and lasts 1800 x 1000 ms, half an hour. Each arg call fills
    // the lowest marker still open, so the order of the calls matters.
    return QStringLiteral(
               R"([{"uuid":"s1","type":"SLEEP_IN_BED","value":480,"unit":"MINUTE","dateFrom":%1,"dateTo":%2,)"
               R"("sourceId":"com.apple.health.watch","sourceName":"Apple Watch","recordingMethod":2},)"
               R"({"uuid":"w1","type":"WORKOUT","value":{"activityType":"RUNNING"},"unit":"NO_UNIT","dateFrom":%3,)"
               R"("dateTo":%4,"sourceId":"com.apple.health.watch","sourceName":"Apple Watch","recordingMethod":1,)"
               R"("workoutSummary":{"workoutType":"RUNNING","totalEnergyBurned":350.5,"totalDistance":5000}},)"
               R"({"uuid":"h1","type":"HEART_RATE","value":50,"unit":"BEATS_PER_MINUTE","dateFrom":%5,"dateTo":%5,)"
               R"("sourceId":"com.apple.health.watch","sourceName":"Apple Watch"},)"
               R"({"uuid":"h2","type":"HEART_RATE","value":60,"unit":"BEATS_PER_MINUTE","dateFrom":%6,"dateTo":%6,)"
               R"("sourceId":"com.apple.health.watch","sourceName":"Apple Watch"},)"
               R"({"uuid":"h3","type":"HEART_RATE","value":70,"unit":"BEATS_PER_MINUTE","dateFrom":%7,"dateTo":%7,)"
               R"("sourceId":"com.apple.health.watch","sourceName":"Apple Watch"},)"
               R"({"uuid":"st1","type":"STEPS","value":1000.4,"unit":"COUNT","dateFrom":%5,"dateTo":%6,)"
               R"("sourceId":"com.apple.health.watch","sourceName":"Apple Watch"},)"
               R"({"uuid":"st2","type":"STEPS","value":500,"unit":"COUNT","dateFrom":%6,"dateTo":%7,)"
               R"("sourceId":"com.apple.health.watch","sourceName":"Apple Watch"}])")
        .arg(bed)
        .arg(up)
        .arg(run)
        .arg(run + 1800 * 1000)
        .arg(QDateTime(day, QTime(9, 0)).toMSecsSinceEpoch())
        .arg(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch())
        .arg(QDateTime(day, QTime(15, 0)).toMSecsSinceEpoch())
        .toUtf8();
}

TEST_F(SyncAgainstBackend, TheToolImportsAnAppleHealthExportIntoTheAppsDatabase)
{
    // Counted back from today, because the tool is given only a start date and no end.
    const QDate day = QDate::currentDate().addDays(-3);
    const QString exportFile = dir.filePath(QStringLiteral("export.json"));
    QFile file(exportFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(appleHealthExport(day));
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("home/Documents")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
    environment.insert(QStringLiteral("ZAVORIZ_HEALTHKIT_EXPORT"), exportFile);
    // Runs the import and gives false if the tool does not finish within 60 seconds. It needs
    // neither a token nor the backend's address, since the data comes from the file named in the
    // environment.
    const auto runTool = [&environment](QProcess &tool, const QString &from) {
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(ZAVORIZ_TOOL_PATH), {QStringLiteral("sync"), QStringLiteral("apple_health"),
                                                        QStringLiteral("--from"), from});
        return tool.waitForFinished(60000);
    };
    QProcess tool;
    // Starts a week before the day of the data, so the night that begins the evening before lies
    // well within the range.
    ASSERT_TRUE(runTool(tool, day.addDays(-7).toString(Qt::ISODate)));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // All 17 types are counted, although the export has entries of only four. A type without
    // readings counts as synced.
    EXPECT_TRUE(lines[0].contains(QStringLiteral(R"("message":"Syncing 17 data types...")"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(R"("message":"Synced all 17 data types successfully")")));
    EXPECT_EQ(lines[2], QStringLiteral(R"({"integration":"apple_health","result":"ok"})"));

    // The tool's own database below the documents folder, not the fixture's, which lies in "app"
    // and is not used here.
    ZavorizDatabase appDatabase{dir.filePath(QStringLiteral("home/Documents/zavoriz"))};
    const SqlRows sleeps = appDatabase.select(QStringLiteral("SELECT id, time_in_bed FROM apple_health_sleeps")).result();
    ASSERT_EQ(sleeps.size(), 1u);
    // The id is made of the source id, with underscores for its dots, and the date on which the
    // night began, not the one on which it ended.
    EXPECT_EQ(sleeps[0].value(QStringLiteral("id")).toQString(),
              QStringLiteral("com_apple_health_watch_") + day.addDays(-1).toString(Qt::ISODate));
    EXPECT_EQ(appDatabase.select(QStringLiteral("SELECT id FROM apple_health_workouts")).result().size(), 1u);
    // Each heart rate reading is kept as a row of its own.
    EXPECT_EQ(appDatabase.select(QStringLiteral("SELECT id FROM apple_health_vitals")).result().size(), 3u);
    const SqlRows steps = appDatabase.select(QStringLiteral("SELECT steps FROM apple_health_activities")).result();
    ASSERT_EQ(steps.size(), 1u);
    // 1000.4 + 500 = 1500.4, stored as 1500: both step entries of the day are added up into one
    // row.
    EXPECT_EQ(steps[0].value(QStringLiteral("steps")).toInt(), 1500);

    // The metric query answers the day's heart rate of the source from the stored vitals.
    QProcess query;
    query.setProcessEnvironment(environment);
    const QString dayText = day.toString(Qt::ISODate);
    // The same date as start and end asks for that one day. With the sources kept apart, the
    // metric names begin with the one for the watch.
    query.start(QStringLiteral(ZAVORIZ_TOOL_PATH),
                {QStringLiteral("query"), QStringLiteral("--from"), dayText, QStringLiteral("--to"), dayText,
                 QStringLiteral("--no-combine"), QStringLiteral("health_apple_watch.sensing.heart_rate_avg"),
                 QStringLiteral("health_apple_watch.sensing.heart_rate_min"),
                 QStringLiteral("health_apple_watch.sensing.heart_rate_max"),
                 QStringLiteral("health_apple_watch.sensing.heart_rate_count")});
    ASSERT_TRUE(query.waitForFinished(60000));
    EXPECT_EQ(query.exitCode(), 0) << query.readAllStandardError().toStdString();
    const QList<QByteArray> rows = query.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    const std::optional<Value> row = Value::parseJson(rows[0]);
    ASSERT_TRUE(row);
    // (50 + 60 + 70) / 3 = 60, worked out from the three stored rows.
    EXPECT_EQ((*row)["health_apple_watch.sensing.heart_rate_avg"], Value(60.0));
    EXPECT_EQ((*row)["health_apple_watch.sensing.heart_rate_min"], Value(50.0));
    EXPECT_EQ((*row)["health_apple_watch.sensing.heart_rate_max"], Value(70.0));
    EXPECT_EQ((*row)["health_apple_watch.sensing.heart_rate_count"], Value(3));

    // A broken export fails the run by name and stores nothing more.
    QFile broken(exportFile);
    // Truncating removes the valid export first, so the file holds nothing but the broken start of
    // a JSON array.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("[{\"uuid\": ");
    broken.close();
    QProcess again;
    // The same start date as the first run, so the file's content is the only thing that has
    // changed.
    ASSERT_TRUE(runTool(again, day.addDays(-7).toString(Qt::ISODate)));
    EXPECT_EQ(again.exitCode(), 1);
    // Progress lines may come before it; the outcome is the last line.
    const QString last = QString::fromUtf8(again.readAllStandardOutput()).trimmed().split('\n').last();
    EXPECT_TRUE(last.startsWith(QStringLiteral(R"({"integration":"apple_health","error":)"))) << last.toStdString();
    // The error names the file, so the user can tell which export could not be read.
    EXPECT_TRUE(last.contains(QStringLiteral("export.json"))) << last.toStdString();
    // The night from the first run is still there: the failed import neither removes nor doubles
    // it.
    EXPECT_EQ(appDatabase.select(QStringLiteral("SELECT id FROM apple_health_sleeps")).result().size(), 1u);
}

}  // namespace
