// Modal focus, live theme switches of open dialogs, multi-line fields and the save area of
// the field with a Save button: real widgets under the offscreen platform.

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QTimeEdit>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace zavoriz {
namespace {

// Runs real widgets on a light-themed page of 1000 by 700 that holds one line edit and is made the
// active window, so keyboard focus behaves as in use. The tests open dialogs over that page, add
// controls to its layout or build widgets on their own, send key and mouse events, and read back
// focus, style sheets, grabbed pixels or sizes. The theme is state of the whole process, so
// expected colours are asked from currentTheme() again after each switch. Teardown dismisses open
// dialogs first, then destroys the page, then leaves the dark theme.
class KitFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyApplicationTheme(false);
        page = std::make_unique<QWidget>();
        page->resize(1000, 700);
        auto *layout = new QVBoxLayout(page.get());
        behind = new QLineEdit(page.get());
        behind->setObjectName("behind");
        layout->addWidget(behind);
        page->show();
        // Qt hands out keyboard focus only inside the active window; without this call setFocus()
        // would only be remembered and QApplication::focusWidget() would not report the widget.
        QApplication::setActiveWindow(page.get());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Ends only because dismiss() takes the dialog out of what topmost() finds at once. A
        // dismissal that was merely queued would keep this loop going for ever.
        while (ZavorizDialog *d = ZavorizDialog::topmost(nullptr))
            d->dismiss();
        QApplication::processEvents();
        // The events are run before the page goes, so whatever the dismissals posted is delivered
        // while their host still exists.
        page.reset();
        applyApplicationTheme(true);
    }
    std::unique_ptr<QWidget> page;
    // Owned by page as its child, so the pointer dies with page.reset().
    QLineEdit *behind = nullptr;
};

TEST_F(KitFocusTest, TabAndShiftTabCycleInsideTheDialog)
{
    // One width on each side of the 850 pixels at which the dialogs change their form.
    for (int width : {1000, 600}) {   // centred dialog and mobile form
        page->resize(width, 700);
        QApplication::processEvents();
        (void)ZavorizDialog::confirm(page.get(), "Delete", "Really?", "Delete");
        ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->actionButtons().size(), 2);
        QApplication::processEvents();
        for (int i = 0; i < 6; ++i) {
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            // Steps 0, 2 and 4 send Tab, steps 1, 3 and 5 send Shift+Tab. The key goes to
            // whichever widget has the focus at that moment, as a real key press would, so each
            // step starts where the last one ended.
            QTest::keyClick(focused, i % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(dialog->isAncestorOf(now)) << "width " << width << " step " << i;
            EXPECT_NE(now, behind);
        }
        // Closed within the pass, so the next width starts with a bare page and topmost() can only
        // find the dialog opened for it.
        dialog->dismiss();
        QApplication::processEvents();
    }
}

TEST_F(KitFocusTest, FocusGivenToThePageBehindReturnsToTheDialog)
{
    (void)ZavorizDialog::confirm(page.get(), "Title", "Message", "OK");
    ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
    ASSERT_NE(dialog, nullptr);
    behind->setFocus();
    // The focus may come back through a queued event, so the loop keeps running until a widget of
    // the dialog holds it, for ten seconds at the longest.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget *f = QApplication::focusWidget();
        return f && dialog->isAncestorOf(f);
    }, 10000));
    dialog->dismiss();
    QApplication::processEvents();
    behind->setFocus();   // no dialog: the page keeps its focus
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), behind);
}

