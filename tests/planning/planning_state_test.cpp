// The planning page's state on real stores in a temporary directory and the fake Garmin workout
// API: saves answer true once stored whatever the exports do, workout and schedule ids are kept,
// a moved session leaves no second schedule, the error notices, and the FIT export.
#include "planning/state/planning_state.h"

#include "app/await_future.h"
#include "platform/http_client.h"
#include "fakes/fake_garmin_workout_api.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "settings/storage_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace zavoriz {
namespace {

using Route = testing::FakeGarminWorkoutApi::Route;
using testing::awaitFuture;

// Member order matters here. The stores take dir.path() in their initialisers, so dir must be
// declared before them, and members are destroyed in reverse order, so the state goes before the
// stores it points to.
class PlanningStateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing::StorageFixture storage;
    testing::FakeGarminWorkoutApi fake;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(quietOptions());
    FileTrainingSessionTemplateRepository templates{dir.path()};
    FilePlannedTrainingSessionRepository sessions{dir.path()};
    std::unique_ptr<PlanningState> state;

    void SetUp() override
    {
        // The state is built here and not in an initialiser, so that TearDown() can end it at a
        // chosen moment and the tests start from a finished refresh.
        state = std::make_unique<PlanningState>(servicesOver(templates));
        awaitFuture(state->refresh());
        // The constructor's own first loads are not awaited by refresh(): on a busy machine the
        // settings one can still be making the settings folder when a case removes it.
        QThreadPool::globalInstance()->waitForDone();
    }
    // The real stores of the temporary directory, the fake Garmin API and a linked integration.
    PlanningState::Services servicesOver(AbstractTrainingSessionTemplateRepository &templateStore)
    {
        // Services receives plain pointers to the stores and the API object is built over *http,
        // so the fixture keeps ownership and must outlive any state made from this. The template
        // store is a parameter so that a test can put a wrapper in its place.
        PlanningState::Services services;
        services.templates = &templateStore;
        services.plannedSessions = &sessions;
        services.garminApi.emplace(*http, fake.apiBaseUrl(), [] { return std::optional<QString>(QStringLiteral("tok")); });
        // The path is copied into the lambda, and the future it returns is already finished, so
        // looking up the directory adds no wait.
        services.appDirectory = [path = dir.path()] { return QtFuture::makeReadyFuture(path); };
        services.settingsEnvironment = storage.environment();
        services.hasGarminIntegration = true;
        return services;
    }
    void TearDown() override
    {
        // The state goes first because its Garmin API works through http.
        state.reset();
        http.reset();   // before the fake stops
        // A state built in a test body may still be reading its settings on the pool: let it
        // end before the stores it reads go.
        QThreadPool::globalInstance()->waitForDone();
    }
    static HttpClientOptions quietOptions()
    {
        HttpClientOptions options;
        options.consoleTrace = false;
        return options;
    }
    // Sets the two export switches and waits until the change is done. The first argument is the
    // FIT file export, the second the workout API export.
    void settings(bool fit, bool api) { awaitFuture(state->updateSettings(PlanningSettings{fit, api, false})); }

    // The template with id t1 that onDay() sessions refer to. Without an argument it has no Garmin
    // workout id, like one that was never synced; passing an id makes it look already synced.
    static TrainingSessionTemplate tempo(std::optional<QString> garminId = std::nullopt)
    {
        QString error;
        auto t = TrainingSessionTemplate::fromMap(*Value::parseJson(R"({"id": "t1", "title": "Tempo Run", "workoutType": "run",
            "createdDate": 1700000000000, "structure": [{"name": "Steady", "length": {"value": 600},
            "intensityTarget": {"unit": "heartRate", "value": 145, "minValue": 140, "maxValue": 150}}]})"),
                                                  &error);
        EXPECT_TRUE(t) << error.toStdString();
        t->garminWorkoutId = garminId;
        return *t;
    }
    // Sessions get the id p1 and point to template t1, so a test that needs the template found
    // must store tempo() first. A test that stores several sessions must change their ids.
    static PlannedTrainingSession onDay(const QDateTime &at)
    {
        PlannedTrainingSession s;
        s.id = QStringLiteral("p1");
        s.templateId = QStringLiteral("t1");
        s.scheduledDate = at;
        s.createdDate = at;
        return s;
    }
    // Reads through the repository and not through the state, so a check on it shows what was
    // really stored. It gives nullopt when the store is empty, otherwise the last record.
    std::optional<TrainingSessionTemplate> storedTemplate()
    {
        const auto all = templates.getTemplates().result();
        return all.isEmpty() ? std::nullopt : std::optional(all.last());
    }
    std::optional<PlannedTrainingSession> storedSession()
    {
        const auto all = sessions.getPlannedSessions().result();
        return all.isEmpty() ? std::nullopt : std::optional(all.last());
    }
};

