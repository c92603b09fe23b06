// Interaction tests of the UI kit's controls: real widgets under the offscreen platform,
// driven by mouse and keyboard events.

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/kit_rules.h"
#include "common_components/material_icons.h"
#include "common_components/notification_controller.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/floating_notifications.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/ordering_selector.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_clickable_path.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_popover.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QComboBox>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

// Sends mouse and key events to the kit's controls and checks what they report, show and measure.
// A test builds a host with window(), places controls with add(), finds an open dialog through
// ZavorizDialog::topmost() and answers it with buttonNamed() or clickBarrier(). Dialogs and menus
// return futures that finish when they are answered, so the order is open, act, then read the
// result. The host's width picks the desktop or the mobile form, with 850 pixels as the dialogs'
// limit. KitTest starts its tests in the dark theme, which is shared by the process, and dismisses
// dialogs left open.
std::unique_ptr<QWidget> window(int width, int height = 600)
{
    auto w = std::make_unique<QWidget>();
    w->resize(width, height);
    // The layout installs itself on the window given as its parent and is owned by it; add()
    // relies on finding it there.
    new QVBoxLayout(w.get());
    w->show();
    // Delivers the show and resize events, so dialogs and controls measure a window that has its
    // real size.
    QApplication::processEvents();
    return w;
}

// Hands the child over to the window's layout, which makes the window its parent and owner.
// Controls built without a parent first learn here which window they are in.
void add(QWidget *w, QWidget *child)
{
    w->layout()->addWidget(child);
    child->show();
    // Comes after the child has its parent, since a control's form and size depend on the window
    // around it; the events run last to settle the layout.
    refreshKitControls(w);
    QApplication::processEvents();
}

// Compares the whole text and gives the first match, or null when there is none. Several callers
// click the result without asking, so the label must be spelled as the dialog shows it.
QAbstractButton *buttonNamed(ZavorizDialog *dialog, const QString &label)
{
    for (QAbstractButton *b : dialog->actionButtons())
        if (b->text() == label)
            return b;
    return nullptr;
}

// Clicks near the dialog's top left corner. In the forms used here the panel stands in the middle
// or at the bottom, so that point lies on the dialog widget itself, beside its panel.
void clickBarrier(ZavorizDialog *dialog)
{
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override { applyApplicationTheme(true); }
    void TearDown() override
    {
        // Local windows of a test body are destroyed before this runs. The loop relies on
        // dismiss() taking effect at once, or topmost() would give the same dialog again and
        // again.
        while (ZavorizDialog *d = ZavorizDialog::topmost(nullptr))
            d->dismiss();
        QApplication::processEvents();
    }
};

// ---- dialogs

struct ConfirmCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    int width;
    // What the user does to the open dialog.
    std::function<void(ZavorizDialog *)> act;
    // Three outcomes: true for the confirming button, false for Cancel, and no value when the
    // dialog is left without an answer.
    std::optional<bool> expected;
};

// Joins the KitTest setup with a parameter, as TestWithParam alone would start without the dark
// theme.
class ConfirmDestructive : public KitTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmDestructive, ReturnsTrueOnlyThroughTheConfirmingButton)
{
    const ConfirmCase &c = GetParam();
    auto w = window(c.width);
    QFuture<std::optional<bool>> result =
        ZavorizDialog::confirmDestructive(w.get(), "Delete", "Really?", "Delete");
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form(),
              c.width < 850 ? ZavorizDialogForm::MobileAlert : ZavorizDialogForm::DesktopAlert);
    c.act(dialog);
    QApplication::processEvents();
    // Asserted before result() is read: result() waits for an unfinished future, and the thread it
    // would block is the one that has to answer the dialog.
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), c.expected);
    // An answer must also take the dialog off its window, not just finish the future.
    EXPECT_EQ(ZavorizDialog::topmost(w.get()), nullptr);
}

// The barrier and Escape lead to no value rather than false, so a caller can tell leaving from
// declining. Escape is sent to the dialog itself, Enter to the confirming button.
INSTANTIATE_TEST_SUITE_P(
    Actions, ConfirmDestructive,
    ::testing::Values(
        ConfirmCase{"desktop_confirm", 1000,
                    [](ZavorizDialog *d) { QTest::mouseClick(buttonNamed(d, "Delete"), Qt::LeftButton); },
                    true},
        ConfirmCase{"desktop_cancel", 1000,
                    [](ZavorizDialog *d) { QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton); },
                    false},
        ConfirmCase{"desktop_barrier", 1000, clickBarrier, std::nullopt},
        ConfirmCase{"desktop_escape", 1000, [](ZavorizDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
                    std::nullopt},
        ConfirmCase{"desktop_enter_on_focused_confirm", 1000,
                    [](ZavorizDialog *d) { QTest::keyClick(buttonNamed(d, "Delete"), Qt::Key_Return); },
                    true},
        ConfirmCase{"mobile_confirm", 600,
                    [](ZavorizDialog *d) { QTest::mouseClick(buttonNamed(d, "Delete"), Qt::LeftButton); },
                    true},
        ConfirmCase{"mobile_cancel", 600,
                    [](ZavorizDialog *d) { QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton); },
                    false},
        ConfirmCase{"mobile_barrier", 600, clickBarrier, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Calls the choice of form directly, without a window. The first flag stands for the mobile
// layout; the options decide the rest.
TEST_F(KitTest, DialogFormFollowsWindowAndOptions)
{
    ZavorizDialogOptions withActions;
    withActions.actions = {{"OK", QVariant(1), ZavorizDialogActionStyle::Primary, {}}};
    EXPECT_EQ(ZavorizDialog::chooseForm(false, false, withActions), ZavorizDialogForm::DesktopKit);
    // With useKitDialog off, the second flag decides on the desktop: set, it gives the alert form,
    // else the plain one.
    ZavorizDialogOptions plain = withActions;
    plain.useKitDialog = false;
    EXPECT_EQ(ZavorizDialog::chooseForm(false, true, plain), ZavorizDialogForm::DesktopAlert);
    EXPECT_EQ(ZavorizDialog::chooseForm(false, false, plain), ZavorizDialogForm::DesktopPlain);
    ZavorizDialogOptions sheet = withActions;
    // A bottom sheet exists only in the mobile layout; on the desktop the same options fall back
    // to the kit dialog.
    sheet.useBottomSheet = true;
    EXPECT_EQ(ZavorizDialog::chooseForm(true, false, sheet), ZavorizDialogForm::MobileBottomSheet);
    EXPECT_EQ(ZavorizDialog::chooseForm(false, false, sheet), ZavorizDialogForm::DesktopKit);
    EXPECT_EQ(ZavorizDialog::chooseForm(true, false, withActions), ZavorizDialogForm::MobileContent);
}

TEST_F(KitTest, BottomSheetIgnoresActionsAndMessage)
{
    auto w = window(600);
    ZavorizDialogOptions options;
    options.title = "Sheet";
    options.message = "not shown";
    options.actions = {{"OK", QVariant(1), ZavorizDialogActionStyle::Primary, {}}};
    options.useBottomSheet = true;
    // The future is kept although the sheet has no buttons, to show at the end that leaving it
    // gives no value.
    QFuture<ZavorizDialog::Result> result = ZavorizDialog::show(new QLabel("body"), w.get(), options);
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form(), ZavorizDialogForm::MobileBottomSheet);
    // The OK action set above is dropped in this form, so the test leaves by the barrier.
    EXPECT_TRUE(dialog->actionButtons().isEmpty());
    // Looks through every label below the dialog, as the message could turn up anywhere in it.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        EXPECT_NE(label->text(), "not shown");
    // QRect::bottom() is the last row inside the rectangle: in a window 600 high the panel has to
    // end at 599.
    EXPECT_EQ(dialog->panel()->geometry().bottom(), w->height() - 1); // anchored to the bottom
    clickBarrier(dialog);
    EXPECT_FALSE(result.result().has_value());
}

// A content that grows or shrinks while its dialog is open (an error line that comes or goes)
// changes the panel's height below its top: what the user points at stays where it is. A new
// window size centres the panel again.
struct KeepTopCase {
    const char *name;
    // How many of the content's four lines show when the dialog opens; linesAfter is the count it
    // is then changed to.
    int linesAtOpening;
    int linesAfter;
};
class DialogKeepsItsTop : public KitTest, public ::testing::WithParamInterface<KeepTopCase> {};

TEST_P(DialogKeepsItsTop, WhenItsContentChangesHeight)
{
    const KeepTopCase &c = GetParam();
    auto w = window(1000, 800);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    QList<QLabel *> lines;
    for (int i = 0; i < 4; ++i) {
        lines << new QLabel(QStringLiteral("line %1").arg(i));
        // A fixed height makes the change countable: two lines more or less are at least 80
        // pixels.
        lines.back()->setFixedHeight(40);
        lines.back()->setVisible(i < c.linesAtOpening);
        column->addWidget(lines.back());
    }
    ZavorizDialogOptions options;
    options.maxWidth = 500;
    QFuture<ZavorizDialog::Result> result = ZavorizDialog::show(content, w.get(), options);
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    // The geometry before the change, which the later height and top are held against.
    const QRect opened = dialog->panel()->geometry();
    // One pixel of tolerance, because halving an odd height rounds.
    EXPECT_NEAR(opened.center().y(), dialog->rect().center().y(), 1); // it opens centred
    for (int i = 0; i < 4; ++i)
        lines[i]->setVisible(i < c.linesAfter);
    // Each line is 40 high plus the column's spacing.
    // (QTest's own macros only report to QTest; these waits report to the test.)
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // From one line to three the panel must gain at least 80 pixels, from three to one lose at
        // least 80. The column's spacing comes on top, hence the inequality.
        return c.linesAfter > c.linesAtOpening ? dialog->panel()->height() >= opened.height() + 80
                                               : dialog->panel()->height() <= opened.height() - 80;
    })) << dialog->panel()->height()
        << " after " << opened.height();
    // Exact on purpose: a panel centred again after growing by 80 would have moved up by 40.
    EXPECT_EQ(dialog->panel()->y(), opened.y());
    // Taking the height from 800 to 700 moves the middle up by 50, so the top kept until now no
    // longer fits and the panel has to be placed afresh.
    w->resize(1100, 700);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return dialog->panel()->geometry().center().y() == dialog->rect().center().y();
    })) << dialog->panel()->geometry().center().y()
        << " in " << dialog->rect().center().y();
    // Answers the dialog so that its future is finished before result() is read.
    clickBarrier(dialog);
    EXPECT_FALSE(result.result().has_value());
}

