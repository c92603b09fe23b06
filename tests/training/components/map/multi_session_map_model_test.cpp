/*
 * Checks the plain functions behind the session map, without a widget or a database: sessions are
 * grouped by route, the groups and options give each session a colour, and the colours with the
 * emphasis give the lines to draw. Results refer to sessions by their index in the input, so the
 * same vector has to go to each step. The other tests cover finding the line near a tap, turning a
 * route record into a session, and the starting camera.
 */
#include "training/components/map/multi_session_map_model.h"

#include "map_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zavoriz;
using namespace zavoriz::testing_maps;

namespace {

SessionMapOptions byHash()
{
    SessionMapOptions options;
    options.useDBScan = false;
    return options;
}

TrainingSessionWithTags withTags(TrainingSession session, std::vector<TagModel> tags = {})
{
    return {std::move(session), std::move(tags)};
}

// `count` sessions on the same loop, one a day.
std::vector<TrainingSessionWithTags> sameRoute(int count, const QString &prefix = QStringLiteral("same"))
{
    // Only the ids differ: loopSession gives equal positions for equal arguments, so the sessions
    // belong to one route.
    std::vector<TrainingSessionWithTags> sessions;
    for (int i = 0; i < count; ++i)
        sessions.push_back(withTags(loopSession(1, 40, 0, QStringLiteral("%1-%2").arg(prefix).arg(i))));
    return sessions;
}

TEST(MultiSessionMapModel, OneRouteOfThreeSessionsTakesAlphasFromHalfToOne)
{
    const auto sessions = sameRoute(3);
    // Identical routes must give one group whether they are found by hash or by clustering.
    for (const SessionMapOptions &options : {byHash(), SessionMapOptions{}}) {
        const auto groups = groupSessionsByRoute(sessions, options);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].members, (std::vector<size_t>{0, 1, 2}));
        const auto colors = generateSessionColors(sessions, groups, options, {}, {});
        // The alpha rises evenly with the place in the group, here in steps of 0.25. The tolerance
        // leaves room for rounding to 8 bits, where one step is about 0.004.
        EXPECT_NEAR(colors[0]->alphaF(), 0.5, 0.005);
        EXPECT_NEAR(colors[1]->alphaF(), 0.75, 0.005);
        EXPECT_NEAR(colors[2]->alphaF(), 1.0, 0.005);
        EXPECT_EQ(colors[0]->rgb(), QColor::fromHslF(0, 0.7f, 0.5f).rgb());
    }
    EXPECT_EQ(groupSessionsByRoute(sessions, SessionMapOptions{})[0].key, QStringLiteral("cluster_0"));
}

TEST(MultiSessionMapModel, AHoveredSessionIsOpaqueItsGroupSeventyAndOtherLinesDimmed)
{
    const auto sessions = sameRoute(3);
    const auto groups = groupSessionsByRoute(sessions, byHash());
    SessionEmphasis emphasis;
    emphasis.hovered = 1;
    const auto colors = generateSessionColors(sessions, groups, byHash(), {}, emphasis);
    EXPECT_NEAR(colors[0]->alphaF(), 0.7, 0.005);
    EXPECT_NEAR(colors[1]->alphaF(), 1.0, 0.005);
    EXPECT_NEAR(colors[2]->alphaF(), 0.7, 0.005);
    const auto lines = buildSessionPolylines(sessions, colors, emphasis);
    // The hovered session's outline and line come last; the others are drawn at 0.3 of their alpha.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].color, QColor(Qt::black));
    // Wider than the line of 6 by 1.5 on each side, which leaves a black rim around it.
    EXPECT_DOUBLE_EQ(lines[2].width, 9);
    EXPECT_DOUBLE_EQ(lines[3].width, 6);
    // The hit value is the session's index in the input, not its place in the drawing order, which
    // is 3 here.
    EXPECT_EQ(lines[3].hitValue.toULongLong(), 1u);
    // The group's alpha of 0.7 times the dimming of 0.3 gives 0.21.
    EXPECT_NEAR(lines[0].color.alphaF(), 0.21, 0.005);
}

