/*
 * Runs the session map as a real widget, both with sessions passed in directly and with a
 * controller that reads them from a database in a temporary folder. Tiles come from a local fake
 * server that the suite shares and that each test names in an environment variable. Grouping and
 * loading finish later, through the event loop, so tests wait for a signal or for the controller's
 * state before they check such results. A selection and its card are there as soon as the call
 * returns.
 */
#include "training/components/map/views/multi_session_map.h"

#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "data/database.h"
#include "fakes/fake_tile_server.h"
#include "support/test_support.h"
#include "training/components/map/multi_session_map_with_query_controller.h"
#include "training/components/map/views/multi_session_map_with_query.h"
#include "training/components/map/views/tile_map_widget.h"
#include "training/data/save_training_session.h"

#include "map_fixtures.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace zavoriz;
using namespace zavoriz::testing_maps;
using zavoriz::testing::FakeTileServer;

namespace {

// Leaves sessionMapOptions unset, so the controller has to start from the defaults. The range
// covers days 0 to 3, on which routes() places its sessions.
ZavorizWidget mapWidgetRecord(const QString &id)
{
    ZavorizWidget widget;
    widget.type = ZavorizWidgetType::SessionMap;
    widget.id = id;
    widget.name = QStringLiteral("Routes");
    widget.timeRange = ZavorizWidgetTimeRange{mapStart().addDays(-2), mapStart().addDays(10),
                                              ZavorizWidgetTimeRangeQuickSelection::Custom};
    return widget;
}

// A loop session of two laps, moved by whole days. loopSession always starts at mapStart, so the
// times are shifted here one by one; the heart rate, speed and pace samples keep their first
// times.
TrainingSession onDay(int day, const QString &id, double centreLat)
{
    TrainingSession s = loopSession(2, 120, 20, id, centreLat);
    // Widened before multiplying, because from day 25 on the product no longer fits 32 bits. Day 3
    // gives 259200000.
    const qint64 shift = qint64(day) * 86400000;
    for (TrainingSubSession &sub : s.sessions) {
        sub.startTime = sub.startTime.addMSecs(shift);
        sub.endTime = sub.endTime.addMSecs(shift);
        for (Lap &lap : sub.laps) {
            // Samples are keyed by their time, so the series is rebuilt under the new keys instead
            // of being changed in place.
            SampleSeries<GeoPosition> moved;
            for (const auto &[ms, p] : lap.positionSamples)
                moved.set(ms + shift, p);
            lap.positionSamples = moved;
            lap.startTime = lap.startTime.addMSecs(shift);
            lap.endTime = lap.endTime.addMSecs(shift);
        }
    }
    s.startTime = s.startTime.addMSecs(shift);
    s.endTime = s.endTime.addMSecs(shift);
    s.date = s.date.addDays(day);
    return s;
}

class MultiSessionMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new FakeTileServer; }
    static void TearDownTestSuite()
    {
        delete server;
        qunsetenv("ZAVORIZ_MAP_TILE_URL");
    }
    // Set before a test builds its map, so that the tiles are requested from the fake server.
    void SetUp() override { qputenv("ZAVORIZ_MAP_TILE_URL", server->urlTemplate().toUtf8()); }
    // Puts the dark theme back even when a test ends early in the light one, so the next test does
    // not inherit it.
    void TearDown() override { applyApplicationTheme(true); }

    static std::vector<TrainingSessionWithTags> routes()
    {
        // Three sessions on one loop on days 0 to 2, and a tagged one 0.03 degrees further north
        // on day 3. A loop reaches less than 0.011 degrees of latitude from its centre, so the two
        // routes do not touch. Tests rely on the northern session being at index 3.
        std::vector<TrainingSessionWithTags> sessions;
        for (int i = 0; i < 3; ++i)
            sessions.push_back({onDay(i, QStringLiteral("park-%1").arg(i), 52.515), {}});
        TagModel tag;
        tag.tagTypeCode = QStringLiteral("long_run");
        tag.color = QStringLiteral("0xFF3B82F6");
        sessions.push_back({onDay(3, QStringLiteral("north"), 52.545), {tag}});
        return sessions;
    }

    static inline FakeTileServer *server = nullptr;
    // Each case starts with an empty tile cache (it lives in the home's cache folder).
    zavoriz::testing::TemporaryHome home;
};