TEST_F(PlanningStateTest, WithBothExportsOffATemplateIsOnlyStored)
{
    settings(false, false);
    EXPECT_TRUE(awaitFuture(state->saveTemplate(tempo())));
    EXPECT_EQ(fake.requestCount(), 0u);
    ASSERT_TRUE(storedTemplate());
    // The export folder is made only when a file is to be written, so its absence shows that the
    // FIT export did not run.
    EXPECT_FALSE(QDir(PlanningSettings::getGarminExportPath(dir.path())).exists());
}

TEST_F(PlanningStateTest, ASaveAnswersTrueWhileTheWorkoutApiFails)
{
    settings(false, true);
    // The local save comes before the upload, so a refused upload leaves the template stored
    // without a workout id. No notice is raised either, whereas a failed schedule does raise one.
    fake.scriptStatus(Route::CreateWorkout, 500);
    QSignalSpy notices(state.get(), &PlanningState::notice);
    EXPECT_TRUE(awaitFuture(state->saveTemplate(tempo())));
    ASSERT_TRUE(storedTemplate());
    EXPECT_FALSE(storedTemplate()->garminWorkoutId.has_value());
    EXPECT_EQ(notices.count(), 0);
}

TEST_F(PlanningStateTest, ASyncedTemplateKeepsItsWorkoutId)
{
    settings(false, true);
    EXPECT_TRUE(awaitFuture(state->saveTemplate(tempo())));
    ASSERT_TRUE(storedTemplate());
    // 1001 is the id that the fake API gives to the created workout. It is known only after the
    // first save, so it reaches the store by a second write.
    EXPECT_EQ(storedTemplate()->garminWorkoutId, std::optional<QString>("1001"));
    // A single record shows that the second write replaced the template and did not add another
    // copy.
    EXPECT_EQ(templates.getTemplates().result().size(), 1);
}

TEST_F(PlanningStateTest, ScheduledSessionKeepsItsScheduleAndAMoveReplacesIt)
{
    settings(false, true);
    // The template starts with a workout id, so the session has a workout to schedule. The spy is
    // created after this save and counts only what the session causes.
    ASSERT_TRUE(awaitFuture(state->saveTemplate(tempo(QStringLiteral("1001")))));
    QSignalSpy notices(state.get(), &PlanningState::notice);
    ASSERT_TRUE(awaitFuture(state->savePlannedSession(onDay(QDateTime(QDate(2025, 3, 5), QTime(14, 0))))));
    ASSERT_TRUE(storedSession());
    EXPECT_EQ(storedSession()->garminScheduleId, std::optional<QString>("5001"));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.last().at(0).value<PlanningNotice>(),
              (PlanningNotice{"Workout synced to Garmin Connect", "Tempo Run has been added to your Garmin calendar", false}));

    // Starting from the stored copy carries the schedule id 5001 along. A session built anew by
    // onDay() would have no id to tell which Garmin schedule is to be replaced.
    PlannedTrainingSession moved = *storedSession();
    moved.scheduledDate = QDateTime(QDate(2025, 3, 6), QTime(18, 0));
    ASSERT_TRUE(awaitFuture(state->updatePlannedSession(moved)));
    const auto deletes = fake.requests(Route::DeleteSchedule);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].path, "/api/garmin/workout-api/schedule/5001");
    // The move deletes schedule 5001 and creates 5002, and the stored session takes the new id. It
    // remains one record, so the update changed it in place.
    EXPECT_EQ(storedSession()->garminScheduleId, std::optional<QString>("5002"));
    EXPECT_EQ(sessions.getPlannedSessions().result().size(), 1);
}