TEST(MultiSessionMapModel, TypeColoursCycleThroughNineHues)
{
    std::vector<TrainingSessionWithTags> sessions;
    for (int i = 0; i < 10; ++i) {
        // The loops lie five degrees of latitude apart, so each session is a route of its own and
        // none shares a colour through its group.
        TrainingSession s = loopSession(1, 12, 0, QStringLiteral("t%1").arg(i), 10 + i * 5);
        s.type = QStringLiteral("type%1").arg(i);
        sessions.push_back(withTags(s));
    }
    SessionMapOptions options = byHash();
    options.useSessionTypeColors = true;
    const auto colors = generateSessionColors(sessions, groupSessionsByRoute(sessions, options), options, {}, {});
    // With nine hues, index 9 wraps round to index 0.
    EXPECT_EQ(colors[9]->rgb(), colors[0]->rgb());
    EXPECT_EQ(colors[4]->hslHue(), QColor::fromHslF(315 / 360.0f, 0.7f, 0.5f).hslHue());
    for (const auto &c : colors)
        EXPECT_NE(c->hslHue(), QColor::fromHslF(330 / 360.0f, 0.7f, 0.5f).hslHue());
}

TEST(MultiSessionMapModel, GeneratedColoursRepeatAfterTenGroupsAndTagColoursComeFromTheFirstParsableTag)
{
    std::vector<TrainingSessionWithTags> sessions;
    for (int i = 0; i < 11; ++i)
        sessions.push_back(withTags(loopSession(1, 12, 0, QStringLiteral("g%1").arg(i), 10 + i * 5)));
    const auto colors = generateSessionColors(sessions, groupSessionsByRoute(sessions, byHash()), byHash(), {}, {});
    // Generated group colours number ten, one more than the type colours, so the eleventh group is
    // the first to repeat.
    EXPECT_EQ(colors[10]->rgb(), colors[0]->rgb());

    TagModel bad;
    bad.color = QStringLiteral("not a colour");
    TagModel good;
    good.color = QStringLiteral("#3B82F6");
    auto tagged = sameRoute(2, QStringLiteral("tagged"));
    // Both sessions are on one route. The first one's tag does not parse, so the colour of the
    // whole group has to come from the second one's tag, for the first session too.
    tagged[0].tags = {bad};
    tagged[1].tags = {good};
    SessionMapOptions options = byHash();
    options.useTagsColors = true;
    const auto tagColors = generateSessionColors(tagged, groupSessionsByRoute(tagged, options), options, {}, {});
    EXPECT_EQ(tagColors[0]->rgb(), QColor(0x3B, 0x82, 0xF6).rgb());
}

TEST(MultiSessionMapModel, GivenSessionColoursWinAndMissingOnesDrawBlue)
{
    const auto sessions = sameRoute(2);
    const QHash<QString, QColor> given{{sessions[0].trainingSession.id, QColor(Qt::magenta)}};
    const auto colors = generateSessionColors(sessions, groupSessionsByRoute(sessions, byHash()), byHash(), given, {});
    EXPECT_EQ(*colors[0], QColor(Qt::magenta));
    // Once colours are given, a session left out of them gets none instead of a generated one; the
    // blue is put in only when the lines are built.
    EXPECT_FALSE(colors[1].has_value());
    EXPECT_EQ(buildSessionPolylines(sessions, colors, {}).back().color, QColor(0xFF2196F3u));
}

TEST(MultiSessionMapModel, WithoutClusteringRoutesGroupByHashAndSessionsWithoutPositionsShareTheEmptyKey)
{
    auto sessions = sameRoute(2);
    sessions.push_back(withTags(TrainingSession{.id = QStringLiteral("empty-1")}));
    sessions.push_back(withTags(loopSession(1, 1, 0, QStringLiteral("one-point"))));
    sessions.push_back(withTags(TrainingSession{.id = QStringLiteral("empty-2")}));
    const auto groups = groupSessionsByRoute(sessions, byHash());
    // Groups come in the order of their first member: the shared route, then the two sessions
    // without positions at 2 and 4, then the single point, which counts as a route of its own.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].members, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(groups[1].key, QString());
    EXPECT_EQ(groups[1].members, (std::vector<size_t>{2, 4}));
    EXPECT_EQ(groups[2].members, (std::vector<size_t>{3}));
}

TEST(MultiSessionMapModel, ClusteringByStartPointMakesNoiseGroupsOfLoneSessions)
{
    auto sessions = sameRoute(2);
    // About 4.5 degrees of latitude south of the other two, so it cannot share their start.
    sessions.push_back(withTags(loopSession(1, 40, 0, QStringLiteral("far"), 48.0)));
    SessionMapOptions options;
    options.useRouteSimilarity = false;
    const auto groups = groupSessionsByRoute(sessions, options);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].key, QStringLiteral("cluster_0"));
    // A session outside the clusters gets a key made from its own id, which keeps it apart from
    // other lone sessions.
    EXPECT_EQ(groups[1].key, QStringLiteral("noise_far"));
}

// A tap moved north of the line by `offset` degrees of latitude, and whether it should select the
// line. The name ends up in the test's name, where googletest accepts only letters, digits and
// underscores.
struct TapCase {
    const char *name;
    double offset;
    bool selects;
};