// A pop-up that a control of the dialog opens floats over the window, outside the dialog's own
// widgets: a press in it keeps its focus until the release, so the choice is made.
TEST_F(KitFocusTest, APopUpOpenedFromTheDialogTakesItsClicks)
{
    // Stays empty until onChanged runs, which tells a choice that was never reported from a
    // reported one. The callback writes through a reference, so this must outlive the picker's
    // last report.
    std::optional<ZavorizWidgetTimeRange> reported;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    ZavorizWidgetTimeRangePicker::Options options;
    options.timeRange = ZavorizWidgetTimeRange{QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                               QDateTime(QDate(2024, 2, 1), QTime(0, 0)), std::nullopt};
    options.onChanged = [&reported](const ZavorizWidgetTimeRange &range) { reported = range; };
    auto *picker = new ZavorizWidgetTimeRangePicker(std::move(options), content);
    column->addWidget(picker);
    (void)ZavorizDialog::show(content, page.get());
    ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    picker->quickMenuButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(picker->quickMenuPanel()->isVisible());
    QList<QAbstractButton *> entries =
        picker->quickMenuPanel()->findChildren<QAbstractButton *>(QStringLiteral("timeRangeQuickMenuEntry"));
    ASSERT_FALSE(entries.isEmpty());
    QAbstractButton *first = entries.first(); // "Previous 7 Days"
    // The press and the release come as separate events, with the event loop running between.
    QTest::mousePress(first, Qt::LeftButton, {}, first->rect().center());
    // Several passes, as work done in one pass can post more for the next. If the dialog took its
    // focus back between press and release, it would happen here and the release would no longer
    // choose the entry.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    QTest::mouseRelease(first, Qt::LeftButton, {}, first->rect().center());
    QApplication::processEvents();
    // Must stop the test when it fails, because the next line reads through the optional.
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->quickSelection, ZavorizWidgetTimeRangeQuickSelection::Previous7days);
    EXPECT_FALSE(picker->quickMenuPanel()->isVisible());
    // Focus given to the page behind still returns to the dialog.
    behind->setFocus();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget *f = QApplication::focusWidget();
            return f && dialog->isAncestorOf(f);
        },
        10000));
}

TEST_F(KitFocusTest, OpenDialogFollowsALiveThemeSwitch)
{
    (void)ZavorizDialog::confirm(page.get(), "Theme title", "Theme message", "OK");
    ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
    ASSERT_NE(dialog, nullptr);
    QLabel *title = nullptr;
    // The dialog holds more than one label, so the title is picked out by its text.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->text() == "Theme title")
            title = label;
    ASSERT_NE(title, nullptr);
    // Kept from before the switch: the sheet is what carries the label's colour, so comparing it
    // with the later one shows that the open dialog was restyled in place.
    const QString lightSheet = title->styleSheet();
    EXPECT_TRUE(lightSheet.contains(cssColor(currentTheme().onSurface)));
    applyApplicationTheme(true);
    EXPECT_NE(title->styleSheet(), lightSheet);
    EXPECT_TRUE(title->styleSheet().contains(cssColor(currentTheme().onSurface)));
    // The panel is drawn in the dark card colour now.
    const QImage image = dialog->panel()->grab().toImage();
    // Samples the middle of the panel three rows down, away from the corners. For a panel 500 wide
    // that is pixel (250, 3). rgb() leaves the alpha out of the comparison.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 3).rgb(), currentTheme().card.rgb());
}

// A control that closes another window of the app while it restyles (a pop-up of its own, say):
// the theme switch goes on over the windows that are left.
TEST_F(KitFocusTest, AThemeSwitchGoesOnWhenARestyleDeletesAnotherWindow)
{
    // A QPointer turns null when its widget is deleted, which is how the callback and the end of
    // the test learn which of the two is left.
    QPointer<QWidget> first;
    QPointer<QWidget> second;
    int restyles = 0;
    // Each widget calls this when it restyles. The first two calls delete nothing; from the third
    // on, the caller deletes the other widget if that is still there, in the middle of the
    // switch's walk over the windows.
    const auto closeTheOther = [&](QWidget *self) {
        ++restyles;
        // A call made while the first widget is still being constructed finds first null, takes it
        // for the other one and so has nothing to delete.
        QPointer<QWidget> &other = self == first.data() ? second : first;
        if (other && restyles > 2)
            delete other.data();
    };
    first = new KitThemed<QWidget>(closeTheOther);
    second = new KitThemed<QWidget>(closeTheOther);
    applyApplicationTheme(true);
    EXPECT_NE(first.isNull(), second.isNull());   // one closed the other; no crash
    // One of the two pointers is null by now and deleting null does nothing, so the survivor need
    // not be looked up.
    delete first.data();
    delete second.data();
    // One more switch with both widgets gone: reaching for either of them now would touch freed
    // memory.
    applyApplicationTheme(false);
}

