/*
 * Checks how map tiles are addressed, placed on screen and loaded. The first tests are plain
 * calculations: filling a URL template, and the Web Mercator projection with its zoom and tile
 * selection. The later ones run a real fetcher against a fake server on this machine, with a
 * temporary folder as the disk cache. They attach signal spies before asking for a tile, then wait
 * for the answer and compare what the fetcher remembers with what the server or the disk saw.
 */
#include "platform/map_tiles.h"

#include "fakes/fake_tile_server.h"
#include "platform/map_tile_cache.h"
#include "platform/map_tile_fetcher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace zavoriz;
using zavoriz::testing::FakeTileServer;

namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct UrlCase {
    const char *name;
    const char *urlTemplate;
    TileKey key;
    const char *expected;
};

class TileUrlTemplate : public ::testing::TestWithParam<UrlCase> {};

TEST_P(TileUrlTemplate, FillsEveryPlaceholder)
{
    const UrlCase &c = GetParam();
    EXPECT_EQ(tileUrl(QString::fromLatin1(c.urlTemplate), c.key), QString::fromLatin1(c.expected));
}

// The expected subdomains agree with column plus row modulo four, counted from a: 8800 + 5373 =
// 14173 leaves 1, which is b, and 1 + 2 = 3 is d. The {r} placeholder is filled with nothing.
INSTANTIATE_TEST_SUITE_P(
    Templates, TileUrlTemplate,
    ::testing::Values(
        UrlCase{"dark", "https://{s}.tiles.example/{style}/{z}/{x}/{y}{r}.png", {TileStyle::Dark, 14, 8800, 5373},
                "https://b.tiles.example/dark_all/14/8800/5373.png"},
        UrlCase{"light_subdomain_d", "https://{s}.tiles.example/{style}/{z}/{x}/{y}{r}.png", {TileStyle::Light, 3, 1, 2},
                "https://d.tiles.example/light_all/3/1/2.png"},
        UrlCase{"no_placeholders_for_s", "http://127.0.0.1:9/{style}/{z}/{x}/{y}.png", {TileStyle::Light, 0, 0, 0},
                "http://127.0.0.1:9/light_all/0/0/0.png"}),
    [](const auto &info) { return std::string(info.param.name); });

// At zoom 0 the world is one tile of 256 pixels, so its middle is at 128. The north-west corner of
// the projected square stays at zero whatever the zoom, here 2.
TEST(WebMercator, ProjectsTheOriginToTheMiddleOfTheWorld)
{
    const QPointF middle = webmercator::project({0, 0}, 0);
    EXPECT_DOUBLE_EQ(middle.x(), 128);
    EXPECT_NEAR(middle.y(), 128, 1e-9);
    const QPointF corner = webmercator::project({webmercator::maxLatitude, -180}, 2);
    EXPECT_NEAR(corner.x(), 0, 1e-9);
    EXPECT_NEAR(corner.y(), 0, 1e-6);
}

// The zoom of 15.5 covers fractional levels, and the points cover both hemispheres and the close
// surroundings of the origin.
TEST(WebMercator, UnprojectIsTheInverseOfProject)
{
    for (const LatLng p : {LatLng{52.52, 13.405}, LatLng{-33.86, 151.21}, LatLng{0.0001, -0.0001}}) {
        const LatLng back = webmercator::unproject(webmercator::project(p, 15.5), 15.5);
        EXPECT_NEAR(back.lat, p.lat, 1e-9);
        EXPECT_NEAR(back.lng, p.lng, 1e-9);
    }
}

