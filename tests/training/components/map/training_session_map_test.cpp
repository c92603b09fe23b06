/*
 * Drives the real map widget in a window, with mouse events and a local tile server, and checks
 * layers, camera, tooltips and tile requests. The SessionMapView fixture points the map at the
 * server through environment variables, which must be set before a map is created, and show()
 * opens a map on the shared controller. Painting and tile loading run through the event loop, so
 * tests wait for a first draw or for settled tiles before they use screen positions or take
 * screenshots. Theme, environment and registered factories are global to the process and are put
 * back after use.
 */
#include "training/components/map/views/training_session_map.h"

#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "data/database.h"
#include "fakes/fake_tile_server.h"
#include "platform/url_opener.h"
#include "support/test_support.h"
#include "training/components/map/training_session_map_state.h"
#include "training/components/map/views/map_controls.h"
#include "training/components/map/views/tile_map_widget.h"
#include "training/data/save_training_session.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/details_view/views/training_session_details_view.h"

#include "map_fixtures.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zavoriz;
using namespace zavoriz::testing_maps;
using zavoriz::testing::FakeTileServer;

namespace {

// The future is already finished, so the controller has its settings without waiting for a load.
QFuture<AthleteSettings> readySettings()
{
    return QtFuture::makeReadyFuture(AthleteSettings::defaultSettings());
}

// The tile server is shared by the whole suite, while the home folder, controller and request
// counter are new for each test.
class SessionMapView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new FakeTileServer;
        // Set once before the suite opens a map, so that requests from every test carry the same
        // name.
        qputenv("ZAVORIZ_MAP_USER_AGENT", "Zavoriz TileMapWidget (test)");
    }
    static void TearDownTestSuite()
    {
        delete server;
        qunsetenv("ZAVORIZ_MAP_TILE_URL");
        qunsetenv("ZAVORIZ_MAP_USER_AGENT");
    }
    void SetUp() override
    {
        // Set again for each test because one of them points the map at a port that doesn't
        // answer.
        qputenv("ZAVORIZ_MAP_TILE_URL", server->urlTemplate().toUtf8());
        applyApplicationTheme(true);
        controller.onInit();
    }
    // Several tests end in the light theme, and the theme belongs to the application and not to
    // the fixture.
    void TearDown() override { applyApplicationTheme(true); }

    std::unique_ptr<TrainingSessionMap> show()
    {
        auto map = std::make_unique<TrainingSessionMap>(controller, [this] { ++fullScreenRequests; });
        map->resize(900, 420);
        map->show();
        // EXPECT is used because the fatal ASSERT macros work just in functions that return void,
        // and this one returns the map.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(map.get(), 10000));
        return map;
    }
    // Runs pending events, then reports whether the map has painted and no tile is outstanding.
    // Both parts are needed: before the first paint the pending count can be zero simply because
    // nothing has been asked for yet. It is meant to be polled with qWaitFor.
    static bool tilesSettled(TileMapWidget &map)
    {
        QCoreApplication::processEvents();
        return map.hasDrawn() && map.fetcher().pendingCount() == 0;
    }

    static inline FakeTileServer *server = nullptr;
    // Each case starts with an empty tile cache (it lives in the home's cache folder), so the
    // tiles it shows are asked of the server again whatever ran before.
    zavoriz::testing::TemporaryHome home;
    // Declared after the home folder, so that folder exists before the controller is built and
    // outlives it. With 300 samples a second apart, each lap lasts five minutes, which the tooltip
    // test relies on.
    TrainingSessionDetailsController controller{loopSession(4, 300), &readySettings};
    int fullScreenRequests = 0;
};

TEST_F(SessionMapView, TilesCarryTheUserAgentAndAThemeSwitchAsksForLightTiles)
{
    auto map = show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tilesSettled(*map->map()); }, 20000));
    const auto requests = server->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().header("User-Agent"), "Zavoriz TileMapWidget (test)");
    EXPECT_EQ(map->state().tileStyle(), TileStyle::Dark);
    // The server is shared, so light tiles may have been requested by an earlier test. The test
    // therefore looks for growth over this count and not for a first request.
    const size_t lightBefore = server->requestCount("light_all");
    applyApplicationTheme(false);
    // The style changes at once with the theme, but the new requests come through the event loop
    // and have to be waited for.
    EXPECT_EQ(map->state().tileStyle(), TileStyle::Light);
    EXPECT_EQ(map->map()->tileStyle(), TileStyle::Light);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->requestCount("light_all") > lightBefore; }, 20000));
}

