// The filter editor, its chips and the dialogs of the saved filters, under a window as the
// widget editors embed them.

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_filter_chip.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_text_field.h"
#include "filter/file_zavoriz_filter_repository.h"
#include "filter/views/filter_input.h"
#include "filter/views/saved_filter_list_dialog.h"
#include "filter/views/zavoriz_filter_save_dialog.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QListWidget>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace zavoriz {
namespace {

using C = QuerableItemFilterComparison;

// Saved filters in memory; saves fail while `failing` is set.
class MemoryFilterRepository final : public AbstractZavorizFilterRepository {
public:
    QList<SavedZavorizFilter> stored;
    bool failing = false;

    QFuture<QList<SavedZavorizFilter>> getFilters() override { return QtFuture::makeReadyFuture(stored); }
    QFuture<void> saveFilter(const QString &name, const ZavorizFilters &filters) override
    {
        // The error travels inside the future instead of being thrown from the call, so the dialog
        // has to handle it where it handles the result.
        if (failing)
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("disk full")));
        stored << SavedZavorizFilter{newTimeBasedUuidText(), name.trimmed(), filters};
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> deleteFilter(const QString &id) override
    {
        stored.removeIf([&id](const SavedZavorizFilter &f) { return f.id == id; });
        return QtFuture::makeReadyFuture();
    }
};

// Two of the three names contain "hr", which the suggestion tests rely on. Changing or reordering
// them changes the expected lists and indexes below.
const QStringList fieldNames{"training.type", "training.hr_avg", "training.hr_max"};

class FilterInputTest : public ::testing::Test {
protected:
    void SetUp() override { applyApplicationTheme(false); }
    void TearDown() override
    {
        // Closes dialogs that a test left open, so the next test does not find them through
        // topmost(). The loop ends because a dismissed dialog is no longer reported as the topmost
        // one.
        while (ZavorizDialog *d = ZavorizDialog::topmost(nullptr))
            d->dismiss();
        QApplication::processEvents();
    }

    // Builds a fresh window around a new editor and may be called several times in a test.
    // Replacing the window deletes the former editor along with it, so pointers to old chips or
    // lists must not be kept. The recorded reports and the repository are not reset.
    FilterInput *make(ZavorizFilters initial = {}, int width = 1000)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 640);
        auto *column = new QVBoxLayout(window.get());
        FilterInput::Options options;
        options.initialFilters = std::move(initial);
        options.onChanged = [this](const ZavorizFilters &filters) {
            reported = filters;
            ++reports;
        };
        // Without a lookup set by the test, training.type offers a duplicate and the text "null"
        // on purpose, so that the clean-up of the values can be seen. Other fields offer nothing.
        options.valueSuggestions = valueSuggestions ? valueSuggestions : [](const QString &field) {
            return QtFuture::makeReadyFuture(field == "training.type" ? QStringList{"run", "null", "ride", "run"} : QStringList{});
        };
        options.repository = &repository;
        options.fieldNames = fieldNames;
        // The window owns the editor as its child, and the fixture keeps a plain pointer to it.
        input = new FilterInput(options, window.get());
        column->addWidget(input);
        column->addStretch(1);
        window->show();
        // Keyboard focus belongs to an active window, and the focus checks in the tests depend on
        // it.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        return input;
    }

    // Sends real key presses, so the editor reacts to each character as it does for a user.
    // Existing text is kept: typing "140" after "training.hr_avg > " completes that entry. Events
    // are processed at the end so that the suggestions are up to date.
    void type(const QString &text)
    {
        input->lineEdit()->setFocus();
        QTest::keyClicks(input->lineEdit(), text);
        QApplication::processEvents();
    }
    void key(Qt::Key k) { QTest::keyClick(input->lineEdit(), k); }

    FilterInput::ValueSuggestions valueSuggestions; // ready values under training.type when none
    std::unique_ptr<QWidget> window;
    FilterInput *input = nullptr;
    MemoryFilterRepository repository;
    ZavorizFilters reported;
    int reports = 0;
};