INSTANTIATE_TEST_SUITE_P(Contents, DialogKeepsItsTop,
                         ::testing::Values(KeepTopCase{"grows", 1, 3}, KeepTopCase{"shrinks", 3, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// An open dialog comes to rest: laying its panel out does not ask for another layout of it (that
// kept the window's thread busy for as long as any dialog stayed open). Each kit form, with a
// content that has wrapping text.
TEST_F(KitTest, AnOpenDialogComesToRest)
{
    // Counts the layout requests that pass through it. It returns false so that they still arrive;
    // swallowing them would stop the very work being measured.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::LayoutRequest ? 1 : 0;
            return false;
        }
    };
    for (const bool kit : {true, false}) {
        auto w = window(1000, 800);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *text =
            new QLabel(QStringLiteral("A line long enough to wrap in the panel of the dialog, twice over "
                                      "at least, so that its height follows its width."));
        // The wrapping is the point: the label's height depends on its width, so sizing the panel
        // and laying out the text act on each other.
        text->setWordWrap(true);
        column->addWidget(text);
        ZavorizDialogOptions options;
        options.title = QStringLiteral("Rest");
        options.useKitDialog = kit;
        QFuture<ZavorizDialog::Result> result = ZavorizDialog::show(content, w.get(), options);
        ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
        ASSERT_NE(dialog, nullptr);
        // Lets the layout of the opening finish uncounted.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        LayoutRequests requests;
        // Both ends are watched, since either the panel or the content could keep asking for a
        // layout.
        dialog->panel()->installEventFilter(&requests);
        content->installEventFilter(&requests);
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
        // One late request is tolerated. A dialog that asks again after each layout would add to
        // the count throughout the 50 passes.
        EXPECT_LE(requests.count, 1) << (kit ? "kit" : "plain");
        // The filter is a local of this pass and comes off before the dialog is closed, so the
        // closing does not run through it.
        dialog->panel()->removeEventFilter(&requests);
        content->removeEventFilter(&requests);
        clickBarrier(dialog);
    }
}

TEST_F(KitTest, ADraggableSheetOpensAtItsHeightAndDragsWithinItsLimits)
{
    auto w = window(600);
    ZavorizDialogOptions options;
    options.title = "Sheet";
    options.useBottomSheet = true;
    // Default heights: as the checks below show, the sheet opens at 0.7 of the window and moves
    // between 0.5 and 0.95.
    options.draggableSheet = ZavorizSheetHeights{};
    options.closeButton = true;
    QFuture<ZavorizDialog::Result> result = ZavorizDialog::show(new QLabel("body"), w.get(), options);
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    ASSERT_NE(dialog, nullptr);
    const int h = w->height();
    // For a window 600 high, int(600 * 0.7) is 420.
    EXPECT_EQ(dialog->panel()->height(), int(h * 0.7));
    // A negative distance raises the sheet. Minus 600 would ask for 0.7 + 1 of the window, and the
    // sheet stops at 0.95.
    dialog->dragSheetBy(-h); // up, past the top limit
    EXPECT_DOUBLE_EQ(dialog->sheetHeightFraction(), 0.95);
    EXPECT_EQ(dialog->panel()->height(), int(h * 0.95));
    // Plus 1200 would take two whole window heights off 0.95, and the sheet stops at 0.5, where
    // the handle's drag below begins.
    dialog->dragSheetBy(2 * h); // down, past the bottom limit
    EXPECT_DOUBLE_EQ(dialog->sheetHeightFraction(), 0.5);
    // The handle at the sheet's top drags it.
    QWidget *handle = dialog->panel()->childAt(dialog->panel()->width() / 2, 16);
    ASSERT_NE(handle, nullptr);
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    // Built by hand so that the move carries the held left button and a matching global position.
    // It goes up a tenth of the window, 60 pixels of 600.
    QMouseEvent move(QEvent::MouseMove, QPointF(at - QPoint(0, h / 10)),
                     handle->mapToGlobal(QPointF(at - QPoint(0, h / 10))), Qt::LeftButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at - QPoint(0, h / 10));
    // From 0.5 up by 0.1. The tolerance of 0.01 is 6 pixels at this height.
    EXPECT_NEAR(dialog->sheetHeightFraction(), 0.6, 0.01);
    // Only the sheet's top moves in a drag; its bottom stays on the window's last row.
    EXPECT_EQ(dialog->panel()->geometry().bottom(), h - 1);
    auto *close = dialog->findChild<QAbstractButton *>("sheetCloseButton");
    ASSERT_NE(close, nullptr);
    // The close button counts as leaving, so it gives no value, like the barrier.
    close->click();
    EXPECT_FALSE(result.result().has_value());
}

TEST_F(KitTest, DesktopKitDialogHoldsContentAndActions)
{
    auto w = window(1000);
    ZavorizDialogOptions options;
    options.title = "Rename";
    // An action's second member is what the future delivers, and its style picks the button's
    // class. Cancel carries no value, so pressing it gives the same result as leaving the dialog.
    options.actions = {{"Cancel", std::nullopt, ZavorizDialogActionStyle::Cancel, {}},
                       {"Save", QVariant("saved"), ZavorizDialogActionStyle::Primary, {}}};
    auto *content = new QLabel("content");
    QFuture<ZavorizDialog::Result> result = ZavorizDialog::show(content, w.get(), options);
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    ASSERT_EQ(dialog->form(), ZavorizDialogForm::DesktopKit);
    // The content is moved into the panel and belongs to the dialog from then on.
    EXPECT_TRUE(dialog->panel()->isAncestorOf(content));
    EXPECT_LE(dialog->panel()->width(), 800);
    // qobject_cast gives null for a null pointer too, so a missing button fails here just as one
    // of the wrong class does.
    EXPECT_NE(qobject_cast<ZavorizOutlinedButton *>(buttonNamed(dialog, "Cancel")), nullptr);
    EXPECT_NE(qobject_cast<ZavorizButton *>(buttonNamed(dialog, "Save")), nullptr);
    QTest::mouseClick(buttonNamed(dialog, "Cancel"), Qt::LeftButton);
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().has_value()); // the cancel action carries no value
}

// A form of a fixed height with a wrapped line: its layout alone asks for less than the form's
// height, and the dialog must not squeeze it into a scrolling box.
TEST_F(KitTest, ADialogGivesAContentOfFixedHeightWithAWrappedLineItsWholeHeight)
{
    auto w = window(1000, 800);
    auto *content = new QWidget;
    // The form's size is set on the widget, not in its layout, so the layout's own hint for one
    // wrapped line and a stretch is far below 400.
    content->setFixedSize(500, 400);
    auto *layout = new QVBoxLayout(content);
    auto *line = new QLabel(
        QStringLiteral("Link \"Threshold intervals\" to a completed training session from 2026-12-14"));
    line->setWordWrap(true);
    layout->addWidget(line);
    layout->addStretch();
    ZavorizDialogOptions options;
    // Leaves 60 pixels beyond the form's 500 for what the panel puts around it.
    options.maxWidth = 560;
    QFuture<ZavorizDialog::Result> result = ZavorizDialog::show(content, w.get(), options);
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    ASSERT_NE(dialog, nullptr);
    // The dialog places its content in a scroll area of this name; the viewport is the part of it
    // in which the content shows.
    auto *body = dialog->findChild<QScrollArea *>(QStringLiteral("dialogBody"));
    ASSERT_NE(body, nullptr);
    QApplication::processEvents();
    // The viewport is measured rather than the scroll area, because frame and scroll bars take
    // their room from it.
    EXPECT_GE(body->viewport()->height(), 400);
    EXPECT_GE(body->viewport()->width(), 500);
    // Neither bar may show: a visible one would mean that the form got less than its fixed size in
    // that direction.
    EXPECT_FALSE(body->verticalScrollBar()->isVisible());
    EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
    dialog->dismiss();
}

// A plain label as a dialog's content is drawn on the dialog's own colour, not in a box of the
// window's colour (as a scroll area fills its content).
TEST_F(KitTest, ALabelAsADialogsContentHasTheDialogsColourBehindIt)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyApplicationTheme(dark);
        auto w = window(1000, 800);
        auto *content = new QLabel(QStringLiteral("Are you sure?"));
        // Wider than the short text needs, so the right end of the label is blank and a sample
        // there hits background, not a glyph.
        content->setMinimumWidth(300);
        ZavorizDialogOptions options;
        options.title = QStringLiteral("Clear All Conversations");
        options.actions = {{"Cancel", std::nullopt, ZavorizDialogActionStyle::Cancel, {}}};
        QFuture<ZavorizDialog::Result> result = ZavorizDialog::show(content, w.get(), options);
        ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
        ASSERT_NE(dialog, nullptr);
        QApplication::processEvents();
        const QImage picture = dialog->panel()->grab().toImage();
        // Two samples in the same column, 4 pixels in from the label's right edge: this one at
        // half its height, the next one 4 pixels above its top and so outside the label. Equal
        // colours mean that no box is drawn behind the text.
        const QPoint behindText =
            content->mapTo(dialog->panel(), QPoint(content->width() - 4, content->height() / 2));
        const QPoint besideText = content->mapTo(dialog->panel(), QPoint(content->width() - 4, -4));
        // The grabbed image counts device pixels, so the points are scaled first: at a ratio of 2,
        // point (10, 5) is pixel (20, 10).
        EXPECT_EQ(picture.pixelColor(behindText * picture.devicePixelRatio()).name().toStdString(),
                  picture.pixelColor(besideText * picture.devicePixelRatio()).name().toStdString());
        dialog->dismiss();
    }
    applyApplicationTheme(false);
}

// The start value 75 lies above the maximum of 60, so the field opens at 60. What is typed later
// is refused instead of clamped, and the dialog stays open for another try.
TEST_F(KitTest, NumberPickerClampsAndRejectsInvalidEntries)
{
    auto w = window(1000);
    QFuture<std::optional<int>> result =
        ZavorizDialog::showNumberPicker(w.get(), 75, 60, 0, "min", "Enter Pace (Minutes)");
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    auto *field = dialog->findChild<QLineEdit *>("numberField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "60");
    // Collected over all labels with |=, since each text is in some label of the dialog and the
    // order does not matter.
    bool sawLabel = false, sawRange = false;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        sawLabel |= label->text() == "Value (min)";
        sawRange |= label->text() == "Range: 0 - 60";
    }
    EXPECT_TRUE(sawLabel);
    EXPECT_TRUE(sawRange);
    // Three ways to be wrong: above the maximum, not a number, and a fraction where a whole number
    // is wanted.
    for (const char *bad : {"61", "abc", "4.5"}) {
        field->setText(bad);
        QTest::mouseClick(buttonNamed(dialog, "Done"), Qt::LeftButton);
        // A refused entry must leave the future open, as the caller would otherwise go on with a
        // bad value.
        EXPECT_FALSE(result.isFinished()) << bad;
        EXPECT_EQ(ZavorizDialog::topmost(w.get()), dialog);
    }
    // Spaces around the number are ignored, and Return in the field does the same as the Done
    // button.
    field->setText(" 42 ");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), 42);
}

TEST_F(KitTest, NumberPickerCancelReturnsNothing)
{
    auto w = window(1000);
    QFuture<std::optional<int>> result =
        ZavorizDialog::showNumberPicker(w.get(), 10, 1000, 1, "", "Enter Value");
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    // The field holds a valid 10 at this point, and Cancel still gives no value.
    QTest::mouseClick(buttonNamed(dialog, "Cancel"), Qt::LeftButton);
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().has_value());
}

