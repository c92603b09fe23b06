// The manual linking dialog on a real database, planned-session store and linking service: its
// two faces, the selection, the notes, linking and unlinking, and its formats.
#include "planning/dialogs/views/manual_session_linking_dialog.h"

#include "app/await_future.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"
#include "data/tables/training_session_entity.h"
#include "planning/session_links/database_session_link_repository.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/state/planning_state.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "planning_view_support.h"
#include "settings/storage_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace zavoriz {
namespace {

using testing::awaitFuture;

// The template, the planned session and the stored trainings all use this day, so the trainings
// are candidates for the plan; the dialog's texts print it as 01.05.2025.
const QDate kDay(2025, 5, 1);

// Builds the full chain for each test: stores in a temporary directory, the linking service over
// them, then a PlanningState that the dialog reads and acts through. Tests add trainings or links
// first and open the dialog afterwards, since it loads its content when it opens.
class ManualLinking : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The id this yields goes into each training row, so the device has to be stored before
        // storeTraining runs.
        deviceId = insertCompanion(db, devicesTable(), DevicesCompanion::insert(DeviceEntity{0, "1", "garmin", "fr", "watch"})).result();
        TrainingSessionTemplate t;
        t.id = QStringLiteral("tempo");
        t.title = QStringLiteral("Tempo Run");
        t.workoutType = WorkoutType::Run;
        t.createdDate = QDateTime(kDay, QTime(6, 0));
        // Waiting here puts the template on disk before the refresh below reads it; its title is
        // what the dialog's description quotes.
        templates.saveTemplate(t).waitForFinished();
        PlannedTrainingSession s;
        s.templateId = QStringLiteral("tempo");
        s.scheduledDate = QDateTime(kDay, QTime(7, 0));
        // Taken from the stored record and not from s, which was given no id; the links made later
        // refer to planned.id.
        planned = sessions.savePlannedSession(s).result().record.value();
        PlanningState::Services services;
        // PlanningState receives plain pointers to fixture members. They are declared above it and
        // so outlive it.
        services.templates = &templates;
        services.plannedSessions = &sessions;
        services.settingsEnvironment = storage.environment();
        services.linking = &linking;
        planning = std::make_unique<PlanningState>(services);
        // The first refresh has to finish before a dialog opens, because the dialog takes the
        // template's title from this state.
        awaitFuture(planning->refresh());
        // The window counts as shown without appearing on the desktop. That matters because
        // isVisible() on a child is false as long as its window is hidden, and the tests check the
        // link button that way.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(900, 800);
        window.show();
    }

    // Stores a completed training on kDay and waits for the write, so a dialog opened next finds
    // it. The end is derived from the start: 07:05 plus 3725 seconds gives 08:07:05. Zero metres
    // or heart rate is stored as 0, not as null.
    void storeTraining(const char *id, const char *type, QTime start, qint64 seconds, double metres, qint64 hr)
    {
        TrainingSessionEntity row;
        row.id = QString::fromLatin1(id);
        row.type = QString::fromLatin1(type);
        row.integration = QStringLiteral("garmin");
        row.startTime = QDateTime(kDay, start);
        row.endTime = row.startTime->addSecs(seconds);
        row.durationSeconds = seconds;
        row.totalDistance = metres;
        row.hrAverage = hr;
        row.deviceId = deviceId;
        insertRow(db, trainingSessionsTable(), row).waitForFinished();
    }

    // Opens the dialog over the window and waits until it has loaded.
    ManualSessionLinkingDialog *openDialog(std::function<void()> onChanged = {})
    {
        ManualSessionLinkingDialog::Options options;
        options.datePattern = QStringLiteral("dd.MM.yyyy");
        options.onChanged = std::move(onChanged);
        ManualSessionLinkingDialog::open(&window, *planning, planned, options);
        // The dialog is looked up as the topmost one over the window; a null result ends the
        // helper, and the callers assert on it.
        ZavorizDialog *dialog = ZavorizDialog::topmost(&window);
        if (!dialog)
            return nullptr;
        // The dialog's content may be the linking widget itself or a wrapper around it. The cast
        // covers the first case and the child search below the second.
        auto *content = qobject_cast<ManualSessionLinkingDialog *>(dialog->content());
        if (!content)
            content = dialog->content()->findChild<ManualSessionLinkingDialog *>();
        // The check comes first because a load that has already ended would not signal again, and
        // the wait would run its full five seconds. A timeout is not reported here; it shows in
        // the expectations of the test.
        if (content && content->isLoading())
            QSignalSpy(content, &ManualSessionLinkingDialog::loaded).wait(5000);
        QApplication::processEvents();
        return content;
    }

    // Reads the links straight from the database, so a test sees what was stored and not what the
    // planning state or the dialog believes.
    SqlRows linkRows() { return db.select(QStringLiteral("SELECT notes, link_type FROM session_links")).result(); }

    // The order of the members matters: the database and both file stores live in dir, links needs
    // db, and linking needs links, sessions and db. Members are destroyed in reverse order, so
    // each goes before what it depends on.
    QTemporaryDir dir;
    testing::StorageFixture storage;
    ZavorizDatabase db{dir.path()};
    FileTrainingSessionTemplateRepository templates{dir.path()};
    FilePlannedTrainingSessionRepository sessions{dir.path()};
    DatabaseSessionLinkRepository links{db};
    SessionLinkingService linking{links, sessions, db};
    std::unique_ptr<PlanningState> planning;
    PlannedTrainingSession planned;
    qint64 deviceId = 0;
    // Declared last and so destroyed first, which takes down a dialog still open over it while the
    // planning state it refers to is alive.
    QWidget window;
};

