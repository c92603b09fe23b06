/*
 * Drives the athlete settings card through its own fields and buttons and checks both what it
 * shows and what reaches the stored record. A test stores a record first and then builds the card,
 * because the card reads storage when it loads; after that it edits the fields, clicks, and polls
 * until the asynchronous work is done. The controller, the notifier and the helpers share one
 * storage environment, so reading the record back bypasses the card's own state. The parameterised
 * removal test builds its own scrolling window, since it depends on scroll position and real
 * keyboard focus.
 */
#include "settings_pages/athlete_settings/views/athlete_settings_view.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/storage_fixture.h"
#include "tags/tags_test_support.h"
#include "tags/views/tag_views_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

using Kind = AthleteSettingsController::ZoneKind;
using testing::eventually;

class AthleteSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override { applyApplicationTheme(false); }
    void TearDown() override { applyApplicationTheme(false); }

    // Blocks until the write is finished, so that a card opened next cannot load an older record.
    void store(const AthleteSettings &settings) { saveAthleteSettings(settings, f.environment()).waitForFinished(); }
    // Reads the record afresh on each call, which is why it can be polled after a save and shows
    // nothing that exists only on screen.
    AthleteSettings stored() { return loadAthleteSettings(f.environment()).result(); }
    // Shows the card in a scrolling window and waits for the first load.
    void open()
    {
        // The window goes through show and layout events without appearing on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->setAutoFillBackground(true);
        window->resize(900, 1500);
        auto *layout = new QVBoxLayout(window.get());
        // The layout gives the card to the window as its parent, so the window deletes it and view
        // is only a borrowed pointer.
        view = new AthleteSettingsView(controller);
        layout->addWidget(view);
        // The stretch takes the spare height of the window, so the card is not pulled taller than
        // it needs to be.
        layout->addStretch(1);
        window->show();
        ASSERT_TRUE(eventually([&] { return !view->isLoading(); }));
    }
    static void type(ZavorizDenseTextField *field, const QString &text)
    {
        // setText() replaces the whole content and emits textChanged but not textEdited, so the
        // card has to react to the former or read the field when a button is clicked.
        field->lineEdit()->setText(text);
    }
    void wait(QFuture<void> future)
    {
        ASSERT_TRUE(testing::finishes(future));
        QApplication::processEvents();
    }

    // The order of these members matters: the controller is given the address of the notifier, and
    // the card in the window is built on the controller. Destruction runs backwards, so the window
    // and its card go first.
    testing::StorageFixture f;
    AthleteSettingsNotifier notifier{AthleteSettings::defaultSettings(), f.environment()};
    AthleteSettingsController controller{f.environment(), &notifier};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    AthleteSettingsView *view = nullptr;
};

TEST_F(AthleteSettingsViewTest, EmptyZoneListsShowNoHeartRateRowsAndThePaceAndPowerDefaults)
{
    AthleteSettings s;
    s.maxHeartRate = 190;
    store(s);
    open();
    EXPECT_EQ(view->maxHeartRateField()->text(), QStringLiteral("190"));
    EXPECT_EQ(view->rowCount(Kind::HeartRate), 0);
    EXPECT_EQ(view->rowCount(Kind::Pace), 5);
    EXPECT_EQ(view->rowCount(Kind::Power), 8);
    EXPECT_EQ(view->row(Kind::Pace, 0).lower->text(), QStringLiteral("7:28"));
    // Zones are calculated only on this click; until then the heart rate table stays empty even
    // though a maximum is stored. For 190 the first zone ends at 114, which is 60 % of it, and the
    // fifth starts at 172, one above 90 % (171).
    view->calculateZonesButton()->click();
    ASSERT_EQ(view->rowCount(Kind::HeartRate), 5);
    EXPECT_EQ(view->row(Kind::HeartRate, 0).upper->text(), QStringLiteral("114"));
    EXPECT_EQ(view->row(Kind::HeartRate, 4).lower->text(), QStringLiteral("172"));
    testing::screenshotBothThemes(*window, QStringLiteral("settings_athlete_desktop"));
}

TEST_F(AthleteSettingsViewTest, CalculateDoesNothingUntilAWholeNumberIsTyped)
{
    store(AthleteSettings{});
    open();
    type(view->maxHeartRateField(), QStringLiteral("abc"));
    view->calculateZonesButton()->click();
    EXPECT_EQ(view->rowCount(Kind::HeartRate), 0);
    type(view->maxHeartRateField(), QStringLiteral("185"));
    view->calculateZonesButton()->click();
    ASSERT_EQ(view->rowCount(Kind::HeartRate), 5);
    // 70 % of 185 is 129.5, so the expected 130 also pins the rounding to a whole beat.
    EXPECT_EQ(view->row(Kind::HeartRate, 1).upper->text(), QStringLiteral("130"));
}

TEST_F(AthleteSettingsViewTest, RemovingTheSecondRowRelabelsTheThird)
{
    store(AthleteSettings::defaultSettings());
    open();
    // The name is kept before the removal, because afterwards index 2 means another row or none.
    const QString third = view->row(Kind::HeartRate, 2).name->text();
    view->row(Kind::HeartRate, 1).remove->click();
    QApplication::processEvents();
    EXPECT_EQ(view->row(Kind::HeartRate, 1).name->text(), third);
    // The label follows the row's position while the name travels with the row: the former third
    // row keeps its text but is now labelled as zone 2.
    EXPECT_EQ(view->row(Kind::HeartRate, 1).name->label(), QStringLiteral("Zone 2 Name"));
}