TEST(WebMercator, FitsBoundsInsideTheInsetAndKeepsTheZoomLimits)
{
    LatLngBounds bounds;
    bounds.extend({52.50, 13.40});
    bounds.extend({52.52, 13.44});
    // The inset of 50 applies to each side, which leaves 800 - 100 = 700 by 400 - 100 = 300
    // pixels.
    const double zoom = webmercator::zoomToFit(bounds, {800, 400}, 50, 0, 18);
    const QPointF nw = webmercator::project({bounds.north, bounds.west}, zoom);
    const QPointF se = webmercator::project({bounds.south, bounds.east}, zoom);
    EXPECT_LE(se.x() - nw.x(), 700 + 1e-6);
    EXPECT_LE(se.y() - nw.y(), 300 + 1e-6);
    // One side has to fill its room exactly; otherwise a zoom that is too small would pass as
    // well.
    EXPECT_TRUE(std::abs(se.x() - nw.x() - 700) < 1e-6 || std::abs(se.y() - nw.y() - 300) < 1e-6);

    LatLngBounds point;
    point.extend({52.5, 13.4});
    // A single point has no extent to limit the zoom, so the upper limit applies.
    EXPECT_DOUBLE_EQ(webmercator::zoomToFit(point, {800, 400}, 50, 3, 18), 18);
    // An 80 pixel viewport less twice 50 leaves no room, so the lower limit applies.
    EXPECT_DOUBLE_EQ(webmercator::zoomToFit(bounds, {80, 80}, 50, 3, 18), 3);
}

TEST(WebMercator, VisibleTilesCoverTheViewportNearestFirstAndWrapColumns)
{
    // At zoom 1 the world is 512 pixels wide, which two by two tiles cover exactly.
    const auto tiles = webmercator::visibleTiles(TileStyle::Dark, {0, 0}, 1, {512, 512});
    ASSERT_EQ(tiles.size(), 4u);
    for (const auto &tile : tiles) {
        EXPECT_EQ(tile.key.z, 1);
        EXPECT_DOUBLE_EQ(tile.rect.width(), 256);
    }
    // At zoom 0 a wide viewport shows the one world tile several times, wrapped.
    const auto wrapped = webmercator::visibleTiles(TileStyle::Light, {0, 0}, 0, {1024, 256});
    ASSERT_GE(wrapped.size(), 4u);
    for (const auto &tile : wrapped)
        EXPECT_EQ(tile.key, (TileKey{TileStyle::Light, 0, 0, 0}));
    // The view is centred on the middle of the world, so the nearest copy is centred at 1024 / 2 =
    // 512 and has to come first. The outer copies are cut by the viewport's edges.
    EXPECT_DOUBLE_EQ(wrapped.front().rect.center().x(), 512);
}

// The server and the folder are members, so they outlive the fetchers, which are local to each
// test.
class MapTileFetching : public ::testing::Test {
protected:
    MapTileSettings settings() const
    {
        return {server.urlTemplate(), QStringLiteral("http://127.0.0.1/licence"), QStringLiteral("Zavoriz TileMapWidget test")};
    }
    // Each call makes a new fetcher and a new cache object over the same folder, so what a second
    // fetcher shares with the first is the files on disk.
    std::unique_ptr<MapTileFetcher> makeFetcher()
    {
        return std::make_unique<MapTileFetcher>(settings(), std::make_shared<MapTileCache>(dir.path()));
    }

    FakeTileServer server;
    QTemporaryDir dir;
};