// No training is stored, so the day offers no candidate.
TEST_F(ManualLinking, ADayWithoutFreeSessionsShowsTheEmptyMessage)
{
    ManualSessionLinkingDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isLoading());
    EXPECT_EQ(dialog->title(), QStringLiteral("Link Training Session"));
    EXPECT_EQ(dialog->description(), QStringLiteral("Link \"Tempo Run\" to a completed training session from 01.05.2025"));
    ASSERT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("noAvailableSessions")));
    QStringList texts;
    // Collecting the texts of all labels lets the test ask for a text without depending on where
    // the layout puts it.
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No Available Sessions")));
    EXPECT_TRUE(texts.contains(QStringLiteral("No unlinked training sessions found on 01.05.2025.")));
    EXPECT_FALSE(dialog->linkButton()->isVisible());
}

// Goes through the selection rules first and then links, so the stored row also proves that the
// last selection and the emptied notes were used.
TEST_F(ManualLinking, ATapSelectsASecondTapClearsAndErasedNotesStoreTheDefault)
{
    storeTraining("morning", "Running", QTime(7, 5), 3725, 10460, 150);
    storeTraining("evening", "cycling", QTime(18, 30), 2700, 0, 0);
    int changes = 0;
    ManualSessionLinkingDialog *dialog = openDialog([&] { ++changes; });
    ASSERT_TRUE(dialog);
    // Both trainings are offered: neither is linked, and a distance and heart rate of 0 do not
    // exclude the evening one.
    ASSERT_EQ(dialog->availableSessions().size(), 2u);
    EXPECT_FALSE(dialog->linkButton()->isVisible());
    dialog->toggleCandidate(QStringLiteral("morning"));
    EXPECT_TRUE(dialog->linkButton()->isVisible());
    dialog->toggleCandidate(QStringLiteral("morning"));
    EXPECT_FALSE(dialog->selectedSession());
    EXPECT_FALSE(dialog->linkButton()->isVisible());
    // Selecting another candidate replaces the first, so one session at most is selected; no tap
    // to clear is needed in between.
    dialog->toggleCandidate(QStringLiteral("evening"));
    dialog->toggleCandidate(QStringLiteral("morning"));
    ASSERT_TRUE(dialog->selectedSession());
    EXPECT_EQ(dialog->selectedSession()->id, QStringLiteral("morning"));
    dialog->notesField()->setPlainText(QStringLiteral("felt good"));
    EXPECT_EQ(dialog->notes(), std::optional<QString>(QStringLiteral("felt good")));
    // Emptied notes read as no value, not as an empty string. That is why the row checked below
    // carries the default note.
    dialog->notesField()->setPlainText(QString());
    EXPECT_FALSE(dialog->notes());
    testing::saveScreenshot(window, QStringLiteral("planning_linking_dialog_select_dark"));

    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    // The spy has to exist before linking starts, or it would miss the toast. Its first index is
    // the toast, the second the argument: title, then message.
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    // The attempt closes the dialog, so nothing after this line may use the dialog pointer.
    ASSERT_TRUE(awaitFuture(dialog->linkSessions()));
    QApplication::processEvents();
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.at(0).at(0).toString(), QStringLiteral("Success"));
    EXPECT_EQ(toasts.at(0).at(1).toString(), QStringLiteral("Sessions linked successfully"));
    // One successful link calls onChanged once; the taps and note edits before it did not count.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(ZavorizDialog::topmost(&window));   // closed after the attempt
    const SqlRows rows = linkRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("notes")).toQString(), QStringLiteral("Manually linked by user"));
    // A manual link is stored with type 1; the row with type 0 in a later test shows as Auto.
    EXPECT_EQ(rows[0].value(QStringLiteral("link_type")).toInt(), 1);
}

