/*
 * Operates the mobile athlete settings page and its zone editors through real widgets in windows,
 * and checks the notifier, the settings file and the toast afterwards. The page tests share a
 * fixture whose notifier and temporary storage stand behind the page: a test opens the page, finds
 * the dialog on top of the window, edits or drags it, and waits for the result. The later tests
 * host a heart rate editor alone over its own notifier, to check swipes and sizes. Much of the
 * work finishes after the call returns, so many checks poll or process events first.
 */
#include "settings_pages/mobile/athlete_settings_mobile.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/athlete_settings/zone_text.h"
#include "settings/controllers/zone_editing_notifiers.h"
#include "settings_pages/mobile/zone_editors/zone_input_row.h"
#include "settings_pages/mobile/zone_editors/zone_mobile_editors.h"
#include "settings_pages/mobile/zone_editors/zone_selection_bottom_sheet.h"
#include "settings/storage_fixture.h"
#include "tags/tags_test_support.h"
#include "tags/views/tag_views_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace zavoriz {
namespace {

using testing::eventually;
using testing::finishes;

// Sends a left-button press, moves and a release to a widget, as a finger or mouse would.
void drag(QWidget *widget, QPoint from, QPoint to)
{
    // The event goes straight to the given widget, skipping the window's own search for the
    // target. QApplication still offers a mouse event that the widget ignores to its parents.
    // Positions are in the widget's own coordinates.
    const auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Four moves at equal distances, so the gesture is seen to progress: a pull of 400 pixels
    // arrives at 100, 200, 300 and 400.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    // The button is passed as the cause, but no button is listed as held, which is how Qt
    // describes the state after a release.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class AthleteSettingsMobileTest : public ::testing::Test {
protected:
    // The theme belongs to the whole application and the screenshots go through both, so it is set
    // before and after a test to keep one from affecting the next.
    void SetUp() override { applyApplicationTheme(false); }
    void TearDown() override { applyApplicationTheme(false); }

    void open(AthleteSettingsNotifier *withNotifier)
    {
        // Lets the window be shown, laid out and sent events without appearing on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->setAutoFillBackground(true);
        window->resize(500, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // A null notifier is allowed here. The layout hands the page to the window, which then
        // owns and deletes it; the member is only a pointer for the tests.
        page = new AthleteSettingsMobile(withNotifier, f.environment());
        layout->addWidget(page);
        window->show();
        // Lets the pending layout work run, so sizes and positions are real when a test reads
        // them.
        QApplication::processEvents();
    }
    ZavorizDialog *dialog()
    {
        // Waits for a dialog to appear, as it may come up after the call that asked for it.
        // Returns null if none appears in time, so callers that use the result further should
        // check it.
        ZavorizDialog *found = nullptr;
        eventually([&] { return (found = ZavorizDialog::topmost(window.get())) != nullptr; });
        return found;
    }
    void press(ZavorizDialog *d, const QString &label)
    {
        for (QAbstractButton *b : d->actionButtons())
            if (b->text() == label)
                return b->click();
        ADD_FAILURE() << "no button " << label.toStdString();
    }
    AthleteSettings stored() { return loadAthleteSettings(f.environment()).result(); }
    ZoneSelectionBottomSheet *sheet()
    {
        ZavorizDialog *d = dialog();
        // Null both when no dialog came up and when the one on top holds something other than a
        // zone sheet.
        return d ? d->findChild<ZoneSelectionBottomSheet *>() : nullptr;
    }
    // Title and description are joined without a separator, title first, so a startsWith check
    // looks at the title before anything else.
    QString toast() { return ZavorizToaster::of(window.get())->title() + ZavorizToaster::of(window.get())->description(); }

    testing::StorageFixture f;
    AthleteSettingsNotifier notifier{AthleteSettings::defaultSettings(), f.environment()};
    // Declared after the notifier and so destroyed before it, which takes the page down while the
    // notifier it uses still exists.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    AthleteSettingsMobile *page = nullptr;
};

TEST_F(AthleteSettingsMobileTest, WithoutANotifierShowsTheFallbacksAndOpensNothing)
{
    open(nullptr);
    EXPECT_EQ(page->maxHeartRateText(), QStringLiteral("180 bpm"));
    EXPECT_EQ(page->ftpText(), QStringLiteral("250 W"));
    EXPECT_EQ(page->speedUnitText(), QStringLiteral("/km"));
    QFuture<std::optional<bool>> opened = page->openZoneSheet(AthleteSettingsMobile::ZoneSheet::HeartRate);
    // Without a notifier the future comes back already finished and empty, so a caller waiting on
    // it does not hang.
    ASSERT_TRUE(opened.isFinished());
    EXPECT_FALSE(opened.result().has_value());
    EXPECT_EQ(ZavorizDialog::topmost(window.get()), nullptr);
}

TEST_F(AthleteSettingsMobileTest, ResetSetsTheMaxHeartRateTo190AndKeepsTheZones)
{
    open(&notifier);
    testing::screenshotBothThemes(*window, QStringLiteral("settings_athlete_mobile"));
    page->resetMaxHeartRate();
    press(dialog(), QStringLiteral("Cancel"));
    // Waits until the first dialog has gone; otherwise the next dialog() call could return the old
    // one.
    ASSERT_TRUE(eventually([&] { return ZavorizDialog::topmost(window.get()) == nullptr; }));
    EXPECT_EQ(notifier.settings().maxHeartRate, 180);
    page->resetMaxHeartRate();
    press(dialog(), QStringLiteral("Reset"));
    ASSERT_TRUE(eventually([&] { return notifier.settings().maxHeartRate == 190; }));
    EXPECT_EQ(page->maxHeartRateText(), QStringLiteral("190 bpm"));
    // Only the maximum changes. The zones keep the bounds they had for 180 and are not
    // recalculated for 190.
    EXPECT_EQ(notifier.settings().heartRateZones, AthleteSettings::defaultSettings().heartRateZones);
    // The notifier changes before the file is sure to be written, so the file is polled
    // separately.
    EXPECT_TRUE(eventually([&] { return stored().maxHeartRate == 190; }));
}

TEST_F(AthleteSettingsMobileTest, TheHeartRateSheetSavesTheFileAndSaysSo)
{
    open(&notifier);
    QFuture<std::optional<bool>> result = page->openZoneSheet(AthleteSettingsMobile::ZoneSheet::HeartRate);
    ZoneSelectionBottomSheet *s = sheet();
    ASSERT_NE(s, nullptr);
    auto *editor = qobject_cast<ZonesMobileEditor *>(s->editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->numberField()->text(), QStringLiteral("180"));
    editor->numberField()->lineEdit()->setText(QStringLiteral("185"));
    editor->calculateButton()->click();
    // Looks at a bound as well as the number of rows, because five rows alone would not show that
    // 185 was used in the calculation.
    ASSERT_TRUE(eventually([&] { return editor->rowCount() == 5 && editor->row(1)->texts().upperBound == "130"; }));
    testing::screenshotBothThemes(*window, QStringLiteral("settings_zone_sheet"));
    applyApplicationTheme(false);
    s->saveButton()->click();
    ASSERT_TRUE(finishes(result));
    // True means saved. A dismissed sheet gives an empty optional instead, as the drag tests show.
    EXPECT_EQ(result.result(), std::optional<bool>(true));
    EXPECT_EQ(stored().maxHeartRate, 185);
    EXPECT_EQ(stored().heartRateZones[1].upperBound, 130);
    // The file and the notifier must agree after a save, or the page would show something else
    // after the next start.
    EXPECT_EQ(notifier.settings(), stored());
    EXPECT_TRUE(eventually([&] { return toast().contains(QStringLiteral("Heart rate zones saved")); }));
}

// The button was enabled when the sheet opened; typing does not disable it, so a tap on a text
// that is no whole number reaches the calculation, which refuses it and leaves the rows alone.
TEST_F(AthleteSettingsMobileTest, CalculatingFromAMaxHeartRateThatIsNoWholeNumberSaysWhyAndKeepsTheRows)
{
    open(&notifier);
    QFuture<std::optional<bool>> result = page->openZoneSheet(AthleteSettingsMobile::ZoneSheet::HeartRate);
    ZoneSelectionBottomSheet *s = sheet();
    ASSERT_NE(s, nullptr);
    auto *editor = qobject_cast<ZonesMobileEditor *>(s->editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->calculateButton()->isEnabled());
    // The rows before the attempt, to be compared with those after the refusal.
    const int rows = editor->rowCount();
    const ZoneRowTexts second = editor->row(1)->texts();
    editor->numberField()->lineEdit()->setText(QStringLiteral("18.5"));
    EXPECT_TRUE(editor->calculateButton()->isEnabled());
    editor->calculateButton()->click();
    ASSERT_TRUE(eventually([&] { return toast().startsWith(QStringLiteral("Error: ")); }));
    EXPECT_TRUE(toast().contains(QStringLiteral("18.5")));
    EXPECT_EQ(editor->rowCount(), rows);
    EXPECT_EQ(editor->row(1)->texts(), second);
    // An unfinished future means that the sheet is still open and the user can correct the number.
    EXPECT_FALSE(result.isFinished());
}

TEST_F(AthleteSettingsMobileTest, AnEmptiedMaxHeartRateFailsTheSaveAndKeepsTheSheet)
{
    // Writes a known file and waits for it, so the last check can tell that the failed save left
    // it alone.
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    open(&notifier);
    QFuture<std::optional<bool>> result = page->openZoneSheet(AthleteSettingsMobile::ZoneSheet::HeartRate);
    ZoneSelectionBottomSheet *s = sheet();
    ASSERT_NE(s, nullptr);
    auto *editor = qobject_cast<ZonesMobileEditor *>(s->editor());
    editor->numberField()->lineEdit()->setText(QString());
    s->save();
    ASSERT_TRUE(eventually([&] { return toast().startsWith(QStringLiteral("Error saving: ")); }));
    // The saving state has to be undone after a failure, or the user could not try again from the
    // open sheet.
    EXPECT_FALSE(s->isSaving());
    EXPECT_TRUE(s->saveButton()->isEnabled());
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(stored(), AthleteSettings::defaultSettings());
}

TEST_F(AthleteSettingsMobileTest, DraggingTheSheetDownDismissesItWithoutSaving)
{
    open(&notifier);
    QFuture<std::optional<bool>> result = page->openZoneSheet(AthleteSettingsMobile::ZoneSheet::Power);
    ZavorizDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    // The panel needs its final size before the drag positions are worked out from its width.
    QApplication::processEvents();
    // Starts 6 pixels below the top edge and is sent to the panel itself; the next test begins on
    // the child widget under the pointer instead.
    drag(d->panel(), QPoint(d->panel()->width() / 2, 6), QPoint(d->panel()->width() / 2, 400));
    ASSERT_TRUE(finishes(result));
    EXPECT_FALSE(result.result().has_value());
    EXPECT_EQ(notifier.settings(), AthleteSettings::defaultSettings());
}

// The press goes where the window would send it: to the widget under the pointer, which may
// hand it on to its parents.
TEST_F(AthleteSettingsMobileTest, PullingTheSheetDownByItsHandleDismissesItWithoutSaving)
{
    open(&notifier);
    QFuture<std::optional<bool>> result = page->openZoneSheet(AthleteSettingsMobile::ZoneSheet::Power);
    ZavorizDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    QApplication::processEvents();
    QWidget *panel = d->panel();
    // The handle is the bar drawn at the top middle of the sheet, above the header.
    const QPoint handle(panel->width() / 2, 10);
    QWidget *under = panel->childAt(handle);
    ASSERT_NE(under, nullptr);
    // This check and the one on the geometry prove that the point hits the handle: a direct child
    // of the panel that ends above the sheet's content.
    ASSERT_EQ(under->parentWidget(), panel);
    ZoneSelectionBottomSheet *content = sheet();
    ASSERT_NE(content, nullptr);
    ASSERT_LT(under->geometry().bottom(), content->mapTo(panel, QPoint(0, 0)).y());
    // drag() takes positions in the coordinates of the widget it sends to, so the point is
    // converted from the panel's.
    const QPoint from = under->mapFrom(panel, handle);
    drag(under, from, from + QPoint(0, 400));
    ASSERT_TRUE(finishes(result));
    EXPECT_FALSE(result.result().has_value());
    EXPECT_EQ(notifier.settings(), AthleteSettings::defaultSettings());
}

TEST_F(AthleteSettingsMobileTest, ANewSpeedUnitConvertsThePaceZonesAndTheSameChangesNothing)
{
    open(&notifier);
    page->editSpeedUnit();
    ZavorizDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    // Picks the unit that is already set, which must not convert the paces.
    d->finish(QVariant(int(SpeedUnit::Meters)));
    QApplication::processEvents();
    EXPECT_EQ(notifier.settings(), AthleteSettings::defaultSettings());
    // Passes when no file was written and also when one was written with unchanged settings.
    EXPECT_FALSE(QFile::exists(athleteSettingsFilePath(f.environment())) && stored() != AthleteSettings::defaultSettings());

    page->editSpeedUnit();
    d = dialog();
    ASSERT_NE(d, nullptr);
    d->finish(QVariant(int(SpeedUnit::Miles)));
    ASSERT_TRUE(eventually([&] { return notifier.settings().speedUnit == SpeedUnit::Miles; }));
    EXPECT_EQ(page->speedUnitText(), QStringLiteral("/mi"));
    // The bound is converted along with the unit: 12:01 per mile is 721 seconds, or about 448
    // seconds (7:28) per kilometre at 1.609 kilometres to the mile.
    EXPECT_EQ(formatPace(notifier.settings().paceZones[0].lowerBound), QStringLiteral("12:01"));

    // The pace sheet's note names the unit.
    page->openZoneSheet(AthleteSettingsMobile::ZoneSheet::Pace);
    ZoneSelectionBottomSheet *s = sheet();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(qobject_cast<ZonesMobileEditor *>(s->editor())->noteText().endsWith(QStringLiteral("per mile.")));
}

struct PickerCase {
    const char *name;
    ZoneInputType type;
    QString text;
    // The number the picker opens on, derived from the text; picked is the one then chosen,
    // independent of it.
    int start;
    int picked;
    QString result;
};
class ZoneInputRowPicker : public ::testing::TestWithParam<PickerCase> {};

TEST_P(ZoneInputRowPicker, StartsFromTheTextAndWritesThePickedNumber)
{
    const PickerCase &c = GetParam();
    // Unreadable text falls back to 0 for whole numbers and to 5 for paces. Otherwise the whole
    // part counts, so "7:45" opens on 7 and "82.5" on 82.
    EXPECT_EQ(ZoneInputRow::pickerStart(c.type, c.text), c.start);
    // Picking sets whole units and replaces the rest: 8 becomes "8:00" for a pace, and 56 becomes
    // "56.0" for a decimal.
    EXPECT_EQ(ZoneInputRow::pickedText(c.type, c.picked), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ZoneInputRowPicker,
    ::testing::Values(PickerCase{"integer_letters", ZoneInputType::Integer, QStringLiteral("abc"), 0, 142, QStringLiteral("142")},
                      PickerCase{"pace_letters", ZoneInputType::Pace, QStringLiteral("abc"), 5, 6, QStringLiteral("6:00")},
                      PickerCase{"pace_745", ZoneInputType::Pace, QStringLiteral("7:45"), 7, 8, QStringLiteral("8:00")},
                      PickerCase{"decimal_825", ZoneInputType::Decimal, QStringLiteral("82.5"), 82, 56, QStringLiteral("56.0")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ZoneInputRow, SwipingTheSecondOfTwoNewZonesRemovesOnlyIt)
{
    applyApplicationTheme(false);
    testing::ViewHost host(500, 600);
    HeartRateZoneNotifier notifier;
    // Starts without zones, so the rows are just the two added below.
    notifier.initialize(180, {});
    notifier.addNewZone();
    notifier.addNewZone();
    auto *editor = new HeartRateZonesMobileEditor(notifier);
    host.layout->addWidget(editor);
    QApplication::processEvents();
    ASSERT_EQ(editor->rowCount(), 2);
    // Marks the first row with a bound of 1, so the row left at the end can be recognised as the
    // first.
    notifier.setRow(0, {QStringLiteral("New Zone"), QStringLiteral("1"), QStringLiteral("1")});
    ZoneInputRow *second = editor->row(1);
    const int w = second->width();
    // Left to right does nothing.
    drag(second, QPoint(20, 10), QPoint(w - 10, 10));
    EXPECT_EQ(notifier.rows().size(), 2u);
    // Asks the editor for the row again, so the test does not rely on the widget from before the
    // first drag.
    drag(editor->row(1), QPoint(w - 10, 10), QPoint(10, 10));
    ASSERT_EQ(notifier.rows().size(), 1u);
    EXPECT_EQ(notifier.rows()[0].lowerBound, QStringLiteral("1"));
    // The notifier has dropped the row by the time the drag returns, but the editor's widgets may
    // follow later.
    ASSERT_TRUE(eventually([&] { return editor->rowCount() == 1; }));
}

// The name field takes most of the row: a swipe that starts on it deletes the row too, and
// one from left to right leaves it.
TEST(ZoneInputRow, ASwipeThatStartsOnTheNameDeletesTheRow)
{
    applyApplicationTheme(false);
    testing::ViewHost host(500, 600);
    HeartRateZoneNotifier notifier;
    notifier.initialize(180, {});
    notifier.addNewZone();
    notifier.addNewZone();
    notifier.setRow(0, {QStringLiteral("New Zone"), QStringLiteral("1"), QStringLiteral("1")});
    auto *editor = new HeartRateZonesMobileEditor(notifier);
    host.layout->addWidget(editor);
    QApplication::processEvents();
    ASSERT_EQ(editor->rowCount(), 2);
    QLineEdit *name = editor->row(1)->nameEdit();
    const int y = name->height() / 2;
    // The drag covers the name's width less 10 pixels. Making sure that this is over 40 percent of
    // the row keeps the swipe from being too short to count.
    ASSERT_GT(name->width() - 10, int(editor->row(1)->width() * 0.4));
    drag(name, QPoint(5, y), QPoint(name->width() - 5, y));
    QApplication::processEvents();
    EXPECT_EQ(notifier.rows().size(), 2u);
    // The row has to be back in place after a swipe to the right, not left partly shifted.
    EXPECT_EQ(editor->row(1)->swipeOffset(), 0);
    drag(name, QPoint(name->width() - 5, y), QPoint(5, y));
    ASSERT_TRUE(eventually([&] { return notifier.rows().size() == 1u; }));
    EXPECT_EQ(notifier.rows()[0].lowerBound, QStringLiteral("1"));
    ASSERT_TRUE(eventually([&] { return editor->rowCount() == 1; }));
}

// Below a window width of 600 the rows take larger type and padding, also when the window is
// made narrower (or wider again) while they show.
TEST(ZoneInputRow, TakesTheSizesOfTheWindowWidthAsTheWindowIsResized)
{
    applyApplicationTheme(false);
    testing::ViewHost host(700, 600);
    HeartRateZoneNotifier notifier;
    notifier.initialize(180, {});
    notifier.addNewZone();
    auto *editor = new HeartRateZonesMobileEditor(notifier);
    host.layout->addWidget(editor);
    QApplication::processEvents();
    ASSERT_EQ(editor->rowCount(), 1);
    // Fetches the row on each call and checks three fonts, the name being one pixel larger than
    // the bounds at either width.
    const auto expectSizes = [&](bool narrow) {
        ZoneInputRow *row = editor->row(0);
        EXPECT_EQ(row->nameEdit()->font().pixelSize(), narrow ? 16 : 14);
        EXPECT_EQ(row->lowerLabel()->font().pixelSize(), narrow ? 15 : 13);
        EXPECT_EQ(row->upperLabel()->font().pixelSize(), narrow ? 15 : 13);
    };
    expectSizes(false);
    // Measured while the window is wide, as the base for both height checks below.
    const int wideHeight = editor->row(0)->height();
    host.window->resize(500, 600);
    QApplication::processEvents();
    expectSizes(true);
    // At least 8 pixels, not exactly 8: the padding adds 4 on each side, and the larger type may
    // add more.
    EXPECT_GE(editor->row(0)->height(), wideHeight + 8); // padding 14 above and below, not 10
    host.window->resize(700, 600);
    QApplication::processEvents();
    expectSizes(false);
    // Widening must restore the exact height, so no narrow padding or type may remain.
    EXPECT_EQ(editor->row(0)->height(), wideHeight);
}

} // namespace
} // namespace zavoriz