TEST_F(FilterInputTest, SuggestsFieldsThenOperatorsThenValuesAndEnterAddsTheFilter)
{
    make();
    type("hr");
    EXPECT_EQ(input->suggestions(), (QStringList{"training.hr_avg", "training.hr_max"}));
    EXPECT_TRUE(input->isSuggestionListOpen());
    // Down highlights the first suggestion, and Return then takes it into the text instead of
    // adding a filter.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(input->text(), "training.hr_avg ");
    EXPECT_EQ(input->suggestions(), (QStringList{"=", "!=", "<", ">"}));
    // Index 3 is ">" in the list checked above.
    input->chooseSuggestion(3);
    EXPECT_EQ(input->text(), "training.hr_avg > ");
    EXPECT_EQ(input->currentField(), "training.hr_avg");
    // The entry still lacks a value, so there is nothing to save. The button appears once "140" is
    // typed.
    EXPECT_FALSE(input->isSaveButtonShown());
    type("140");
    EXPECT_TRUE(input->isSaveButtonShown());
    key(Qt::Key_Return);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].dataField(), "training.hr_avg");
    EXPECT_EQ(reported[0].comparison(), C::MoreThan);
    EXPECT_EQ(reported[0].values(), (ValueList{Value("140")}));
    EXPECT_EQ(input->text(), "");
    // A finished entry empties the field and gives up the focus, which is why type() sets the
    // focus again before each text.
    EXPECT_FALSE(input->lineEdit()->hasFocus());
    ASSERT_EQ(input->chips().size(), 1);
    EXPECT_EQ(input->chips()[0]->text(), "training.hr_avg > 140");
}

TEST_F(FilterInputTest, ClickingASuggestionKeepsTheEntryGoingInTheField)
{
    make();
    type("hr");
    auto *list = window->findChild<QListWidget *>("filterSuggestions");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(input->isSuggestionListOpen());
    // Item views receive mouse events on their viewport, and visualItemRect() is given in the
    // viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QApplication::processEvents();
    EXPECT_EQ(input->text(), "training.hr_avg ");
    // The click lands on another widget but must leave the focus in the field, or the user could
    // not simply type on.
    EXPECT_TRUE(input->lineEdit()->hasFocus());
    EXPECT_EQ(input->suggestions(), (QStringList{"=", "!=", "<", ">"}));
    EXPECT_TRUE(input->isSuggestionListOpen());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    QApplication::processEvents();
    EXPECT_EQ(input->text(), "training.hr_avg > ");
    EXPECT_TRUE(input->lineEdit()->hasFocus());
}

TEST_F(FilterInputTest, TheSuggestionPopUpIsAsTallAsItsRowsWithTheFirstAtItsTop)
{
    make();
    // The two texts give lists of different length, two fields and then four operators, so a
    // pop-up with a fixed height would fail one of them.
    for (const QString &text : {QStringLiteral("hr"), QStringLiteral("training.type ")}) {
        SCOPED_TRACE(text.toStdString());
        // Clears the text left by the previous round, because type() adds to what is there.
        input->setText(QString());
        type(text);
        ASSERT_TRUE(input->isSuggestionListOpen());
        const auto *list = window->findChild<QListWidget *>("filterSuggestions");
        ASSERT_NE(list, nullptr);
        const QWidget *popup = list->parentWidget();
        ASSERT_NE(popup, nullptr);
        const int rows = int(input->suggestions().size());
        const QRect first = list->visualItemRect(list->item(0));
        // The first row starts within the pop-up's border, and under the last row there is no
        // more than a few pixels of empty box.
        EXPECT_LE(list->mapTo(popup, first.topLeft()).y(), 4);
        // Measured from the bottom of the last row, with 8 pixels allowed for border and rounding.
        EXPECT_LE(popup->height(), list->mapTo(popup, list->visualItemRect(list->item(rows - 1)).bottomLeft()).y() + 8);
    }
}