// The candidate list and the selection date from before the competing link, so the refusal can
// only come when linking is tried. A refusal still closes the dialog and is told by a toast.
TEST_F(ManualLinking, ALinkRefusedMeanwhileClosesTheDialogAndSaysSo)
{
    storeTraining("morning", "Running", QTime(7, 5), 3725, 10460, 150);
    ManualSessionLinkingDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->toggleCandidate(QStringLiteral("morning"));
    ASSERT_TRUE(dialog->selectedSession());
    // Another planned session takes the training session while the dialog is open.
    ASSERT_TRUE(awaitFuture(linking.createManualLink(QStringLiteral("other-plan"), QStringLiteral("morning"))));
    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    EXPECT_FALSE(awaitFuture(dialog->linkSessions()));
    QApplication::processEvents();
    EXPECT_FALSE(ZavorizDialog::topmost(&window));   // closed after the attempt
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.at(0).at(0).toString(), QStringLiteral("Error"));
    EXPECT_EQ(toasts.at(0).at(1).toString(), QStringLiteral("Failed to link sessions"));
    EXPECT_EQ(linkRows().size(), 1u);   // only the other plan's link
}

// With the link made before opening, the dialog loads it and shows its managing face in place of
// the candidate list.
TEST_F(ManualLinking, ALinkedSessionShowsItsLinkAndUnlinks)
{
    storeTraining("morning", "Running", QTime(7, 5), 3725, 10460, 150);
    ASSERT_TRUE(awaitFuture(planning->createManualLink(planned.id, QStringLiteral("morning"), QStringLiteral("race pace"))));
    ManualSessionLinkingDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->existingLinkDetails());
    EXPECT_EQ(dialog->title(), QStringLiteral("Manage Session Links"));
    EXPECT_EQ(dialog->description(), QStringLiteral("Manage links for \"Tempo Run\" from 01.05.2025"));
    EXPECT_EQ(dialog->height(), 600);
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Manual")));
    EXPECT_TRUE(texts.contains(QStringLiteral("07:05")));
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds; the seconds are dropped.
    EXPECT_TRUE(texts.contains(QStringLiteral("1h 2m")));
    // The type was stored as Running and is shown in capitals.
    EXPECT_TRUE(texts.contains(QStringLiteral("RUNNING")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10.46 km")));
    EXPECT_TRUE(texts.contains(QStringLiteral("150 bpm avg")));
    // The label holds rich text, so the comparison includes the markup for italics.
    EXPECT_TRUE(texts.contains(QStringLiteral("Notes: <i>race pace</i>")));
    EXPECT_FALSE(dialog->linkButton()->isVisible());
    ASSERT_TRUE(dialog->unlinkButton());

    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    ASSERT_TRUE(awaitFuture(dialog->unlinkSession()));
    QApplication::processEvents();
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.at(0).at(0).toString(), QStringLiteral("Success"));
    EXPECT_EQ(toasts.at(0).at(1).toString(), QStringLiteral("Session unlinked successfully"));
    EXPECT_FALSE(ZavorizDialog::topmost(&window));
    // The row itself is gone, so unlinking deletes the link and does not just mark it.
    EXPECT_TRUE(linkRows().empty());
}

// Covers a link that vanishes between loading the dialog and the tap on unlink.
TEST_F(ManualLinking, AnUnlinkOfALinkRemovedMeanwhileSaysSo)
{
    storeTraining("morning", "Running", QTime(7, 5), 3725, 10460, 150);
    ASSERT_TRUE(awaitFuture(planning->createManualLink(planned.id, QStringLiteral("morning"))));
    ManualSessionLinkingDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->existingLinkDetails());
    // Deleting behind the planning state's back leaves the dialog with the details it loaded. The
    // assertion above makes sure of those, so the failure comes from the missing row and not from
    // a dialog without a link.
    db.execute(QStringLiteral("DELETE FROM session_links")).waitForFinished();
    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    EXPECT_FALSE(awaitFuture(dialog->unlinkSession()));
    QApplication::processEvents();
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.at(0).at(0).toString(), QStringLiteral("Error"));
    EXPECT_EQ(toasts.at(0).at(1).toString(), QStringLiteral("Failed to unlink session"));
}