TEST_F(MultiSessionMapTest, GroupsOffTheUiThreadAndColoursTheRoutes)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        MultiSessionMap::Options options;
        options.sessions = routes();
        MultiSessionMap map(options);
        map.resize(900, 480);
        map.show();
        // The spy exists only after show(), so the test counts on the groups arriving later
        // through the event loop and not within show() itself.
        QSignalSpy grouped(&map, &MultiSessionMap::groupsChanged);
        ASSERT_TRUE(grouped.wait(20000));
        ASSERT_EQ(map.groups().size(), 2u);
        EXPECT_EQ(map.groups()[0].key, QStringLiteral("cluster_0"));
        EXPECT_NEAR(map.colors()[1]->alphaF(), 0.75, 0.005);
        // A fixed box that holds both routes: a loop reaches less than 0.011 degrees of latitude
        // and 0.019 of longitude from its centre, so together they stay within 52.504 to 52.556
        // and 13.331 to 13.369.
        map.map()->fitBounds([] {
            LatLngBounds b;
            b.extend({52.50, 13.325});
            b.extend({52.56, 13.375});
            return b;
        }(), 30);
        map.handleSessionSelected(3);
        // Waits until the map has drawn and no tile request is pending, so the picture is not
        // taken while tiles are still on their way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return map.map()->hasDrawn() && map.map()->fetcher().pendingCount() == 0; }, 20000));
        ASSERT_NE(map.sessionCard(), nullptr);
        zavoriz::testing::saveScreenshot(map, dark ? QStringLiteral("multi_session_map_groups_dark")
                                                   : QStringLiteral("multi_session_map_groups_light"));
    }
}

// A session with many tags: its card stays inside the map, the tag labels wrapping onto more
// rows, every one of them within the card.
TEST_F(MultiSessionMapTest, ManyTagsWrapInsideTheSessionCard)
{
    MultiSessionMap::Options options;
    options.sessions = routes();
    for (int i = 0; i < 10; ++i) {
        TagModel tag;
        tag.id = QStringLiteral("t%1").arg(i);
        tag.tagTypeCode = QStringLiteral("interval_block_%1").arg(i);
        tag.color = QStringLiteral("0xFF22C55E");
        // The northern session already has a long_run tag, so the card gets eleven; the prefix
        // check below leaves that one out of the count.
        options.sessions[3].tags.push_back(tag);
    }
    MultiSessionMap map(options);
    map.resize(500, 480);
    map.show();
    map.handleSessionSelected(3);
    QWidget *card = map.sessionCard();
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->width(), map.width() - 32);
    const QList<QLabel *> labels = card->findChildren<QLabel *>();
    int chips = 0;
    // Collects the distinct tops of the labels; more than one means that they wrapped.
    std::set<int> rows;
    for (const QLabel *label : labels) {
        if (!label->text().startsWith(QLatin1String("interval_block_")))
            continue;
        ++chips;
        rows.insert(label->y());
        // geometry() is relative to the label's parent, so this comparison holds only while the
        // labels are direct children of the card.
        EXPECT_TRUE(card->rect().contains(label->geometry())) << label->text().toStdString();
        EXPECT_LE(label->mapTo(&map, QPoint(label->width(), 0)).x(), map.width())
            << label->text().toStdString();
    }
    EXPECT_EQ(chips, 10);
    EXPECT_GT(rows.size(), 1u);
}