TEST_F(FilterInputTest, ValueSuggestionsComeOnceAndAHighlightedOneCompletesTheEntry)
{
    make();
    type("training.type = ");
    // Four values were offered: "null" and the second "run" are gone, and the order is kept.
    EXPECT_EQ(input->suggestions(), (QStringList{"run", "ride"}));
    key(Qt::Key_Down);
    // The highlight starts at -1, so two steps down reach index 1, "ride". Return then adds the
    // filter at once, since the value was the last part needed.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].values(), (ValueList{Value("ride")}));
}

TEST_F(FilterInputTest, ArrowsWrapAroundTheSuggestions)
{
    make();
    type("training");
    ASSERT_EQ(input->suggestions().size(), 3);
    key(Qt::Key_Up);
    EXPECT_EQ(input->highlightIndex(), 1);   // from no highlight: (-1 - 1 + 3) % 3
    key(Qt::Key_Down);
    // From index 1 the two steps go to 2 and then wrap around to 0.
    key(Qt::Key_Down);
    EXPECT_EQ(input->highlightIndex(), 0);
    type("x");   // a change of text drops the highlight
    EXPECT_EQ(input->highlightIndex(), -1);
}

TEST_F(FilterInputTest, ATypedChangeDropsTheHighlightBeforeTheValuesArrive)
{
    // The promise is never finished in this test, so the lookup stays pending while the user types
    // on.
    QPromise<QStringList> values; // the field's values are still being looked up
    valueSuggestions = [&values](const QString &) { return values.future(); };
    make();
    type("training.type ");
    ASSERT_EQ(input->suggestions(), (QStringList{"=", "!=", "<", ">"}));
    key(Qt::Key_Down);
    ASSERT_EQ(input->highlightIndex(), 0);
    // The highlight still stood on the operator "=". Had it survived this change, Return would
    // have taken that row instead of the typed entry.
    type("= ru");
    EXPECT_EQ(input->highlightIndex(), -1);
    key(Qt::Key_Return);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].dataField(), "training.type");
    EXPECT_EQ(reported[0].values(), (ValueList{Value("ru")}));
}

TEST_F(FilterInputTest, EnterTakesShortNumbersButNotShortWords)
{
    make();
    type("hr > 5");
    // A value of one character does not count as a valid entry, so the button stays hidden, yet
    // Return accepts it because it is a number.
    EXPECT_FALSE(input->isSaveButtonShown());
    key(Qt::Key_Return);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].values(), (ValueList{Value("5")}));
    type("type = r");
    key(Qt::Key_Return);
    // Still the single report from the number: the one-letter word was refused and no filter was
    // added.
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(input->isSaveButtonShown());
}

TEST_F(FilterInputTest, EditingAChipReplacesItUnderItsIdAndRemovingItClearsTheEntry)
{
    const ZavorizFilter runs("training.type", C::Equal, {Value("run"), Value("running")}, "f1");
    make({runs, ZavorizFilter("training.hr_avg", C::LessThan, {Value("150")}, "f2")});
    ASSERT_EQ(input->chips().size(), 2);
    // Loads the chip's filter into the field and remembers it as the edited one, so that Return
    // replaces it instead of adding a third.
    input->chips()[0]->editButton()->click();
    EXPECT_EQ(input->text(), "training.type = run,running");
    EXPECT_EQ(input->saveButton()->toolTip(), "Update filter");
    key(Qt::Key_Return);
    ASSERT_EQ(reported.size(), 2u);
    // Id and position both survive the edit. Code that refers to the filter by id keeps working.
    EXPECT_EQ(reported[0].id(), "f1");
    EXPECT_EQ(reported[0].values(), runs.values());
    EXPECT_FALSE(input->editedFilter());

    input->editFilter(reported[1]);
    EXPECT_EQ(input->text(), "training.hr_avg < 150");
    // The filter being edited is the one removed. Keeping its text would leave an update with no
    // filter to apply to, so the entry is cleared with it.
    input->removeFilter("f2");
    EXPECT_EQ(input->text(), "");
    EXPECT_FALSE(input->editedFilter());
    ASSERT_EQ(reported.size(), 1u);
}

