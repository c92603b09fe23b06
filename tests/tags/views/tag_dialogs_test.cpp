/*
 * Drives the tag dialogs as a user would, against a real database in a temporary directory, and
 * then reads the tables back to see what was stored. The path runs from a view or its controller
 * through an asynchronous write to a callback, a toast or a closing dialog, so a test waits with
 * finishes or eventually before it checks the outcome. Failures are provoked by SQL triggers that
 * abort the write. Kinds are the definitions a user can pick from; tags are their uses on a day or
 * a session, and the tests check both tables. Screenshots switch the application's theme, which is
 * why a call that sets it again often follows them.
 */
#include "tags/views/assign_tag_dialog.h"
#include "tags/views/color_picker_panel.h"
#include "tags/views/create_abstract_tag_dialog.h"
#include "tags/views/similar_sessions_dialog.h"
#include "tags/views/tag_list_dialog.h"
#include "tags/views/tag_views_test_support.h"

#include "common_components/views/eliding_label.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/database.h"
#include "tags/abstract_tag.h"
#include "tags/abstract_tag_editor.h"
#include "tags/assign_tag_controller.h"
#include "tags/similar_sessions_controller.h"
#include "tags/tag_entity.h"
#include "tags/tag_list_controller.h"
#include "tags/tags_test_support.h"
#include "support/log_capture.h"
#include "training/data/save_training_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::eventually;
using testing::finishes;
using testing::ViewHost;

// The type code is the lower-cased name, so "Race" is stored with the code "race". The editor
// writes the code as "Race" instead, which lets a test tell a row saved by the editor from one
// inserted here.
AbstractTag kind(const QString &id, const QString &name, const QString &color = QStringLiteral("0xff2196f3"),
                 const QString &integration = QStringLiteral("zavoriz"))
{
    return AbstractTag{id, name.toLower(), name, integration, color};
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// database in a directory of its own.
class TagDialogs : public ::testing::Test {
protected:
    // The theme belongs to the application and outlives a single test, so it is set afresh before
    // each one.
    void SetUp() override { applyApplicationTheme(false); }

    // result() blocks until the query is done, so these two helpers read the stored rows without
    // running the event loop.
    std::vector<AbstractTag> kinds() { return getAbstractTagRows(db).result(); }
    std::vector<TypedTag> tags() { return getAllTypedTags(db).result(); }
    // Stores four kinds whose colours use four notations: "#" with alpha, "0x", decimal and "#"
    // without alpha. Tests pick them by index in this order, from 0 for Race to 3 for workout, so
    // a change of order here breaks them. The last one has no custom name, which the editor test
    // needs.
    void addKinds()
    {
        insertAbstractTag(db, kind(QStringLiteral("custom_Race"), QStringLiteral("Race"), QStringLiteral("#ff2196f3"))).waitForFinished();
        insertAbstractTag(db, kind(QStringLiteral("custom_Sick"), QStringLiteral("Sick"), QStringLiteral("0xffe91e63"))).waitForFinished();
        insertAbstractTag(db, AbstractTag{QStringLiteral("tag_generic_sauna"), QStringLiteral("tag_generic_sauna"), QStringLiteral("sauna"),
                                          QStringLiteral("oura"), QStringLiteral("4294198070")})
            .waitForFinished();
        insertAbstractTag(db, AbstractTag{QStringLiteral("workout"), QStringLiteral("workout"), std::nullopt,
                                          QStringLiteral("zavoriz"), QStringLiteral("#808080")})
            .waitForFinished();
    }
    // Waits for a dialog to appear over the window, since it may need the event loop to get there.
    // On a timeout the result is null, so callers should assert on it before use.
    ZavorizDialog *dialogOver(QWidget *window)
    {
        ZavorizDialog *found = nullptr;
        eventually([&] { return (found = ZavorizDialog::topmost(window)) != nullptr; });
        return found;
    }
    // Clicks the first action button whose text matches exactly. A missing label is recorded as a
    // failure, but the test goes on.
    void press(ZavorizDialog *dialog, const QString &label)
    {
        for (QAbstractButton *b : dialog->actionButtons())
            if (b->text() == label) {
                b->click();
                // Returning right after the click keeps the loop away from the buttons of a dialog
                // that the click may have closed.
                return;
            }
        ADD_FAILURE() << "no button " << label.toStdString();
    }

    // Declared before the database on purpose: members are destroyed in reverse order, so the
    // database goes first and its directory is removed afterwards.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(TagDialogs, CreatingRaceStoresTheCustomKindInTheDefaultBlue)
{
    ViewHost host(700, 640);
    int closed = 0, saved = 0;
    // No kind is passed, so the view creates one. The two counters tell the closing callback from
    // the saved callback.
    auto *view = new AddTagView(db, [&] { ++closed; }, std::nullopt, [&] { ++saved; });
    host.layout->addWidget(view);
    EXPECT_EQ(view->title(), QStringLiteral("Add Tag"));
    EXPECT_EQ(view->saveButton()->text(), QStringLiteral("Create"));
    EXPECT_EQ(view->foreignNote(), nullptr);
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_editor"));

    view->nameField()->setText(QStringLiteral("Race"));
    ASSERT_TRUE(finishes(view->save()));
    // The closing callback may need another turn of the event loop after the save has finished, so
    // it is awaited and not checked at once.
    ASSERT_TRUE(eventually([&] { return closed == 1; }));
    EXPECT_EQ(saved, 1);
    const std::vector<AbstractTag> stored = kinds();
    ASSERT_EQ(stored.size(), 1u);
    // The id is "custom_" followed by the name, and the type code keeps the capital letter. The
    // colour was never touched, so this is the editor's default, written as "#" with alpha first.
    EXPECT_EQ(stored[0], (AbstractTag{QStringLiteral("custom_Race"), QStringLiteral("Race"), QStringLiteral("Race"),
                                      QStringLiteral("zavoriz"), QStringLiteral("#ff2196f3")}));
}

TEST_F(TagDialogs, CreatingAnExistingNameOverwritesThatKindWithThePickedColour)
{
    // The stored kind has the id that the editor derives from the name "Race", but another
    // integration and colour, so the overwrite shows in both fields.
    insertAbstractTag(db, kind(QStringLiteral("custom_Race"), QStringLiteral("Race"), QStringLiteral("4294198070"),
                               QStringLiteral("oura")))
        .waitForFinished();
    ViewHost host(700, 640);
    auto *view = new AddTagView(db, [] {});
    host.layout->addWidget(view);
    view->nameField()->setText(QStringLiteral("Race"));
    view->picker()->setColor(QColor(255, 0, 0));
    EXPECT_EQ(view->picker()->rgbText(), QStringLiteral("RGB 255, 0, 0"));
    EXPECT_EQ(view->picker()->hsvText(), QStringLiteral("HSV 0°, 100%, 100%"));
    // The signal is emitted by hand to stand in for a user's pick, so the editor hears of the
    // colour whether or not setColor announces it.
    emit view->picker()->colorChanged(view->picker()->color());
    ASSERT_TRUE(finishes(view->save()));
    const std::vector<AbstractTag> stored = kinds();
    // Still one row: the same name leads to the same id, so the save replaces the oura kind and
    // makes it one of the app's own. Red 255, 0, 0 becomes "#ffff0000", the first ff being the
    // alpha.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (AbstractTag{QStringLiteral("custom_Race"), QStringLiteral("Race"), QStringLiteral("Race"),
                                      QStringLiteral("zavoriz"), QStringLiteral("#ffff0000")}));
}