TEST_F(SessionMapView, TheCursorShowsItsPositionWithinFiveWholeSeconds)
{
    auto map = show();
    const QDateTime start = mapStart();
    // The limit is exclusive: 4.9 seconds before the first sample still shows the cursor, and
    // exactly 5 seconds hides it. Both cursor layers must be filled and emptied together.
    controller.updateCurrentTime(start.addMSecs(-4900));
    EXPECT_EQ(map->map()->markerLayer(TrainingSessionMap::CurrentTimeLayer).size(), 1u);
    EXPECT_EQ(map->map()->markerLayer(TrainingSessionMap::CurrentPositionLayer).size(), 1u);
    controller.updateCurrentTime(start.addMSecs(-5000));
    EXPECT_TRUE(map->map()->markerLayer(TrainingSessionMap::CurrentTimeLayer).empty());
    EXPECT_TRUE(map->map()->markerLayer(TrainingSessionMap::CurrentPositionLayer).empty());
}

TEST_F(SessionMapView, ShowsStartEndAndLapChangesAndTheZoomButtonsStepByOne)
{
    auto map = show();
    EXPECT_EQ(map->map()->markerLayer(TrainingSessionMap::StartEndLayer).size(), 2u);
    // Four laps have three changes between them.
    EXPECT_EQ(map->map()->markerLayer(TrainingSessionMap::LapChangeLayer).size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->map()->hasDrawn(); }, 10000));
    // Sets a known zoom, whatever the fit to the route had chosen, so that one step must give
    // exactly 15.
    map->map()->moveCamera(map->map()->centre(), 14);
    map->zoomControls()->zoomInButton()->click();
    EXPECT_DOUBLE_EQ(map->map()->zoom(), 15);
    // 18 is the highest zoom, so a further click leaves it unchanged.
    map->map()->moveCamera(map->map()->centre(), 18);
    map->zoomControls()->zoomInButton()->click();
    EXPECT_DOUBLE_EQ(map->map()->zoom(), 18);
    // The map doesn't go full screen by itself; it calls the function passed to its constructor,
    // which counts here.
    map->zoomControls()->fullScreenButton()->click();
    EXPECT_EQ(fullScreenRequests, 1);
}

// A lap change marker lies on the route, where one lap ends: a tap on it is a tap on the map,
// so a range from lap change to lap change can be picked.
TEST_F(SessionMapView, TapsOnLapChangeMarkersSelectARange)
{
    auto map = show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->map()->hasDrawn(); }, 10000));
    const auto &changes = map->map()->markerLayer(TrainingSessionMap::LapChangeLayer);
    ASSERT_EQ(changes.size(), 3u);
    // Worked out at the time of each click, so a camera that has moved in the meantime doesn't
    // spoil the position.
    auto screenOf = [&](size_t i) { return map->map()->toScreen(changes[i].point).toPoint(); };
    QTest::mouseClick(map->map(), Qt::LeftButton, {}, screenOf(0));
    EXPECT_TRUE(map->state().isMapSelectionInProgress());
    // The first tap puts down one selection marker and leaves the selection open; the second adds
    // the other marker and closes it.
    EXPECT_EQ(map->map()->markerLayer(TrainingSessionMap::SelectionLayer).size(), 1u);
    QTest::mouseClick(map->map(), Qt::LeftButton, {}, screenOf(1));
    EXPECT_FALSE(map->state().isMapSelectionInProgress());
    ASSERT_TRUE(controller.hasSelection());
    EXPECT_LT(*controller.selectionStart(), *controller.selectionEnd());
    EXPECT_EQ(map->map()->markerLayer(TrainingSessionMap::SelectionLayer).size(), 2u);
}