TEST_F(KitTest, ListPickerReturnsTheTappedItem)
{
    auto w = window(1000);
    QFuture<ZavorizDialog::Result> result =
        ZavorizDialog::showPicker(w.get(), "Select Speed Unit", {"km/h", "mph"}, QVariant("mph"),
                                  [](const QVariant &v) { return new QLabel(v.toString()); });
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    QList<QAbstractButton *> rows;
    // The dialog's own action buttons are left out, so what remains are the two rows of the list.
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        if (!dialog->actionButtons().contains(b))
            rows.append(b);
    ASSERT_EQ(rows.size(), 2);
    // The row other than the chosen "mph". A click on a row answers the dialog at once, with no
    // confirming step.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), QVariant("km/h"));
}

// The check mark of the chosen line takes the room the other lines leave empty: every item
// starts at the same x.
TEST_F(KitTest, ListPickerLinesUpTheCheckedItemWithTheOthers)
{
    for (const int width : {1000, 600}) {
        auto w = window(width);
        // The picker asks the callback for a widget per item; the labels are remembered here to be
        // measured. They belong to the dialog, so the pointers are good only while it is open.
        QList<QLabel *> labels;
        ZavorizDialog::showPicker(w.get(), "Select Speed Unit", {"km", "mi"}, QVariant("km"),
                                  [&labels](const QVariant &v) {
                                      labels.append(new QLabel(v.toString()));
                                      return labels.last();
                                  });
        ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(labels.size(), 2);
        // Positions are settled by the layout, which needs the events to run first.
        QApplication::processEvents();
        ASSERT_TRUE(labels[0]->isVisible() && labels[1]->isVisible());
        // Both are mapped to the dialog, because x() alone is relative to each label's own row and
        // would be equal even if the rows were set apart.
        EXPECT_EQ(labels[0]->mapTo(dialog, QPoint()).x(), labels[1]->mapTo(dialog, QPoint()).x()) << width;
        // Finishes without a value before the window of this pass is destroyed.
        dialog->finish(std::nullopt);
    }
}

// Rows tell their mark through a dynamic property, and a property that was never set also reads as
// false. With no selection given no row is marked, unlike the mobile dropdown, which marks its
// first item.
TEST_F(KitTest, LabelledPickerWithoutSelectionMarksNoRow)
{
    auto w = window(600);
    ZavorizDialog::showPickerWithLabel(w.get(), {}, "Units", std::nullopt, {"a", "b", "c"});
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    const QList<QAbstractButton *> rows = dialog->findChildren<QAbstractButton *>("pickerRow");
    ASSERT_EQ(rows.size(), 3);
    for (QAbstractButton *row : rows)
        EXPECT_FALSE(row->property("selectedRow").toBool());
}

TEST_F(KitTest, HelpIconAlertsOnlyOnMobile)
{
    // On the wide window the explanation is a tooltip and a click opens nothing. On the 700 wide
    // one the tooltip stays empty and the click opens an alert instead.
    auto desktop = window(1000);
    auto *help = new ZavorizHelpIcon("Explains");
    add(desktop.get(), help);
    EXPECT_EQ(help->toolTip(), "Explains");
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(ZavorizDialog::topmost(desktop.get()), nullptr);
    auto mobile = window(700);
    auto *mobileHelp = new ZavorizHelpIcon("Explains");
    add(mobile.get(), mobileHelp);
    EXPECT_TRUE(mobileHelp->toolTip().isEmpty());
    QTest::mouseClick(mobileHelp, Qt::LeftButton);
    ZavorizDialog *dialog = ZavorizDialog::topmost(mobile.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(buttonNamed(dialog, "Close"), nullptr);
}

// ---- context menus

struct MenuFixture {
    // Minus 1 means that nothing ran. The title writes 0, the tag entry 1, the nested entry 2, and
    // the group "More" 99, so a wrong entry shows by its number.
    int chosen = -1;
    // The actions hold a pointer to this fixture, so it must live as long as any menu made from
    // them.
    QList<ZavorizMenuItem> items()
    {
        return {{materialIcon(u"calendar_today"), "31.12.2024", [this] { chosen = 0; }, {}, QChar(), false},
                {materialIcon(u"sell"), "Assign Tag", [this] { chosen = 1; }, {}, QChar(), true},
                {QChar(),
                 "More",
                 [this] { chosen = 99; },
                 {{QChar(), "Custom Metric Manual Input", [this] { chosen = 2; }, {}, QChar(), true}},
                 QChar(),
                 true}};
    }
};

TEST_F(KitTest, DesktopMenuRunsTheItemChosenByKeyboard)
{
    auto w = window(1000);
    MenuFixture f;
    // Counts how often the menu completes, which isFinished() alone cannot tell.
    int completions = 0;
    QFuture<void> done = showZavorizContextMenu(w.get(), f.items(), QPoint(20, 20), "header");
    done.then([&completions] { ++completions; });
    // The menu is opened without blocking: the call above has returned and the menu is still up.
    QMenu *menu = openContextMenu(w.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->width(), 128);
    // Three entries for three items: the nested one is in a sub-menu and is not counted here.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_NE(menu->actions()[2]->menu(), nullptr); // sub-items open a sub-menu
    // One Down therefore lands on the second entry, which Return then runs.
    QTest::keyClick(menu, Qt::Key_Down);            // the disabled title is skipped
    EXPECT_EQ(menu->activeAction(), menu->actions()[1]);
    QTest::keyClick(menu, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.chosen, 1);
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(completions, 1);
}

TEST_F(KitTest, DesktopMenuRunsTheItemClickedWithTheMouse)
{
    auto w = window(1000);
    MenuFixture f;
    QFuture<void> done = showZavorizContextMenu(w.get(), f.items(), QPoint(20, 20));
    QMenu *menu = openContextMenu(w.get());
    ASSERT_NE(menu, nullptr);
    // actionGeometry() gives the entry's rectangle in the menu's coordinates, so its centre is
    // where the pointer would be.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
    EXPECT_EQ(f.chosen, -1); // disabled: nothing happens
    // The same menu is used again: a click on a disabled entry neither runs anything nor closes
    // it.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[1]).center());
    QApplication::processEvents();
    EXPECT_EQ(f.chosen, 1);
    EXPECT_TRUE(done.isFinished());
}

TEST_F(KitTest, DesktopMenuClosedWithoutChoiceCompletesOnce)
{
    auto w = window(1000);
    MenuFixture f;
    int completions = 0;
    QFuture<void> done = showZavorizContextMenu(w.get(), f.items(), QPoint(20, 20));
    done.then([&completions] { ++completions; });
    QMenu *menu = openContextMenu(w.get());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    // Asks once more in case a menu is still open after Escape and closes it, so the checks below
    // see a closed menu either way.
    menu = openContextMenu(w.get());
    if (menu)
        menu->close();
    QApplication::processEvents();
    EXPECT_TRUE(done.isFinished());
    // Escape, the closing and the end of the menu may each signal; the caller must hear of it
    // once.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(f.chosen, -1);
}

TEST_F(KitTest, MobileMenuIsASheetWithHeaderAndClosesBeforeTheAction)
{
    auto w = window(700);
    MenuFixture f;
    // Starts as true, so the test also fails if the action never runs.
    bool sheetOpenDuringAction = true;
    QList<ZavorizMenuItem> items = f.items();
    // Replaces the action in a copy of the items to look at the sheet in the very moment the
    // action runs. An action that opens a dialog of its own must not find the sheet in its way.
    items[1].action = [&] {
        sheetOpenDuringAction = ZavorizDialog::topmost(w.get()) != nullptr;
        f.chosen = 1;
    };
    QFuture<void> done = showZavorizContextMenu(w.get(), items, QPoint(20, 20), "31.12.2024");
    // On a narrow window there is no QMenu; the same call opens a dialog in its sheet form.
    EXPECT_EQ(openContextMenu(w.get()), nullptr);
    ZavorizDialog *sheet = ZavorizDialog::topmost(w.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->form(), ZavorizDialogForm::MobileBottomSheet);
    ASSERT_NE(sheet->findChild<QWidget *>("menuHeader"), nullptr);
    QList<QAbstractButton *> rows;
    // Takes the buttons in the order they are found, in which the title comes first and the tag
    // entry second.
    for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>())
        rows.append(b);
    ASSERT_GE(rows.size(), 4); // title, Assign Tag, More, and the nested row
    // A disabled row ignores the click and leaves the sheet open.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_EQ(f.chosen, -1); // disabled title
    EXPECT_NE(ZavorizDialog::topmost(w.get()), nullptr);
    // Return on a row does what a click does.
    QTest::keyClick(rows[1], Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.chosen, 1);
    EXPECT_FALSE(sheetOpenDuringAction);
    EXPECT_TRUE(done.isFinished());
}

TEST(MenuEntrance, FourthRowAppearsBetween15And45Percent)
{
    // The arguments are the row's index and the progress of the whole entrance from 0 to 1. The
    // ends are compared exactly, so the value must be pinned to 0 and 1 there.
    EXPECT_EQ(menuEntranceValue(3, 0.15), 0.0);
    EXPECT_GT(menuEntranceValue(3, 0.2), 0.0);
    EXPECT_EQ(menuEntranceValue(3, 0.45), 1.0);
    // At 0.40 the row is (0.40 - 0.15) / 0.30, about 0.83, through its own span, and its value is
    // already past 1.
    EXPECT_GT(menuEntranceValue(3, 0.40), 1.0); // overshoots before settling
    EXPECT_EQ(menuEntranceValue(0, 0.0), 0.0);
}

// ---- dropdowns

TEST_F(KitTest, DesktopDropdownReportsTheChoice)
{
    auto w = window(1000);
    QVariant chosen;
    // With no value given the select has no current entry: its index is -1 and it shows the
    // placeholder.
    auto *dropdown = new ZavorizDropdownButton({{"km/h", "mph"},
                                                std::nullopt,
                                                [&](const QVariant &v) { chosen = v; },
                                                {},
                                                "Unit",
                                                "Speed",
                                                160,
                                                true});
    add(w.get(), dropdown);
    ASSERT_FALSE(dropdown->isMobileVariant());
    QComboBox *combo = dropdown->comboBox();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->placeholderText(), "Unit");
    // Each entry's tooltip holds its whole text, which stays readable when the list cuts it.
    EXPECT_EQ(combo->itemData(1, Qt::ToolTipRole).toString(), "mph");
    combo->setFocus();
    // From index -1 one Down goes to the first entry and reports it without the list being opened.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(chosen, QVariant("km/h"));
}

// The closed desktop select shows the chosen label on one line, cut with an ellipsis when it
// does not fit the select's width; a label that fits, and the placeholder, stay whole.
TEST_F(KitTest, TheClosedSelectCutsALongLabelWithAnEllipsis)
{
    const QString longName = QStringLiteral("A very long dashboard name that cannot fit");
    // The three cases are a chosen label too long for the width, a chosen label that fits, and
    // nothing chosen.
    const struct {
        std::optional<QVariant> value;
        QString whole; // empty: cut
    } cases[] = {{QVariant(longName), QString()}, {QVariant("mph"), "mph"}, {std::nullopt, "Unit"}};
    for (const auto &c : cases) {
        auto w = window(1000);
        auto *dropdown = new ZavorizDropdownButton(
            {{longName, "mph"}, c.value, [](const QVariant &) {}, {}, "Unit", "", 160, true});
        add(w.get(), dropdown);
        const QString shown = dropdown->closedSelectText();
        if (c.whole.isEmpty()) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // chopped(1) takes the ellipsis off; the rest must be the beginning of the name, so
            // the cut is at its end and not in its middle.
            EXPECT_TRUE(longName.startsWith(shown.chopped(1))) << shown.toStdString();
            // The cut text, ellipsis included, must be narrower than the select's full width of
            // 160.
            EXPECT_LT(dropdown->comboBox()->fontMetrics().horizontalAdvance(shown), 160);
            testing::saveScreenshot(*dropdown, "dropdown_closed_select_cut");
            // What is drawn is that cut text: the same select holding it as its label looks alike.
            QComboBox *combo = dropdown->comboBox();
            // closedSelectText() only says what should be shown, so the picture is compared too.
            // The long name is item 0 and the current one; once its text is replaced by the cut
            // text, the drawing must not change in a single pixel.
            const QImage drawn = combo->grab().toImage();
            combo->setItemText(0, shown);
            EXPECT_EQ(combo->grab().toImage(), drawn);
        } else {
            EXPECT_EQ(shown, c.whole);
        }
    }
}