class NearestLine : public ::testing::TestWithParam<TapCase> {};

TEST_P(NearestLine, SelectsOnlyWithinHalfAThousandthOfADegree)
{
    TrainingSession session = loopSession(1, 1, 0, QStringLiteral("line"));
    Lap &lap = session.sessions[0].laps[0];
    lap.positionSamples = {{qint64(1000), GeoPosition{52.0, 13.0}}, {qint64(2000), GeoPosition{52.0, 13.01}}};
    const std::vector<TrainingSessionWithTags> sessions{withTags(session)};
    // The tap is level with the middle of the line, 0.005 degrees from either sample, so the
    // distance has to be measured to the segment. Measured to the samples, not even a tap on the
    // line would select it.
    const auto found = nearestSessionWithin(sessions, {52.0 + GetParam().offset, 13.005});
    EXPECT_EQ(found.has_value(), GetParam().selects);
}

INSTANTIATE_TEST_SUITE_P(Offsets, NearestLine,
                         ::testing::Values(TapCase{"on_the_line", 0, true}, TapCase{"four_ten_thousandths", 0.0004, true},
                                           TapCase{"five_ten_thousandths", 0.0005, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MultiSessionMapModel, LapsFiftyNineSecondsApartAreJoinedSixtyNot)
{
    for (const auto &[gap, joined] : {std::pair{59, true}, std::pair{60, false}}) {
        const std::vector<TrainingSessionWithTags> sessions{withTags(loopSession(2, 5, gap))};
        const auto lines = buildSessionPolylines(sessions, {QColor(Qt::red)}, {});
        // Two laps give two lines; a short enough gap adds a third that joins them, checked at
        // index 1 below.
        EXPECT_EQ(lines.size(), joined ? 3u : 2u) << gap;
        if (joined)
            EXPECT_DOUBLE_EQ(lines[1].width, 3);
    }
}

TEST(MultiSessionMapModel, ARouteRecordSpreadsItsPointsOverTheSession)
{
    TrainingSessionWithRoute record;
    record.id = QStringLiteral("r1");
    record.type = QStringLiteral("running");
    record.startTime = mapStart();
    record.endTime = mapStart().addSecs(3600);
    record.durationSeconds = 3600;
    record.routePoints = {{QStringLiteral("lap-a"), {{52, 13}, {52.001, 13}, {52.002, 13}, {52.003, 13}}}};
    const TrainingSessionWithTags made = sessionFromRouteRecord(record);
    const Lap &lap = made.trainingSession.sessions.at(0).laps.at(0);
    ASSERT_EQ(lap.positionSamples.size(), 4u);
    // The hour is divided by the number of points, 3600 / 4 = 900 seconds, so the last point lies
    // at 45 minutes and not at the end.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(lap.positionSamples.msecsAt(i) - mapStart().toMSecsSinceEpoch(), qint64(i) * 15 * 60 * 1000);
    EXPECT_EQ(lap.id, QStringLiteral("lap-a"));
    EXPECT_EQ(lap.subSessionId, QStringLiteral("sub_r1"));
    EXPECT_EQ(made.trainingSession.distanceUnits, QStringLiteral("m"));

    record.endTime = record.startTime; // no length: every point stays, 1 ms apart
    const TrainingSessionWithTags stillSession = sessionFromRouteRecord(record);
    const Lap &still = stillSession.trainingSession.sessions.at(0).laps.at(0);
    ASSERT_EQ(still.positionSamples.size(), 4u);
    // Four points have three steps between them, hence 3 ms.
    EXPECT_EQ(still.positionSamples.msecsAt(3) - still.positionSamples.msecsAt(0), 3);
}

TEST(MultiSessionMapModel, CameraStartsAtTheMeanStartOrAtZeroZoomThree)
{
    EXPECT_EQ(multiSessionMapCentre({}, std::nullopt), (LatLng{0, 0}));
    // Without sessions the requested zoom of 12 is ignored.
    EXPECT_DOUBLE_EQ(multiSessionMapZoom({}, 12), 3);
    const auto sessions = sameRoute(2);
    EXPECT_DOUBLE_EQ(multiSessionMapZoom(sessions, 12), 12);
    const auto start = sessions[0].trainingSession.sessions[0].laps[0].positionSamples.entries().front().second;
    const LatLng centre = multiSessionMapCentre(sessions, std::nullopt);
    // Both sessions start at the same point, so their mean is that point.
    EXPECT_NEAR(centre.lat, start.lat, 1e-12);
    EXPECT_EQ(multiSessionMapCentre(sessions, LatLng{1, 2}), (LatLng{1, 2}));
}

} // namespace