TEST_F(FilterInputTest, ASavedFilterLoadedTwiceIsRemovedWithOneChip)
{
    repository.stored << SavedZavorizFilter{"s1", "Runs", {ZavorizFilter("training.type", C::Equal, {Value("run")}, "keep")}};
    make();
    // The same saved filter is loaded in both rounds through the dialog, as a user would do it.
    // Loading keeps the stored id, so the list ends up with two filters sharing "keep".
    for (int i = 0; i < 2; ++i) {
        input->showSavedFilters();
        QApplication::processEvents();
        ZavorizDialog *dialog = ZavorizDialog::topmost(window.get());
        ASSERT_NE(dialog, nullptr);
        auto *list = dialog->findChild<SavedFilterListView *>();
        ASSERT_NE(list, nullptr);
        // A second round of events gives the list time to load its rows before they are searched.
        QApplication::processEvents();
        auto names = list->findChildren<KitButton *>("savedFilterName");
        ASSERT_EQ(names.size(), 1);
        names[0]->click();
        QApplication::processEvents();
    }
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].id(), "keep");
    EXPECT_EQ(reported[1].id(), "keep");
    // Removal goes by id, so one press takes out both copies. The wait is needed because a chip
    // reports its removal after its exit animation.
    input->chips()[0]->removeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(reported.size()) == 0; }, 10000)) << "int(reported.size())";
}

TEST(SavedFilterListRows, APressAnywhereOnARowPicksItAndItsDeleteButtonOnlyDeletes)
{
    const QList<SavedZavorizFilter> saved{
        SavedZavorizFilter{"s1", "Long runs", {ZavorizFilter("training.type", C::Equal, {Value("run")}, "a")}},
        SavedZavorizFilter{"s2", "Hard rides", {ZavorizFilter("training.type", C::Equal, {Value("ride")}, "b")}}};
    QStringList picked;
    QStringList deleted;
    QWidget window;
    window.resize(600, 300);
    auto *column = new QVBoxLayout(&window);
    // The callbacks just note ids, which lets the test tell picking from deleting without a
    // repository or dialog.
    auto *list = new SavedFilterList(saved, [&](const SavedZavorizFilter &f) { picked << f.id; },
                                     [&](const SavedZavorizFilter &f) { deleted << f.id; });
    column->addWidget(list);
    window.show();
    QApplication::processEvents();
    const QList<QWidget *> rows = list->findChildren<QWidget *>("savedFilterRow");
    ASSERT_EQ(rows.size(), 2);
    // The second row is used so that a handler which always took the first entry would be noticed.
    QWidget *row = rows[1];
    const QWidget *name = row->findChild<QWidget *>("savedFilterName");
    ASSERT_NE(name, nullptr);
    // Between the end of the name and the delete button.
    const QPoint blank(name->geometry().right() + 60, row->height() / 2);
    // Guards the test itself: if the name grew into the right-hand 40 pixels, the click could hit
    // the delete button and prove nothing about the blank area.
    ASSERT_LT(blank.x(), row->width() - 40);
    QTest::mouseClick(row, Qt::LeftButton, {}, blank);
    EXPECT_EQ(picked, QStringList{"s2"});
    auto *remove = row->findChild<KitButton *>();
    ASSERT_NE(remove, nullptr);
    // The name is a button too, so the delete button is found as the one that does not carry the
    // name's object name.
    for (KitButton *b : row->findChildren<KitButton *>()) {
        if (b->objectName() != QLatin1String("savedFilterName"))
            remove = b;
    }
    remove->click();
    EXPECT_EQ(deleted, QStringList{"s2"});
    // The press on the delete button must not also pass through to the row, or this list would
    // hold "s2" twice.
    EXPECT_EQ(picked, QStringList{"s2"});
}