// A ticked chip shows its axis dropdown after the label: the label keeps its whole text and the
// dropdown's box follows 4 pixels after it, for a short label ("Hr") as for a long one.
TEST_F(KitTest, AChipsDropdownLeavesItsLabelWhole)
{
    for (const char *text : {"Hr", "Cadence"}) {
        auto w = window(1000);
        ZavorizChipWithDropdown::Options options;
        options.label = QString::fromLatin1(text);
        options.selected = true;
        options.items = {0, 1};
        options.value = 0;
        options.placeholder = "Axis";
        auto *chip = new ZavorizChipWithDropdown(options);
        add(w.get(), chip);
        QApplication::processEvents();
        QLabel *label = nullptr;
        // The chip holds other widgets besides, so its own label is found by the text.
        for (QLabel *candidate : chip->findChildren<QLabel *>())
            if (candidate->text() == options.label)
                label = candidate;
        ASSERT_NE(label, nullptr) << text;
        ASSERT_NE(chip->dropdown(), nullptr) << text;
        const QFontMetrics metrics(label->font());
        // The room a text needs is the larger of its ink and its advance, since a glyph can reach
        // past the advance. right() is the last column inside, hence the added 1.
        const int textWidth = std::max(metrics.boundingRect(label->text()).right() + 1,
                                       metrics.horizontalAdvance(label->text()));
        EXPECT_GE(label->contentsRect().width(), textWidth) << text;
        // right() + 1 is the first column after the label. With a label ending at column 39 the
        // dropdown has to start at 44.
        EXPECT_EQ(chip->dropdown()->x() - (label->geometry().right() + 1), 4) << text;
        EXPECT_EQ(chip->dropdown()->width(), 80) << text;
    }
}

TEST_F(KitTest, DisabledDropdownIsHalfOpaqueAndDoesNotOpen)
{
    // Covers both variants: at 1000 there is a combo box, at 700 comboBox() is null and the field
    // that opens the sheet takes its place.
    for (int width : {1000, 700}) {
        auto w = window(width);
        bool called = false;
        auto *dropdown = new ZavorizDropdownButton(
            {{"a", "b"}, QVariant("a"), [&](const QVariant &) { called = true; }, {}, "x", {}, 160, false});
        add(w.get(), dropdown);
        // Dimming is done by a graphics effect on the whole control, so its presence and its being
        // switched on are what can be asked.
        ASSERT_NE(dropdown->graphicsEffect(), nullptr);
        EXPECT_TRUE(dropdown->graphicsEffect()->isEnabled());
        if (dropdown->comboBox()) {
            EXPECT_FALSE(dropdown->comboBox()->isEnabled());
        } else {
            // The mobile field is drawn by the kit and has no list of its own, so the click is
            // tried to show that no sheet opens.
            QTest::mouseClick(dropdown->mobileField(), Qt::LeftButton);
            EXPECT_EQ(ZavorizDialog::topmost(w.get()), nullptr);
        }
        EXPECT_FALSE(called);
    }
}

TEST_F(KitTest, MobileDropdownOpensTheSheetWithTheFirstItemMarked)
{
    auto w = window(700);
    QVariant chosen;
    auto *dropdown = new ZavorizDropdownButton(
        {{1, 2, 3}, std::nullopt, [&](const QVariant &v) { chosen = v; }, {}, "Pick", "Number", 200, true});
    add(w.get(), dropdown);
    ASSERT_TRUE(dropdown->isMobileVariant());
    QTest::mouseClick(dropdown->mobileField(), Qt::LeftButton);
    ZavorizDialog *sheet = ZavorizDialog::topmost(w.get());
    ASSERT_NE(sheet, nullptr);
    const QList<QAbstractButton *> rows = sheet->findChildren<QAbstractButton *>("pickerRow");
    ASSERT_EQ(rows.size(), 3);
    // Marked although no value is set. The mark is only where the sheet starts; value() stays
    // empty until a row is clicked.
    EXPECT_TRUE(rows[0]->property("selectedRow").toBool());
    EXPECT_EQ(rows[1]->text(), "2"); // the items' own text form
    // Leaves without choosing, so the marked first row must not be taken for a choice.
    clickBarrier(sheet);
    QApplication::processEvents();
    EXPECT_FALSE(chosen.isValid()); // dismissing changes nothing
    EXPECT_FALSE(dropdown->value().has_value());
    QTest::mouseClick(dropdown->mobileField(), Qt::LeftButton);
    // Asked again, because the first sheet is closed and its rows must not be used any more.
    sheet = ZavorizDialog::topmost(w.get());
    QTest::mouseClick(sheet->findChildren<QAbstractButton *>("pickerRow")[2], Qt::LeftButton);
    // The choice reaches the callback through the event loop, so the events run before it is read.
    QApplication::processEvents();
    EXPECT_EQ(chosen, QVariant(3));
    EXPECT_EQ(dropdown->shownText(), "3");
}

TEST_F(KitTest, DropdownSwitchesVariantWhenTheWindowCrosses850)
{
    auto w = window(1000);
    auto *dropdown = new ZavorizDropdownButton({{"a"}, std::nullopt, {}, {}, "x", {}, 160, true});
    add(w.get(), dropdown);
    EXPECT_FALSE(dropdown->isMobileVariant());
    // 849 is the first width under the limit. The control changes its variant on the resize alone;
    // nothing refreshes it here.
    w->resize(849, 600);
    QApplication::processEvents();
    EXPECT_TRUE(dropdown->isMobileVariant());
}

TEST_F(KitTest, ChipShowsItsDropdownOnlyWhileSelected)
{
    auto w = window(1000);
    auto *chip = new ZavorizChipWithDropdown(
        {"Power Zones", false, {}, std::nullopt, {}, {"left", "right"}, "Axis", {}});
    add(w.get(), chip);
    EXPECT_EQ(chip->dropdown(), nullptr);
    // Without a dropdown the chip keeps 8 pixels to the right of its label. With one the margin
    // falls to 0, as the dropdown then fills that end.
    EXPECT_EQ(chip->layout()->contentsMargins().right(), 8);
    // Creates the dropdown; before this dropdown() is null, so callers have to check it.
    chip->setSelected(true);
    ASSERT_NE(chip->dropdown(), nullptr);
    EXPECT_EQ(chip->layout()->contentsMargins().right(), 0);
}

// ---- text fields

TEST_F(KitTest, ValidationMessageShowsUnderTheFieldOnOneLineOrWrapped)
{
    auto w = window(1000);
    ZavorizTextFieldOptions options;
    options.label = "Max items";
    options.width = 200;
    auto *plain = new ZavorizDenseTextField(options);
    // Set after the first field was built from the same options, so only the second one carries
    // the error.
    options.error = "Must be positive";
    auto *withError = new ZavorizDenseTextField(options);
    add(w.get(), plain);
    add(w.get(), withError);
    // One line of message adds exactly 20 pixels to the field.
    EXPECT_EQ(withError->height(), plain->height() + 20);
    auto *message = withError->findChild<QLabel *>("fieldError");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), "Must be positive");
    EXPECT_FALSE(plain->findChild<QLabel *>("fieldError")->isVisible());
    // A message longer than the boxed field's width wraps onto more lines under it, each shown
    // whole, and the field grows by them; none is cut at the field's edge.
    withError->setErrorText("Script name \"calc\" must appear as a function name in the script content");
    const QFontMetrics metrics(message->font());
    // The width the text can use is the label's own, less its margins.
    const int textWidth =
        message->width() - message->contentsMargins().left() - message->contentsMargins().right();
    // Guards the test itself: if the text fitted on one line in this font, the checks of the
    // wrapping would prove nothing.
    ASSERT_GT(metrics.horizontalAdvance(message->text()), textWidth); // more than one line's worth
    // Measures with the same word wrap in a box of 10000 height, so only the width limits it.
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, message->text());
    EXPECT_TRUE(message->wordWrap());
    EXPECT_GE(message->height(), wrapped.height());
    EXPECT_GT(withError->height(), plain->height() + 20);
    // The field grows by the whole message and a gap of 2, however many lines the message takes.
    EXPECT_EQ(withError->height(), plain->height() + message->height() + 2);
    // An empty text removes the message along with its room, so the field is as high as one that
    // never had an error.
    withError->setErrorText({});
    EXPECT_EQ(withError->height(), plain->height());
}

TEST_F(KitTest, StandardFieldShowsAndClearsItsError)
{
    auto w = window(1000);
    ZavorizTextFieldOptions options;
    options.label = "Name";
    QString submitted;
    options.onSubmitted = [&](const QString &t) { submitted = t; };
    auto *field = new ZavorizTextField(options);
    add(w.get(), field);
    field->setErrorText("Required");
    EXPECT_TRUE(field->findChild<QLabel *>("fieldError")->isVisible());
    QTest::keyClicks(field->lineEdit(), "Ride");
    // An error shown earlier does not hold back what the user submits.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, "Ride");
}

TEST_F(KitTest, DenseFieldIsNarrowBelow600AndObscuredIsOneLine)
{
    // The dense field has a limit of its own at 600, apart from the 850 at which dialogs change
    // form.
    auto w = window(590);
    ZavorizTextFieldOptions options;
    options.width = 200;
    options.obscureText = true;
    auto *field = new ZavorizDenseTextField(options);
    add(w.get(), field);
    EXPECT_TRUE(field->isCompact());
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->height(), 46);
}

// Obscured text reads as one "•" per character, in both themes and both field kinds.
TEST_F(KitTest, ObscuredTextIsShownAsBullets)
{
    auto w = window(1000);
    ZavorizTextFieldOptions options;
    options.obscureText = true;
    auto *standard = new ZavorizTextField(options);
    auto *dense = new ZavorizDenseTextField(options);
    add(w.get(), standard);
    add(w.get(), dense);
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        refreshKitControls(w.get());
        // Both kinds go through their common base, so the same checks run on each.
        for (KitTextField *field :
             {static_cast<KitTextField *>(standard), static_cast<KitTextField *>(dense)}) {
            ASSERT_NE(field->lineEdit(), nullptr);
            // displayText() is what the editor draws, while text() would still give the word
            // itself. Six characters must give six bullets.
            field->lineEdit()->setText(QStringLiteral("secret"));
            EXPECT_EQ(field->lineEdit()->displayText(), QString(6, QChar(0x2022)))
                << (dark ? "dark" : "light");
        }
    }
}