// A tooltip takes the theme it is shown in, whichever theme the first tooltip of the run was
// shown in, and one that is up while the theme switches follows it (its text stays readable).
TEST_F(KitFocusTest, TooltipsFollowALiveThemeSwitch)
{
    // QToolTip gives no access to its window, so the tip is found by Qt's class name among the
    // top-level widgets. Hidden ones are passed over, as a tip lives on for a moment after it is
    // hidden. Null means that no tip shows.
    const auto tipLabel = []() -> QWidget * {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                return top;
        return nullptr;
    };
    // The tip's text is drawn in the theme's text colour (its glyphs reach it) on the theme's
    // surface.
    const auto readable = [](QWidget *tip) {
        const QImage image = tip->grab().toImage();
        const ThemeColors &t = currentTheme();
        if (image.pixelColor(3, image.height() / 2).rgb() != t.surface.rgb())
            return false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed glyph edges are blended with the background, so a pixel counts as text
                // when each channel is less than 40 away from the text colour: for a channel of
                // 200, anything from 161 to 239. One such pixel is enough.
                if (std::abs(c.red() - t.onSurface.red()) < 40 &&
                    std::abs(c.green() - t.onSurface.green()) < 40 &&
                    std::abs(c.blue() - t.onSurface.blue()) < 40)
                    return true;
            }
        return false;
    };
    // The first tip of this test comes up in the light theme that SetUp applied.
    QToolTip::showText(page->mapToGlobal(QPoint(20, 20)), QStringLiteral("Unlink Session"), page.get());
    struct Switch {
        bool dark;
        bool tipGoneMeanwhile; // else the tip is up while the theme switches
    };
    // From light, the four switches take each direction twice, once with the tip up and once with
    // it gone: to dark (up), to light (gone), to dark (gone), to light (up).
    for (const Switch &change :
         {Switch{true, false}, Switch{false, true}, Switch{true, true}, Switch{false, false}}) {
        const bool dark = change.dark;
        if (change.tipGoneMeanwhile) {
            // Taken before hiding, because tipLabel() finds visible tips only.
            const QPointer<QWidget> shown = tipLabel();
            QToolTip::hideText();
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 10000)); // deleted once hidden
        }
        applyApplicationTheme(dark);
        // The shared tooltip palette holds the card colour as its base, while readable() looks for
        // the surface colour in the drawn tip; the two are checked apart.
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), currentTheme().card) << dark;
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), currentTheme().onSurface) << dark;
        QToolTip::showText(page->mapToGlobal(QPoint(20, 20)), QStringLiteral("Unlink Session"), page.get());
        QWidget *tip = tipLabel();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(readable(tip)) << dark;
        EXPECT_EQ(tip->palette().color(QPalette::ToolTipText), currentTheme().onSurface) << dark;
    }
    // A tip is a window of its own and would otherwise stay up into the next test.
    QToolTip::hideText();
}