TEST(SavedFilterListTitle, TheDividerFollowsASwitchOfTheme)
{
    applyApplicationTheme(false);
    MemoryFilterRepository repository;
    SavedFilterListView view(&repository);
    // Lets the view paint its own background, which the brightness comparison below needs in the
    // grabbed picture.
    view.setAutoFillBackground(true);
    view.resize(600, 300);
    view.show();
    QApplication::processEvents();
    const QLabel *title = nullptr;
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("Saved Filters"))
            title = label;
    }
    const auto *scroll = view.findChild<QScrollArea *>();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(scroll, nullptr);
    // The divider lies between the title and the list.
    const int x = view.width() / 2;
    // The gap between title and list is worked out from the laid-out widgets, and the check below
    // makes sure that it is not empty.
    const int top = title->geometry().bottom() + 1;
    const int bottom = scroll->geometry().top() - 1;
    ASSERT_LT(top, bottom);
    // The view was built under the light theme, so going dark and back again switches a living
    // view in both directions. Colours read once at construction would fail the first round.
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyApplicationTheme(dark);
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        // Taken near the left edge level with the title, where the plain surface shows.
        const int ground = qGray(image.pixel(4, title->geometry().center().y()));
        int lightest = 0;
        int darkest = 255;
        // Scans one column of pixels through the gap. The divider's exact row need not be known,
        // just that some pixel stands out from the ground by more than 10 grey levels.
        for (int y = top; y <= bottom; ++y) {
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
        // A light line on the dark surface, a dark line on the light one.
        if (dark)
            EXPECT_GT(lightest, ground + 10);
        else
            EXPECT_LT(darkest, ground - 10);
    }
}

TEST_F(FilterInputTest, SaveDialogNeedsANameAndStoresCopiesWithNewIds)
{
    const ZavorizFilter runs("training.type", C::Equal, {Value("run")}, "f1");
    make({runs});
    input->saveCurrentFilterAsSavedFilter();
    QApplication::processEvents();
    ZavorizDialog *dialog = ZavorizDialog::topmost(window.get());
    ASSERT_NE(dialog, nullptr);
    auto *view = dialog->findChild<ZavorizFilterSaveView *>();
    ASSERT_NE(view, nullptr);
    // Blanks alone count as no name, and nothing reaches the repository.
    view->nameField()->setText("   ");
    view->saveButton()->click();
    EXPECT_EQ(view->errorMessage(), "Name cannot be empty");
    EXPECT_TRUE(repository.stored.isEmpty());

    repository.failing = true;
    view->nameField()->setText(" Runs ");
    view->saveButton()->click();
    // The save has failed but the dialog stays open with its message, so the user can try again
    // without typing the name a second time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->errorMessage() == QString("Failed to save filter"); }, 10000)) << "view->errorMessage()";
    testing::saveScreenshot(*window, "filters_save_dialog_light");

    repository.failing = false;
    // Same dialog, same name: after the failure is lifted, the second press goes through.
    view->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(repository.stored.size()) == 1; }, 10000)) << "int(repository.stored.size())";
    EXPECT_EQ(repository.stored[0].name, "Runs");
    ASSERT_EQ(repository.stored[0].filters.size(), 1u);
    // The stored copy gets an id of its own, so it is not mistaken for the filter that is still
    // active in the editor as "f1". The values are carried over unchanged.
    EXPECT_NE(repository.stored[0].filters[0].id(), "f1");
    EXPECT_EQ(repository.stored[0].filters[0].values(), runs.values());
    // The dialog closes by itself after a successful save, and the message then appears on the
    // window behind it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizDialog::topmost(window.get()) == nullptr; }, 10000));
    EXPECT_EQ(input->filters().size(), 1u);   // the editor's list does not change
    ZavorizToaster *toaster = ZavorizToaster::of(window.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toaster->isShowingToast(); }, 10000));
    EXPECT_EQ(toaster->title(), "Success");
    EXPECT_EQ(toaster->description(), "Filter saved");
    EXPECT_EQ(toaster->borderColor(), snackbarColor(SnackbarType::Success));
}