// Two independent fallbacks in one dialog: the badge of a link not made by hand, and the title
// when the plan's template is gone.
TEST_F(ManualLinking, AnAutomaticLinkShowsAutoAndAMissingTemplateReadsUnknown)
{
    storeTraining("morning", "run", QTime(7, 5), 600, 2000, 0);
    // Written as SQL because createManualLink stores manual links. Type 0 marks the automatic one,
    // and its notes are null.
    db.execute(QStringLiteral("INSERT INTO session_links (id, planned_session_id, training_session_id, link_type, created_date, notes) "
                              "VALUES ('auto-1', ?, 'morning', 0, 0, NULL)"),
               {Value(planned.id)})
        .waitForFinished();
    templates.deleteTemplate(QStringLiteral("tempo")).waitForFinished();
    // The state loaded the template during SetUp, so without another refresh the dialog could
    // still find the title Tempo Run.
    awaitFuture(planning->refresh());
    ManualSessionLinkingDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->existingLinkDetails());
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Auto")));
    EXPECT_EQ(dialog->description(), QStringLiteral("Manage links for \"Unknown\" from 01.05.2025"));
}

// The formats are static functions, so this test needs neither the fixture nor a database.
TEST(ManualLinkingFormats, DurationsDistancesHeartRatesAndColours)
{
    struct DurationCase {
        qint64 seconds;
        const char *text;
    };
    // Whole minutes are counted and the rest is cut: 59 seconds give 0m. Below an hour there is no
    // hour part, as with 2700 seconds; from 3600 on the minutes stay even when they are 0.
    for (const DurationCase &c : {DurationCase{59, "0m"}, DurationCase{2700, "45m"}, DurationCase{3600, "1h 0m"},
                                  DurationCase{5400, "1h 30m"}, DurationCase{7200, "2h 0m"}})
        EXPECT_EQ(ManualSessionLinkingDialog::durationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    EXPECT_EQ(ManualSessionLinkingDialog::distanceText(10460), QStringLiteral("10.46 km"));
    // A distance or heart rate of 0 gives an empty text instead of a zero reading. QString
    // compares null and empty strings as equal, so either passes.
    EXPECT_EQ(ManualSessionLinkingDialog::distanceText(0), QString());
    EXPECT_EQ(ManualSessionLinkingDialog::heartRateText(150), QStringLiteral("150 bpm avg"));
    EXPECT_EQ(ManualSessionLinkingDialog::heartRateText(0), QString());
    // The 59 seconds are cut, not rounded up to 07:06.
    EXPECT_EQ(ManualSessionLinkingDialog::timeText(QDateTime(kDay, QTime(7, 5, 59))), QStringLiteral("07:05"));

    struct ColourCase {
        const char *type;
        QRgb dark;
        QRgb light;
    };
    // The type names vary in case and form on purpose. Walk has a colour of its own, while Hiking
    // gets a grey. The flag passed below picks the dark shade when true and the light one when
    // false.
    for (const ColourCase &c : {ColourCase{"RUNNING", 0xFFEF5350, 0xFFE53935}, ColourCase{"Biking", 0xFF42A5F5, 0xFF1E88E5},
                                ColourCase{"swim", 0xFF26C6DA, 0xFF00ACC1}, ColourCase{"Weight Training", 0xFFFFA726, 0xFFFB8C00},
                                ColourCase{"walk", 0xFF66BB6A, 0xFF43A047}, ColourCase{"Hiking", 0xFFBDBDBD, 0xFF757575}}) {
        EXPECT_EQ(ManualSessionLinkingDialog::activityColor(QString::fromLatin1(c.type), true).rgba(), c.dark) << c.type;
        EXPECT_EQ(ManualSessionLinkingDialog::activityColor(QString::fromLatin1(c.type), false).rgba(), c.light) << c.type;
    }
}

TEST_F(ManualLinking, Screenshots)
{
    storeTraining("morning", "Running", QTime(7, 5), 3725, 10460, 150);
    storeTraining("evening", "cycling", QTime(18, 30), 2700, 24000, 131);
    // The unlinked pass has to come first: the link made in the second pass stays in the database.
    for (const bool linked : {false, true}) {
        if (linked)
            ASSERT_TRUE(awaitFuture(planning->createManualLink(planned.id, QStringLiteral("morning"), QStringLiteral("race pace"))));
        testing::savePlanningScreenshots(
            linked ? QStringLiteral("linking_dialog_manage") : QStringLiteral("linking_dialog_link"),
            [&]() -> QWidget * {
                // Built directly and not through open(), so the picture shows the content without
                // the surrounding dialog.
                auto *dialog = new ManualSessionLinkingDialog(planned, *planning, {});
                if (dialog->isLoading())
                    QSignalSpy(dialog, &ManualSessionLinkingDialog::loaded).wait(5000);
                // A selection makes the link button appear, so it is part of the picture.
                if (!linked)
                    dialog->toggleCandidate(QStringLiteral("evening"));
                return dialog;
            },
            QSize(500, linked ? 600 : 400));
    }
}

}  // namespace
}  // namespace zavoriz