// Opens both pickers over the same page and leaves closing them to TearDown, whose loop dismisses
// one after the other.
TEST_F(KitFocusTest, OpenPickersFollowALiveThemeSwitch)
{
    (void)ZavorizDatePickers::showDatePicker(page.get(), QDate(2024, 12, 31), {}, {}, "Date");
    // Fetched before the time picker opens, since topmost() gives that dialog afterwards.
    auto *calendar = ZavorizDialog::topmost(page.get())->findChild<QCalendarWidget *>("datePicker");
    ASSERT_NE(calendar, nullptr);
    (void)ZavorizDatePickers::showTimePicker(page.get(), QTime(7, 30), "Time");
    auto *time = ZavorizDialog::topmost(page.get())->findChild<QTimeEdit *>("timePicker");
    ASSERT_NE(time, nullptr);
    const QString lightCalendar = calendar->styleSheet();
    const QString lightTime = time->styleSheet();
    EXPECT_TRUE(lightCalendar.contains(cssColor(currentTheme().datePickerBackground)));
    // The calendar's dialog now lies under the time picker's, and the switch has to reach it all
    // the same.
    applyApplicationTheme(true);
    EXPECT_NE(calendar->styleSheet(), lightCalendar);
    EXPECT_TRUE(calendar->styleSheet().contains(cssColor(currentTheme().datePickerBackground)));
    EXPECT_NE(time->styleSheet(), lightTime);
    EXPECT_TRUE(time->styleSheet().contains(cssColor(currentTheme().onSurface)));
}

TEST_F(KitFocusTest, MultilineFieldGrowsWithItsLinesUpToTheMaximum)
{
    struct Case {
        std::optional<int> minLines, maxLines;
        int typedLines, expectedLines;
    };
    // Each case reads minimum, maximum, typed, expected. With 2, 4, 1, 2 the minimum keeps two
    // lines open for one typed; with no minimum and a maximum of 3, six typed lines show as three;
    // without limits five show as five.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1, 1}, {std::nullopt, std::nullopt, 5, 5}, {std::nullopt, 3, 6, 3},
        {2, 4, 1, 2},                       {2, 4, 3, 3},
    };
    for (const Case &c : cases) {
        ZavorizTextFieldOptions options;
        options.label = "Notes";
        options.multiline = true;
        options.minLines = c.minLines;
        options.maxLines = c.maxLines;
        QStringList changes;
        options.onChanged = [&](const QString &t) { changes.append(t); };
        QString submitted;
        options.onSubmitted = [&](const QString &t) { submitted = t; };
        auto *field = new ZavorizTextField(options, page.get());
        page->layout()->addWidget(field);
        field->show();
        QApplication::processEvents();
        ASSERT_TRUE(field->isMultiline());
        // A multi-line field has a textEdit() and no lineEdit(), so code that takes either kind
        // has to ask isMultiline() first.
        ASSERT_EQ(field->lineEdit(), nullptr);
        // The height before typing, which for a minimum of 2 is already that of two lines.
        const int oneLine = field->fieldHeight();
        QPlainTextEdit *edit = field->textEdit();
        edit->setFocus();
        for (int i = 0; i < c.typedLines; ++i) {
            // Enter comes before every "x" but the first, so six typed lines hold five line
            // breaks.
            if (i)
                QTest::keyClick(edit, Qt::Key_Return);   // Enter starts a new line
            QTest::keyClicks(edit, "x");
        }
        EXPECT_EQ(field->text().count('\n'), c.typedLines - 1);
        EXPECT_EQ(field->visibleLines(), c.expectedLines);
        // Growth is expected only past the height the field opened with: three lines over a
        // minimum of two must be taller, two lines over the same minimum need not be.
        if (c.expectedLines > std::max(1, c.minLines.value_or(1)))
            EXPECT_GT(field->fieldHeight(), oneLine);
        // onChanged hands over the whole text, not the last key.
        EXPECT_EQ(changes.last(), field->text());
        // Plain Enter writes a line break here, so Ctrl+Enter is the key that submits.
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(submitted, field->text());
        // The callbacks refer to locals of this pass, so the field must not outlive it.
        delete field;
    }
}

TEST_F(KitFocusTest, ObscuredOrSingleLineFieldsStayOneLineEditors)
{
    ZavorizTextFieldOptions obscured;
    obscured.obscureText = true;
    // Obscuring wins over the line count: the password display belongs to QLineEdit, which has one
    // line.
    obscured.maxLines = 5;
    ZavorizDenseTextField dense(obscured);
    EXPECT_FALSE(dense.isMultiline());
    ASSERT_NE(dense.lineEdit(), nullptr);
    ZavorizTextFieldOptions plain;
    plain.maxLines = 1;
    ZavorizTextField single(plain);
    EXPECT_FALSE(single.isMultiline());
    ZavorizTextFieldOptions many;
    // More than one line allowed is enough to make the field multi-line, without setting
    // multiline.
    many.maxLines = 4;
    ZavorizDenseTextField multi(many);
    EXPECT_TRUE(multi.isMultiline());
}