// The session card's tag labels: black text on tag colours whose relative luminance is above
// one half, white on the others; a colour that does not parse shows grey (with white text).
TEST_F(MultiSessionMapTest, SessionCardTagTextIsBlackOnlyOnBrightTagColours)
{
    // A tag colour as stored, with the fill and the text colour expected in the label's style
    // sheet. The fill's alpha of 204 is 0.8 of 255.
    struct Case {
        const char *colour;
        const char *fill;
        const char *text;
    };
    const Case cases[] = {
        {"0xFF4CAF50", "rgba(76,175,80,204)", "white"},     // green: bright to the eye, luminance 0.33
        {"0xFFFF9800", "rgba(255,152,0,204)", "white"},     // orange: luminance 0.44
        {"0xFF808080", "rgba(128,128,128,204)", "white"},   // mid grey: luminance 0.22
        {"0xFFFFEB3B", "rgba(255,235,59,204)", "black"},    // yellow: luminance 0.81
        {"0xFFFFFFFF", "rgba(255,255,255,204)", "black"},   // white: luminance 1
        {"not a colour", "rgba(158,158,158,204)", "white"}, // grey: luminance 0.34
    };
    MultiSessionMap::Options options;
    options.sessions = routes();
    options.sessions[3].tags.clear();
    for (const Case &c : cases) {
        TagModel tag;
        // The colour string doubles as the label's text, which lets the loop below find the label
        // of each case.
        tag.tagTypeCode = QString::fromLatin1(c.colour);
        tag.color = QString::fromLatin1(c.colour);
        options.sessions[3].tags.push_back(tag);
    }
    MultiSessionMap map(options);
    map.resize(900, 480);
    map.show();
    map.handleSessionSelected(3);
    ASSERT_NE(map.sessionCard(), nullptr);
    for (const Case &c : cases) {
        const QLabel *chip = nullptr;
        for (const QLabel *label : map.sessionCard()->findChildren<QLabel *>())
            if (label->text() == QLatin1String(c.colour))
                chip = label;
        ASSERT_NE(chip, nullptr) << c.colour;
        const QString style = chip->styleSheet();
        EXPECT_TRUE(style.contains(QStringLiteral("background: ") + QLatin1String(c.fill)))
            << c.colour << " " << style.toStdString();
        // The leading semicolon keeps the match off a property whose name merely ends in color,
        // such as border-color.
        EXPECT_TRUE(style.contains(QStringLiteral("; color: ") + QLatin1String(c.text)))
            << c.colour << " " << style.toStdString();
    }
}

TEST_F(MultiSessionMapTest, ATapNearALineSelectsItAndASecondTapClears)
{
    MultiSessionMap::Options options;
    options.sessions = routes();
    std::vector<QString> told;
    options.onSessionSelected = [&](const TrainingSessionWithTags &s) { told.push_back(s.trainingSession.id); };
    MultiSessionMap map(options);
    const auto &north = options.sessions[3].trainingSession.sessions[0].laps[0].positionSamples.entries();
    const LatLng a{north[10].second.lat, north[10].second.lng};
    // Beside a real sample of the northern route, 0.0004 degrees off and so within the limit of
    // 0.0005.
    map.handleTap({a.lat + 0.0004, a.lng}, {});
    ASSERT_EQ(map.emphasis().selected, std::optional<size_t>(3));
    EXPECT_EQ(told, std::vector<QString>{QStringLiteral("north")});
    // Five degrees away there is no route, so the tap has to drop the selection.
    map.handleTap({a.lat + 5, a.lng}, {});
    EXPECT_FALSE(map.emphasis().selected.has_value());
    // Much closer, but still six times the limit, so it must not select either.
    map.handleTap({a.lat + 0.003, a.lng}, {});
    EXPECT_FALSE(map.emphasis().selected.has_value());
}