TEST_F(KitTest, DateFieldFiltersInputAndShowsThePatternAsHint)
{
    auto w = window(1000);
    auto *field = new ZavorizDateTextField("dd.MM.yyyy HH:mm", "Date");
    add(w.get(), field);
    // The hint keeps only the date part of the pattern, in lower case, though the pattern given
    // also has a time.
    EXPECT_EQ(field->lineEdit()->placeholderText(), "dd.mm.yyyy");
    QTest::keyClicks(field->lineEdit(), "31.12");
    // A letter is not accepted, so the text keeps the five characters typed before it.
    QTest::keyClicks(field->lineEdit(), "a");
    EXPECT_EQ(field->text(), "31.12");
    field->setText("");
    // 21 digits are typed and 20 are kept: the length is limited as well as the kind of character.
    QTest::keyClicks(field->lineEdit(), "123456789012345678901");
    EXPECT_EQ(field->text().size(), 20);
}

TEST_F(KitTest, SaveableFieldSavesEvenAnUnchangedValue)
{
    auto w = window(1000);
    QStringList saved;
    auto *field = new ZavorizSaveableTextField(
        "", [&](const QString &t) { saved.append(t); }, "Template name", {}, 300);
    add(w.get(), field);
    // The value is empty, so the box shows the third argument in its place.
    EXPECT_EQ(field->shownValue(), "Template name");
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->isEditing());
    ASSERT_NE(field->field(), nullptr);
    // Nothing was typed, and Return still counts as a save.
    QTest::keyClick(field->field()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(field->isEditing());
    // The save is posted, not called from within the key event, so the field has left edit mode
    // before the caller's code runs.
    EXPECT_TRUE(saved.isEmpty()); // deferred to the end of the event
    QApplication::processEvents();
    // Exactly one save, with the empty text and not with the label that was shown for it.
    EXPECT_EQ(saved, QStringList{""});
}

// Edit mode of a field of a given width (the explorer's "Display Name", 150): the field and,
// 4 pixels after it, the Save button, both whole inside that width.
TEST_F(KitTest, SaveableFieldsSaveButtonStandsBesideTheFieldWithinItsWidth)
{
    auto w = window(1000);
    auto *field = new ZavorizSaveableTextField("", {}, "Display Name", "Use custom name", 150);
    add(w.get(), field);
    QApplication::processEvents();
    // A click on the box builds the editor and its Save button; neither can be asked for before.
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->isEditing());
    QApplication::processEvents();
    auto *save = field->findChild<QWidget *>("saveButton");
    ASSERT_NE(save, nullptr);
    const QRect box = field->field()->geometry();
    const QRect button = save->geometry();
    EXPECT_EQ(field->width(), 150);
    EXPECT_GE(box.left(), 0);
    // right() is the last column inside the box. If the box ends at column 100, the button may
    // start at 105 at the earliest, which leaves columns 101 to 104 free.
    EXPECT_LE(box.right() + 4, button.left() - 1) << box.right() << " vs " << button.left();
    // The last column of a field 150 wide is 149, and the button must not reach past it.
    EXPECT_LE(button.right(), field->width() - 1) << button.right() << " in " << field->width();
}

// A phone-size window: the box's own edit icon and the edit button of a hovered box stand side
// by side, also after a save with the pointer still over the box.
TEST_F(KitTest, SaveableFieldsEditIconAndHoverButtonDoNotOverlap)
{
    auto w = window(400);
    auto *field = new ZavorizSaveableTextField("Pace", {}, "Display Name", "Use custom name");
    add(w.get(), field);
    QApplication::processEvents();
    ASSERT_TRUE(isMobileSize(field));
    // The icon ends 8 pixels before the box's edge: in a box 300 wide its last column is 291.
    EXPECT_EQ(field->editIconRect().right(), field->width() - 8 - 1);

    // Sent by hand to put the box into its hovered state. No leave event follows, so the box still
    // counts as hovered after the save.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), field->mapToGlobal(QPointF(20, 20)));
    QApplication::sendEvent(field, &enter);
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->isEditing());
    QTest::keyClick(field->field()->lineEdit(), Qt::Key_Return);
    ASSERT_FALSE(field->isEditing());
    QApplication::processEvents();
    QWidget *button = field->editButton();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // Read again and not kept from above, as the icon's place can differ while the hover button
    // shows.
    const QRect icon = field->editIconRect();
    EXPECT_FALSE(icon.intersects(button->geometry()))
        << icon.x() << "+" << icon.width() << " vs " << button->x() << "+" << button->width();
    // Not overlapping is not enough: the button must also start at least 8 columns after the
    // icon's last one.
    EXPECT_LE(icon.right() + 8, button->geometry().left());
}

TEST_F(KitTest, FieldWithSaveFiltersNumbersAndTracksChanges)
{
    auto w = window(1000);
    QStringList saved;
    auto *field = new ZavorizTextFieldWithSave(
        "12", [&](const QString &t) { saved.append(t); }, "FTP", "W", ZavorizTextFieldType::Number);
    add(w.get(), field);
    QLineEdit *edit = field->field()->lineEdit();
    EXPECT_EQ(field->field()->objectName(), "title_field");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(saved.isEmpty()); // Enter without a change does nothing
    // The number type filters each key, and a key that was filtered out does not count as a
    // change.
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(edit->text(), "12");
    EXPECT_FALSE(field->isChanged());
    QTest::keyClicks(edit, "3");
    EXPECT_TRUE(field->isChanged());
    EXPECT_TRUE(field->saveButton()->isVisible());
    // Changed means different from the start value, not edited at some time: "123" back to "12" is
    // unchanged again and the button goes.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(field->isChanged());
    EXPECT_FALSE(field->saveButton()->isVisible());
    // Text set by code is filtered too. What is kept is the part at the start that reads as a
    // number: "1.2" of "1.2.3", and nothing of "a12".
    edit->setText("1.2.3");
    EXPECT_EQ(edit->text(), "1.2");
    edit->setText("a12");
    EXPECT_EQ(edit->text(), "");
    edit->setText("250");
    // Saving hides the button, since what is shown is now what the caller has.
    QTest::mouseClick(field->saveButton(), Qt::LeftButton);
    EXPECT_EQ(saved, QStringList{"250"});
    EXPECT_FALSE(field->saveButton()->isVisible());
    // A new start value replaces the text and becomes what later edits are compared with, so
    // nothing counts as changed.
    field->setInitialValue("300");
    EXPECT_EQ(edit->text(), "300");
    EXPECT_FALSE(field->isChanged());
}

// A field made before it has a window (as the editors build theirs) takes its window's button
// size: the save button, once it has slid in, lies whole inside the field, at the size of the
// window it is in, on a desktop window and on a phone-sized one.
TEST_F(KitTest, FieldWithSaveShowsItsWholeButtonAtItsWindowsSize)
{
    // A desktop width and a phone width, each with a window and a field of its own.
    for (const int width : {1000, 420}) {
        SCOPED_TRACE(width);
        auto w = window(width);
        auto *field = new ZavorizTextFieldWithSave("Steps", {}, "Title", "Title", ZavorizTextFieldType::Text);
        add(w.get(), field);
        QTest::keyClicks(field->field()->lineEdit(), " today");
        ASSERT_TRUE(field->isChanged());
        // The button slides in with its area, so it can be measured only once the area has its
        // target width.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return field->saveArea()->width() == field->saveAreaTargetWidth(); }));
        QApplication::processEvents();
        ZavorizIconButton *button = field->saveButton();
        // Equal to its hint means that the layout neither squeezed nor stretched the button.
        EXPECT_EQ(button->size(), button->sizeHint());
        // The button sits inside the save area, so its corner is mapped into the field before the
        // two are compared.
        const QRect inField(button->mapTo(field, QPoint(0, 0)), button->size());
        EXPECT_TRUE(field->rect().contains(inField))
            << "button " << inField.x() << "+" << inField.width() << " in a field of " << field->width();
    }
    // A window that turns phone-sized while the button shows: the button and its room grow.
    auto w = window(1000);
    auto *field = new ZavorizTextFieldWithSave("Steps", {}, "Title", "Title", ZavorizTextFieldType::Text);
    add(w.get(), field);
    QTest::keyClicks(field->field()->lineEdit(), "!");
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->saveArea()->width() == field->saveAreaTargetWidth(); }));
    // Noted before the window shrinks, as the button is resized in place.
    const int desktop = field->saveButton()->width();
    w->resize(420, 600);
    // Passes the new window size on to the kit's controls; the button and its area may still take
    // some time to follow, hence the waits.
    refreshKitControls(w.get());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return field->saveButton()->size() == field->saveButton()->sizeHint();
    })) << field->saveButton()->width()
        << " for " << field->saveButton()->sizeHint().width();
    EXPECT_GT(field->saveButton()->width(), desktop);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The area is the button's width plus a gap of 8, which has to hold again after the button
        // has grown.
        return field->saveArea()->width() == 8 + field->saveButton()->width();
    })) << field->saveArea()->width();
}

// ---- buttons, cards, chips, notifications

TEST_F(KitTest, PrimaryButtonWithoutHandlerIsDisabledButKeepsItsDesktopTooltip)
{
    auto desktop = window(1000);
    // Without a handler the button is disabled, yet its tooltip is kept, so it can still explain
    // itself on the desktop.
    auto *button = new ZavorizButton("Go");
    button->setTooltipText("Explains");
    add(desktop.get(), button);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Explains");
    EXPECT_EQ(button->height(), 30);
    auto mobile = window(700);
    auto *mobileButton = new ZavorizButton("Go", [] {});
    mobileButton->setTooltipText("Explains");
    add(mobile.get(), mobileButton);
    EXPECT_TRUE(mobileButton->toolTip().isEmpty());
    // The button is 44 high on a mobile window against 30 on the desktop, and it drops its tooltip
    // there.
    EXPECT_EQ(mobileButton->sizeHint().height(), 44);
}

TEST_F(KitTest, OutlinedIconButtonShowsItsTooltipOnEveryWindowSize)
{
    for (const int width : {1000, 700}) {
        auto w = window(width);
        // Unlike the primary button, this one keeps its tooltip below 850 pixels; its height
        // follows the window in the same way, 44 or 30.
        auto *button = new ZavorizOutlinedIconButton(materialIcon(u"folder_open"), "Select Directory", [] {});
        button->setTooltipText("Choose the export folder");
        add(w.get(), button);
        EXPECT_EQ(button->toolTip(), "Choose the export folder") << width;
        EXPECT_EQ(button->sizeHint().height(), width < 850 ? 44 : 30) << width;
    }
}