// One HTTP status and the notice it must lead to. The name becomes the last part of the test's
// name. An empty message means that the text is not compared, only the title and the error flag.
struct GarminNoticeCase {
    const char *name;
    int status;
    const char *title;
    const char *message;
};
// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class PlanningStateGarminNotice : public PlanningStateTest, public ::testing::WithParamInterface<GarminNoticeCase> {};

TEST_P(PlanningStateGarminNotice, AFailedScheduleShowsItsStatusNotice)
{
    const GarminNoticeCase &c = GetParam();
    settings(false, true);
    ASSERT_TRUE(awaitFuture(state->saveTemplate(tempo(QStringLiteral("1001")))));
    // The status is scripted for the schedule route only, so the failure comes from creating the
    // calendar entry.
    fake.scriptStatus(Route::CreateSchedule, c.status);
    QSignalSpy notices(state.get(), &PlanningState::notice);
    testing::LogCapture log;
    // The session is stored whatever Garmin answers, so the save is still true. The failure shows
    // only in the log, in the notice and in the missing schedule id.
    EXPECT_TRUE(awaitFuture(state->savePlannedSession(onDay(QDateTime(QDate(2025, 3, 5), QTime(7, 0))))));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to export session p1 via Garmin API: ")));
    ASSERT_EQ(notices.count(), 1);
    const PlanningNotice shown = notices.last().at(0).value<PlanningNotice>();
    EXPECT_EQ(shown.title, c.title);
    // Skips the comparison when the case has an empty message, as the one for status 500 does.
    if (*c.message)
        EXPECT_EQ(shown.message, c.message);
    EXPECT_TRUE(shown.error);
    EXPECT_FALSE(storedSession()->garminScheduleId.has_value());
}