// Both dialogs of the saved filters are 600 wide on a desktop window (the list 600 high too),
// their content in full: no scroll bar in either direction.
TEST_F(FilterInputTest, SavedFilterDialogsAreSixHundredWideWithoutScrollBars)
{
    repository.stored << SavedZavorizFilter{
        "s1", "Runs", {ZavorizFilter("training.type", C::Equal, {Value("run")}, "a")}};
    make({ZavorizFilter("training.type", C::Equal, {Value("run")}, "f1")});
    window->resize(1000, 800);
    QApplication::processEvents();
    struct Case {
        const char *name;
        std::function<void()> open;
        // Empty for the save dialog, whose height is not checked here.
        std::optional<int> height;
    };
    const Case cases[] = {{"save", [this] { input->saveCurrentFilterAsSavedFilter(); }, std::nullopt},
                          {"list", [this] { input->showSavedFilters(); }, 600}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        // Several rounds let the dialog load, lay out and settle before its size is read, as one
        // layout change can post further events.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        ZavorizDialog *dialog = ZavorizDialog::topmost(window.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->panel()->width(), 600);
        if (c.height)
            EXPECT_EQ(dialog->panel()->height(), *c.height);
        auto *body = dialog->findChild<QScrollArea *>(QStringLiteral("dialogBody"));
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(body->verticalScrollBar()->isVisible());
        // Closed before the next case opens, so that topmost() finds the right dialog.
        dialog->dismiss();
        QApplication::processEvents();
    }
}

TEST_F(FilterInputTest, MobileSizeHasNoMenu)
{
    // A window 600 wide switches the editor to its mobile layout, whereas the default of 1000 used
    // by make() does not.
    make({}, 600);
    EXPECT_TRUE(input->isMobileLayout());
    EXPECT_FALSE(input->menuButton()->isVisible());
    EXPECT_TRUE(input->helpIcon()->isVisible());
}

TEST_F(FilterInputTest, Screenshots)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // Each round rebuilds the window after the theme switch, and the previous round's window
        // goes with it.
        make({ZavorizFilter("training.type", C::Equal, {Value("run"), Value("running")}, "f1"),
              ZavorizFilter("training.hr_avg", C::MoreThan, {Value("150")}, "f2")});
        window->resize(900, 300);
        type("training.hr_max > 18");
        // Waits until the chips' entry animation has ended, or the pictures would show them half
        // grown.
        QTest::qWait(ZavorizFilterChip::entryMs + 50);
        const QString theme = dark ? "dark" : "light";
        testing::saveScreenshot(*window, "filter_input_" + theme);
        testing::saveScreenshot(*window, "filters_editor_" + theme);
        window->resize(900, 480);
        input->saveCurrentFilterAsSavedFilter();
        QApplication::processEvents();
        // The light picture of this dialog is taken in the save dialog test, there with its error
        // message.
        if (dark)
            testing::saveScreenshot(*window, "filters_save_dialog_dark");
        ZavorizDialog::topmost(window.get())->dismiss();
        QApplication::processEvents();

        // Assigned rather than appended, since the repository lives through both rounds and
        // rowsShown expects exactly two names.
        repository.stored = {SavedZavorizFilter{"s1", "Long runs", {ZavorizFilter("training.type", C::Equal, {Value("run")}, "a")}},
                             SavedZavorizFilter{"s2", "Hard rides", {ZavorizFilter("training.hr_avg", C::MoreThan, {Value("160")}, "b")}}};
        window->resize(900, 700);
        input->showSavedFilters();
        // The rows appear once the stored list has loaded and they have been shown.
        const auto rowsShown = [this] {
            ZavorizDialog *dialog = ZavorizDialog::topmost(window.get());
            // Returning false keeps the wait going until the dialog exists. Its rows must also be
            // visible, not merely created.
            if (!dialog)
                return false;
            const auto names = dialog->findChildren<KitButton *>("savedFilterName");
            return names.size() == 2 && names[0]->isVisible() && names[1]->isVisible();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowsShown(); }, 10000));
        QTest::qWait(50);
        testing::saveScreenshot(*window, "filters_saved_list_" + theme);
        ZavorizDialog::topmost(window.get())->dismiss();
        QApplication::processEvents();
    }
}

struct ChipCase {
    const char *name;
    ZavorizFilter filter;
    const char *text;
};