TEST_F(KitTest, OutlinedButtonWithoutHandlerIgnoresClicks)
{
    auto w = window(1000);
    auto *button = new ZavorizOutlinedButton("Cancel");
    add(w.get(), button);
    // The outlined button stays enabled without a handler, where the primary one is disabled. A
    // click then has nothing to call and must be ignored.
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton); // nothing to run, nothing breaks
    int presses = 0;
    button->setPressHandler([&] { ++presses; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST_F(KitTest, IconButtonSizesFollowTheWindow)
{
    auto mobile = window(700);
    // Asked for an icon of 16, the button shows 20 on a mobile window and is 38 square, 18 more
    // than the icon. On the desktop an icon of 12 gives 22, 10 more.
    auto *bordered = new ZavorizIconButton(materialIcon(u"close"), {}, 16);
    add(mobile.get(), bordered);
    EXPECT_EQ(bordered->iconPixelSize(), 20);
    EXPECT_EQ(bordered->sizeHint(), QSize(38, 38));
    auto desktop = window(1000);
    auto *small = new ZavorizIconButton(materialIcon(u"close"), {}, 12);
    add(desktop.get(), small);
    EXPECT_EQ(small->sizeHint(), QSize(22, 22));
    EXPECT_EQ(small->borderColor(), withOpacity(currentTheme().onSurface, 0.2));
}

TEST_F(KitTest, CardBorderFollowsHoverThenSelection)
{
    auto w = window(1000);
    auto *card = new ZavorizCard(new QLabel("x"), ZavorizCard::Options{std::nullopt, 0, 16, true, true});
    add(w.get(), card);
    // The card is built selected, so its border starts in the primary colour.
    EXPECT_EQ(card->borderColor(), currentTheme().primary);
    EXPECT_EQ(card->borderWidth(), 1);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    // Hover goes before selection while it lasts; after the leave event the selection's colour is
    // back, so hovering does not clear it.
    EXPECT_EQ(card->borderColor(), currentTheme().outlineVariant);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    EXPECT_EQ(card->borderColor(), currentTheme().primary);
}

TEST_F(KitTest, CheckboxReportsTheNewState)
{
    auto w = window(1000);
    // Empty until the callback runs, so a report of false could not be taken for no report.
    std::optional<bool> reported;
    auto *box = new ZavorizCheckbox(
        false, [&](bool on) { reported = on; }, "Show");
    add(w.get(), box);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(reported, true);
    EXPECT_FALSE(box->state()); // the caller owns the state
}

TEST_F(KitTest, FilterChipScalesWithItsState)
{
    auto w = window(1000);
    auto *chip = new ZavorizTextFilterChip("DEEP", true, {});
    add(w.get(), chip);
    EXPECT_DOUBLE_EQ(chip->scale(), 1.1);
    // A chip built as selected starts at its full scale of 1.1 without an animation.
    EXPECT_FALSE(chip->isAnimating());
    chip->setSelectedChip(false);
    // Turning off goes to 1.0 at once; only turning on is animated.
    EXPECT_DOUBLE_EQ(chip->scale(), 1.0);
    EXPECT_FALSE(chip->isAnimating());
    chip->setSelectedChip(true);
    EXPECT_TRUE(chip->isAnimating());
}

TEST_F(KitTest, OrderingSelectorReportsTheMaximumOnceAfterTheLastKey)
{
    auto w = window(1000);
    QList<std::optional<int>> reports;
    std::optional<QString> orderBy;
    auto *selector = new OrderingSelector({std::nullopt,
                                           QString("none"),
                                           {{"garmin.training.distance", "Distance"}},
                                           std::nullopt,
                                           [&](std::optional<int> v) { reports.append(v); },
                                           [&](const QString &v) { orderBy = v; },
                                           {}});
    add(w.get(), selector);
    // No order is chosen yet, so the picker shows its own prompt and the type dropdown its first
    // text.
    EXPECT_EQ(selector->orderByPicker()->triggerText(), "Order by");
    EXPECT_EQ(selector->orderTypeDropdown()->shownText(), "ascending");
    QLineEdit *edit = selector->maxItemsField()->lineEdit();
    // The "x" is filtered out of the number field, which leaves three accepted digits.
    QTest::keyClicks(edit, "12x5");
    EXPECT_EQ(edit->text(), "125");
    // Nothing is reported while the user types. The report waits, and each further key would
    // otherwise send a half-typed maximum.
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(selector->isReportPending());
    selector->flushPendingReport(); // what the 500 ms timer does
    // One report of 125, not one each for 1, 12 and 125.
    EXPECT_EQ(reports, (QList<std::optional<int>>{125}));
    // An emptied field is reported as no value, which is different from a maximum of 0.
    edit->clear();
    selector->flushPendingReport();
    EXPECT_EQ(reports.last(), std::nullopt);
    QuerableMetricsDropdown2 *picker = selector->orderByPicker();
    // Opens the picker's popover, whose search field takes the keys that follow.
    picker->activate();
    QTest::keyClicks(picker->searchField(), "training.distance");
    // Has to stop the test when it fails, since front() of an empty list is undefined.
    ASSERT_FALSE(picker->filteredItems().empty());
    // Noted before the keys are sent: Down moves to the first match and Return takes it, so this
    // is the variable to expect.
    const QString first = picker->filteredItems().front().variable;
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    EXPECT_EQ(orderBy, first);
    EXPECT_FALSE(picker->isPopoverOpen());
}

TEST_F(KitTest, SnackbarReplacesTheShownToastAndItsTimer)
{
    auto w = window(1000);
    // The first toast only serves to be replaced; the second is shown while it is still up.
    showZavorizSnackbar(w.get(), "First", "one", SnackbarType::Info);
    ZavorizToaster *toaster = ZavorizToaster::of(w.get());
    EXPECT_TRUE(toaster->isShowingToast());
    showZavorizSuccessSnackbar(w.get(), "Copied", "Path copied to clipboard");
    EXPECT_EQ(toaster->title(), "Copied");
    EXPECT_GT(toaster->remainingMs(), 4000); // a fresh 5 s, restarted by the new toast
    // The window has one toaster that is used again, so toasts do not pile up.
    EXPECT_EQ(w->findChildren<ZavorizToaster *>().size(), 1);
    EXPECT_EQ(toaster->borderColor(), darkThemeColors().green);
    applyApplicationTheme(false);
    // Each toast takes its colours when it is shown: the same kind now has the light theme's
    // green.
    showZavorizSuccessSnackbar(w.get(), "Copied", "again");
    EXPECT_EQ(toaster->borderColor(), lightThemeColors().green);
    applyApplicationTheme(true);
}

// A card shown before a theme switch draws its kind's icon in the new theme's primary colour.
TEST_F(KitTest, NotificationCardsFollowTheThemeSwitch)
{
    // Declared before the window, so it is destroyed after it: the view inside the window keeps
    // using the controller until its end.
    NotificationController controller;
    // Shown before any view exists, so the view has to pick up cards that are already there.
    controller.show({{"Download", [] {}}}, "Version 1.4.0 is available");
    auto w = window(1000);
    auto *floating = new FloatingNotifications(controller, new QWidget);
    add(w.get(), floating);
    QApplication::processEvents();
    ASSERT_EQ(floating->cards().size(), 1);
    // The same icon is asked after each switch, which holds only because the card is recoloured in
    // place and not built again.
    ZavorizIcon *icon = floating->cards().front()->findChild<ZavorizIcon *>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->color(), darkThemeColors().primary);
    applyApplicationTheme(false);
    EXPECT_EQ(icon->color(), lightThemeColors().primary);
    applyApplicationTheme(true);
    EXPECT_EQ(icon->color(), darkThemeColors().primary);
}

TEST_F(KitTest, LabeledDataShowsItsHoverCardOnlyWithAnAverage)
{
    auto w = window(1000);
    // The third argument is the average; without it a figure has nothing for a hover card to show.
    auto *withAverage = new LabeledData("HR", "142", QString("139"));
    auto *without = new LabeledData("HR", "142");
    add(w.get(), withAverage);
    add(w.get(), without);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // Both figures get the same event, so the average is the only difference between them.
    QApplication::sendEvent(withAverage, &enter);
    QApplication::sendEvent(without, &enter);
    EXPECT_TRUE(withAverage->isHoverCardShown());
    EXPECT_FALSE(without->isHoverCardShown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(withAverage, &leave);
    EXPECT_FALSE(withAverage->isHoverCardShown());

    // A figure removed while hovered (its page rebuilt under the mouse) takes its card along:
    // the card lives on the window, which would otherwise keep showing it.
    QApplication::sendEvent(withAverage, &enter);
    // A guarded pointer, because the card is expected to be deleted together with the figure.
    const QPointer<QWidget> card = withAverage->hoverCard();
    ASSERT_TRUE(card && card->isVisible());
    delete withAverage;
    EXPECT_TRUE(card.isNull());
}

TEST_F(KitTest, LabeledDataHoverCardOutlivedByItsWindowIsNoDanglingCard)
{
    // The window goes first: its children, the card among them, are deleted before the figure
    // held outside it is.
    auto figure = std::make_unique<LabeledData>("HR", "142", QString("139"));
    {
        auto w = window(1000);
        add(w.get(), figure.get());
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(figure.get(), &enter);
        ASSERT_TRUE(figure->isHoverCardShown());
        // Takes the figure out of the window's children. Otherwise the window would delete it, and
        // the unique_ptr would then delete it a second time.
        figure->setParent(nullptr);
    }
    figure.reset(); // must not touch the card the window has deleted
}

TEST_F(KitTest, SettingsSectionSeparatesRowsAndUpperCasesItsHeader)
{
    auto w = window(700);
    // Makes a new tile per call, as each section takes its tiles over and one tile cannot stand in
    // two places.
    auto row = [] {
        return new IosSettingsListTile({"Row", {}, nullptr, {}, IosSettingsListTileType::Info, {}});
    };
    auto *three = new IosSettingsSection("Data", {row(), row(), row()});
    auto *one = new IosSettingsSection("data", {row()});
    add(w.get(), three);
    add(w.get(), one);
    // Separators stand between rows only: three rows have two, a single row has none.
    EXPECT_EQ(three->separatorCount(), 2);
    EXPECT_EQ(one->separatorCount(), 0);
    EXPECT_EQ(one->shownHeader(), "DATA");
    // The name is empty, so the row shows the e-mail address instead.
    auto *signedIn = new IosUserAccountHeader(AccountHeaderUser{"", "zoe@example.com"}, {});
    add(w.get(), signedIn);
    EXPECT_EQ(signedIn->row()->type(), IosSettingsListTileType::Info); // no tap handler: no chevron
    EXPECT_FALSE(signedIn->row()->showsChevron());
    EXPECT_EQ(signedIn->row()->text(), "zoe@example.com");
}

TEST_F(KitTest, SvgIconsFollowTheTheme)
{
    auto w = window(1000);
    auto *bike = new ZavorizIconSvg(ZavorizSvgVariant::Bike);
    auto *ai = new ZavorizIconSvg(ZavorizSvgVariant::AiAssistant);
    add(w.get(), bike);
    add(w.get(), ai);
    // The bike picture has a file for each theme, while the assistant's icon keeps one variant and
    // changes its tint.
    EXPECT_EQ(bike->assetName(), "resources/icons/zavoriz_bike.svg");
    EXPECT_EQ(ai->tintColor(), QColor(0xFE, 0xCA, 0xCA));
    applyApplicationTheme(false);
    EXPECT_EQ(bike->assetName(), "resources/icons/zavoriz_bike_black.svg");
    EXPECT_EQ(ai->tintColor(), QColor(0xC2, 0x18, 0x5B));
    applyApplicationTheme(true);
}

// The pulse eases in and out each way: half-way up at 300 ms, lingering near full at 550 ms,
// full at 600 ms, and the same on the way down.
TEST_F(KitTest, PulsingIconEasesEachWayOfItsPulse)
{
    auto w = window(1000);
    auto *pulse = new ZavorizIconSvgAnimated(ZavorizSvgVariant::AiAssistant);
    add(w.get(), pulse);
    // Paused so that real time cannot move it; setCurrentTime() then puts the pulse at an exact
    // point.
    pulse->animation()->pause();
    // Each way takes 600 ms. The points at 550 and 1150 tell easing from a steady change: steady,
    // 550 / 600 would give 0.92, under the 0.95 asked for, and 50 ms before the end would give
    // 0.08, above the 0.05 allowed.
    const struct {
        int ms;
        double low;
        double high;
    } cases[] = {{0, 0.0, 0.001},   {300, 0.49, 0.51}, {550, 0.95, 1.0},
                 {600, 0.999, 1.0}, {900, 0.49, 0.51}, {1150, 0.0, 0.05}};
    for (const auto &c : cases) {
        pulse->animation()->setCurrentTime(c.ms);
        EXPECT_GE(pulse->opacity(), c.low) << c.ms;
        EXPECT_LE(pulse->opacity(), c.high) << c.ms;
    }
}

TEST_F(KitTest, SportIconsUseTheirGlyphsAndColours)
{
    // Rowing and swimming share a glyph, so it does not tell them apart.
    EXPECT_EQ(SportTypeIcon::glyphFor(WorkoutType::Rowing), SportTypeIcon::glyphFor(WorkoutType::Swim));
    // rgba() packs alpha, red, green and blue in this order, so the leading FF means fully opaque.
    EXPECT_EQ(SportTypeIcon::getDefaultColor(WorkoutType::Rowing).rgba(), 0xFF00897Bu); // teal 600
    EXPECT_EQ(SportTypeIcon::getDefaultColor(WorkoutType::Bike).rgba(), 0xFF1E88E5u);
    EXPECT_EQ(SportTypeIcon::getDefaultColor(WorkoutType::Other).rgba(), 0xFF757575u);
    EXPECT_NE(SportTypeIcon::glyphFor(WorkoutType::Bike), SportTypeIcon::glyphFor(WorkoutType::Run));
}

} // namespace
} // namespace zavoriz