TEST_F(KitFocusTest, DenseFieldHeightAppliesOnlyWhenBoxed)
{
    ZavorizTextFieldOptions unboxed;
    unboxed.height = 80;
    ZavorizTextFieldOptions standard;
    // A copy of the unboxed options with a width added, so the width is all that differs between
    // the first field and the third.
    ZavorizTextFieldOptions boxed = unboxed;
    boxed.width = 200;
    auto *a = new ZavorizDenseTextField(unboxed, page.get());
    auto *b = new ZavorizDenseTextField(standard, page.get());
    auto *c = new ZavorizDenseTextField(boxed, page.get());
    for (QWidget *f : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(c)}) {
        page->layout()->addWidget(f);
        f->show();
    }
    QApplication::processEvents();
    EXPECT_EQ(a->fieldHeight(), b->fieldHeight());   // no width: the height is ignored
    EXPECT_GT(c->fieldHeight(), b->fieldHeight());
    EXPECT_EQ(c->width(), 200);
}

TEST_F(KitFocusTest, SaveAreaGrowsThenShrinksWithTheChangedState)
{
    auto *field = new ZavorizTextFieldWithSave("a", {}, "Title", "", ZavorizTextFieldType::Text, page.get());
    page->layout()->addWidget(field);
    field->show();
    QApplication::processEvents();
    EXPECT_EQ(field->saveArea()->width(), 0);
    QTest::keyClicks(field->field()->lineEdit(), "b");
    ASSERT_TRUE(field->isChanged());
    const int target = field->saveAreaTargetWidth();
    // The area holds a gap of 8 beside the button, so a target above 8 leaves room for the button
    // itself.
    EXPECT_GT(target, 8);
    // The width is animated, so it is polled until it arrives at the target.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->saveArea()->width() == target; }, 10000));
    QTest::keyClick(field->field()->lineEdit(), Qt::Key_Backspace);
    // The button goes at once while its area is still closing, which is why this is checked before
    // the wait.
    EXPECT_FALSE(field->saveButton()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->saveArea()->width() == 0; }, 10000));
}

TEST_F(KitFocusTest, SheetMenuRowsMoveInAndSettleUndistorted)
{
    // Below 850 pixels the menu opens as a sheet, the form whose rows move in.
    page->resize(700, 700);
    QApplication::processEvents();
    QList<ZavorizMenuItem> items;
    for (const char *label : {"One", "Two", "Three", "Four"})
        items.append(ZavorizMenuItem{QChar(), label, [] {}, {}, QChar(), true});
    (void)showZavorizContextMenu(page.get(), items, QPoint(10, 10));
    ZavorizDialog *sheet = ZavorizDialog::topmost(page.get());
    ASSERT_NE(sheet, nullptr);
    QList<QWidget *> rows;
    // Of the sheet's buttons, the menu rows are the ones that carry a graphics effect.
    for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>())
        if (b->graphicsEffect())
            rows.append(b);
    ASSERT_EQ(rows.size(), 4);
    // Looked at straight after opening, before the event loop runs. The fourth row is used because
    // the rows start one after another.
    EXPECT_TRUE(rows[3]->graphicsEffect()->isEnabled());   // still moving in
    // A settled row keeps its effect object, only switched off, so graphicsEffect() can be read in
    // every poll.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *row : rows)
            if (row->graphicsEffect()->isEnabled())
                return false;
        return true;
    }, 10000));
}

