/*
 * Drives the details controller without any widgets: the lap colours and variables it derives from
 * a session, the toggles and the selection, and the loading of the athlete settings. Each
 * controller gets a session and a function that returns a future of settings; onInit starts the
 * load, and the event loop has to run until it is done. Tests that do not look at the settings
 * skip that wait. The last test covers findPositionAtTime, which needs only a session.
 */
#include "training/details_view/training_session_details_controller.h"

#include "../training_fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPromise>

#include <stdexcept>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

// Gives a future that already holds its result. The promise is local, but the future shares its
// state, so the result outlives it.
QFuture<AthleteSettings> settingsNow(AthleteSettings settings)
{
    QPromise<AthleteSettings> promise;
    promise.start();
    promise.addResult(std::move(settings));
    promise.finish();
    return promise.future();
}

// Runs the event loop until the settings have come in, for at most 10 seconds. The function
// returns void because the ASSERT macros require it; a failed one leaves this helper only, not the
// test that called it.
void waitUntilLoaded(TrainingSessionDetailsController &controller)
{
    QElapsedTimer guard;
    guard.start();
    while (controller.isLoadingAthleteSettings() && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(controller.isLoadingAthleteSettings());
}

// Returns right after onInit without waiting for the settings, so a test that reads them has to
// call waitUntilLoaded itself.
std::unique_ptr<TrainingSessionDetailsController> started(TrainingSession session)
{
    auto controller = std::make_unique<TrainingSessionDetailsController>(
        std::move(session), [] { return settingsNow(AthleteSettings::defaultSettings()); });
    controller->onInit();
    return controller;
}

// A session of one sub-session with `laps` laps of two heart-rate samples each.
TrainingSession sessionWithLaps(int laps)
{
    TrainingSession s = makeSession(QStringLiteral("s"), 2);
    s.sessions.resize(1);
    s.sessions[0].laps.clear();
    for (int i = 0; i < laps; ++i) {
        Lap lap{.id = QString::number(i)};
        // Heart rate is the only kind of sample set, so "hr" is the only variable these sessions
        // offer. The laps lie two seconds apart: lap 19 is at 08:00:38.
        lap.hrSamples.set(local(8, 0, i * 2), 120);
        s.sessions[0].laps.push_back(lap);
    }
    return s;
}

} // namespace

TEST(TrainingSessionDetailsController, LapColoursRepeatThePaletteAndVariablesKeepTheirOrder)
{
    // Two laps more than the palette has colours: with 18 colours, lap 18 gets colour 0 again and
    // lap 19 colour 1.
    auto controller = started(sessionWithLaps(20));
    ASSERT_EQ(controller->lapColors().size(), 20u);
    EXPECT_EQ(controller->lapColors()[18], lapPalette()[0]);
    EXPECT_EQ(controller->lapColors()[19], lapPalette()[1]);
    EXPECT_EQ(lapPalette()[0], QColor(0xFFF44336u));
    EXPECT_EQ(lapPalette()[17], QColor(0xFF607D8Bu));
    EXPECT_EQ(controller->availableVariables(), QStringList{QStringLiteral("hr")});

    auto full = started(makeSession());
    // The fixture has every stored kind but no pace: the order is the fixed one, not the lap's.
    EXPECT_EQ(full->availableVariables(),
              (QStringList{"hr", "speed", "power", "cadence", "distance", "altitude"}));
    EXPECT_TRUE(full->hasAnySamples());

    // Without sub-sessions there are no laps either, and each derived list has to come out empty.
    TrainingSession empty = makeSession();
    empty.sessions.clear();
    auto none = started(empty);
    EXPECT_TRUE(none->availableVariables().isEmpty());
    EXPECT_TRUE(none->lapColors().empty());
    EXPECT_FALSE(none->hasAnySamples());
}