// Hovering a lap change marker shows its lap in white monospaced text on a dark box just above
// the marker, in either theme; moving off the marker takes it away.
TEST_F(SessionMapView, ALapChangeMarkerShowsItsLapAboveItInWhiteOnDark)
{
    // Both themes run through the same checks because the tooltip has its own colours and must not
    // follow the theme.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyApplicationTheme(dark);
        auto map = show();
        TileMapWidget *tiles = map->map();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tiles->hasDrawn(); }, 10000));
        // Index 1 is the end of the second lap, hence the text beginning with Lap 2.
        const MapMarker &change = tiles->markerLayer(TrainingSessionMap::LapChangeLayer).at(1);
        const QPoint at = tiles->toScreen(change.point).toPoint();
        QTest::mouseMove(tiles, at);
        auto *tip = tiles->findChild<QLabel *>(QStringLiteral("markerTooltip"));
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->isVisible());
        EXPECT_EQ(tip->text(), change.tooltip);
        EXPECT_TRUE(tip->text().startsWith(QStringLiteral("Lap 2\nTime: 5:00\n")));
        // QFontInfo describes the font that was really found, while the QFont alone would just
        // repeat what was requested.
        EXPECT_TRUE(QFontInfo(tip->font()).fixedPitch());
        // Above the marker, not over it, and centred on it.
        const QRect box = tip->frameGeometry();
        // The marker is drawn around its point, so its top edge is half a diameter higher. It is
        // mapped to global coordinates to match the tooltip's frame geometry.
        const QPoint markerTop = tiles->mapToGlobal(QPoint(at.x(), at.y() - int(change.diameter / 2)));
        EXPECT_LT(box.bottom(), markerTop.y());
        // One pixel is allowed for the rounding of whole-pixel centres.
        EXPECT_LE(std::abs(box.center().x() - markerTop.x()), 1);
        EXPECT_EQ(tip->palette().color(QPalette::WindowText), QColor(Qt::white));
        const QImage drawn = tip->grab().toImage();
        // A pixel near the corner lies in the box's padding, clear of the text, so it shows the
        // background. Lightness runs from 0 to 255.
        EXPECT_LT(drawn.pixelColor(2, 2).lightness(), 60);
        QTest::mouseMove(tiles, QPoint(3, tiles->height() / 2));
        EXPECT_FALSE(tip->isVisible());
        // A camera move takes the markers away from it too.
        QTest::mouseMove(tiles, at);
        ASSERT_TRUE(tip->isVisible());
        // The pointer stays still while the marker moves from under it, so no mouse event would
        // hide the tooltip; the camera change has to do it.
        tiles->zoomIn(1);
        EXPECT_FALSE(tip->isVisible());
        QTest::mouseMove(tiles, QPoint(3, 3)); // the next round's first move is a move again
    }
}

TEST_F(SessionMapView, TheRouteStaysFittedWhenTheMapIsResizedUntilTheCameraIsMoved)
{
    auto map = show();
    TileMapWidget &tiles = *map->map();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles.hasDrawn(); }, 10000));
    const double fittedAtFirstSize = tiles.zoom();
    // Snapped to a quarter of the screen: the whole route must still be in view, so the camera
    // zooms out with the view.
    map->resize(300, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles.width() == 300; }, 10000));
    // Each zoom level doubles the scale. Going from 900 by 420 to 300 by 200 asks for about 1.6
    // levels by width or 1.1 by height, so half a level is a cautious threshold.
    EXPECT_LT(tiles.zoom(), fittedAtFirstSize - 0.5);
    map->resize(900, 420);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles.width() == 900; }, 10000));
    // Returning to the first size must give the first zoom again, which shows that the fit is
    // worked out from the route and the size and doesn't drift with each resize.
    EXPECT_NEAR(tiles.zoom(), fittedAtFirstSize, 1e-9);
    // Once the user zooms, a resize leaves the camera where the user put it.
    map->zoomControls()->zoomInButton()->click();
    const double chosen = tiles.zoom();
    map->resize(300, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles.width() == 300; }, 10000));
    EXPECT_DOUBLE_EQ(tiles.zoom(), chosen);
}

TEST_F(SessionMapView, TheAttributionOpensTheLicencePage)
{
    qputenv("ZAVORIZ_MAP_LICENCE_URL", "https://licence.example/copyright");
    auto map = show();
    // The map has taken the address by the time show() returns, so the variable can be removed
    // before the click.
    qunsetenv("ZAVORIZ_MAP_LICENCE_URL");
    QStringList opened;
    UrlOpener::setHandler([&](const QString &url) {
        opened << url;
        return true;
    });
    TileMapWidget *tiles = map->map();
    // The attribution sits in the bottom right corner, so the click is placed relative to the
    // current size.
    QTest::mouseClick(tiles, Qt::LeftButton, {}, QPoint(tiles->width() - 20, tiles->height() - 6));
    // The handler holds a reference to the local list and must be removed before that list goes
    // out of scope.
    UrlOpener::setHandler({});
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://licence.example/copyright")});
}