namespace zavoriz {
namespace {

TEST_F(KitTest, DayMenuWithoutRecordsHoldsTitleTagAndManualInput)
{
    // With both record lists empty only the title and the two fixed entries remain. The title
    // carries the date in the given pattern and is disabled, as it is a heading.
    const QList<ZavorizMenuItem> items = getZavorizContextMenuItemsDefault(
        QDate(2024, 12, 31), "dd.MM.yyyy", {}, {}, [] {}, [] {});
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].label, "31.12.2024");
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].label, "Assign Tag");
    EXPECT_EQ(items[2].label, "Custom Metric Manual Input");
}

TEST_F(KitTest, DayMenuOpensRecordsWithTheirTitles)
{
    QString opened;
    const QDateTime day(QDate(2024, 12, 31), QTime(7, 0));
    // Activities come first, then sleep records, between the title and the two fixed entries: 1 +
    // 2 + 2 makes five.
    const QList<ZavorizMenuItem> items = getZavorizContextMenuItemsDefault(
        QDate(2024, 12, 31), "yyyy-MM-dd", {{"garmin", day, [&](const QString &t) { opened = t; }}},
        {{"oura", day, [&](const QString &t) { opened = t; }}}, {}, {});
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[1].label, "Open garmin activity");
    EXPECT_EQ(items[2].label, "Open oura sleep");
    // A record's handler is given a title made of its kind and the date in the menu's pattern, not
    // the label of the menu entry.
    items[1].action();
    EXPECT_EQ(opened, "Activity 2024-12-31");
    items[2].action();
    EXPECT_EQ(opened, "Sleep 2024-12-31");
}

// The menu of a view is built once the day's records are there, and only while the view is
// still shown.
TEST_F(KitTest, DayMenuOfAViewIsEmptyOnceTheViewIsGoneOrHidden)
{
    // One pending load per menu (a future takes one continuation); all answer together.
    std::vector<std::shared_ptr<QPromise<DayMenuRecords>>> loads;
    // Takes the place of the real loading: each menu asked for leaves a started promise behind, so
    // the test decides when the records arrive.
    setDayMenuRecordsHook([&loads](const QDate &) {
        loads.push_back(std::make_shared<QPromise<DayMenuRecords>>());
        loads.back()->start();
        return loads.back()->future();
    });
    auto shown = window(1000);
    auto hidden = window(1000);
    auto gone = window(1000);
    QFuture<QList<ZavorizMenuItem>> forShown =
        getZavorizContextMenuItemsDefault(QDate(2024, 12, 31), shown.get());
    QFuture<QList<ZavorizMenuItem>> forHidden =
        getZavorizContextMenuItemsDefault(QDate(2024, 12, 31), hidden.get());
    QFuture<QList<ZavorizMenuItem>> forGone =
        getZavorizContextMenuItemsDefault(QDate(2024, 12, 31), gone.get());
    // Taken off as soon as the three loads are under way: the hook refers to the local list above
    // and must not outlive it.
    setDayMenuRecordsHook({});
    // Both happen after the menus were asked for and before the records come, which is the gap the
    // check for the view has to cover.
    hidden->hide();
    gone.reset();
    for (const auto &load : loads) {
        // All three get the same empty records, so any difference in the menus comes from the
        // state of their views.
        load->addResult(DayMenuRecords{{}, {}, QStringLiteral("dd.MM.yyyy")});
        load->finish();
    }
    // The menus are built in continuations, so the loop runs until all three are there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return forShown.isFinished() && forHidden.isFinished() && forGone.isFinished(); }, 10000));
    const QList<ZavorizMenuItem> items = forShown.result();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].label, "31.12.2024"); // in the pattern that came with the records
    EXPECT_EQ(items[1].label, "Assign Tag");
    // A hidden or deleted view gets an empty list from a future that does finish, so a caller
    // waiting on it is not left hanging.
    EXPECT_TRUE(forHidden.result().isEmpty());
    EXPECT_TRUE(forGone.result().isEmpty());
    // Nothing installed: the two entries are there and do nothing.
    items[1].action();
    items[2].action();
}

TEST_F(KitTest, DatePickerReturnsTheSelectedDateOrNothing)
{
    auto w = window(1000);
    QFuture<std::optional<QDate>> picked = ZavorizDatePickers::showDatePicker(
        w.get(), QDate(2024, 5, 10), QDate(2024, 1, 1), QDate(2024, 12, 31));
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    auto *calendar = dialog->findChild<QCalendarWidget *>("datePicker");
    ASSERT_NE(calendar, nullptr);
    // Selecting a day does not answer the dialog; OK does, and it takes the day selected at that
    // time.
    calendar->setSelectedDate(QDate(2024, 5, 12));
    QTest::mouseClick(buttonNamed(dialog, "OK"), Qt::LeftButton);
    ASSERT_TRUE(picked.isFinished());
    EXPECT_EQ(picked.result(), QDate(2024, 5, 12));
    QFuture<std::optional<QDate>> cancelled =
        ZavorizDatePickers::showDatePicker(w.get(), QDate(2024, 5, 10), {}, {});
    // The first dialog is closed by now, so topmost() gives the second one.
    QTest::mouseClick(buttonNamed(ZavorizDialog::topmost(w.get()), "Cancel"), Qt::LeftButton);
    EXPECT_FALSE(cancelled.result().has_value());
}

// The days before the first and after the last date look as the days that cannot be chosen do:
// dimmed; the days between keep the calendar's own look.
TEST_F(KitTest, DatePickerDimsTheDaysOutsideItsDates)
{
    auto w = window(1000);
    QFuture<std::optional<QDate>> picked = ZavorizDatePickers::showDatePicker(
        w.get(), QDate(2024, 5, 10), QDate(2024, 5, 3), QDate(2024, 5, 20));
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    auto *calendar = dialog->findChild<QCalendarWidget *>("datePicker");
    ASSERT_NE(calendar, nullptr);
    // A day well between the limits of 3 and 20 May. It must carry no text colour of its own, so
    // the calendar's style decides.
    const QTextCharFormat inside = calendar->dateTextFormat(QDate(2024, 5, 15));
    EXPECT_FALSE(inside.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_NE(inside.fontWeight(), QFont::Bold);
    // The day just before the first date and one some days after the last.
    for (const QDate &outside : {QDate(2024, 5, 2), QDate(2024, 5, 25)})
        EXPECT_EQ(calendar->dateTextFormat(outside).foreground().color(),
                  withOpacity(currentTheme().onSurface, 0.6))
            << outside.toString(Qt::ISODate).toStdString();
    QTest::mouseClick(buttonNamed(dialog, "Cancel"), Qt::LeftButton);
    EXPECT_FALSE(picked.result().has_value());
}

// The range picker dims the days before its first and after its last date as the date picker
// does: on the month it opens at, on another month shown, after a pick redraws the range, and
// in the new theme's colour after a switch (the kit's tests start dark); the range's days keep
// their tint.
TEST_F(KitTest, RangePickerDimsTheDaysOutsideItsDates)
{
    auto w = window(1000);
    QFuture<std::optional<std::pair<QDate, QDate>>> range = ZavorizDatePickers::showDateRangePicker(
        w.get(), QDate(2024, 5, 8), QDate(2024, 5, 12), QDate(2024, 5, 3), QDate(2024, 6, 20));
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    auto *calendar = dialog->findChild<QCalendarWidget *>("datePicker");
    ASSERT_NE(calendar, nullptr);
    // Checks both groups of days at one stage; the trace names the stage in a failure, as the same
    // lines run four times.
    const auto expectDimmed = [&](const char *when, std::initializer_list<QDate> outside,
                                  std::initializer_list<QDate> inside) {
        SCOPED_TRACE(when);
        for (const QDate &day : outside)
            EXPECT_EQ(calendar->dateTextFormat(day).foreground().color(),
                      withOpacity(currentTheme().onSurface, 0.6))
                << day.toString(Qt::ISODate).toStdString();
        for (const QDate &day : inside)
            EXPECT_FALSE(calendar->dateTextFormat(day).hasProperty(QTextFormat::ForegroundBrush))
                << day.toString(Qt::ISODate).toStdString();
    };
    // The limits themselves can be chosen: 3 May is not dimmed while 2 May is.
    expectDimmed("opened", {QDate(2024, 4, 30), QDate(2024, 5, 2)}, {QDate(2024, 5, 3), QDate(2024, 5, 20)});
    // 10 May lies inside the starting range of 8 to 12 May, which is tinted with a quarter of the
    // primary colour.
    EXPECT_EQ(calendar->dateTextFormat(QDate(2024, 5, 10)).background().color(),
              withOpacity(currentTheme().primary, 0.25));
    // Another page shows days that had no format before, 3 July among them, which spills over from
    // the next month.
    calendar->setCurrentPage(2024, 6);
    expectDimmed("next month", {QDate(2024, 6, 21), QDate(2024, 7, 3)},
                 {QDate(2024, 6, 1), QDate(2024, 6, 20)});
    // The signal stands for a click on the day. The first pick starts a new range, so 2 June alone
    // has the tint and the formats are set again.
    emit calendar->clicked(QDate(2024, 6, 2));
    expectDimmed("after a pick", {QDate(2024, 6, 21), QDate(2024, 7, 3)}, {QDate(2024, 6, 3)});
    EXPECT_EQ(calendar->dateTextFormat(QDate(2024, 6, 2)).background().color(),
              withOpacity(currentTheme().primary, 0.25));
    testing::saveScreenshot(*calendar, QStringLiteral("kit_range_picker_bounds_dark"));
    applyApplicationTheme(false);
    // The helper reads currentTheme() on each call, so the same check now asks for the light
    // theme's colour.
    expectDimmed("light", {QDate(2024, 6, 21)}, {QDate(2024, 6, 3)});
    EXPECT_EQ(calendar->dateTextFormat(QDate(2024, 6, 2)).background().color(),
              withOpacity(currentTheme().primary, 0.25));
    testing::saveScreenshot(*calendar, QStringLiteral("kit_range_picker_bounds_light"));
    QTest::mouseClick(buttonNamed(dialog, "Cancel"), Qt::LeftButton);
    EXPECT_FALSE(range.result().has_value());
    applyApplicationTheme(true);
}

TEST_F(KitTest, TimeAndRangePickersReturnTheirChoice)
{
    auto w = window(700);
    // OK without touching anything returns the time the picker was opened with.
    QFuture<std::optional<QTime>> time = ZavorizDatePickers::showTimePicker(w.get(), QTime(6, 30));
    ZavorizDialog *dialog = ZavorizDialog::topmost(w.get());
    EXPECT_EQ(dialog->form(), ZavorizDialogForm::MobileContent);
    QTest::mouseClick(buttonNamed(dialog, "OK"), Qt::LeftButton);
    EXPECT_EQ(time.result(), QTime(6, 30));

    QFuture<std::optional<std::pair<QDate, QDate>>> range =
        ZavorizDatePickers::showDateRangePicker(w.get(), QDate(2024, 3, 1), QDate(2024, 3, 7), {}, {});
    dialog = ZavorizDialog::topmost(w.get());
    auto *calendar = dialog->findChild<QCalendarWidget *>("datePicker");
    ASSERT_NE(calendar, nullptr);
    // The first pick drops the range from 1 to 7 March that the picker opened with; the second one
    // closes the new range.
    emit calendar->clicked(QDate(2024, 3, 20));
    emit calendar->clicked(QDate(2024, 3, 10)); // earlier end: swapped
    QTest::mouseClick(buttonNamed(dialog, "OK"), Qt::LeftButton);
    ASSERT_TRUE(range.result().has_value());
    EXPECT_EQ(range.result()->first, QDate(2024, 3, 10));
    EXPECT_EQ(range.result()->second, QDate(2024, 3, 20));
}

} // namespace
} // namespace zavoriz