TEST_F(TagDialogs, EditorRefusesABlankNameAndStoresNothing)
{
    AbstractTagEditor editor(db, std::nullopt);
    // A name of spaces alone counts as blank. The refusal still finishes the future, so callers
    // have to look at error() to learn that nothing was saved.
    ASSERT_TRUE(finishes(editor.save(QStringLiteral("   "), QColor(Qt::red))));
    EXPECT_EQ(editor.error(), QStringLiteral("Please enter a tag name"));
    EXPECT_TRUE(kinds().empty());
}

TEST_F(TagDialogs, EditingKeepsTheIdAndAForeignKindKeepsItsTypeCode)
{
    insertAbstractTag(db, kind(QStringLiteral("custom_Race"), QStringLiteral("Race"), QStringLiteral("#2196f3"))).waitForFinished();
    AbstractTagEditor own(db, kinds()[0]);
    // Six digits carry no alpha and are read as opaque, which is why the save below writes
    // "#ff2196f3" for what was "#2196f3".
    EXPECT_EQ(own.initialColor().rgba(), 0xFF2196F3u);
    ASSERT_TRUE(finishes(own.save(QStringLiteral("Racing"), own.initialColor())));
    // Renaming changes the name and the type code but not the id. Tags refer to their kind by that
    // id, so a new one would cut them off from it.
    EXPECT_EQ(kinds()[0], (AbstractTag{QStringLiteral("custom_Race"), QStringLiteral("Racing"), QStringLiteral("Racing"),
                                       QStringLiteral("zavoriz"), QStringLiteral("#ff2196f3")}));

    const AbstractTag oura{QStringLiteral("tag_generic_sauna"), QStringLiteral("tag_generic_sauna"), QStringLiteral("sauna"),
                           QStringLiteral("oura"), QStringLiteral("4294198070")};
    insertAbstractTag(db, oura).waitForFinished();
    ViewHost host;
    auto *view = new AddTagView(db, [] {}, oura);
    host.layout->addWidget(view);
    // The note appears only for a kind of another integration; the first test sees a null pointer
    // here. The kind can still be renamed and recoloured.
    ASSERT_NE(view->foreignNote(), nullptr);
    EXPECT_EQ(view->foreignNote()->text(), QStringLiteral("Can't edit the tag type code for tags from other integrations"));
    EXPECT_EQ(view->nameField()->text(), QStringLiteral("sauna"));
    view->nameField()->setText(QStringLiteral("Sauna evening"));
    view->picker()->setColor(QColor(0, 150, 136));
    // For 0, 150, 136 the lightness is (150 + 0) / 2 / 255, about 29%, and the hue is 60 * (2 +
    // 136 / 150), about 174 degrees.
    EXPECT_EQ(view->picker()->hslText(), QStringLiteral("HSL 174°, 100%, 29%"));
    emit view->picker()->colorChanged(view->picker()->color());
    ASSERT_TRUE(finishes(view->save()));
    // Index 1, because the renamed custom_Race is still stored as the first row.
    const AbstractTag stored = kinds()[1];
    EXPECT_EQ(stored.id, oura.id);
    EXPECT_EQ(stored.integration, QStringLiteral("oura"));
    EXPECT_EQ(stored.tagTypeCode, QStringLiteral("tag_generic_sauna"));
    EXPECT_EQ(stored.customName, QStringLiteral("Sauna evening"));
    EXPECT_EQ(stored.color, QStringLiteral("#ff009688"));
}