TEST_F(AthleteSettingsViewTest, AnySaveWritesEveryTableAndTheNotifier)
{
    store(AthleteSettings::defaultSettings());
    open();
    // One edit goes into each of the three tables, and only the pace table's button is clicked, so
    // the other two edits reach storage only if a save covers the whole card.
    type(view->row(Kind::HeartRate, 0).upper, QStringLiteral("111"));
    type(view->row(Kind::Power, 0).name, QStringLiteral("Easy"));
    type(view->row(Kind::Pace, 0).lower, QStringLiteral("7:30"));
    const int saves = view->saveButtons().size();
    EXPECT_EQ(saves, 4);
    view->saveButtons().at(2)->click(); // the pace table's
    // The save runs in the background. Once this edit is in storage, a single snapshot serves to
    // check the other tables and the notifier.
    ASSERT_TRUE(eventually([&] { return stored().heartRateZones[0].upperBound == 111; }));
    const AthleteSettings s = stored();
    EXPECT_EQ(s.powerZones[0].name, QStringLiteral("Easy"));
    // A pace is typed as minutes and seconds but stored as decimal minutes: 7:30 becomes 7.5.
    EXPECT_EQ(s.paceZones[0].lowerBound, 7.5);
    EXPECT_TRUE(eventually([&] { return notifier.settings() == s; }));
}

TEST_F(AthleteSettingsViewTest, UnitSwitchKeepsUnsavedEditsAndRefreshDropsThem)
{
    store(AthleteSettings::defaultSettings());
    open();
    type(view->row(Kind::HeartRate, 0).name, QStringLiteral("typed"));
    type(view->row(Kind::Pace, 0).lower, QStringLiteral("5:00"));
    view->milesButton()->click();
    ASSERT_TRUE(eventually([&] { return stored().speedUnit == SpeedUnit::Miles; }));
    // The unsaved pace is converted as well: 5:00 per kilometre times 1.609344 is 8.047 minutes,
    // shown as 8:03 per mile.
    EXPECT_EQ(view->row(Kind::Pace, 0).lower->text(), QStringLiteral("8:03"));
    // The file got the unit with the zones as saved, not the edits; the edits stay on screen.
    EXPECT_EQ(stored().heartRateZones, AthleteSettings::defaultSettings().heartRateZones);
    EXPECT_EQ(view->row(Kind::HeartRate, 0).name->text(), QStringLiteral("typed"));
    // Hiding and showing the card again reads nothing.
    view->hide();
    view->show();
    QApplication::processEvents();
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->row(Kind::HeartRate, 0).name->text(), QStringLiteral("typed"));
    view->refreshButton()->click();
    ASSERT_TRUE(eventually([&] { return !view->isLoading(); }));
    // Refresh reads the record again, so the typed name gives way to the stored one. The unit
    // stays on miles because the switch had already been stored.
    EXPECT_EQ(view->row(Kind::HeartRate, 0).name->text(), QStringLiteral("Zone 1"));
    EXPECT_EQ(controller.speedUnit(), SpeedUnit::Miles);
}

// Removing a row with the mouse (its button takes the focus) or the keyboard keeps the page
// where it is and the focus in that table: the page does not jump to a field further down.
class RemovingARow : public AthleteSettingsViewTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(RemovingARow, KeepsThePageStillAndTheFocusInTheTable)
{
    const Kind kind = GetParam();
    store(AthleteSettings::defaultSettings());
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    view = new AthleteSettingsView(controller);
    scroll->setWidget(view);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // At a height of 500 the card does not fit, which gives the scroll bar a position that could
    // jump.
    window->resize(900, 500);
    window->show();
    window->activateWindow();
    // Qt reports focus only inside the active window, so the focus checks below mean nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
    ASSERT_TRUE(eventually([&] { return !view->isLoading(); }));
    const int before = view->rowCount(kind);
    // With three rows, a row is left to move up into the removed place at index 1.
    ASSERT_GE(before, 3);
    KitButton *remove = view->row(kind, 1).remove;
    QApplication::processEvents();
    scroll->ensureWidgetVisible(remove, 0, 200);
    QApplication::processEvents();
    const int position = scroll->verticalScrollBar()->value();
    // click() does not move the focus as a real mouse press would, so the focus is set by hand
    // first.
    remove->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(remove->hasFocus());
    remove->click();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(view->rowCount(kind), before - 1);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
    // The focus is on the remove button now in that place (the former third row).
    EXPECT_EQ(QApplication::focusWidget(), view->row(kind, 1).remove);
}

INSTANTIATE_TEST_SUITE_P(Tables, RemovingARow, ::testing::Values(Kind::HeartRate, Kind::Power, Kind::Pace),
                         [](const auto &info) {
                             switch (info.param) {
                             case Kind::HeartRate:
                                 return std::string("heart_rate");
                             case Kind::Power:
                                 return std::string("power");
                             case Kind::Pace:
                                 // Pace leaves the switch and takes the return below it, so the
                                 // function returns a name on every path.
                                 break;
                             }
                             return std::string("pace");
                         });

} // namespace
} // namespace zavoriz