// A control clicked with the mouse takes the focus without a ring; the ring shows only where
// the focus came from the keyboard, and a click takes it away again.
TEST_F(KitFocusTest, AFocusRingShowsOnlyForKeyboardFocus)
{
    // The controls share only QAbstractButton, which knows nothing of focus rings, so each case
    // brings its own way to build one and to ask for its ring.
    struct Case {
        const char *name;
        std::function<QAbstractButton *(QWidget *)> make;
        std::function<bool(QAbstractButton *)> ring;
    };
    // The cast is unchecked and holds only for classes derived from KitButton; the checkbox
    // therefore has a reader of its own.
    const auto kitRing = [](QAbstractButton *b) { return static_cast<KitButton *>(b)->showsFocusRing(); };
    const std::vector<Case> cases = {
        {"primary",
         [](QWidget *p) {
             return new ZavorizButton(
                 "Save", [] {}, p);
         },
         kitRing},
        {"outlined",
         [](QWidget *p) {
             return new ZavorizOutlinedButton(
                 "Edit", [] {}, p);
         },
         kitRing},
        {"ghost",
         [](QWidget *p) {
             return new ZavorizTextButton(
                 "More", [] {}, p);
         },
         kitRing},
        {"destructive",
         [](QWidget *p) {
             return new ZavorizButtonDestructive(
                 "Delete", [] {}, p);
         },
         kitRing},
        {"checkbox",
         [](QWidget *p) {
             return new ZavorizCheckbox(
                 false, [](bool) {}, "Show", p);
         },
         [](QAbstractButton *b) { return static_cast<ZavorizCheckbox *>(b)->showsFocusRing(); }},
    };
    for (const Case &c : cases) {
        QAbstractButton *first = c.make(page.get());
        QAbstractButton *second = c.make(page.get());
        page->layout()->addWidget(first);
        page->layout()->addWidget(second);
        QApplication::processEvents();

        QTest::mouseClick(first, Qt::LeftButton);
        ASSERT_TRUE(first->hasFocus()) << c.name;
        EXPECT_FALSE(c.ring(first)) << c.name << ": a click leaves no ring";

        // The second control was created after the first, so it follows it in the tab order.
        QTest::keyClick(first, Qt::Key_Tab);
        ASSERT_TRUE(second->hasFocus()) << c.name;
        EXPECT_TRUE(c.ring(second)) << c.name << ": Tab shows the ring";

        QTest::mouseClick(first, Qt::LeftButton);
        EXPECT_FALSE(c.ring(first)) << c.name;
        EXPECT_FALSE(c.ring(second)) << c.name << ": a control without focus has no ring";

        // The focus itself came from the click and does not move here; a key press alone is what
        // brings the ring.
        QTest::keyClick(first, Qt::Key_Space);
        EXPECT_TRUE(c.ring(first)) << c.name << ": a key pressed on it shows the ring";

        delete first;
        delete second;
        QApplication::processEvents();
    }
}

// A button that turns itself off when clicked (a form while it sends) hands its focus on to the
// next control; that came from the mouse, so it shows no ring either.
TEST_F(KitFocusTest, FocusHandedOnAfterAClickShowsNoRing)
{
    ZavorizButton *next = nullptr;
    ZavorizButton *sending = new ZavorizButton("Sign In", {}, page.get());
    // Set after construction because the handler needs the finished pointer. A primary button
    // without a handler is disabled, so setting one also has to enable it for the click below to
    // count.
    sending->setPressHandler([&sending] { sending->setEnabled(false); });
    next = new ZavorizButton(
        "Create an account", [] {}, page.get());
    page->layout()->addWidget(sending);
    page->layout()->addWidget(next);
    QApplication::processEvents();
    // Disabling the widget that has the focus makes Qt move the focus on along the tab order.
    QTest::mouseClick(sending, Qt::LeftButton);
    ASSERT_TRUE(next->hasFocus());
    EXPECT_FALSE(next->showsFocusRing());
    // Leaves the button backwards, past the disabled one, and comes back with Tab, so the same
    // button is now reached by the keyboard.
    QTest::keyClick(next, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(next->hasFocus());
    EXPECT_TRUE(next->showsFocusRing());
}

}  // namespace
}  // namespace zavoriz