TEST_F(MapTileFetching, LoadsATileWithTheUserAgentAndKeepsItInMemoryAndOnDisk)
{
    auto fetcher = makeFetcher();
    QSignalSpy loaded(fetcher.get(), &MapTileFetcher::tileLoaded);
    const TileKey key{TileStyle::Dark, 12, 2200, 1343};
    fetcher->request(key);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.first().at(1).toByteArray(), server.tileBytes(true, true));
    const auto requests = server.http().requestsTo("GET", "/dark_all/12/2200/1343.png");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("User-Agent"), "Zavoriz TileMapWidget test");
    EXPECT_TRUE(fetcher->cached(key).has_value());

    fetcher->request(key); // in memory: nothing is asked
    EXPECT_FALSE(fetcher->isPending(key));

    // A new view with the same cache folder reads the disk, not the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(fetcher->cache().pathOf(key)); }, 10000));
    // The first fetcher goes only after the tile's file exists; otherwise the second could miss it
    // and ask the server.
    fetcher.reset();
    auto second = makeFetcher();
    QSignalSpy again(second.get(), &MapTileFetcher::tileLoaded);
    second->request(key);
    ASSERT_TRUE(again.wait(10000));
    // Checked on both sides: the second fetcher sent nothing, and the server still counts just the
    // first request.
    EXPECT_EQ(second->networkRequestCount(), 0);
    EXPECT_EQ(server.http().requestsTo("GET", "/dark_all/12/2200/1343.png").size(), 1u);
}

TEST_F(MapTileFetching, TheLightStyleAsksForLightTiles)
{
    auto fetcher = makeFetcher();
    QSignalSpy loaded(fetcher.get(), &MapTileFetcher::tileLoaded);
    fetcher->request({TileStyle::Light, 3, 4, 2});
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(server.requestCount("light_all"), 1u);
    EXPECT_EQ(server.requestCount("dark_all"), 0u);
}

struct FailureCase {
    const char *name;
    // Chooses a body that isn't an image; the status is then not passed to the server.
    bool nonImage;
    int status;
};

// The fixture is already a test class, so the parameter comes in through the interface alone.
class MapTileFailure : public MapTileFetching, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MapTileFailure, StaysBlankIsNotKeptAndIsNotAskedForAgain)
{
    const FailureCase &c = GetParam();
    if (c.nonImage)
        server.serveNonImage(5, 1, 1);
    else
        server.failTile(5, 1, 1, c.status);
    auto fetcher = makeFetcher();
    QSignalSpy failed(fetcher.get(), &MapTileFetcher::tileFailed);
    QSignalSpy loaded(fetcher.get(), &MapTileFetcher::tileLoaded);
    const TileKey key{TileStyle::Dark, 5, 1, 1};
    fetcher->request(key);
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_TRUE(fetcher->hasFailed(key));
    EXPECT_FALSE(fetcher->cached(key).has_value());
    EXPECT_FALSE(QFile::exists(fetcher->cache().pathOf(key)));
    // A failed tile is remembered, so this second request starts nothing and the count stays at
    // one.
    fetcher->request(key);
    EXPECT_FALSE(fetcher->isPending(key));
    EXPECT_EQ(fetcher->networkRequestCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, MapTileFailure,
                         ::testing::Values(FailureCase{"server_error", false, 500}, FailureCase{"not_found", false, 404},
                                           FailureCase{"html_body", true, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MapTileFetching, TilesThatLeaveTheViewStopLoading)
{
    // The delay holds both answers back long enough to drop one tile while it is in flight, yet
    // stays well under the wait of ten seconds.
    server.setDelay(std::chrono::milliseconds(3000));
    auto fetcher = makeFetcher();
    QSignalSpy loaded(fetcher.get(), &MapTileFetcher::tileLoaded);
    const TileKey gone{TileStyle::Dark, 10, 1, 1};
    const TileKey kept{TileStyle::Dark, 10, 1, 2};
    fetcher->request(gone);
    fetcher->request(kept);
    // Both requests must have gone out first, or the test would only show that a queued tile can
    // be dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetcher->networkRequestCount() == 2; }, 10000)) << "fetcher->networkRequestCount()";
    fetcher->retainOnly({kept});
    EXPECT_FALSE(fetcher->isPending(gone));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.first().at(0).value<TileKey>(), kept);
    EXPECT_FALSE(fetcher->cached(gone).has_value());
    EXPECT_FALSE(fetcher->hasFailed(gone)); // asked for again when it comes back
    // The fetcher goes before the server it talks to is stopped.
    fetcher.reset();
    server.http().stop();
}

} // namespace