TEST(TrainingSessionDetailsController, HidingVariablesAndZoneBands)
{
    auto one = started(sessionWithLaps(1));
    one->toggleVariable(QStringLiteral("hr")); // the only visible variable stays
    EXPECT_TRUE(one->hiddenVariables().isEmpty());
    one->toggleMultipleGraphs(true); // one chart per variable: everything may go
    one->toggleVariable(QStringLiteral("hr"));
    EXPECT_EQ(one->hiddenVariables(), QStringList{QStringLiteral("hr")});

    auto c = started(makeSession());
    // Turned on to show that hiding heart rate touches the heart-rate bands alone; the pace bands
    // are still on at the end.
    c->togglePaceZones(true);
    c->toggleHRZones(true);
    c->toggleVariable(QStringLiteral("hr"));
    EXPECT_FALSE(c->showHrZones()) << "hiding hr turns its bands off";
    c->toggleVariable(QStringLiteral("hr"));
    EXPECT_FALSE(c->showHrZones()) << "showing it again leaves them off";
    EXPECT_TRUE(c->showPaceZones());

    c->toggleVariable(QStringLiteral("power"));
    // Makes sure that power really is hidden, since otherwise the next expectation would hold
    // without the bands doing anything.
    ASSERT_TRUE(c->hiddenVariables().contains(QStringLiteral("power")));
    c->togglePowerZones(true);
    EXPECT_FALSE(c->hiddenVariables().contains(QStringLiteral("power"))) << "bands on shows the variable";
    // The link works one way: turning the bands on brings the variable back, but turning them off
    // does not hide it again.
    c->togglePowerZones(false);
    EXPECT_FALSE(c->hiddenVariables().contains(QStringLiteral("power")));
}

TEST(TrainingSessionDetailsController, SelectionsRunForwardsAndNeedAStart)
{
    auto c = started(makeSession());
    // No selection was started, so neither the move nor the end may create one.
    c->updateSelection(local(10, 3));
    EXPECT_FALSE(c->selectionEnd());
    c->endSelection();
    EXPECT_FALSE(c->hasSelection());
    EXPECT_FALSE(c->isSelecting());

    // The drag starts at 10:05 and runs backwards in two moves. The starting point has to stay the
    // fixed end: the result is 10:01 to 10:05, not a range that begins or ends at the 10:03 passed
    // on the way.
    c->startSelection(local(10, 5));
    EXPECT_TRUE(c->isSelecting());
    c->updateSelection(local(10, 3));
    c->updateSelection(local(10, 1));
    c->endSelection();
    EXPECT_EQ(*c->selectionStart(), local(10, 1));
    EXPECT_EQ(*c->selectionEnd(), local(10, 5));
    EXPECT_FALSE(c->isSelecting());
    c->updateSelection(local(10, 9)); // after the drag ended
    EXPECT_EQ(*c->selectionEnd(), local(10, 5));
    c->clearSelection();
    EXPECT_FALSE(c->selectionStart());
}

TEST(TrainingSessionDetailsController, AFailedSettingsLoadKeepsTheDefaultsAndSaysWhy)
{
    TrainingSessionDetailsController c(makeSession(), []() -> QFuture<AthleteSettings> {
        QPromise<AthleteSettings> promise;
        promise.start();
        // A future that fails instead of giving settings. The exception's text becomes the second
        // half of the message shown to the athlete.
        promise.setException(std::make_exception_ptr(std::runtime_error("athlete_settings.json is not valid JSON")));
        promise.finish();
        return promise.future();
    });
    // Before onInit the controller already counts as loading and answers with metres, so a view
    // built this early has a unit to use.
    EXPECT_TRUE(c.isLoadingAthleteSettings());
    EXPECT_EQ(c.speedUnit(), SpeedUnit::Meters);
    c.onInit();
    waitUntilLoaded(c);
    EXPECT_EQ(c.athleteSettingsError(),
              QStringLiteral("Failed to load athlete settings: athlete_settings.json is not valid JSON"));
    // Even after a failed load there are settings to read, namely the defaults.
    ASSERT_TRUE(c.athleteSettings());
    EXPECT_EQ(c.athleteSettings()->heartRateZones, AthleteSettings::defaultSettings().heartRateZones);

    AthleteSettings miles = AthleteSettings::defaultSettings();
    miles.speedUnit = SpeedUnit::Miles;
    TrainingSessionDetailsController ok(makeSession(), [miles] { return settingsNow(miles); });
    ok.onInit();
    waitUntilLoaded(ok);
    EXPECT_TRUE(ok.athleteSettingsError().isEmpty());
    EXPECT_EQ(ok.speedUnit(), SpeedUnit::Miles);
}