TEST_F(TagDialogs, AFailedSaveShowsItsMessageUnderTheNameAndKeepsIt)
{
    // The trigger aborts every insert of a kind, and SQLite hands its text on as the error
    // message. "disk full" is just that text, so no real disk condition is needed.
    db.execute(QStringLiteral("CREATE TRIGGER no_kinds BEFORE INSERT ON abstract_tags BEGIN SELECT RAISE(ABORT, 'disk full'); END"))
        .waitForFinished();
    ViewHost host;
    int closed = 0;
    auto *view = new AddTagView(db, [&] { ++closed; });
    host.layout->addWidget(view);
    view->nameField()->setText(QStringLiteral("Race"));
    // A failed save finishes its future too; the failure is seen in the field's error text and in
    // the closing callback that never ran.
    ASSERT_TRUE(finishes(view->save()));
    EXPECT_TRUE(view->nameField()->errorText().startsWith(QLatin1String("Failed to create tag: ")));
    EXPECT_TRUE(view->nameField()->errorText().contains(QLatin1String("disk full")));
    EXPECT_EQ(view->nameField()->text(), QStringLiteral("Race"));
    EXPECT_EQ(closed, 0);
}

TEST_F(TagDialogs, TagListShowsNoTagsYetThenTheKindsAndDeletesOnlyWhenConfirmed)
{
    ViewHost host(760, 560);
    auto *dialog = new TagListDialog(db);
    host.layout->addWidget(dialog);
    TagList *list = dialog->list();
    // The rows are loaded asynchronously, so the empty state has to be awaited before the picture
    // is taken.
    ASSERT_TRUE(eventually([&] { return list->shownState() == QLatin1String("empty"); }));
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_list_empty"));

    // The kinds are added while the list is already on screen, so reaching four rows shows that it
    // follows the database without being reopened.
    addKinds();
    // One tag uses custom_Sick, the kind in row 1 that is deleted below. It is there to show what
    // becomes of the tags of a deleted kind.
    insertTag(db, Tag{QStringLiteral("t1"), QStringLiteral("custom_Sick"), QDateTime::currentDateTime(), QDateTime::currentDateTime(),
                      QDateTime::currentDateTime(), QDateTime::currentDateTime(), QStringLiteral("s1"), std::nullopt,
                      QStringLiteral("zavoriz")})
        .waitForFinished();
    ASSERT_TRUE(eventually([&] { return list->rowCount() == 4; }));
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_list_filled"));
    applyApplicationTheme(false);

    list->confirmDelete(1);
    ZavorizDialog *confirm = dialogOver(host.window.get());
    ASSERT_NE(confirm, nullptr);
    press(confirm, QStringLiteral("Cancel"));
    // The cancelled dialog has to be gone before the next one is asked for, or dialogOver could
    // return the old one.
    ASSERT_TRUE(eventually([&] { return ZavorizDialog::topmost(host.window.get()) == nullptr; }));
    EXPECT_EQ(kinds().size(), 4u);

    list->confirmDelete(1);
    confirm = dialogOver(host.window.get());
    ASSERT_NE(confirm, nullptr);
    press(confirm, QStringLiteral("Delete"));
    ASSERT_TRUE(eventually([&] { return list->rowCount() == 3; }));
    // Deleting the kind has taken its tag t1 along, so no tag is left pointing at a kind that no
    // longer exists.
    EXPECT_TRUE(tags().empty());
}

// Shown as the kit dialog of a desktop window (as the dashboard's "Tags" opens it), the list
// leaves room for its kinds: the first rows stand whole, though the kinds arrive after the
// dialog has taken its size.
TEST_F(TagDialogs, TheTagListDialogShowsItsKindsWholeOnADesktopWindow)
{
    addKinds();
    ViewHost host(1000, 800);
    auto *dialog = new TagListDialog(db);
    ZavorizDialog::show(dialog, host.window.get(), {});
    ASSERT_TRUE(eventually([&] { return dialog->list()->rowCount() == 4; }));
    ASSERT_TRUE(eventually([&] {
        // visibleRegion leaves out whatever a parent clips, so equal sizes mean that the row is
        // wholly in sight. Only the first three of the four rows are checked; the last may need
        // scrolling.
        for (int i = 0; i < 3; ++i) {
            QWidget *row = dialog->list()->row(i);
            if (!row || !row->isVisible() || row->visibleRegion().boundingRect().size() != row->size())
                return false;
        }
        return true;
    })) << "shown "
        << dialog->list()->row(0)->visibleRegion().boundingRect().height() << " of "
        << dialog->list()->row(0)->height();
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_list_dialog_desktop"));
    applyApplicationTheme(false);
}