class FilterChipText : public ::testing::TestWithParam<ChipCase> {};

TEST_P(FilterChipText, ShowsTheFilter)
{
    // Constructed without an edit callback, so the chip offers no edit button.
    ZavorizFilterChip chip(GetParam().filter, [] {});
    EXPECT_EQ(chip.text(), GetParam().text);
    EXPECT_EQ(chip.editButton(), nullptr);
}

// No value leaves just the field and sign, without a trailing blank. One value stands bare,
// several are joined by OR in brackets, and the number 3 is shown as text.
INSTANTIATE_TEST_SUITE_P(
    FilterChips, FilterChipText,
    ::testing::Values(ChipCase{"none", ZavorizFilter("type", C::Equal, {}, "a"), "type ="},
                      ChipCase{"one", ZavorizFilter("hr_average", C::MoreThan, {Value("150")}, "b"), "hr_average > 150"},
                      ChipCase{"two", ZavorizFilter("type", C::Equal, {Value("run"), Value("running")}, "c"), "type = (run OR running)"},
                      ChipCase{"three", ZavorizFilter("type", C::NotEqual, {Value("a"), Value("b"), Value(3)}, "d"),
                               "type != (a OR b OR 3)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilterInputTest, ChipButtonsHoldTheirIconsInsideTheChipOnNarrowAndWideWindows)
{
    // The narrow width uses the mobile layout and the wide one the desktop layout.
    for (int width : {600, 1000}) {
        SCOPED_TRACE(width);
        make({ZavorizFilter("training.type", C::Equal, {Value("run"), Value("running")}, "f1")}, width);
        ASSERT_EQ(input->chips().size(), 1);
        ZavorizFilterChip *chip = input->chips()[0];
        // The surrounding layout must not squeeze or stretch the chip, or the button checks below
        // would say little about its own design.
        EXPECT_EQ(chip->size(), chip->sizeHint());
        for (KitButton *button : {chip->editButton(), chip->removeButton()}) {
            ASSERT_NE(button, nullptr);
            // Leaves at least 2 pixels around the icon on each side, hence 4 in total.
            EXPECT_LE(button->iconPixelSize() + 4, button->width());
            EXPECT_LE(button->iconPixelSize() + 4, button->height());
            // Within the chip's rounded box, which is inset 3 at the sides and 2 at top and bottom.
            const QRect box = chip->rect().adjusted(3, 2, -3, -2);
            EXPECT_TRUE(box.contains(button->geometry())) << button->geometry().x() << "," << button->geometry().y() << " "
                                                          << button->width() << "x" << button->height();
        }
        if (width == 1000)
            EXPECT_EQ(chip->height(), 26);
    }
}

TEST(FilterChip, RemovalIsReportedOnceAfterTheExitAnimation)
{
    int removed = 0;
    int edited = 0;
    double scaleAtRemoval = -1;   // how large the chip was drawn when it reported the removal
    // The removal callback needs the chip, which does not exist while its own constructor
    // arguments are being written. The pointer is filled in right after construction, before any
    // click can run the callback.
    ZavorizFilterChip *self = nullptr;
    ZavorizFilterChip chip(
        ZavorizFilter("type", C::Equal, {Value("run")}, "a"),
        [&] {
            ++removed;
            scaleAtRemoval = self->drawScale();
        },
        [&edited] { ++edited; });
    self = &chip;
    chip.show();
    chip.editButton()->click();
    EXPECT_EQ(edited, 1);
    chip.removeButton()->click();
    // The second press arrives while the chip is already shrinking and must not lead to a second
    // report.
    chip.removeButton()->click();
    // Pressing starts the animation and returns, so nothing has been reported yet.
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(chip.isRemoving());
    // Reported once the chip has shrunk away, however long the machine took to get there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed > 0; }, 10000));
    EXPECT_NEAR(scaleAtRemoval, 0.0, 1e-9);
    // Gives a possible second report time to arrive before the count is checked again.
    QTest::qWait(100);
    EXPECT_EQ(removed, 1);
}

}  // namespace
}  // namespace zavoriz