namespace zavoriz {
namespace {

TEST_F(KitTest, ClickablePathCreatesAMissingFolderThenOpensIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Two levels that do not exist yet, so the parent folder has to be created as well.
    const QString path = root.path() + "/exports/fit";
    auto w = window(1000);
    auto *card = new ZavorizClickablePath("FIT Export Path", path, materialIcon(u"folder_open"));
    QStringList opened;
    // Stands in for the system's file manager, so none is started. Returning true means that the
    // folder was opened.
    card->setFolderOpener([&](const QString &p) {
        opened.append(p);
        return true;
    });
    add(w.get(), card);
    EXPECT_EQ(card->toolTip(), "Click to open in file explorer");
    QTest::mouseClick(card, Qt::LeftButton);
    // The folder must exist when the opener is called, or there would be nothing for it to show.
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(opened, QStringList{path});
}

TEST_F(KitTest, ClickablePathReportsAFailedOpenAndCopiesThePath)
{
    QTemporaryDir root;
    auto w = window(1000);
    auto *card = new ZavorizClickablePath("FIT Export Path", root.path(), materialIcon(u"folder_open"));
    // An opener that returns false is how a failed opening is told; the folder itself exists here,
    // so the error comes from the opener alone.
    card->setFolderOpener([](const QString &) { return false; });
    add(w.get(), card);
    card->openLocation();
    // The window keeps one toaster, so the pointer is good for the second toast as well.
    ZavorizToaster *toaster = ZavorizToaster::of(w.get());
    EXPECT_EQ(toaster->title(), "Error");
    EXPECT_EQ(toaster->description(), "Could not open file location");
    card->copyPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), root.path());
    EXPECT_EQ(toaster->title(), "Copied");
}

TEST_F(KitTest, ClickablePathRightClickOffersCopyAndOpen)
{
    QTemporaryDir root;
    auto w = window(1000);
    auto *card = new ZavorizClickablePath("FIT Export Path", root.path(), materialIcon(u"folder_open"));
    add(w.get(), card);
    // A right click opens the menu and must not open the folder as a left click does.
    QTest::mouseClick(card, Qt::RightButton, {}, QPoint(10, 10));
    QMenu *menu = openContextMenu(w.get());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Copy to clipboard");
    EXPECT_EQ(menu->actions()[1]->text(), "Open in file explorer");
    // The first entry copies the path itself, without the card's title.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), root.path());
}

// A popover opens inside the part of its anchor's window that is on the screen, whatever corner
// its anchor stands in: below the anchor when there is room, else above it; left-aligned with
// it unless that runs past the window's right edge. The window reaches past the screen's left
// edge and ends well before its right edge.
struct PopoverCorner {
    const char *name;
    QPoint anchorAt; // in the window
    // Whether the popover is expected over its anchor because there is no room under it.
    bool above;
};

// GoogleTest finds this by its name and argument type and prints the corner's name instead of the
// raw bytes.
void PrintTo(const PopoverCorner &corner, std::ostream *out)
{
    *out << corner.name;
}

class PopoverPlacement : public ::testing::TestWithParam<PopoverCorner> {};

TEST_P(PopoverPlacement, StaysInsideTheWindowAndBesideItsAnchor)
{
    const PopoverCorner &corner = GetParam();
    QWidget window;
    // Qt treats the window as visible without putting it on the screen, so it can keep a position
    // that reaches past the edge.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    // The window covers x from -400 to 599, so 400 is taken off an anchor's x: 420 stands at 20 on
    // the screen and 850 at 450.
    window.setGeometry(-400, 0, 1000, 800);
    auto *anchor = new QPushButton(QStringLiteral("Options"), &window);
    anchor->setGeometry(QRect(corner.anchorAt, QSize(90, 32)));
    window.show();
    QApplication::processEvents();
    ZavorizPopoverController controller;
    auto *content = new QWidget;
    // With 288 by 120 the two limits are met. From 450 the popover would reach 738, past the
    // window's edge, so it lines up on the right; under an anchor at 750 it would end at about
    // 902, below the window's 800, so it goes above.
    content->setFixedSize(288, 120);
    // Declared after the controller and the window it refers to, so it is destroyed before them.
    ZavorizPopover popover(anchor, content, controller, &window);
    controller.open();
    QApplication::processEvents();
    ASSERT_TRUE(popover.isVisible());
    const QRect placed = popover.frameGeometry();
    // The part of the window that can be seen: the 400 columns left of the screen drop out.
    const QRect shown = window.geometry().intersected(window.screen()->availableGeometry());
    EXPECT_TRUE(shown.contains(placed)) << corner.name << ": at " << placed.x() << "," << placed.y() << " "
                                        << placed.width() << "x" << placed.height();
    // The popover is placed in screen coordinates, so the anchor is mapped there as well.
    const QRect anchorRect(anchor->mapToGlobal(QPoint()), anchor->size());
    if (corner.above)
        EXPECT_LE(placed.bottom(), anchorRect.top()) << corner.name;
    else
        EXPECT_GE(placed.top(), anchorRect.bottom()) << corner.name;
    // Either edge will do, as which of them lines up depends on the room at the right.
    EXPECT_TRUE(placed.left() == anchorRect.left() || placed.right() == anchorRect.right()) << corner.name;
    controller.close();
    EXPECT_FALSE(popover.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Corners, PopoverPlacement,
    ::testing::Values(PopoverCorner{"top left", QPoint(420, 20), false},
                      PopoverCorner{"top right", QPoint(850, 20), false},
                      PopoverCorner{"bottom left", QPoint(420, 750), true},
                      PopoverCorner{"bottom right", QPoint(850, 750), true}),
    [](const ::testing::TestParamInfo<PopoverCorner> &info) {
        // Test names may not hold spaces, so "top left" becomes "topleft".
        return QString::fromLatin1(info.param.name).remove(QLatin1Char(' ')).toStdString();
    });

// A field that saves when left takes a changed text as confirmed when the keyboard goes to
// another control; a pop-up or another window taking the keyboard, or an unchanged text, saves
// nothing, nor does a field that saves only by its button and Enter.
TEST_F(KitTest, ATextFieldThatSavesWhenLeftSavesTheChangedText)
{
    struct Case {
        const char *name;
        bool savesWhenLeft;
        const char *typed; // nullptr: nothing typed
        // The reason goes along with the focus event and is what tells the field whether the user
        // has moved on.
        Qt::FocusReason leaving;
        QStringList saved;
    };
    // The first two cases differ only in the reason and both save; each of the other three changes
    // the one thing that must prevent it.
    const Case cases[] = {{"tab away", true, "45", Qt::TabFocusReason, {"45"}},
                          {"click away", true, "45", Qt::MouseFocusReason, {"45"}},
                          {"a pop-up", true, "45", Qt::PopupFocusReason, {}},
                          {"nothing typed", true, nullptr, Qt::TabFocusReason, {}},
                          {"saves by button only", false, "45", Qt::TabFocusReason, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        QStringList saved;
        auto *field = new ZavorizTextFieldWithSave(
            QStringLiteral("30"), [&saved](const QString &text) { saved << text; }, QStringLiteral("Target"),
            QStringLiteral("60"), ZavorizTextFieldType::Number);
        field->setSavesWhenLeft(c.savesWhenLeft);
        auto *other = new QLineEdit;
        column->addWidget(field);
        column->addWidget(other);
        host.show();
        // Focus events are sent only in the active window, and the saving hangs on them.
        QApplication::setActiveWindow(&host);
        QLineEdit *line = field->findChild<QLineEdit *>();
        line->setFocus();
        QApplication::processEvents();
        if (c.typed) {
            // Typing then replaces the "30"; without the selection the digits would be added to
            // it.
            line->selectAll();
            QTest::keyClicks(line, QString::fromLatin1(c.typed));
        }
        if (c.leaving == Qt::PopupFocusReason) {
            // A pop-up takes the keyboard while the editor remains its window's focus widget, so
            // the event is sent by hand instead of moving the focus.
            QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
            QApplication::sendEvent(line, &out);
        } else {
            other->setFocus(c.leaving);
        }
        // The saving may be posted, so the events run before the list is compared.
        QApplication::processEvents();
        EXPECT_EQ(saved, c.saved);
    }
}

} // namespace
} // namespace zavoriz