// A kind with a long name keeps its row inside the dialog: the name is shortened, the list
// never scrolls sideways, and the delete button stays in sight.
TEST_F(TagDialogs, ALongNameIsShortenedAndItsDeleteButtonStaysInSight)
{
    const QString longName =
        QStringLiteral("Kind with a rather long name that a narrow dialog cannot show whole");
    // Inserted before the other kinds; the checks below expect it in row 0.
    insertAbstractTag(db, kind(QStringLiteral("custom_long"), longName)).waitForFinished();
    addKinds();
    ViewHost host(1000, 800);
    auto *dialog = new TagListDialog(db);
    ZavorizDialog::show(dialog, host.window.get(), {});
    ASSERT_TRUE(eventually([&] { return dialog->list()->rowCount() == 5; }));
    auto *scroll = dialog->list()->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The rows can exist before they are laid out, so the test waits until some part of the button
    // is visible and only then checks that all of it is.
    ASSERT_TRUE(eventually([&] {
        ZavorizIconButton *button = dialog->list()->deleteButton(0);
        return button && button->isVisible() && !button->visibleRegion().isEmpty();
    }));
    ZavorizIconButton *button = dialog->list()->deleteButton(0);
    EXPECT_EQ(button->visibleRegion().boundingRect().size(), button->size());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    QWidget *row = dialog->list()->row(0);
    // A row wider than the viewport would push its delete button out of sight even with the scroll
    // bar hidden, so the width is checked apart from the bar.
    EXPECT_LE(row->width(), scroll->viewport()->width());
    EXPECT_EQ(row->visibleRegion().boundingRect().width(), row->width());
    auto *title = row->findChild<ElidingLabel *>();
    ASSERT_NE(title, nullptr);
    // The label keeps the full name and offers it as a tooltip, while the text it draws is
    // shortened. All three are checked, since a label that dropped the full text would look the
    // same.
    EXPECT_EQ(title->fullText(), longName);
    EXPECT_NE(title->shownText(), longName);
    EXPECT_EQ(title->toolTip(), longName);
    // The short source stays whole beside the shortened type code.
    bool sawSource = false;
    for (const LabeledData *data : row->findChildren<LabeledData *>()) {
        if (data->name() != QLatin1String("Source"))
            continue;
        sawSource = true;
        // A label at least as wide as its size hint has no need to shorten its text.
        EXPECT_GE(data->width(), data->sizeHint().width());
    }
    // Guards the loop above, which would pass without checking anything if no label were named
    // "Source".
    EXPECT_TRUE(sawSource);
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_list_dialog_long_name"));
    applyApplicationTheme(false);
}

TEST_F(TagDialogs, TheColourPickerFitsTheEditorsWidthOnADesktopWindow)
{
    ViewHost host(1000, 800);
    auto *dialog = new TagListDialog(db);
    ZavorizDialog::show(dialog, host.window.get(), {});
    // With no kind opened before, the button leads to an empty editor in place of the list.
    dialog->toggleButton()->click();
    ASSERT_TRUE(dialog->isShowingEditor());
    auto *scroll = dialog->editor()->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The picker scrolls up and down in its box, never sideways.
    ASSERT_TRUE(eventually([&] {
        // The hidden bar alone is not enough, because content squeezed below its minimum width
        // would hide it as well. Both conditions must hold together once the layout has settled.
        return scroll->isVisible() &&
               scroll->widget()->width() >= scroll->widget()->minimumSizeHint().width() &&
               !scroll->horizontalScrollBar()->isVisible();
    })) << "picker "
        << scroll->widget()->width() << " of " << scroll->widget()->minimumSizeHint().width()
        << ", sideways bar " << scroll->horizontalScrollBar()->isVisible();
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_add_tag_desktop"));
    applyApplicationTheme(false);
}