// The last argument names each case after its name field, so a failure is listed as, for example,
// Statuses/PlanningStateGarminNotice.AFailedScheduleShowsItsStatusNotice/s429 and not by a bare
// index.
INSTANTIATE_TEST_SUITE_P(
    Statuses, PlanningStateGarminNotice,
    ::testing::Values(
        GarminNoticeCase{"s400", 400, "Invalid Workout Data",
                         "There may be an issue with your workout structure"},
        GarminNoticeCase{"s429", 429, "Too Many Requests", "Please wait a few minutes before trying again"},
        GarminNoticeCase{"s401", 401, "Garmin Authentication Error",
                         "Please reconnect your Garmin account in Settings"},
        GarminNoticeCase{"s403", 403, "Garmin Access Denied", "Check your Garmin Connect permissions"},
        GarminNoticeCase{"s412", 412, "Missing Garmin Permissions",
                         "Grant workout import permissions in Garmin Connect"},
        GarminNoticeCase{"s500", 500, "Garmin Sync Failed", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlanningStateTest, ASessionWithoutItsTemplateGetsTheBasicFile)
{
    settings(true, true);
    QSignalSpy notices(state.get(), &PlanningState::notice);
    PlannedTrainingSession orphan = onDay(QDateTime(QDate(2025, 3, 7), QTime(6, 5)));
    // No template with this id is stored. The Garmin export has nothing to schedule and sends no
    // request, while the FIT export falls back to a basic workout.
    orphan.templateId = QStringLiteral("gone");
    testing::LogCapture log;
    EXPECT_TRUE(awaitFuture(state->savePlannedSession(orphan)));
    EXPECT_TRUE(log.contains(QStringLiteral("Template not found for session p1")));
    EXPECT_EQ(fake.requestCount(), 0u);
    const QString folder = PlanningSettings::getGarminExportPath(dir.path());
    const QStringList files = QDir(folder).entryList(QDir::Files);
    // The file name begins with the planned date and time: 7 March 2025 at 06:05 gives
    // 2025-03-07_0605. The basic_workout part stands where a template's title would, as in
    // Tempo_Run for "Tempo Run".
    EXPECT_EQ(files, QStringList{"2025-03-07_0605_basic_workout_workout.fit"});
    // No Garmin notice (nothing went to Garmin); the one notice names the file written.
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.last().at(0).value<PlanningNotice>(),
              (PlanningNotice{"Workout saved as a FIT file", folder + "/2025-03-07_0605_basic_workout_workout.fit", false}));
}

TEST_F(PlanningStateTest, ATemplatesFitFileIsWrittenWithoutANotice)
{
    settings(true, false);
    QSignalSpy notices(state.get(), &PlanningState::notice);
    EXPECT_TRUE(awaitFuture(state->saveTemplate(tempo())));
    // The file is written on saving the template itself, with no session planned. Only the export
    // of a session tells the user about its file.
    EXPECT_EQ(QDir(PlanningSettings::getGarminExportPath(dir.path())).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(notices.count(), 0);
}

TEST_F(PlanningStateTest, AFitFileThatCannotBeWrittenIsANotice)
{
    // A file where the export folder should be: the folder cannot be made.
    QFile blocker(PlanningSettings::getGarminExportPath(dir.path()));
    // Opening for writing creates the file. It now holds the folder's path, so making a folder
    // there fails.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings(true, false);
    // The template's own export meets the same obstacle, yet its save answers true. The spy comes
    // afterwards, so only the session's notice is counted.
    ASSERT_TRUE(awaitFuture(state->saveTemplate(tempo())));
    QSignalSpy notices(state.get(), &PlanningState::notice);
    testing::LogCapture log;
    EXPECT_TRUE(awaitFuture(state->savePlannedSession(onDay(QDateTime(QDate(2025, 3, 7), QTime(6, 5))))));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to export session p1 to FIT file")));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.last().at(0).value<PlanningNotice>(),
              (PlanningNotice{"FIT export failed", "Tempo Run could not be saved as a FIT file", true}));
}

// Switching the export on writes the files of the sessions planned while it was off, from today
// on, and one notice names them.
TEST_F(PlanningStateTest, SwitchingTheFitExportOnWritesTheSessionsPlannedBefore)
{
    settings(false, false);
    ASSERT_TRUE(awaitFuture(state->saveTemplate(tempo())));
    // The past session keeps the id p1 and must get no file. The others are dated 2099, so that
    // they still lie ahead whenever the test is run.
    PlannedTrainingSession past = onDay(QDateTime(QDate(2001, 1, 5), QTime(7, 0)));
    PlannedTrainingSession first = onDay(QDateTime(QDate(2099, 1, 5), QTime(7, 0)));
    // Each session needs its own id, or the three would share p1 and could not be stored as
    // separate records.
    first.id = QStringLiteral("p2");
    PlannedTrainingSession second = onDay(QDateTime(QDate(2099, 1, 6), QTime(18, 30)));
    second.id = QStringLiteral("p3");
    for (const PlannedTrainingSession &s : {past, first, second})
        ASSERT_TRUE(awaitFuture(state->savePlannedSession(s)));
    const QString folder = PlanningSettings::getGarminExportPath(dir.path());
    EXPECT_FALSE(QDir(folder).exists());

    QSignalSpy notices(state.get(), &PlanningState::notice);
    settings(true, false);
    // The notice can arrive after updateSettings() has finished. The count is looked at first
    // because wait() waits for a further signal: if the only one had already come, it would run
    // into its ten seconds and fail.
    ASSERT_TRUE(notices.count() > 0 || notices.wait(10000));
    // Sorting by name makes the order fixed, and here it is also the order of the dates. No name
    // begins with 2001, so the past session was left out.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"2099-01-05_0700_Tempo_Run_workout.fit", "2099-01-06_1830_Tempo_Run_workout.fit"}));
    ASSERT_EQ(notices.count(), 1);
    // With more than one file the notice gives the number and the folder. For a single file it
    // gives the full path instead, as the next two tests expect.
    EXPECT_EQ(notices.last().at(0).value<PlanningNotice>(),
              (PlanningNotice{"Planned workouts saved as FIT files", "2 files in " + folder, false}));

    // Already on: saving the settings again writes nothing more.
    QDir(folder).removeRecursively();
    // The folder was just removed, so a file written by this save would bring it back. Only the
    // change from off to on starts the export, not the value being on.
    settings(true, false);
    EXPECT_FALSE(QDir(folder).exists());
}

// The settings form waits for the files written when it switches the export on and gets what
// to tell the user, so that its one notice says it; the state announces nothing of its own.
TEST_F(PlanningStateTest, TheSettingsFormHearsOfTheFilesItsSaveWrote)
{
    settings(false, false);
    ASSERT_TRUE(awaitFuture(state->saveTemplate(tempo())));
    ASSERT_TRUE(awaitFuture(state->savePlannedSession(onDay(QDateTime(QDate(2099, 1, 5), QTime(7, 0))))));
    QSignalSpy notices(state.get(), &PlanningState::notice);
    const QString path =
        PlanningSettings::getGarminExportPath(dir.path()) + "/2099-01-05_0700_Tempo_Run_workout.fit";

    // Unlike updateSettings(), this call hands the notices back as its result and does not emit
    // them. The form can then join them to its own message.
    const QList<PlanningNotice> told =
        awaitFuture(state->saveSettingsForForm(PlanningSettings{true, false, false}));
    EXPECT_EQ(told, (QList<PlanningNotice>{{"Planned workout saved as a FIT file", path, false}}));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(state->planningSettings().garminExportEnabled);
    // Saved again with the export already on: nothing to tell.
    EXPECT_TRUE(awaitFuture(state->saveSettingsForForm(PlanningSettings{true, false, true})).isEmpty());
    // Lets signals still queued in the event loop be delivered, so that a late notice would be
    // counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices.count(), 0);
}

TEST_F(PlanningStateTest, TheUpcomingExportOfOneSessionNamesItsFile)
{
    settings(false, false);
    ASSERT_TRUE(awaitFuture(state->saveTemplate(tempo())));
    ASSERT_TRUE(awaitFuture(state->savePlannedSession(onDay(QDateTime(QDate(2099, 1, 5), QTime(7, 0))))));
    QSignalSpy notices(state.get(), &PlanningState::notice);
    // The export is called directly and writes the file although the FIT switch is off. The switch
    // governs only the exports that follow a save or a change of settings.
    const FitWorkoutExportResult result = awaitFuture(state->exportUpcomingSessions());
    const QString path = PlanningSettings::getGarminExportPath(dir.path()) + "/2099-01-05_0700_Tempo_Run_workout.fit";
    // The result maps each session id to the path of its file, so a caller can tell which session
    // a file belongs to.
    EXPECT_EQ(result.files.value(QStringLiteral("p1")), path);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.last().at(0).value<PlanningNotice>(), (PlanningNotice{"Planned workout saved as a FIT file", path, false}));
}