TEST_F(SessionMapView, IntensityAndSelectionScreenshots)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // Both rounds use the same controller, so the range picked in the first would otherwise
        // still be there in the second.
        controller.clearSelection();
        auto map = show();
        map->state().setIntensitySource(IntensitySource::HeartRate);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tilesSettled(*map->map()); }, 20000));
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        zavoriz::testing::saveScreenshot(*map, QStringLiteral("session_map_intensity") + suffix);

        map->state().setIntensitySource(IntensitySource::None);
        const auto &positions = controller.session().sessions[0].laps[1].positionSamples.entries();
        auto screenOf = [&](size_t i) {
            return map->map()->toScreen({positions[i].second.lat, positions[i].second.lng}).toPoint();
        };
        // Tapped from the later sample to the earlier one, so the order check below also covers
        // the swap.
        QTest::mouseClick(map->map(), Qt::LeftButton, {}, screenOf(250));
        QTest::mouseClick(map->map(), Qt::LeftButton, {}, screenOf(20));
        ASSERT_TRUE(controller.hasSelection());
        EXPECT_LT(*controller.selectionStart(), *controller.selectionEnd());
        // Sample 120 lies between 20 and 250, which puts the cursor inside the selected stretch
        // for the picture.
        controller.updateCurrentTime(QDateTime::fromMSecsSinceEpoch(positions[120].first));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tilesSettled(*map->map()); }, 20000));
        EXPECT_EQ(map->map()->markerLayer(TrainingSessionMap::SelectionLayer).size(), 2u);
        zavoriz::testing::saveScreenshot(*map, QStringLiteral("session_map_selection") + suffix);
    }
}

TEST_F(SessionMapView, WithoutTilesTheRouteStillDrawsOnAPlainBackground)
{
    // Nothing is expected to answer on this port, so the requests fail. Tiles still count as
    // settled because failed requests must leave the pending count too.
    qputenv("ZAVORIZ_MAP_TILE_URL", "http://127.0.0.1:1/{style}/{z}/{x}/{y}.png");
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        TrainingSessionDetailsController far{loopSession(2, 200, 30, QStringLiteral("far"), 47.3),
                                             &readySettings};
        // SetUp initialises just the fixture's controller, so this one is started by hand. It is
        // declared before the map that refers to it and so is destroyed after it.
        far.onInit();
        auto map = std::make_unique<TrainingSessionMap>(far, std::function<void()>{});
        // Somewhere no other test has fetched tiles for.
        map->resize(700, 360);
        map->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tilesSettled(*map->map()); }, 20000));
        // The route must not depend on tiles having arrived.
        EXPECT_FALSE(map->map()->polylines().empty());
        zavoriz::testing::saveScreenshot(*map, dark ? QStringLiteral("session_map_no_tiles_dark")
                                                    : QStringLiteral("session_map_no_tiles_light"));
    }
}

TEST_F(SessionMapView, TheSessionPageShowsTheRouteMapAtTheTop)
{
    // The page gets its map through a factory, which has to be installed before the page is built.
    installTrainingSessionRouteMap();
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    TrainingSession session = loopSession(3, 200, 10, QStringLiteral("page-map"));
    // The page loads the session from the database by its id, so the save must be complete before
    // the first page opens.
    saveTrainingSession(db, session).waitForFinished();
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        TrainingSessionDetailsWithQuery view(session.id, db);
        view.resize(1100, 1300);
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.loaded().isFinished(); }, 20000));
        ASSERT_EQ(view.state(), TrainingSessionDetailsWithQuery::State::Shown);
        // The page may build its content again while it settles, so the map is looked up afresh
        // on every try instead of being held across the event loop.
        const auto mapSettled = [&view] {
            // The map may not exist yet, so a missing one counts as not settled and the wait goes
            // on.
            auto *map = view.findChild<TrainingSessionMap *>();
            return map && tilesSettled(*map->map());
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return mapSettled(); }, 20000));
        zavoriz::testing::saveScreenshot(view, dark ? QStringLiteral("session_details_route_dark")
                                                    : QStringLiteral("session_details_route_light"));
    }
    // The registry and the map factory outlive this test, so the controller stored under the
    // session id is removed and the factory is cleared for the tests that follow.
    ServiceRegistry::instance().unregister<TrainingSessionDetailsController>(session.id);
    TrainingSessionDetails::setRouteMapFactory({});
}

} // namespace