TEST_F(TagDialogs, AFailedDeleteIsShownInAnErrorToast)
{
    addKinds();
    // Deletes are aborted while inserts still work, so the trigger leaves the four kinds added
    // above in place.
    db.execute(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON abstract_tags BEGIN SELECT RAISE(ABORT, 'locked'); END"))
        .waitForFinished();
    ViewHost host;
    auto *list = new TagList(db, {});
    host.layout->addWidget(list);
    ASSERT_TRUE(eventually([&] { return list->rowCount() == 4; }));
    // Calls the controller directly and so passes over the confirmation dialog. The future
    // finishes despite the failure, which reaches the user as a toast.
    ASSERT_TRUE(finishes(list->controller().deleteKind(QStringLiteral("custom_Race"))));
    ZavorizToaster *toaster = ZavorizToaster::of(list);
    ASSERT_TRUE(eventually([&] { return toaster->isShowingToast(); }));
    EXPECT_EQ(toaster->title(), QStringLiteral("Error"));
    EXPECT_TRUE(toaster->description().contains(QLatin1String("locked")));
    EXPECT_EQ(kinds().size(), 4u);
}

TEST_F(TagDialogs, TappingAKindEditsItAndTheCloseButtonReturnsToTheList)
{
    addKinds();
    ViewHost host(760, 640);
    auto *dialog = new TagListDialog(db);
    host.layout->addWidget(dialog);
    ASSERT_TRUE(eventually([&] { return dialog->list()->rowCount() == 4; }));
    // Row 3 is the workout kind, the one without a custom name.
    dialog->list()->tapRow(3);
    ASSERT_TRUE(dialog->isShowingEditor());
    EXPECT_EQ(dialog->editedTag()->id, QStringLiteral("workout"));
    // A kind without custom name starts the editor with an empty name.
    EXPECT_EQ(dialog->editor()->nameField()->text(), QString());
    // The same button works both ways: it leaves the editor when one is open and otherwise opens
    // one for a new kind.
    dialog->toggleButton()->click();
    EXPECT_FALSE(dialog->isShowingEditor());
    dialog->toggleButton()->click();
    ASSERT_TRUE(dialog->isShowingEditor());
    // The kind edited before must be forgotten here, or saving the new tag would change that kind.
    EXPECT_FALSE(dialog->editedTag().has_value());
    EXPECT_EQ(dialog->editor()->title(), QStringLiteral("Add Tag"));
}

TEST_F(TagDialogs, AssignWithNothingChosenReopensWithTheMessageCommentAndDate)
{
    addKinds();
    ViewHost host(900, 700);
    // The time is not midnight on purpose, so a date cut to its day at any stage would show in the
    // checks below.
    const QDateTime when(QDate(2024, 5, 1), QTime(18, 30));
    std::vector<TagModel> savedTags;
    // The future stands for the whole exchange and not for one dialog: it stays unfinished while
    // the dialog reopens and ends after a successful assign.
    QFuture<void> closed = AssignTagDialog::show(
        host.window.get(), when,
        AssignTagDialogOptions{.onSave = [&](const std::vector<TagModel> &t) { savedTags = t; }, .database = &db});
    ZavorizDialog *first = dialogOver(host.window.get());
    ASSERT_NE(first, nullptr);
    auto *view = qobject_cast<AssignTagView *>(first->content());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(eventually([&] { return view->tagCards().size() == 4; }));
    EXPECT_EQ(view->controller().title(), QStringLiteral("Assign Tag To Date"));
    EXPECT_EQ(view->dateButton()->text(), QStringLiteral("2024-05-01"));
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_assign_day"));
    applyApplicationTheme(false);
    view->commentField()->setText(QStringLiteral("Easy week"));
    // Set in the controller as well as in the field, so the comment is carried over whether or not
    // setText passes it on.
    view->controller().setComment(QStringLiteral("Easy week"));
    press(first, QStringLiteral("Assign"));

    // The first dialog goes; the one that reopens may be given its address, so "another dialog"
    // is one on top while the first is gone or not the first.
    const QPointer<ZavorizDialog> firstAlive(first);
    ZavorizDialog *second = nullptr;
    ASSERT_TRUE(eventually([&] {
        second = ZavorizDialog::topmost(host.window.get());
        return second && (!firstAlive || second != first);
    }));
    auto *again = qobject_cast<AssignTagView *>(second->content());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->errorLabel()->text(), QStringLiteral("Please select a tag to assign"));
    EXPECT_EQ(again->commentField()->text(), QStringLiteral("Easy week"));
    EXPECT_EQ(again->controller().state().date, when);
    EXPECT_FALSE(closed.isFinished());
    EXPECT_TRUE(tags().empty());

    ASSERT_TRUE(eventually([&] { return again->tagCards().size() == 4; }));
    // Sauna is chosen before Race, against the order of the list. The saved tags are expected in
    // the order of choosing.
    again->controller().toggle(again->controller().availableTags()[2]);
    again->controller().toggle(again->controller().availableTags()[0]);
    press(second, QStringLiteral("Assign"));
    ASSERT_TRUE(finishes(closed));
    ASSERT_EQ(savedTags.size(), 2u);
    EXPECT_EQ(savedTags[0].abstractTagId, QStringLiteral("tag_generic_sauna"));
    EXPECT_EQ(savedTags[1].abstractTagId, QStringLiteral("custom_Race"));
    const std::vector<TypedTag> stored = tags();
    ASSERT_EQ(stored.size(), 2u);
    for (const TypedTag &t : stored) {
        EXPECT_EQ(t.tag.startTime, when);
        EXPECT_EQ(t.tag.startDay, when); // not cut to midnight
        EXPECT_EQ(t.tag.comment, QStringLiteral("Easy week"));
        // A tag for a day carries no session, unlike the tags of the session tests below.
        EXPECT_EQ(t.tag.sessionId, std::nullopt);
        EXPECT_EQ(t.tag.integration, QStringLiteral("zavoriz"));
    }
}

TEST_F(TagDialogs, SessionModeShowsTheSessionAndOffersOnlyOtherTrainingHits)
{
    addKinds();
    TrainingSession session{.id = QStringLiteral("s1"), .type = QStringLiteral("RUNNING"), .integration = QStringLiteral("garmin")};
    // The session starts at 07:30 and lasts an hour, while its date field holds midnight of the
    // same day.
    session.startTime = QDateTime(QDate(2024, 5, 1), QTime(7, 30));
    session.endTime = session.startTime.addSecs(3600);
    session.date = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    saveTrainingSession(db, session, true).waitForFinished();
    ViewHost host(900, 700);
    QStringList searched;
    // Stands in for the text search: it notes each text asked for and answers at once with fixed
    // hits. Of the four hits only s2 may be offered, because s1 is the tagged session itself and
    // the other two are not of type training.
    const TagSessionSearch search = [&](const QString &text) {
        searched << text;
        QPromise<ValueList> hits;
        hits.start();
        hits.addResult(ValueList{
            Value::map({{"id", "s1"}, {"resultType", "training"}, {"type", "running"}}),
            Value::map({{"id", "s2"}, {"resultType", "training"}, {"type", "running"}, {"startTime", "2024-04-20T07:00:00.000"}}),
            Value::map({{"id", "2024-04-21"}, {"resultType", "sleep"}}),
            Value::map({{"id", "a1"}, {"resultType", "activity"}}),
        });
        // The promise is local, and a QPromise destroyed unfinished cancels its future, so
        // finish() has to come before the return.
        hits.finish();
        return hits.future();
    };
    QFuture<void> closed = AssignTagDialog::show(host.window.get(), QDateTime(QDate(2024, 5, 1), QTime(7, 30)),
                                                 AssignTagDialogOptions{.sessionId = QStringLiteral("s1"), .database = &db, .search = search});
    ZavorizDialog *dialog = dialogOver(host.window.get());
    ASSERT_NE(dialog, nullptr);
    auto *view = qobject_cast<AssignTagView *>(dialog->content());
    // The stored session and the kinds are both loaded asynchronously, so the test waits for the
    // two together.
    ASSERT_TRUE(eventually([&] { return view->headerTypeLabel()->isVisible() && view->tagCards().size() == 4; }));
    EXPECT_EQ(view->controller().title(), QStringLiteral("Assign Tag To Session"));
    // The stored type "RUNNING" is shown as "Running".
    EXPECT_EQ(view->headerTypeLabel()->text(), QStringLiteral("Running"));
    // The date is fixed by the session, so this mode has no button to change it.
    EXPECT_EQ(view->dateButton(), nullptr);
    view->controller().toggle(view->controller().availableTags()[0]);
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_assign_session"));
    applyApplicationTheme(false);
    press(dialog, QStringLiteral("Assign"));
    ASSERT_TRUE(finishes(closed));

    ZavorizDialog *offer = nullptr;
    // The offer is a dialog of its own, separate from the future checked above, so it is awaited
    // on its own.
    ASSERT_TRUE(eventually([&] { return (offer = ZavorizDialog::topmost(host.window.get())) != nullptr; }));
    // Exactly one search, with the custom name "Race" and not the type code "race" as its text.
    EXPECT_EQ(searched, QStringList{QStringLiteral("Race")});
    auto *similar = offer->content()->findChild<SimilarSessionsDialogView *>();
    ASSERT_NE(similar, nullptr);
    ASSERT_EQ(similar->rowCount(), 1);
    EXPECT_EQ(similar->controller().entries()[0]["id"].toQString(), QStringLiteral("s2"));
    EXPECT_EQ(tags().at(0).tag.sessionId, QStringLiteral("s1"));
}

// Without a search of its own the dialog offers the stored sessions that the app's text search
// finds by the tag's name, the tagged session left out.
TEST_F(TagDialogs, TaggingASessionOffersTheStoredSessionsFoundByTheTagsName)
{
    // The kind's name matches the type of the sessions stored below, which is what lets the search
    // find them.
    insertAbstractTag(db, kind(QStringLiteral("custom_Running"), QStringLiteral("Running")))
        .waitForFinished();
    for (const auto &[id, day] : {std::pair{"s1", QDate(2024, 5, 1)}, std::pair{"s2", QDate(2024, 4, 20)}}) {
        TrainingSession session{.id = QString::fromLatin1(id),
                                .type = QStringLiteral("running"),
                                .integration = QStringLiteral("garmin")};
        session.startTime = QDateTime(day, QTime(7, 30));
        session.endTime = session.startTime.addSecs(3600);
        session.date = QDateTime(day, QTime(0, 0));
        saveTrainingSession(db, session, true).waitForFinished();
    }
    ViewHost host(900, 700);
    QFuture<void> closed =
        AssignTagDialog::show(host.window.get(), QDateTime(QDate(2024, 5, 1), QTime(7, 30)),
                              AssignTagDialogOptions{.sessionId = QStringLiteral("s1"), .database = &db});
    ZavorizDialog *dialog = dialogOver(host.window.get());
    ASSERT_NE(dialog, nullptr);
    auto *view = qobject_cast<AssignTagView *>(dialog->content());
    ASSERT_TRUE(eventually([&] { return view->tagCards().size() == 1; }));
    view->controller().toggle(view->controller().availableTags()[0]);
    press(dialog, QStringLiteral("Assign"));
    ASSERT_TRUE(finishes(closed));

    ZavorizDialog *offer = nullptr;
    ASSERT_TRUE(
        eventually([&] { return (offer = ZavorizDialog::topmost(host.window.get())) != nullptr; }, 10000));
    auto *similar = offer->content()->findChild<SimilarSessionsDialogView *>();
    ASSERT_NE(similar, nullptr);
    // Both sessions are of type running, but s1 is the one just tagged, so s2 alone is left.
    ASSERT_EQ(similar->rowCount(), 1);
    EXPECT_EQ(similar->controller().entries()[0]["id"].toQString(), QStringLiteral("s2"));
    EXPECT_EQ(similar->rowSubtitle(0), QStringLiteral("2024-04-20 07:30"));
    // Closes the offer so that it is not still open when the window goes out of scope.
    offer->dismiss();
}

TEST_F(TagDialogs, TaggingADayNeverSearches)
{
    int searches = 0;
    const TagSessionSearch search = [&](const QString &) {
        ++searches;
        // This empty future is never handed out; the counter has to stay at zero.
        return QFuture<ValueList>();
    };
    TagModel tag{.id = QStringLiteral("t"), .tagTypeCode = QStringLiteral("race")};
    // Each call lacks one half of what a search needs: first the session, then the tags. Either
    // way the answer is an empty list.
    EXPECT_TRUE(findSimilarSessionEntries(search, {tag}, std::nullopt).result().empty());
    EXPECT_TRUE(findSimilarSessionEntries(search, {}, QStringLiteral("s1")).result().empty());
    EXPECT_EQ(searches, 0);
}

TEST_F(TagDialogs, TwoSessionsAndTwoTagsStoreFourRowsAndReportIt)
{
    addKinds();
    ViewHost host(760, 560);
    const std::vector<TagModel> given{
        TagModel{.integration = QStringLiteral("zavoriz"), .comment = QStringLiteral("hot"), .abstractTagId = QStringLiteral("custom_Race")},
        TagModel{.integration = QStringLiteral("zavoriz"), .abstractTagId = QStringLiteral("custom_Sick")},
    };
    // The start times cover the cases a search hit may bring: a QDateTime, ISO text, none at all,
    // and text that is no date.
    const ValueList entries{
        Value::map({{"id", "s2"}, {"type", "running"}, {"startTime", QDateTime(QDate(2024, 5, 1), QTime(18, 30))}}),
        Value::map({{"id", "s3"}, {"type", "cycling"}, {"startTime", "2024-04-28T09:15:00.000"}}),
        Value::map({{"id", "a1"}}),
        Value::map({{"id", "s4"}, {"type", "running"}, {"startTime", "yesterday"}}),
    };
    QFuture<ZavorizDialog::Result> shown =
        ZavorizDialog::show(new SimilarSessionsDialog(db, entries, given), host.window.get(), {});
    ZavorizDialog *dialog = dialogOver(host.window.get());
    auto *view = dialog->content()->findChild<SimilarSessionsDialogView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rowTitle(2), QStringLiteral("Unknown Session"));
    EXPECT_EQ(view->rowSubtitle(2), QStringLiteral("No Date Info"));
    EXPECT_EQ(view->rowSubtitle(3), QStringLiteral("Invalid Date"));
    EXPECT_EQ(view->rowSubtitle(0), QStringLiteral("2024-05-01 18:30"));
    // Nothing is ticked yet, so there is nothing to assign to.
    EXPECT_FALSE(view->assignButton()->isEnabled());
    view->toggleRow(1);
    view->toggleRow(0);
    // The two rows without a usable start time can be ticked like the others; the count below
    // shows whether they receive tags.
    view->toggleRow(2);
    view->toggleRow(3);
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_similar_sessions"));
    applyApplicationTheme(false);
    EXPECT_TRUE(view->assignButton()->isEnabled());
    view->assignButton()->click();
    ASSERT_TRUE(finishes(shown));
    // An assign closes the dialog with a value, true, by which the caller can tell that tags were
    // stored.
    ASSERT_TRUE(shown.result().has_value());
    EXPECT_TRUE(shown.result()->toBool());
    // The toast is looked up from the window because the dialog has closed by now.
    ZavorizToaster *toaster = ZavorizToaster::of(host.window.get());
    EXPECT_EQ(toaster->title(), QStringLiteral("Success"));
    EXPECT_EQ(toaster->description(), QStringLiteral("4 tags assigned to selected sessions."));
    const std::vector<TypedTag> stored = tags();
    // Four rows and not eight: the two tags go to s2 and s3, while a1 and s4 were ticked too but
    // have no readable start time.
    ASSERT_EQ(stored.size(), 4u);
    int onS2 = 0;
    for (const TypedTag &t : stored) {
        if (t.tag.sessionId == QStringLiteral("s2")) {
            ++onS2;
            EXPECT_EQ(t.tag.startTime, QDateTime(QDate(2024, 5, 1), QTime(18, 30)));
            // Here the start day is cut to midnight, whereas the assign dialog for a day keeps
            // 18:30 in the same field.
            EXPECT_EQ(t.tag.startDay, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
        }
        EXPECT_NE(t.tag.sessionId, QStringLiteral("a1"));
    }
    EXPECT_EQ(onS2, 2);
}