TEST(TrainingSessionDetailsController, ANewerSessionReplacesTheShownOneAndClearsTheSelection)
{
    // The old session has two laps and the new one three, so the colour count at the end shows
    // that the lap colours were worked out again.
    auto c = started(sessionWithLaps(2));
    c->startSelection(local(8, 0));
    c->endSelection();
    TrainingSession renamed = makeSession(QStringLiteral("s"));
    renamed.notes = QStringLiteral("new notes");
    c->setSession(renamed);
    EXPECT_EQ(c->session().notes, QStringLiteral("new notes"));
    EXPECT_FALSE(c->hasSelection());
    EXPECT_EQ(c->lapColors().size(), 3u);
}

TEST(TrainingSessionDetailsController, ANewerSessionBringsTheSpeedUnitItWasReadIn)
{
    // A session is read in the athlete's unit of that moment: the details opened again after the
    // athlete switched to miles carry miles, and their units must say so too.
    auto unit = std::make_shared<SpeedUnit>(SpeedUnit::Meters);
    // The loader looks at `unit` each time it is called, so the test can change what the next load
    // returns after the controller was made.
    TrainingSessionDetailsController c(makeSession(QStringLiteral("s")), [unit] {
        AthleteSettings settings = AthleteSettings::defaultSettings();
        settings.speedUnit = *unit;
        return settingsNow(settings);
    });
    c.onInit();
    waitUntilLoaded(c);
    ASSERT_EQ(c.speedUnit(), SpeedUnit::Meters);

    *unit = SpeedUnit::Miles;
    TrainingSession inMiles = makeSession(QStringLiteral("s"));
    // Makes this session differ from the one shown, which is what leads the controller to read the
    // settings again.
    inMiles.distanceUnits = QStringLiteral("mi");
    c.setSession(inMiles);
    waitUntilLoaded(c);
    EXPECT_EQ(c.speedUnit(), SpeedUnit::Miles);

    // The same session again reads nothing anew.
    *unit = SpeedUnit::Meters;
    c.setSession(inMiles);
    // The loader would now return metres, so a unit that is still miles shows that it was not
    // asked again.
    EXPECT_FALSE(c.isLoadingAthleteSettings());
    EXPECT_EQ(c.speedUnit(), SpeedUnit::Miles);
}

TEST(FindPositionAtTime, TakesTheFirstSampleLessThanFiveWholeSecondsAway)
{
    TrainingSession s = sessionWithLaps(2);
    // The two positions lie on different laps, six seconds apart, so the search has to go through
    // the laps in order.
    s.sessions[0].laps[0].positionSamples.set(local(9, 0, 0), GeoPosition{1, 1});
    s.sessions[0].laps[1].positionSamples.set(local(9, 0, 6), GeoPosition{2, 2});
    // The gap is counted in whole seconds and has to be below 5: 4.9 s counts as 4 and matches,
    // 5.0 s does not. At 9:00:04.900 both samples are in reach and the earlier one is taken,
    // although the second is nearer.
    struct Case {
        QDateTime at;
        std::optional<GeoPosition> expected;
    };
    const Case cases[] = {
        {local(9, 0, 4, 900), GeoPosition{1, 1}},  // 4.9 s from the first, 1.1 s from the second: first wins
        {local(8, 59, 55, 100), GeoPosition{1, 1}}, // 4.9 s before
        {local(8, 59, 55, 0), std::nullopt},        // exactly 5 s
        {local(9, 0, 10, 500), GeoPosition{2, 2}},  // 4.5 s after the second
        {local(9, 0, 11, 0), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findPositionAtTime(s, c.at), c.expected) << c.at.toString(Qt::ISODateWithMs).toStdString();
    // An invalid time matches no sample.
    EXPECT_FALSE(findPositionAtTime(s, QDateTime()));
}