TEST_F(PlanningStateTest, DeletingASessionWithAnOddScheduleIdMakesNoGarminCall)
{
    settings(false, false);
    PlannedTrainingSession s = onDay(QDateTime(QDate(2025, 3, 5), QTime(7, 0)));
    // An id that is not a number cannot name a Garmin schedule. The remote step is skipped and the
    // local deletion goes on.
    s.garminScheduleId = QStringLiteral("not-a-number");
    ASSERT_TRUE(awaitFuture(state->savePlannedSession(s)));
    // Loads the stored session into the state first, so that the empty list after the deletion
    // reflects a real removal.
    awaitFuture(state->refresh());
    EXPECT_TRUE(awaitFuture(state->deletePlannedSession(QStringLiteral("p1"))));
    EXPECT_EQ(fake.requestCount(), 0u);
    EXPECT_TRUE(state->plannedSessions().isEmpty());
    EXPECT_FALSE(storedSession());
}

TEST_F(PlanningStateTest, DeletingAScheduledSessionRemovesItsScheduleEvenWhenGarminRefuses)
{
    // The API export is off, yet the deletion below still sends its request. A stored schedule id
    // is enough, so an entry made earlier does not stay in the calendar once the export is
    // switched off.
    settings(false, false);
    PlannedTrainingSession s = onDay(QDateTime(QDate(2025, 3, 5), QTime(7, 0)));
    s.garminScheduleId = QStringLiteral("5009");
    ASSERT_TRUE(awaitFuture(state->savePlannedSession(s)));
    awaitFuture(state->refresh());
    fake.scriptStatus(Route::DeleteSchedule, 503);
    testing::LogCapture log;
    // Garmin's refusal is logged but does not stop the deletion. The session leaves the store and
    // the answer is true, although the 503 means that the schedule was not removed.
    EXPECT_TRUE(awaitFuture(state->deletePlannedSession(QStringLiteral("p1"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Error deleting Garmin schedule for session p1: ")));
    ASSERT_EQ(fake.requests(Route::DeleteSchedule).size(), 1u);
    EXPECT_FALSE(storedSession());
}

TEST_F(PlanningStateTest, WorkoutsLoadOnlyWithAGarminIntegration)
{
    awaitFuture(state->loadGarminWorkouts());
    EXPECT_EQ(fake.requests(Route::ListWorkouts).size(), 1u);
    EXPECT_FALSE(state->isLoadingGarminWorkouts());

    // These services have neither a Garmin API nor the integration flag. The stores are the same,
    // so the Garmin side is what differs from the fixture's state.
    PlanningState::Services services;
    services.templates = &templates;
    services.plannedSessions = &sessions;
    services.settingsEnvironment = storage.environment();
    PlanningState without(std::move(services));
    awaitFuture(without.loadGarminWorkouts());
    // The count is still 1, the request of the first state, so the second one returned without
    // asking the API.
    EXPECT_EQ(fake.requests(Route::ListWorkouts).size(), 1u);
}

TEST_F(PlanningStateTest, AFailedWorkoutFetchKeepsTheWorkoutsAndTellsTheUser)
{
    // A first load that succeeds sets the number of workouts which the failed one must leave
    // alone.
    awaitFuture(state->loadGarminWorkouts());
    const std::size_t before = state->garminWorkouts().size();
    fake.scriptStatus(Route::ListWorkouts, 500);
    QSignalSpy notices(state.get(), &PlanningState::notice);
    testing::LogCapture log;
    awaitFuture(state->loadGarminWorkouts());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load Garmin workouts: ")));
    EXPECT_EQ(state->garminWorkouts().size(), before);
    // The loading flag has to drop on failure as well, or the page would go on showing a load that
    // has ended.
    EXPECT_FALSE(state->isLoadingGarminWorkouts());
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.last().at(0).value<PlanningNotice>(),
              (PlanningNotice{"Failed to load Garmin workouts",
                              "Please check your Garmin connection and try again", true}));
}

TEST_F(PlanningStateTest, ASettingsSaveThatFailsKeepsTheOldSettings)
{
    // Sets known values first, so that the comparisons after the failed saves show the old
    // settings kept.
    settings(false, false);
    // A file where the settings folder should be: the settings cannot be written.
    const QString folder = storage.documentsZavoriz() + QStringLiteral("/settings");
    // The settings folder exists by now, and a file cannot be created at a path that a folder
    // holds, so the folder is removed first.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testing::LogCapture log;
    // updateSettings() takes the failure in and only logs it: its future ends normally.
    // saveSettings() below passes the failure on to its caller.
    awaitFuture(state->updateSettings(PlanningSettings{true, true, true}));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to update planning settings: ")));
    EXPECT_EQ(state->planningSettings(), (PlanningSettings{false, false, false}));
    // The settings form is told why, so it can say so instead of reporting a save.
    QFuture<void> saved = state->saveSettings(PlanningSettings{true, true, true});
    awaitFuture(saved);
    // The future holds the exception, and waitForFinished() throws it again. A caller that never
    // asks the future would not learn of the failure.
    EXPECT_THROW(saved.waitForFinished(), std::exception);
    EXPECT_EQ(state->planningSettings(), (PlanningSettings{false, false, false}));
}

// The template store, whose updates can be refused: the workout id that Garmin Connect gave a
// new template cannot be stored.
class UpdateRefusingTemplates final : public AbstractTrainingSessionTemplateRepository {
public:
    // The state listens to the store it was given, which is this wrapper. The real store's change
    // signal is therefore passed on, or the state would miss what is saved through it.
    explicit UpdateRefusingTemplates(FileTrainingSessionTemplateRepository &real) : m_real(real)
    {
        connect(&m_real, &AbstractTrainingSessionTemplateRepository::templatesChanged, this,
                &AbstractTrainingSessionTemplateRepository::templatesChanged);
    }
    QFuture<QList<TrainingSessionTemplate>> getTemplates() override { return m_real.getTemplates(); }
    // Saving goes through to the real store, so the template is written before the sync starts and
    // can be found there afterwards.
    QFuture<TemplateStoreResult> saveTemplate(const TrainingSessionTemplate &t) override
    {
        return m_real.saveTemplate(t);
    }
    // Answers at once with an error text and no template, without touching the real store. The
    // error travels as a value in the result, not as an exception.
    QFuture<TemplateStoreResult> updateTemplate(const TrainingSessionTemplate &) override
    {
        return QtFuture::makeReadyFuture(
            TemplateStoreResult{QStringLiteral("the disk is full"), std::nullopt});
    }
    QFuture<TemplateStoreResult> deleteTemplate(const QString &id) override
    {
        return m_real.deleteTemplate(id);
    }

private:
    // Borrowed, not owned: the real store must outlive this wrapper.
    FileTrainingSessionTemplateRepository &m_real;
};

TEST_F(PlanningStateTest, AWorkoutIdThatCannotBeStoredEndsTheSyncButTheSaveStands)
{
    settings(true, true);
    UpdateRefusingTemplates refusing(templates);
    // Declared after the wrapper, so it is destroyed before the store it points to.
    PlanningState other(servicesOver(refusing));
    awaitFuture(other.refresh());
    testing::LogCapture log;
    // The sync creates the workout and then tries to store its id by an update, which is refused.
    // The save itself was already done, so the answer stays true.
    EXPECT_TRUE(awaitFuture(other.saveTemplate(tempo())));
    // The log line ends with the store's own error text, so the reason for the refusal is not lost
    // on the way.
    EXPECT_TRUE(
        log.contains(QStringLiteral("Error during template sync/export for template t1: the disk is full")));
    ASSERT_TRUE(storedTemplate());
    EXPECT_FALSE(storedTemplate()->garminWorkoutId.has_value());
}

// A store file that cannot be read (here a folder stands in its place, as a refused open) is an
// error the user is told of, naming the file, never an empty planner; the load still ends.
TEST_F(PlanningStateTest, AStoreFileThatCannotBeReadIsAnErrorAndTheLoadEnds)
{
    // The folders are made after SetUp(), whose refresh found no files. The next refresh meets
    // something that exists but cannot be opened, which is a different case from a missing file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("training_session_templates.json")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("planned_training_sessions.json")));
    QSignalSpy notices(state.get(), &PlanningState::notice);
    testing::LogCapture log;
    awaitFuture(state->refresh());
    EXPECT_FALSE(state->isLoading());
    EXPECT_TRUE(state->templates().isEmpty());
    EXPECT_TRUE(state->plannedSessions().isEmpty());
    // Both stores fail in the same refresh, and storeError() must name both files, so the second
    // error may not overwrite the first.
    EXPECT_TRUE(
        state->storeError().contains(QStringLiteral("training_session_templates.json cannot be read")))
        << state->storeError().toStdString();
    EXPECT_TRUE(
        state->storeError().contains(QStringLiteral("planned_training_sessions.json cannot be read")));
    // One notice for each store that failed.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[0][0].value<PlanningNotice>().error);
    EXPECT_TRUE(log.contains(QStringLiteral("training_session_templates.json cannot be read")));
}

// A store file that exists but cannot be read refuses every change: each change answers false,
// logs what failed, and the file keeps its bytes.
struct RefusedChangeCase {
    // One change and the file it depends on. The callable gets both a template and a session, so
    // that the six operations fit one signature and each uses what it needs. The logged text is
    // only the beginning of the message, as the reason follows it.
    const char *name;
    bool sessionsFile; // else the templates file
    const char *logged;
    std::function<QFuture<bool>(PlanningState &, const TrainingSessionTemplate &,
                                const PlannedTrainingSession &)>
        change;
};
class PlanningStateRefusedChange : public PlanningStateTest,
                                   public ::testing::WithParamInterface<RefusedChangeCase> {};

TEST_P(PlanningStateRefusedChange, AnswersFalseLogsAndKeepsTheFile)
{
    const RefusedChangeCase &c = GetParam();
    // With both exports off, the outcome depends on the store alone.
    settings(false, false);
    const QString path = dir.filePath(c.sessionsFile ? QStringLiteral("planned_training_sessions.json")
                                                     : QStringLiteral("training_session_templates.json"));
    // The text breaks off in the middle of an object and cannot be parsed. It holds the id that
    // the two delete cases ask for, so they aim at a record the file seems to contain.
    const QByteArray corrupt = R"([{"id": "kept", "title": )";
    {
        // The inner block closes the file, which flushes the text to disk before the state reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
    }
    testing::LogCapture log;
    EXPECT_FALSE(awaitFuture(c.change(*state, tempo(), onDay(QDateTime(QDate(2025, 3, 5), QTime(7, 0))))));
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.messages().join('\n').toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Treating the unreadable file as an empty list and writing it back would wipe out what can
    // still be recovered by hand. Equal bytes show that nothing was written.
    EXPECT_EQ(file.readAll(), corrupt);
}

// Three changes for each store file. A case must pair its file flag with an operation on that
// file, since corrupting the other one would not make the change fail.
INSTANTIATE_TEST_SUITE_P(
    Changes, PlanningStateRefusedChange,
    ::testing::Values(
        RefusedChangeCase{"saveTemplate", false, "Failed to save template: ",
                          [](PlanningState &s, const TrainingSessionTemplate &t,
                             const PlannedTrainingSession &) { return s.saveTemplate(t); }},
        RefusedChangeCase{"updateTemplate", false, "Failed to update template: ",
                          [](PlanningState &s, const TrainingSessionTemplate &t,
                             const PlannedTrainingSession &) { return s.updateTemplate(t); }},
        RefusedChangeCase{
            "deleteTemplate", false, "Failed to delete template: ",
            [](PlanningState &s, const TrainingSessionTemplate &, const PlannedTrainingSession &) {
                return s.deleteTemplate(QStringLiteral("kept"));
            }},
        RefusedChangeCase{"savePlannedSession", true, "Failed to save planned session: ",
                          [](PlanningState &s, const TrainingSessionTemplate &,
                             const PlannedTrainingSession &p) { return s.savePlannedSession(p); }},
        RefusedChangeCase{"updatePlannedSession", true, "Failed to update planned session: ",
                          [](PlanningState &s, const TrainingSessionTemplate &,
                             const PlannedTrainingSession &p) { return s.updatePlannedSession(p); }},
        RefusedChangeCase{
            "deletePlannedSession", true, "Failed to delete planned session: ",
            [](PlanningState &s, const TrainingSessionTemplate &, const PlannedTrainingSession &) {
                return s.deletePlannedSession(QStringLiteral("kept"));
            }}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavoriz
