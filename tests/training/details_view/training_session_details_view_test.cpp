/*
 * Opens the session details page on a real database in a temporary directory and checks what a
 * user sees and does there: the blocks, lap table, notes, tags, zone graphs and error states. The
 * fixture stores one session, and open() shows the page by id and runs the event loop until the
 * session and the settings have loaded. Saves and refreshes finish through that same loop, so
 * results are waited for and not read right after an action. The service registry, the theme and
 * the route map factory are shared by the whole process, so whatever a test puts there has to be
 * taken out again.
 */
#include "training/details_view/views/training_session_details_view.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/database.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "support/test_support.h"
#include "support/theme_screenshots.h"
#include "training/components/views/session_laps_table.h"
#include "training/components/views/session_metadata_header.h"
#include "training/components/zone_graph/views/time_in_zone_graph.h"
#include "training/data/save_training_session.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/details_view/session_tagging.h"
#include "training/details_view/planned_workout_to_show.h"
#include "tags/abstract_tag.h"
#include "training/details_view/views/tags_section.h"
#include "tags/views/tag_chips.h"
#include "tags/views/tag_input_field.h"

#include "../training_fixtures.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QComboBox>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

// Runs the event loop until the condition holds or the time is up, then asks it once more and
// returns that answer, so the caller can assert on it. The condition is called many times and
// should be cheap.
template <typename Done> bool waitUntil(Done done, int ms = 20000)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QStringList labelTexts(QWidget &root)
{
    QStringList texts;
    // Hidden labels are left out, judged relative to `root`, so the result does not depend on
    // whether the window itself is on screen.
    for (QLabel *label : root.findChildren<QLabel *>())
        if (label->isVisibleTo(&root))
            texts << label->text();
    return texts;
}

class SessionDetailsView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new zavoriz::testing::TemporaryHome; // athlete settings of a fresh install
    }
    static void TearDownTestSuite() { delete home; }

    void SetUp() override
    {
        // Every test uses the same id, which is why the controller kept under it has to be removed
        // in TearDown.
        session = makeSession(QStringLiteral("details-1"), 40);
        // The fixture has no pace samples, so times in pace zones are set here; the tests expect a
        // PACE ZONES block beside the heart-rate one.
        session.paceDurationInZones = {{QStringLiteral("Zone 2"), std::chrono::seconds(50)}};
        saveTrainingSession(db, session).waitForFinished();
    }
    void TearDown() override
    {
        // The controller stays in the registry after its page is gone. Left there, it would be
        // picked up by the next test, which opens the same id, together with its settings and
        // toggles.
        ServiceRegistry::instance().unregister<TrainingSessionDetailsController>(session.id);
        // The theme belongs to the whole application, so a test that switched it must not pass it
        // on.
        applyApplicationTheme(true);
    }

    // Shows the page for `id` and returns it once it has settled. The waits use EXPECT because
    // ASSERT cannot be used in a function that returns a value, so after a timeout the caller
    // still gets the page.
    std::unique_ptr<TrainingSessionDetailsWithQuery> open(const QString &id)
    {
        auto view = std::make_unique<TrainingSessionDetailsWithQuery>(id, db);
        view->resize(1100, 1500);
        view->show();
        EXPECT_TRUE(waitUntil([&] { return view->loaded().isFinished(); }));
        // A page that found no session or failed to load has no details, and so no settings to
        // wait for.
        if (view->details())
            EXPECT_TRUE(waitUntil([&] { return !view->details()->controller().isLoadingAthleteSettings(); }));
        // Lets the blocks that are made again once the settings arrive appear before the test
        // looks at them.
        QCoreApplication::processEvents();
        return view;
    }

    static inline zavoriz::testing::TemporaryHome *home = nullptr;
    // Declared before the database, so that the database is closed before its directory is
    // removed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    TrainingSession session;
};

} // namespace

TEST_F(SessionDetailsView, AStoredSessionOpensByIdWithEveryBlock)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        auto view = open(session.id);
        // Stops here if the session is not shown, because the lines below use details() without
        // checking it.
        ASSERT_EQ(view->state(), TrainingSessionDetailsWithQuery::State::Shown);
        EXPECT_EQ(view->details()->objectName(), QStringLiteral("with_query_details-1"));
        EXPECT_EQ(view->details()->sectionHeadings(),
                  (QStringList{"TAGS", "NOTES", "DETAILED METRICS", "TRAINING DATA", "HEART RATE ZONES",
                               "PACE ZONES", "LAPS"}));
        const QStringList texts = labelTexts(*view);
        EXPECT_TRUE(texts.contains(QStringLiteral("Multisport")));
        EXPECT_TRUE(texts.contains(QStringLiteral("good day")));
        auto *laps = view->findChild<SessionLapsTable *>();
        ASSERT_TRUE(laps);
        EXPECT_EQ(laps->table()->rowCount(), 3);
        // Rows count from zero and laps from one, so row 2 is lap 3.
        EXPECT_EQ(laps->table()->item(2, 0)->text(), QStringLiteral("3"));
        const auto graphs = view->findChildren<TimeInZoneGraph *>();
        ASSERT_EQ(graphs.size(), 2);
        zavoriz::testing::saveScreenshot(*view, dark ? QStringLiteral("session_details_page_dark")
                                                     : QStringLiteral("session_details_page_light"));
        // The second round opens the same id; without this it would get the first round's
        // controller.
        ServiceRegistry::instance().unregister<TrainingSessionDetailsController>(session.id);
    }
}

// Showing and hiding the planned template changes its block alone: the route map (and so its
// tiles) and the header with the linked plan's panel stay the widgets they were.
TEST_F(SessionDetailsView, ThePlannedTemplateComesAndGoesWithoutRemakingThePage)
{
    int maps = 0;
    // Puts a plain widget in place of the map and counts how often one is made; a page that is
    // built again would ask for a second.
    TrainingSessionDetails::setRouteMapFactory([&maps](TrainingSessionDetailsController &, QWidget *parent) {
        ++maps;
        return new QWidget(parent);
    });
    auto view = open(session.id);
    ASSERT_EQ(view->state(), TrainingSessionDetailsWithQuery::State::Shown);
    ASSERT_EQ(maps, 1);
    // A QPointer turns null when its widget is deleted, so it can tell at the end whether the
    // header is still the same one.
    QPointer<SessionMetadataHeader> header = view->findChild<SessionMetadataHeader *>();
    ASSERT_TRUE(header);
    PlannedWorkoutToShow plan;
    plan.id = QStringLiteral("t1");
    plan.title = QStringLiteral("Tempo Run");
    view->details()->controller().setTemplateToShow(plan);
    QCoreApplication::processEvents();
    // Gives an empty text when the label does not exist or is hidden; either counts as not shown.
    auto shownTitle = [&] {
        auto *label = view->findChild<QLabel *>(QStringLiteral("plannedSessionTitle"));
        return label && label->isVisibleTo(view.get()) ? label->text() : QString();
    };
    EXPECT_TRUE(shownTitle().contains(QStringLiteral("Tempo Run")));
    view->details()->controller().setTemplateToShow(std::nullopt);
    QCoreApplication::processEvents();
    // processEvents does not carry out a pending deleteLater called at this loop level. Sending
    // those events by hand really deletes widgets that were replaced, so the QPointer below would
    // notice a header that was made again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shownTitle().isEmpty());
    EXPECT_EQ(maps, 1);
    EXPECT_TRUE(header);
    // The factory applies to every details page and refers to the local counter, so it is removed
    // before that counter goes out of scope.
    TrainingSessionDetails::setRouteMapFactory({});
}

TEST_F(SessionDetailsView, AnUnknownIdSaysSo)
{
    // No session with this id was stored, so open() returns without any details and only the state
    // and the texts can be checked.
    auto view = open(QStringLiteral("missing-7"));
    EXPECT_EQ(view->state(), TrainingSessionDetailsWithQuery::State::NotFound);
    const QStringList texts = labelTexts(*view);
    EXPECT_TRUE(texts.contains(QStringLiteral("Training session not found")));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("The requested training session (ID: missing-7) could not be found.")));
    // The icon above the texts is a glyph of the icon font, not an empty box.
    const QList<QLabel *> labels = view->findChildren<QLabel *>();
    // The icon is a label like the others and is found as the first one whose text is a single
    // character.
    const auto icon =
        std::find_if(labels.begin(), labels.end(), [](QLabel *l) { return l->text().size() == 1; });
    ASSERT_NE(icon, labels.end());
    const QChar glyph = (*icon)->text().front();
    EXPECT_NE(glyph.unicode(), 0);
    // A code the font does not contain would be drawn as an empty box, so having a character is
    // not enough.
    EXPECT_TRUE(QFontMetrics((*icon)->font()).inFont(glyph));
    zavoriz::testing::saveScreenshotInBothThemes(*view, QStringLiteral("session_details_not_found"));
}

// A session that cannot be read: the page says so with the error and a retry, which loads it
// once the store answers again.
TEST_F(SessionDetailsView, ASessionThatCannotBeReadOffersARetryThatLoadsIt)
{
    // Renaming the table makes the read fail but keeps the row, so the same session is there again
    // once the name is put back.
    db.execute(QStringLiteral("ALTER TABLE training_sessions RENAME TO kept")).waitForFinished();
    auto view = open(session.id);
    EXPECT_EQ(view->state(), TrainingSessionDetailsWithQuery::State::Failed);
    EXPECT_TRUE(labelTexts(*view).contains(QStringLiteral("Error loading training session")));
    db.execute(QStringLiteral("ALTER TABLE kept RENAME TO training_sessions")).waitForFinished();
    QAbstractButton *retry = nullptr;
    // The button has no object name to search for, so it is found by its text.
    for (QAbstractButton *b : view->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Retry"))
            retry = b;
    ASSERT_TRUE(retry);
    retry->click();
    // The click only starts a new load, so the page is still waiting when click() returns.
    ASSERT_TRUE(waitUntil([&] { return view->state() == TrainingSessionDetailsWithQuery::State::Shown; }));
}

TEST_F(SessionDetailsView, LapColumnsComeAndGo)
{
    auto view = open(session.id);
    auto *laps = view->findChild<SessionLapsTable *>();
    ASSERT_TRUE(laps);
    // The fixture's laps have climb and power figures, so those columns are there from the start.
    EXPECT_EQ(laps->visibleColumnIds(),
              (QStringList{"index", "duration", "distance", "avgHr", "maxHr", "avgSpeed", "maxSpeed",
                           "ascent", "descent", "avgPower", "maxPower"}));
    laps->removeColumn(QStringLiteral("avgHr"));
    laps->removeColumn(QStringLiteral("duration")); // fixed: stays
    EXPECT_TRUE(laps->addableColumnIds().contains(QStringLiteral("avgHr")));
    // A column that comes back is put at the end, not where it stood before.
    laps->addColumn(QStringLiteral("avgHr"));
    EXPECT_EQ(laps->visibleColumnIds().last(), QStringLiteral("avgHr"));
    EXPECT_EQ(laps->table()->horizontalHeaderItem(laps->table()->columnCount() - 1)->text(),
              QStringLiteral("Avg HR (bpm)"));
    // Adds whatever is left, so that the list of addable columns ends up empty and the button has
    // nothing to offer.
    for (const QString &id : laps->addableColumnIds())
        laps->addColumn(id);
    EXPECT_TRUE(laps->addableColumnIds().isEmpty());
    // Such a button may still exist as a child of the table block, so each one found has to be
    // hidden; it need not be gone.
    for (auto *add : laps->findChildren<ZavorizDropdownButton *>(QStringLiteral("addLapColumn")))
        EXPECT_FALSE(add->isVisibleTo(laps)) << "nothing left to add";
}

// A theme switch while the page is open repaints the laps table's rows in the new theme: the
// row background follows the theme's surface, every second row its alternate colour.
TEST_F(SessionDetailsView, LapRowsTakeTheNewThemeWhenItChanges)
{
    // `dark` is the theme the page is opened in; the other one is applied while it is open. The
    // two rounds cover the switch in both directions.
    for (bool dark : {true, false}) {
        applyApplicationTheme(dark);
        auto view = open(session.id);
        auto *laps = view->findChild<SessionLapsTable *>();
        ASSERT_TRUE(laps);
        applyApplicationTheme(!dark);
        QCoreApplication::processEvents();
        QTableWidget *table = laps->table();
        ASSERT_GE(table->rowCount(), 2);
        // Reads the colours from what is drawn, because a row colour set in an item or palette
        // would not prove that the row was repainted.
        const QImage image = table->viewport()->grab().toImage();
        // Two neighbouring rows cover both the normal and the alternate background.
        for (int row : {0, 1}) {
            // The pixel is taken 3 px in from the cell's left edge at half height, to read the
            // background and not the text.
            const QRect cell = table->visualItemRect(table->item(row, 1));
            const QColor background = image.pixelColor(cell.left() + 3, cell.center().y());
            // Lightness runs from 0 to 255. The limits of 180 and 80 leave a wide gap, so the
            // exact theme colours may change without breaking this.
            if (dark) // now light
                EXPECT_GT(background.lightness(), 180) << row << " " << background.name().toStdString();
            else
                EXPECT_LT(background.lightness(), 80) << row << " " << background.name().toStdString();
        }
    }
}

// Choosing a column in "Add column" leaves the focus on the new "Add column" (or nowhere once
// every column is shown), not on the next control of the page, which the page would scroll to.
TEST_F(SessionDetailsView, AddingALapColumnKeepsTheFocusInTheControls)
{
    auto view = open(session.id);
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // window has to be active before any focus can be checked.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto *laps = view->findChild<SessionLapsTable *>();
    ASSERT_TRUE(laps);
    // Returns the combo box of the visible "Add column" button, or null once there is nothing left
    // to add. The check for visibility skips buttons that have already been replaced.
    auto addCombo = [&]() -> QComboBox * {
        for (auto *add : laps->findChildren<ZavorizDropdownButton *>(QStringLiteral("addLapColumn")))
            if (add->isVisibleTo(laps))
                return add->comboBox();
        return nullptr;
    };
    // Each round adds one column, so the list gets shorter until no button is visible and the loop
    // ends.
    while (QComboBox *combo = addCombo()) {
        combo->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), combo);
        // Stands for the user picking the first entry. The controls are made again in response, so
        // `combo` is not used after this line.
        emit combo->activated(0);
        // Read before events run, because the focus has to be right at once; a short stop on
        // another control would already scroll the page.
        QWidget *focused = QApplication::focusWidget();
        QCoreApplication::processEvents(); // the new controls show
        // Compares with the new button if there is one. After the last column the focus may be
        // nowhere, outside the page or inside the laps block, but not on another control of the
        // page.
        if (QComboBox *next = addCombo())
            EXPECT_EQ(focused, next);
        else
            EXPECT_TRUE(!focused || !view->isAncestorOf(focused) || laps->isAncestorOf(focused))
                << focused->metaObject()->className();
    }
    EXPECT_TRUE(laps->addableColumnIds().isEmpty());
}

// The column controls, a divider line, then the table, also after the controls are made again.
TEST_F(SessionDetailsView, LapControlsStandAboveADividerAndTheTable)
{
    auto view = open(session.id);
    auto *laps = view->findChild<SessionLapsTable *>();
    ASSERT_TRUE(laps);
    // The first round ends by removing a column, which makes the controls again; the second checks
    // that they went back to their place above the divider.
    for (int round = 0; round < 2; ++round) {
        QLayout *layout = laps->layout();
        auto *divider = laps->findChild<QWidget *>(QStringLiteral("lapsTableDivider"));
        ASSERT_TRUE(divider);
        const int dividerAt = layout->indexOf(divider);
        EXPECT_EQ(layout->indexOf(laps->table()), dividerAt + 1) << round;
        // The next line asks for the item before the divider, so the divider must not be the first
        // one.
        ASSERT_GT(dividerAt, 0) << round;
        QWidget *controls = layout->itemAt(dividerAt - 1)->widget();
        ASSERT_TRUE(controls);
        EXPECT_TRUE(controls->findChild<ZavorizDropdownButton *>(QStringLiteral("addLapColumn"))) << round;
        laps->removeColumn(QStringLiteral("avgHr"));
    }
}

namespace {

// Types `text` into the header's notes dialog and presses "Save"; done once the save is.
bool saveNotesThroughDialog(TrainingSessionDetailsWithQuery &view, const QString &text)
{
    auto *header = view.findChild<SessionMetadataHeader *>();
    if (!header)
        return false;
    // The future stays open as long as the dialog does. It is kept to find out when the save is
    // over.
    QFuture<void> edited = header->editNotes();
    QPlainTextEdit *field = nullptr;
    // The dialog may be part of the page's window or a window of its own, so both are searched
    // until the field turns up.
    if (!waitUntil([&] {
            field = view.window()->findChild<QPlainTextEdit *>(QStringLiteral("notesEdit"));
            if (!field)
                for (QWidget *top : QApplication::topLevelWidgets())
                    if ((field = top->findChild<QPlainTextEdit *>(QStringLiteral("notesEdit"))))
                        break;
            return field != nullptr;
        }))
        return false;
    field->setPlainText(text);
    QAbstractButton *save = nullptr;
    // Searches the window that holds the field, wherever the dialog was opened.
    for (QAbstractButton *button : field->window()->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("Save"))
            save = button;
    if (!save)
        return false;
    save->click();
    // A finished future means that the attempt is over, not that it worked: a save the store
    // refuses also ends here with true, and the caller has to check the outcome.
    return waitUntil([&] { return edited.isFinished(); });
}

} // namespace

TEST_F(SessionDetailsView, EditedNotesAreStoredAndShownAtOnce)
{
    auto view = open(session.id);
    // Seven lines, two more than the header shows, so the stored text and the shown text have to
    // differ.
    ASSERT_TRUE(saveNotesThroughDialog(*view, QStringLiteral("1\n2\n3\n4\n5\n6\n7")));
    // Reads the row itself, so that the stored notes are checked apart from what the page shows.
    const auto rows =
        db.select(QStringLiteral("SELECT notes FROM training_sessions WHERE id = ?"), {Value(session.id)})
            .result();
    EXPECT_EQ(rows.at(0).value(QStringLiteral("notes")).toQString(), QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    // The header may be updated after the save has finished, so its text is waited for. It is
    // looked up again each time in case it was made anew.
    ASSERT_TRUE(
        waitUntil([&] { return view->findChild<SessionMetadataHeader *>()->shownNotes().startsWith('1'); }));
    QCoreApplication::processEvents();
    // The first five lines stay and the ellipsis follows the fifth directly, without a line of its
    // own.
    EXPECT_EQ(view->findChild<SessionMetadataHeader *>()->shownNotes(),
              QStringLiteral("1\n2\n3\n4\n5") + QChar(0x2026));
    ZavorizToaster *toaster = ZavorizToaster::of(view.get());
    EXPECT_EQ(toaster->description(), QStringLiteral("Session Notes updated."));
}

// The notes are edited in the kit's outlined field (its rounded border in either theme), three
// lines high at first and growing with the text; "Cancel" keeps the stored notes.
TEST_F(SessionDetailsView, TheNotesDialogHoldsAnOutlinedFieldThatGrowsWithItsText)
{
    auto view = open(session.id);
    auto *header = view->findChild<SessionMetadataHeader *>();
    ASSERT_NE(header, nullptr);
    // Not waited for here: it finishes only when the dialog is closed, which happens further down.
    QFuture<void> edited = header->editNotes();
    ZavorizDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = ZavorizDialog::topmost(view.get())) != nullptr; }));
    QPlainTextEdit *notes = dialog->findChild<QPlainTextEdit *>(QStringLiteral("notesEdit"));
    ASSERT_NE(notes, nullptr);
    KitTextField *field = nullptr;
    // Climbs from the inner editor to the first ancestor that is the kit's field. The loop ends
    // with null at the top window if there is none.
    for (QWidget *w = notes->parentWidget(); w && !field; w = w->parentWidget())
        field = qobject_cast<KitTextField *>(w);
    ASSERT_NE(field, nullptr) << "the notes field is not the kit's outlined field";
    EXPECT_TRUE(field->isMultiline());
    // The dialog opens with the stored notes in the field, not with an empty one.
    EXPECT_EQ(field->text(), session.notes);
    // An empty field shows the smallest size: three lines although it has no text. Its height is
    // kept to compare with the ten lines entered next.
    notes->setPlainText(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(field->visibleLines(), 3);
    const int empty = field->fieldHeight();
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("line %1").arg(i);
    notes->setPlainText(lines.join(QLatin1Char('\n')));
    QCoreApplication::processEvents();
    EXPECT_EQ(field->visibleLines(), 10);
    EXPECT_GT(field->fieldHeight(), empty);
    for (QAbstractButton *button : dialog->actionButtons())
        if (button->text() == QStringLiteral("Cancel"))
            button->click();
    // Cancelling finishes the future as well, so code that waits for the edit is not left hanging.
    ASSERT_TRUE(waitUntil([&] { return edited.isFinished(); }));
    const auto rows =
        db.select(QStringLiteral("SELECT notes FROM training_sessions WHERE id = ?"), {Value(session.id)})
            .result();
    // The dialog held ten new lines when it was cancelled, and none of them may have reached the
    // store.
    EXPECT_EQ(rows.at(0).value(QStringLiteral("notes")).toQString(), session.notes);
}

// Five lines are lines as drawn: one long paragraph wraps, and its fifth line ends in an ellipsis.
TEST_F(SessionDetailsView, ALongParagraphOfNotesShowsFiveWrappedLinesEndingInAnEllipsis)
{
    auto view = open(session.id);
    QStringList words;
    // 400 words without a line break, so the breaks in the shown text can only come from wrapping.
    for (int i = 0; i < 400; ++i)
        words << QStringLiteral("tempo%1").arg(i);
    const QString notes = words.join(QLatin1Char(' '));
    ASSERT_TRUE(saveNotesThroughDialog(*view, notes));
    ASSERT_TRUE(waitUntil([&] {
        return view->findChild<SessionMetadataHeader *>()->shownNotes().startsWith(QLatin1String("tempo0"));
    }));
    QCoreApplication::processEvents();
    auto *header = view->findChild<SessionMetadataHeader *>();
    auto *label = header->findChild<QLabel *>(QStringLiteral("sessionNotes"));
    ASSERT_NE(label, nullptr);
    const QString shown = header->shownNotes();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Four breaks make five lines.
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 4) << shown.toStdString();
    const QFontMetrics metrics(label->font());
    // Measured in the label's own font. A line wider than the label would be wrapped again when
    // drawn and give more than five lines.
    for (const QString &line : shown.split(QLatin1Char('\n')))
        EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
    // What is shown is the start of the notes.
    QString flat = shown;
    // Undoes the shortening: the ellipsis is cut off and the wrap breaks become spaces again. What
    // is left has to match the beginning of the notes, even if the cut falls inside a word.
    flat.chop(1);
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    EXPECT_TRUE(notes.startsWith(flat.simplified())) << flat.toStdString();
    zavoriz::testing::saveScreenshot(*header, QStringLiteral("session_details_long_notes"));
}

TEST_F(SessionDetailsView, NotesTheStoreRefusesAreReportedAndTheOldNotesStay)
{
    // A store that cannot write: the database itself refuses every change of a session.
    db.execute(QStringLiteral("CREATE TRIGGER refuse_notes BEFORE UPDATE ON training_sessions "
                              "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"))
        .waitForFinished();
    // Opening only reads, so the trigger does not get in the way; it acts when the notes are
    // updated.
    auto view = open(session.id);
    // Taken from the page before the attempt, since the header may show a shortened form of the
    // stored notes.
    const QString before = view->findChild<SessionMetadataHeader *>()->shownNotes();
    // Succeeds although the write is refused, because the helper only waits for the attempt to
    // end.
    ASSERT_TRUE(saveNotesThroughDialog(*view, QStringLiteral("lost?")));
    ZavorizToaster *toaster = ZavorizToaster::of(view.get());
    ASSERT_TRUE(waitUntil([&] { return toaster->isShowingToast(); }));
    EXPECT_EQ(toaster->title(), QStringLiteral("Error"));
    EXPECT_TRUE(toaster->description().startsWith(QStringLiteral("Failed to update Notes: ")))
        << toaster->description().toStdString();
    // The reason given by the database has to reach the user, not only the general message.
    EXPECT_TRUE(toaster->description().contains(QStringLiteral("disk is full")))
        << toaster->description().toStdString();
    EXPECT_EQ(toaster->borderColor(), snackbarColor(SnackbarType::Error));
    const auto rows =
        db.select(QStringLiteral("SELECT notes FROM training_sessions WHERE id = ?"), {Value(session.id)})
            .result();
    // Both places are checked: the stored notes are unchanged, and the page has not kept the text
    // that could not be saved.
    EXPECT_EQ(rows.at(0).value(QStringLiteral("notes")).toQString(), session.notes);
    EXPECT_EQ(view->findChild<SessionMetadataHeader *>()->shownNotes(), before);
}

TEST(TimeInZone, SharesComeFromWholeSeconds)
{
    // Each zone has a name and two bounds, and the times are matched to the zones by name.
    // "Renamed" has no time recorded and still gets a bar.
    const std::vector<HeartRateZone> zones{{"Zone 1", 100, 119}, {"Zone 2", 120, 139}, {"Renamed", 140, 160}};
    const ZoneDurations times{{QStringLiteral("Zone 1"), std::chrono::seconds(750)},
                              {QStringLiteral("Zone 2"), std::chrono::milliseconds(900)}};
    const auto bars = heartRateZoneBars(times, std::chrono::minutes(50), zones);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].label, QStringLiteral("Zone 1 (100-119)"));
    // 750 s of 50 minutes (3000 s) is 25%. The heart-rate and power graphs write the share
    // differently: a whole percent after two spaces here, one decimal in brackets below.
    EXPECT_EQ(zoneTimeText(bars[0], ZoneGraphKind::HeartRate), QStringLiteral("00:12:30  25%"));
    EXPECT_EQ(bars[1].percentage, 0.0) << "0.9 s counts as no second";
    EXPECT_EQ(zoneTimeText(bars[2], ZoneGraphKind::Power), QStringLiteral("00:00:00 (0.0%)"));
    // A total of half a second is zero whole seconds, so the share has to be 0 and must not come
    // from a division by zero.
    EXPECT_EQ(heartRateZoneBars(times, std::chrono::milliseconds(500), zones)[0].percentage, 0.0);
    // Power bounds are shown as whole percents: 55.4 becomes 55.
    const auto power = powerZoneBars({}, std::chrono::minutes(50), {{"Z1", 0, 55.4}});
    EXPECT_EQ(power[0].label, QStringLiteral("Z1 (0-55%)"));
    const auto pace =
        paceZoneBars({}, std::chrono::minutes(50), {{"Easy", 6.0, 5.5}, {"Steady", 6.07, 5.02}});
    // Pace bounds keep one decimal: 6.07 becomes 6.1 and 5.02 becomes 5.0. The slower bound comes
    // first.
    EXPECT_EQ(pace[0].label, QStringLiteral("Easy (6.0-5.5)"));
    EXPECT_EQ(pace[1].label, QStringLiteral("Steady (6.1-5.0)")); // decimal minutes, as the zones are set
    // Each bar names its zone as the athlete set it, the top one too (the time above its upper
    // bound counts in it all the same).
    EXPECT_EQ(bars[2].label, QStringLiteral("Renamed (140-160)"));
    EXPECT_EQ(
        heartRateZoneBars({}, std::chrono::minutes(50), AthleteSettings::defaultSettings().heartRateZones)
            .back()
            .label,
        QStringLiteral("Zone 5 (172-180)"));
}

TEST_F(SessionDetailsView, TypedTagsAndKindsFromTheMenu)
{
    auto view = open(session.id);
    auto *tags = view->findChild<TagsSection *>();
    ASSERT_TRUE(tags);
    // Taken before the tag is made, because the id of a new kind contains the time of its creation
    // in milliseconds.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // Two spaces on purpose: the name has to be kept as typed, and the code made from it gets one
    // underscore per space.
    QFuture<void> added = tags->addTagToSession(QStringLiteral("Long  Run"));
    ASSERT_TRUE(waitUntil([&] { return added.isFinished(); }));
    EXPECT_EQ(ZavorizToaster::of(view.get())->description(),
              QStringLiteral("Tag 'Long  Run' added to session"));
    const auto kinds = db.select(QStringLiteral("SELECT * FROM abstract_tags")).result();
    ASSERT_EQ(kinds.size(), 1u);
    const QString kindId = kinds[0].value(QStringLiteral("id")).toQString();
    EXPECT_TRUE(kindId.startsWith(QStringLiteral("session_"))) << kindId.toStdString();
    EXPECT_TRUE(kindId.endsWith(QStringLiteral("_long__run")));
    // The id is made of "session", the time and the code, joined by underscores, so part 1 is the
    // time. It cannot be earlier than the moment noted above.
    EXPECT_GE(kindId.section(QLatin1Char('_'), 1, 1).toLongLong(), before);
    EXPECT_EQ(kinds[0].value(QStringLiteral("color")).toQString(), QStringLiteral("0xFF3B82F6"));
    EXPECT_EQ(kinds[0].value(QStringLiteral("custom_name")).toQString(), QStringLiteral("Long  Run"));
    // The chip shows the code made from the name, not the name as typed.
    ASSERT_TRUE(waitUntil([&] { return tags->chipNames() == QStringList{QStringLiteral("long__run")}; }));

    // A second kind from the menu, then the first tag's chip removed: only that tag row goes.
    QFuture<void> assigned =
        assignKindToSession(db, session,
                            AbstractTag{QStringLiteral("k2"), QStringLiteral("race"), std::nullopt,
                                        QStringLiteral("zavoriz"), QStringLiteral("#22C55E")});
    Q_UNUSED(assigned);
    insertAbstractTag(db, AbstractTag{QStringLiteral("k2"), QStringLiteral("race"), std::nullopt,
                                      QStringLiteral("zavoriz"), QStringLiteral("#22C55E")})
        .waitForFinished();
    // Nothing here tells the tags block about the second tag; it has to follow the change in the
    // store by itself.
    ASSERT_TRUE(waitUntil([&] { return tags->chipNames().size() == 2; }));
    zavoriz::testing::saveScreenshot(*tags, QStringLiteral("session_details_tags_dark"));
    for (TagChipSquared *chip : tags->findChildren<TagChipSquared *>())
        if (chip->name() == QStringLiteral("long__run")) {
            // Clicks the centre of the chip's close icon, as a user would, since a click elsewhere
            // on the chip is not a removal.
            QTest::mouseClick(chip, Qt::LeftButton, {}, chip->closeIconRect().center());
            // The list of chips was taken before the click, and removing a tag may make the chips
            // again, so the loop must not go on with it.
            break;
        }
    ASSERT_TRUE(waitUntil([&] { return tags->chipNames() == QStringList{QStringLiteral("race")}; }));
    // Removing a tag from a session leaves its kind in place, so both kinds can still be chosen.
    EXPECT_EQ(
        db.select(QStringLiteral("SELECT COUNT(*) AS n FROM abstract_tags")).result()[0].value("n").toInt(),
        2);
}

// The menu names each kind by its custom name, else its type code, with a dot in its colour (a
// colour text that does not read is blue); a kind chosen there tags the session from its start
// to its start.
TEST_F(SessionDetailsView, TagMenuNamesKindsInTheirColours)
{
    auto view = open(session.id);
    auto *tags = view->findChild<TagsSection *>();
    ASSERT_TRUE(tags);
    // The first kind has no custom name and a readable colour; the second has a custom name and a
    // colour that is not in hex form, which leads to the blue.
    const std::vector<AbstractTag> kinds{
        AbstractTag{QStringLiteral("k1"), QStringLiteral("race"), std::nullopt, QStringLiteral("zavoriz"),
                    QStringLiteral("#22C55E")},
        AbstractTag{QStringLiteral("k2"), QStringLiteral("easy"), QStringLiteral("Easy"),
                    QStringLiteral("zavoriz"), QStringLiteral("red")}};
    // The dialog entry comes first and the kinds follow in the order given, so two kinds make
    // three entries.
    const QList<ZavorizMenuItem> items = tags->tagMenuItems(kinds);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].label, QStringLiteral("Open tag dialog"));
    EXPECT_EQ(items[1].label, QStringLiteral("race"));
    EXPECT_EQ(items[2].label, QStringLiteral("Easy"));
    EXPECT_EQ(items[1].iconColor, QColor::fromRgba(0xFF22C55E));
    EXPECT_EQ(items[2].iconColor, QColor::fromRgba(0xFF3B82F6));

    // Runs the entry's action directly, without opening the menu.
    items[1].action();
    ASSERT_TRUE(waitUntil([&] {
        return ZavorizToaster::of(view.get())->description() == QLatin1String("Tag 'race' assigned.");
    }));
    const auto rows = db.select(QStringLiteral("SELECT * FROM tags WHERE abstract_tag_id = 'k1'")).result();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("end_time")).toQString(),
              rows[0].value(QStringLiteral("start_time")).toQString());
}

TEST_F(SessionDetailsView, ATagTheStoreRefusesSaysWhy)
{
    auto view = open(session.id);
    auto *tags = view->findChild<TagsSection *>();
    ASSERT_TRUE(tags);
    // Dropped only after the page has loaded, so the page itself opens normally and the adding is
    // what fails.
    db.execute(QStringLiteral("DROP TABLE abstract_tags")).waitForFinished();
    QFuture<void> added = tags->addTagToSession(QStringLiteral("Race"));
    // The future finishes without an error even when the store refuses; the user learns of the
    // failure from the message.
    ASSERT_TRUE(waitUntil([&] { return added.isFinished(); }));
    ASSERT_TRUE(waitUntil([&] { return ZavorizToaster::of(view.get())->isShowingToast(); }));
    EXPECT_TRUE(
        ZavorizToaster::of(view.get())->description().startsWith(QStringLiteral("Failed to add tag: ")))
        << ZavorizToaster::of(view.get())->description().toStdString();
    // The failed tag must not have cost the session its row.
    EXPECT_EQ(db.select(QStringLiteral("SELECT COUNT(*) AS n FROM training_sessions"))
                  .result()[0]
                  .value("n")
                  .toInt(),
              1);
}

// The athlete settings arrive a moment after the page opens. Only the blocks that read them are
// made again: a tag being typed, the chosen lap columns and the tags block itself stay.
// The zone graphs label their zones from the application's athlete settings, as the settings
// pages change them: a page opened again after the zones changed shows the new bounds, also when
// its controller (kept from the first opening) loaded the old ones.
TEST_F(SessionDetailsView, TheZonesComeFromTheApplicationsAthleteSettings)
{
    AthleteSettings changed = AthleteSettings::defaultSettings();
    ASSERT_FALSE(changed.heartRateZones.empty());
    // Only the first zone's upper bound changes, so its label is enough to tell the two sets of
    // settings apart.
    changed.heartRateZones.front().upperBound = 99;
    const QString expected = QStringLiteral("%1 (%2-99)")
                                 .arg(changed.heartRateZones.front().name)
                                 .arg(changed.heartRateZones.front().lowerBound);
    ServiceRegistry::instance().registerNow<AthleteSettingsNotifier>(
        std::make_shared<AthleteSettingsNotifier>(AthleteSettings::defaultSettings()));
    // Takes the settings out of the registry on every way out of the test, a failed ASSERT
    // included. It goes by type, so it also covers the second object registered further down.
    struct Unregister {
        ~Unregister() { ServiceRegistry::instance().unregister<AthleteSettingsNotifier>(); }
    } unregister;
    // There are two zone graphs on the page, so the right one is picked by the name of its first
    // bar. An empty text means that no such graph was found, which cannot match the expected
    // label.
    const auto firstLabel = [](const QWidget &root) {
        for (const TimeInZoneGraph *graph : root.findChildren<TimeInZoneGraph *>())
            if (!graph->bars().empty() && graph->bars().front().name == QStringLiteral("Zone 1"))
                return graph->bars().front().label;
        return QString();
    };
    {
        // The inner block destroys this page before the next one opens, while its controller stays
        // in the registry with the old zones.
        auto first = open(session.id); // the controller loads the defaults from the file
        ASSERT_EQ(first->state(), TrainingSessionDetailsWithQuery::State::Shown);
        // Shows that the expected label is not there yet, so finding it later is due to the
        // change.
        EXPECT_NE(firstLabel(*first), expected);
    }
    // The settings pages change the zones (the application's settings, not the file the
    // controller read).
    ServiceRegistry::instance().unregister<AthleteSettingsNotifier>();
    ServiceRegistry::instance().registerNow<AthleteSettingsNotifier>(
        std::make_shared<AthleteSettingsNotifier>(changed));
    // Gets the same controller as the first page, with the defaults it loaded, so the new bound
    // can only come from the registered settings.
    auto again = open(session.id);
    ASSERT_EQ(again->state(), TrainingSessionDetailsWithQuery::State::Shown);
    EXPECT_EQ(firstLabel(*again), expected);
}

// The summary's units are the application's athlete settings' too, in which the session was
// read: a controller that loaded miles earlier does not label a session read in metres "mi".
TEST_F(SessionDetailsView, TheUnitsComeFromTheApplicationsAthleteSettings)
{
    ServiceRegistry::instance().registerNow<AthleteSettingsNotifier>(
        std::make_shared<AthleteSettingsNotifier>(AthleteSettings::defaultSettings()));
    struct Unregister {
        ~Unregister() { ServiceRegistry::instance().unregister<AthleteSettingsNotifier>(); }
    } unregister;
    AthleteSettings miles = AthleteSettings::defaultSettings();
    miles.speedUnit = SpeedUnit::Miles;
    // Registered under the session's id before the page opens, so the page takes this controller,
    // which answers in miles, and does not make its own.
    ServiceRegistry::instance().registerNow<TrainingSessionDetailsController>(
        std::make_shared<TrainingSessionDetailsController>(
            session, [miles] { return QtFuture::makeReadyFuture(miles); }),
        session.id);
    auto view = open(session.id);
    ASSERT_EQ(view->state(), TrainingSessionDetailsWithQuery::State::Shown);
    QStringList figures;
    // The figure is found by its accessible name, which holds label, value and unit in one text.
    for (const CompactLabeledData *figure : view->findChildren<CompactLabeledData *>())
        if (figure->accessibleName().startsWith(QStringLiteral("Distance: ")))
            figures << figure->accessibleName();
    // Comparing the whole list also proves that there is exactly one distance on the page. The
    // stored metres are divided by 1000 and written with two decimals.
    EXPECT_EQ(
        figures,
        QStringList{
            QStringLiteral("Distance: %1 km").arg(session.totalDistance.value_or(0) / 1000.0, 0, 'f', 2)});
}

TEST_F(SessionDetailsView, TheSettingsArrivingKeepsWhatTheUserIsDoing)
{
    // A promise that is started but not finished keeps the settings pending until the test
    // delivers them, so the page can be examined while it waits.
    auto settings = std::make_shared<QPromise<AthleteSettings>>();
    settings->start();
    ServiceRegistry::instance().registerNow<TrainingSessionDetailsController>(
        std::make_shared<TrainingSessionDetailsController>(session,
                                                           [settings] { return settings->future(); }),
        session.id);
    // Built from the session directly, without the query, since open() would wait for settings
    // that have not been sent.
    TrainingSessionDetails details(session, db);
    details.resize(1100, 1500);
    details.show();
    ASSERT_TRUE(details.controller().isLoadingAthleteSettings());
    EXPECT_TRUE(details.findChildren<TimeInZoneGraph *>().isEmpty()) << "the zones wait for the settings";
    // In place of each zone graph, the busy bike, centred in the page's column.
    QCoreApplication::processEvents();
    const QList<ZavorizIconSvgAnimated *> busy = details.findChildren<ZavorizIconSvgAnimated *>();
    // One for heart rate and one for pace.
    ASSERT_EQ(busy.size(), 2);
    for (const ZavorizIconSvgAnimated *icon : busy) {
        const QWidget *column = icon->parentWidget();
        // Half-pixel centres are rounded to whole pixels, so a difference of one is allowed.
        EXPECT_LE(std::abs(icon->geometry().center().x() - column->rect().center().x()), 1);
    }

    // Held in QPointers, which turn null if the block or its field is deleted, so the checks after
    // the update can tell a kept widget from a new one that looks the same.
    QPointer<TagsSection> tags = details.findChild<TagsSection *>();
    ASSERT_TRUE(tags);
    QPointer<TagInputField> field = tags->findChild<TagInputField *>();
    ASSERT_TRUE(field);
    field->expand();
    // Typed but not confirmed: this text exists only in the input field and would be lost if the
    // field were made again.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("hil"));
    auto *laps = details.findChild<SessionLapsTable *>();
    ASSERT_TRUE(laps);
    // A choice made by the user that is stored in the table widget; a new table would show the
    // column again.
    laps->removeColumn(QStringLiteral("avgHr"));
    const QStringList columns = laps->visibleColumnIds();

    AthleteSettings miles = AthleteSettings::defaultSettings();
    // Miles, so that the arriving settings really change something the kept lap table has to show.
    miles.speedUnit = SpeedUnit::Miles;
    settings->addResult(miles);
    settings->finish();
    ASSERT_TRUE(waitUntil([&] { return !details.controller().isLoadingAthleteSettings(); }));
    QCoreApplication::processEvents(); // the new blocks are shown
    // Carries out pending deletions, so a replaced widget is really gone before the pointers are
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(details.findChildren<TimeInZoneGraph *>().size(), 2);
    ASSERT_FALSE(tags.isNull()) << "the tags block was made again";
    ASSERT_FALSE(field.isNull());
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("hil"));
    // The table is the same widget as before, yet its titles below have changed to mph, so the
    // unit was updated in place.
    EXPECT_EQ(details.findChild<SessionLapsTable *>(), laps);
    EXPECT_EQ(laps->visibleColumnIds(), columns);
    QStringList headers;
    for (int c = 0; c < laps->table()->columnCount(); ++c)
        headers << laps->table()->horizontalHeaderItem(c)->text();
    EXPECT_TRUE(headers.contains(QStringLiteral("Avg Speed (mph)"))) << headers.join(',').toStdString();
    // The blocks made again have to return to their own places, not to the end of the page.
    EXPECT_EQ(details.sectionHeadings(), (QStringList{"TAGS", "NOTES", "DETAILED METRICS", "TRAINING DATA",
                                                      "HEART RATE ZONES", "PACE ZONES", "LAPS"}));
}