// A common tag name finds thousands of sessions (here hundreds): the dialog opens with a first page of rows
// and makes more as the list is scrolled to its end; a row ticked before it was made shows ticked.
TEST_F(TagDialogs, ManySimilarSessionsAreListedAsTheListScrolls)
{
    ViewHost host(760, 560);
    ValueList entries;
    for (int i = 0; i < 400; ++i)
        entries.push_back(Value::map({{"id", QStringLiteral("s%1").arg(i)},
                                      {"type", "running"},
                                      {"startTime", QDateTime(QDate(2020, 1, 1).addDays(i), QTime(7, 0))}}));
    QFuture<ZavorizDialog::Result> shown = ZavorizDialog::show(
        new SimilarSessionsDialog(db, entries, {TagModel{.abstractTagId = QStringLiteral("run")}}),
        host.window.get(), {});
    ZavorizDialog *dialog = dialogOver(host.window.get());
    auto *view = dialog->content()->findChild<SimilarSessionsDialogView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rowCount(), 400);
    // rowCount counts the entries, rowsMade the widgets built so far. The exact page size is left
    // open; it only has to be far below 400.
    EXPECT_LT(view->rowsMade(), 100);
    // The last row has no widget yet, so the tick must be kept apart from the checkboxes and
    // applied when the row is made.
    view->toggleRow(399);
    QScrollBar *bar = view->rowsArea()->verticalScrollBar();
    // Each pass lets the layout settle and then jumps to the end of the bar, whose maximum grows
    // as rows are added. The limit of 200 passes ends the loop if no more rows come.
    for (int i = 0; i < 200 && view->rowsMade() < 400; ++i) {
        QApplication::processEvents();
        bar->setValue(bar->maximum());
    }
    EXPECT_EQ(view->rowsMade(), 400);
    QWidget *rows = view->rowsArea()->widget();
    const QList<ZavorizCheckbox *> boxes = rows->findChildren<ZavorizCheckbox *>();
    ASSERT_EQ(boxes.size(), 400);
    // The checkboxes are expected in row order, so the last one belongs to row 399 and the first
    // to row 0, which was never ticked.
    EXPECT_TRUE(boxes.back()->state());
    EXPECT_FALSE(boxes.front()->state());
    dialog->dismiss();
}

// Storing the tags fails: the dialog stays open with the error shown and logged, nothing stored.
TEST_F(TagDialogs, AFailedAssignToSimilarSessionsIsShownAndStoresNothing)
{
    addKinds();
    // Only inserts into tags are aborted, so the kinds stored above are unaffected.
    db.execute(QStringLiteral("CREATE TRIGGER no_tags BEFORE INSERT ON tags BEGIN SELECT RAISE(ABORT, 'disk full'); END"))
        .waitForFinished();
    ViewHost host(760, 560);
    const std::vector<TagModel> given{
        TagModel{.integration = QStringLiteral("zavoriz"), .abstractTagId = QStringLiteral("custom_Race")}};
    // The second entry is a bare number where a map is expected. It still gets a row, with a title
    // that says so.
    const ValueList entries{
        Value::map({{"id", "s2"}, {"type", "running"}, {"startTime", QDateTime(QDate(2024, 5, 1), QTime(18, 30))}}),
        Value(5)};
    QFuture<ZavorizDialog::Result> shown =
        ZavorizDialog::show(new SimilarSessionsDialog(db, entries, given), host.window.get(), {});
    ZavorizDialog *dialog = dialogOver(host.window.get());
    auto *view = dialog->content()->findChild<SimilarSessionsDialogView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rowTitle(1), QStringLiteral("Invalid Session Data"));
    view->toggleRow(0);
    // Created before the click so that the error is logged while the capture is in place.
    const testing::LogCapture log;
    EXPECT_EQ(view->assignSpinner(), nullptr);
    view->assignButton()->click();
    // Storing has begun (its answer needs the event loop): a spinner stands in the label's place.
    ASSERT_NE(view->assignSpinner(), nullptr);
    EXPECT_FALSE(view->assignSpinner()->isHidden());
    EXPECT_FALSE(view->assignButton()->isEnabled());
    ZavorizToaster *toaster = ZavorizToaster::of(host.window.get());
    // The toast marks the end of the failed write, so the spinner and the button are checked only
    // after it.
    ASSERT_TRUE(eventually([&] { return toaster->title() == QStringLiteral("Error"); }, 10000));
    EXPECT_EQ(view->assignSpinner(), nullptr); // the label is back, so Assign Tags can be pressed again
    EXPECT_TRUE(view->assignButton()->isEnabled());
    EXPECT_TRUE(toaster->description().startsWith(QStringLiteral("Failed to assign tags: ")))
        << toaster->description().toStdString();
    EXPECT_TRUE(toaster->description().contains(QStringLiteral("disk full"))) << toaster->description().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Error assigning tags: ")));
    // An unfinished future means that the dialog is still open, so the user keeps the ticked rows
    // and can try again.
    EXPECT_FALSE(shown.isFinished());
    EXPECT_TRUE(tags().empty());
    dialog->dismiss();
}

} // namespace
} // namespace zavoriz