TEST_F(MultiSessionMapTest, TheWidgetLoadsLightSessionsAndRedrawsOnNewOptionsWithoutLoading)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    for (const TrainingSessionWithTags &s : routes())
        saveTrainingSession(db, s.trainingSession).waitForFinished();
    const QString id = QStringLiteral("map-widget-1");
    auto controller = std::make_shared<MultiSessionMapWithQueryController>(mapWidgetRecord(id), db);
    EXPECT_EQ(controller->mapOptions(), SessionMapOptions{});
    // The view is given only the id, so the controller has to be registered under it before the
    // view is built.
    ServiceRegistry::instance().registerNow<AbstractZavorizWidgetController>(controller, id);
    controller->updateWidget(controller->widget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->loaded().isFinished() && !controller->isLoading(); }, 20000));
    ASSERT_EQ(controller->sessions().size(), 4u);
    EXPECT_EQ(controller->sessions().front().trainingSession.id, QStringLiteral("north")); // newest first
    EXPECT_EQ(controller->sessions().front().trainingSession.sessions.at(0).laps.size(), 2u);

    MultiSessionMapWithQuery view(id);
    view.resize(700, 400);
    view.show();
    ASSERT_NE(view.map(), nullptr);
    EXPECT_FALSE(view.emptyText()->isVisible());
    QSignalSpy loading(controller.get(), &MultiSessionMapWithQueryController::isLoadingChanged);
    SessionMapOptions byType;
    byType.useSessionTypeColors = true;
    controller->setMapOptions(byType);
    EXPECT_EQ(loading.count(), 0);
    QSignalSpy changed(controller.get(), &MultiSessionMapWithQueryController::mapOptionsChanged);
    // Setting equal options a second time must not signal a change, which would cause a needless
    // redraw.
    controller->setMapOptions(byType);
    EXPECT_EQ(changed.count(), 0);

    // Unlike new options, a new range has to load again. It lies a year after the sessions, so the
    // result is empty and the text appears.
    controller->setDateRange({mapStart().addYears(1), mapStart().addYears(1).addDays(1)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->loaded().isFinished() && !controller->isLoading(); }, 20000));
    EXPECT_TRUE(controller->sessions().empty());
    EXPECT_TRUE(view.emptyText()->isVisible());
    EXPECT_EQ(view.emptyText()->text(), QStringLiteral("No sessions available for the selected date range"));
    // On a tile narrower than the line the text breaks instead of being cut.
    view.resize(200, 400);
    // Lets pending layout work run before the label is measured.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.emptyText()->wordWrap());
    EXPECT_LE(view.emptyText()->minimumSizeHint().width(), 200);
    // The registry outlives this test and would keep the controller alive after its database is
    // gone.
    ServiceRegistry::instance().unregister<AbstractZavorizWidgetController>(id);
}

// The route query answers a database failure with no sessions (and logs it): the map shows none
// and the load ends.
TEST_F(MultiSessionMapTest, SessionsThatCannotBeReadShowNoRoutesAndEndTheLoad)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    for (const TrainingSessionWithTags &s : routes())
        saveTrainingSession(db, s.trainingSession).waitForFinished();
    // Renaming the table after the saves makes the query itself fail, which is a different case
    // from a query that finds no rows.
    db.execute(QStringLiteral("ALTER TABLE training_sessions RENAME TO kept")).waitForFinished();
    MultiSessionMapWithQueryController controller(mapWidgetRecord(QStringLiteral("w3")), db);
    // Capturing has to start before the load, or its message could be missed.
    const zavoriz::testing::LogCapture log;
    controller.updateWidget(controller.widget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.loaded().isFinished() && !controller.isLoading(); }, 20000));
    EXPECT_TRUE(controller.sessions().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error querying sessions with routes: "))) << log.messages().join('\n').toStdString();
}

TEST_F(MultiSessionMapTest, OnlyTheNewestLoadCounts)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    for (const TrainingSessionWithTags &s : routes())
        saveTrainingSession(db, s.trainingSession).waitForFinished();
    MultiSessionMapWithQueryController controller(mapWidgetRecord(QStringLiteral("w2")), db);
    // This range holds all four sessions. The future is kept to tell when this load has ended, and
    // the next one starts without waiting for it, so both may run at once.
    const QFuture<void> first = controller.updateWidget(controller.widget());
    controller.setDateRange({mapStart().addYears(1), mapStart().addYears(1).addDays(1)});
    // The older load is dropped but still runs: it ends too before the database goes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return first.isFinished() && controller.loaded().isFinished() && !controller.isLoading(); }, 20000));
    // The older load would bring four sessions, so an empty list shows that its result was not
    // used, whichever load ended last.
    EXPECT_TRUE(controller.sessions().empty());
}

} // namespace
