/*
 * Exercises the route code from plain geometry up to stored sessions: whole-metre distances, the
 * text and digest that identify a route, two ways of grouping sessions, and queries against a real
 * database. The cases mostly build their sessions with sessionWith from lists of points, so times,
 * lap borders and ids follow one pattern. The geometry, hash and clustering functions take such
 * data directly, while the StoredRoutes cases save it first, and a save has to finish before the
 * query that relies on it. Many results are compared as lists of ids, so their order counts as
 * well.
 */
#include "training/routes/generate_hash_for_training_session_route.h"
#include "training/routes/get_similar_sessions_based_on_route.h"
#include "training/routes/training_session_db_scan.h"
#include "training/routes/training_session_with_route.h"

#include "data/database.h"
#include "training/model/sample_text.h"
#include "utils/logging/zavoriz_logger.h"
#include "training/data/save_training_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <random>

using namespace zavoriz;

namespace {

// The instant is fixed, but its local clock time depends on the zone of the machine, so the cases
// shift it by whole days instead of naming clock times.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1714548600, Qt::LocalTime);

// A session with one sub-session and one lap per list of points, one point per second.
TrainingSession sessionWith(const QString &id, const std::vector<std::vector<GeoPoint>> &lapPoints,
                            const QString &type = QStringLiteral("running"), int startOffsetDays = 0)
{
    TrainingSession s{.id = id, .type = type, .integration = QStringLiteral("garmin")};
    TrainingSubSession sub{.id = id + QStringLiteral("_sub"), .type = type};
    // One running clock serves all laps, so sample times rise strictly through the whole session
    // and no two laps share a time.
    QDateTime t = kStart.addDays(startOffsetDays);
    s.startTime = sub.startTime = t;
    int lapNo = 0;
    for (const auto &points : lapPoints) {
        Lap lap{.id = id + QStringLiteral("_lap") + QString::number(lapNo++), .subSessionId = sub.id};
        lap.startTime = t;
        for (const GeoPoint &p : points) {
            lap.positionSamples.set(t, GeoPosition{p.latitude, p.longitude});
            lap.hrSamples.set(t, 120);
            t = t.addSecs(1);
        }
        // After the samples t is already one second past the last point, and this adds another. A
        // lap of 3 points starting at 0 s has samples at 0, 1 and 2 and ends at 4, where the next
        // lap starts. An empty lap still lasts one second.
        t = t.addSecs(1);
        lap.endTime = t;
        sub.laps.push_back(lap);
    }
    // Without any laps the clock has not moved, so such a session ends at the moment it starts.
    s.endTime = sub.endTime = t;
    s.date = QDateTime(s.startTime.date(), QTime(0, 0), Qt::LocalTime);
    // push_back stores a copy, so the sub-session is added once its laps and end time are
    // complete.
    s.sessions.push_back(sub);
    return s;
}

// `n` points along a line going north-east from (47.37, 8.54), `step` degrees apart.
std::vector<GeoPoint> line(int n, double step = 0.001, double latOffset = 0)
{
    std::vector<GeoPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back({47.37 + latOffset + i * step, 8.54 + i * step});
    return points;
}

// A closed loop of `n` points around (47.37, 8.54).
std::vector<GeoPoint> loop(int n, double latOffset = 0)
{
    std::vector<GeoPoint> points;
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 makes the last point complete the full turn, so n must be at least 2.
        // The loop starts at its westernmost point, and its centre lies 0.01 degrees further east.
        const double a = 2 * M_PI * i / (n - 1);
        points.push_back({47.37 + latOffset + 0.01 * std::sin(a), 8.54 + 0.01 * (1 - std::cos(a))});
    }
    // The sine of a full turn is not exactly 0 in floating point, so the first point is copied
    // over the last to close the loop exactly.
    points.back() = points.front();
    return points;
}

TrainingSessionWithTags withTags(TrainingSession s)
{
    return {.trainingSession = std::move(s)};
}

QStringList ids(const std::vector<TrainingSessionWithTags> &sessions)
{
    QStringList out;
    for (const auto &s : sessions)
        out << s.trainingSession.id;
    return out;
}

} // namespace

TEST(RouteHash, ExampleKeyPointsGiveTheDocumentedTextAndItsDigest)
{
    const std::vector<GeoPoint> keyPoints{
        {47.3769, 8.5417}, {47.377, 8.545}, {47.379, 8.548}, {47.3801, 8.5502}};
    // The text holds the rounded length, the first point, the last point and then the middle
    // points in route order. The length 12337 is 246.74 steps of 50, which rounds to 247 steps or
    // 12350.
    EXPECT_EQ(route::keyPointsText(keyPoints, 12337),
              QStringLiteral("12350|47.3769,8.5417|47.3801,8.5502|47.377,8.545|47.379,8.548"));
    EXPECT_EQ(route::hashKeyPoints(keyPoints, 12337), QStringLiteral("b7682b37e88115de"));
    // Without points there is no text at all, not even a length.
    EXPECT_EQ(route::keyPointsText({}, 100), QString());
}

TEST(RouteHash, LengthIsRoundedToFiftyMetresHalvesUp)
{
    const std::vector<GeoPoint> two{{1, 2}, {3, 4}};
    // 12325 is exactly 246.5 steps of 50 and goes up to 247, while 12324 is 246.48 steps and goes
    // down to 246.
    EXPECT_TRUE(route::keyPointsText(two, 12325).startsWith(QLatin1String("12350|")));
    EXPECT_TRUE(route::keyPointsText(two, 12324).startsWith(QLatin1String("12300|")));
    // The separator before the middle points stays even when there are none, and the ends are
    // padded to four decimals.
    EXPECT_TRUE(route::keyPointsText(two, 12324).endsWith(QLatin1String("3.0000,4.0000|")));
}

TEST(RouteHash, ShortRoutesGetTheSimpleKeyAndLongerOnesAHash)
{
    // A single point serves as both start and end, with a length of 0.0.
    EXPECT_EQ(generateHashForTrainingSessionRoute(sessionWith(QStringLiteral("a"), {{{47.3769, 8.5417}}})),
              QStringLiteral("47.3769,8.5417|47.3769,8.5417|0.0"));
    const QString nine = generateHashForTrainingSessionRoute(sessionWith(QStringLiteral("b"), {line(9)}));
    // The ninth point lies 8 steps on, at 47.378 and 8.548. Only the two ends are compared,
    // because the length after them depends on the geodesic sum.
    EXPECT_TRUE(nine.startsWith(QLatin1String("47.3700,8.5400|47.3780,8.5480|"))) << nine.toStdString();
    // Five points in each of two laps make ten, so the limit applies to the route as a whole and
    // not to a single lap.
    const QString ten = generateHashForTrainingSessionRoute(
        sessionWith(QStringLiteral("c"), {line(5), line(5, 0.001, 0.005)}));
    EXPECT_EQ(ten.size(), 16);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(ten).hasMatch());
    EXPECT_EQ(generateHashForTrainingSessionRoute(TrainingSession{}), QString());
}

TEST(RouteHash, FiftyPointsStayAndMoreAreSimplified)
{
    EXPECT_EQ(route::reduceRouteToKeyPoints(line(50)).size(), 50u);
    // 50 points are the most that pass through untouched. One more starts the simplification,
    // which on a straight line leaves just the two ends.
    EXPECT_EQ(route::reduceRouteToKeyPoints(line(51)).size(), 2u); // a straight line
    const std::vector<GeoPoint> closed = loop(60);
    const std::vector<GeoPoint> reduced = route::reduceRouteToKeyPoints(closed);
    ASSERT_EQ(reduced.size(), 2u);
    // The length is taken from the full loop. Between the two points that are left, which
    // coincide, it would be 0, and the text would lose the one thing that tells loops from the
    // same start apart.
    const QString text = route::keyPointsText(reduced, route::calculateRouteLength(closed));
    EXPECT_TRUE(text.endsWith(QLatin1String("|47.3700,8.5400|47.3700,8.5400|"))) << text.toStdString();
}

TEST(RouteHash, DouglasPeuckerKeepsTheFarthestPointOnce)
{
    // Seen from the chord between (0, 0) and (0, 4), the point (2, 2) lies 2 away and (0.5, 1)
    // only 0.5, so the route is split at (2, 2). That point ends one half and begins the other,
    // and joining the halves must not list it twice.
    const std::vector<GeoPoint> bent{{0, 0}, {0.5, 1}, {2, 2}, {0, 3}, {0, 4}};
    const std::vector<GeoPoint> kept = route::douglasPeucker(bent);
    EXPECT_EQ(kept.front(), (GeoPoint{0, 0}));
    EXPECT_EQ(kept.back(), (GeoPoint{0, 4}));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), GeoPoint{2, 2}), 1);
}

TEST(RouteHash, DifferentRoundedLengthOrEndPointChangesTheKey)
{
    const QString base = generateHashForTrainingSessionRoute(sessionWith(QStringLiteral("a"), {line(20)}));
    // The sessions differ in their ids alone, and those must not enter the key.
    EXPECT_EQ(base, generateHashForTrainingSessionRoute(sessionWith(QStringLiteral("b"), {line(20)})));
    std::vector<GeoPoint> moved = line(20);
    // The end moves from 47.3890 to 47.3892, a change that the four decimals of the end point
    // still show.
    moved.back().latitude += 0.0002;
    EXPECT_NE(base, generateHashForTrainingSessionRoute(sessionWith(QStringLiteral("c"), {moved})));
    EXPECT_NE(base, generateHashForTrainingSessionRoute(sessionWith(QStringLiteral("d"), {line(30)})));
}

TEST(RouteGeometry, DistancesAreWholeGeodesicMetres)
{
    EXPECT_EQ(geodesicDistance({0, 0}, {0, 0}), 0);
    EXPECT_EQ(geodesicDistance({0, 0}, {1, 0}), 110574); // one degree of latitude at the equator, WGS-84
    EXPECT_EQ(route::calculateRouteLength({{1, 1}}), 0);
    // The repeated first point adds a step of 0 m and leaves the total alone.
    EXPECT_EQ(route::calculateRouteLength({{0, 0}, {0, 0}, {1, 0}}), 110574);
}

TEST(RouteGeometry, StartPointComesOnlyFromTheFirstLap)
{
    EXPECT_EQ(startOfSessionOrDefault(sessionWith(QStringLiteral("a"), {line(3)})), (GeoPoint{47.37, 8.54}));
    // The first lap has no positions, and the points of the second are not used in its place.
    EXPECT_FALSE(startOfSessionOrDefault(sessionWith(QStringLiteral("b"), {{}, line(3)})));
    EXPECT_FALSE(startOfSessionOrDefault(TrainingSession{}));
}

TEST(SessionClustering, ByStartPointWithRadiusAndMinimum)
{
    // The point "far" lies 0.1 degrees, about 11 km, to the north. The last two sessions have no
    // start point, one for want of laps and one because its first lap is empty, so they turn up
    // neither in a cluster nor as noise.
    std::vector<TrainingSessionWithTags> sessions{
        withTags(sessionWith(QStringLiteral("near1"), {line(3)})),
        withTags(sessionWith(QStringLiteral("near2"), {line(3, 0.001, 0.0005)})), // about 56 m away
        withTags(sessionWith(QStringLiteral("far"), {line(3, 0.001, 0.1)})),
        withTags(sessionWith(QStringLiteral("nopos"), {})),
        withTags(sessionWith(QStringLiteral("laterlap"), {{}, line(3)})),
    };
    // A session counts towards its own minimum: near1 and near2 meet a minimum of 2 with each
    // other alone.
    const DBScanResult two = SessionDBScanner(sessions, 100, 2).scan();
    ASSERT_EQ(two.clusters.size(), 1u);
    EXPECT_EQ(ids(two.clusters[0]), (QStringList{QStringLiteral("near1"), QStringLiteral("near2")}));
    EXPECT_EQ(ids(two.noise), QStringList{QStringLiteral("far")});
    // With a minimum of 1 every start point is enough by itself, so "far" becomes a cluster of its
    // own and nothing is left as noise.
    const DBScanResult one = SessionDBScanner(sessions, 100, 1).scan();
    EXPECT_EQ(one.clusters.size(), 2u);
    EXPECT_TRUE(one.noise.empty());
    const DBScanResult many = SessionDBScanner(sessions, 100, 10).scan();
    EXPECT_TRUE(many.clusters.empty());
    // The three are the sessions that have a start point; the two without one are not counted here
    // either.
    EXPECT_EQ(many.noise.size(), 3u);
    EXPECT_TRUE(SessionDBScanner({sessions[3]}, 100, 1).scan().noise.empty());
}

TEST(SessionClustering, RouteSampleTakesTenSpreadPoints)
{
    std::vector<GeoPoint> points;
    for (int i = 0; i < 13; ++i)
        points.push_back({double(i), 0});
    std::vector<double> taken;
    for (const GeoPoint &p : SessionDBScanner::sampleRoutePoints(points))
        taken.push_back(p.latitude);
    // The step is 13 / 10 = 1.3 and each index is cut to a whole number: 0, 1.3, 2.6, 3.9, 5.2 and
    // so on give 0, 1, 2, 3, 5. The last index is 11.7, so the end point 12 is not taken.
    EXPECT_EQ(taken, (std::vector<double>{0, 1, 2, 3, 5, 6, 7, 9, 10, 11}));
    EXPECT_EQ(SessionDBScanner::sampleRoutePoints(line(4)).size(), 4u);
}

TEST(SessionClustering, SimilarityIsExpOfMeanNearestDistance)
{
    // Identical routes have a mean distance of 0, and exp(0) is 1.
    EXPECT_DOUBLE_EQ(SessionDBScanner::calculateRouteSimilarity(line(5), line(5)), 1.0);
    EXPECT_EQ(SessionDBScanner::calculateRouteSimilarity({}, line(5)), 0);
    const std::vector<GeoPoint> a{{0, 0}};
    const std::vector<GeoPoint> b{{0.009, 0}}; // about 995 m north
    const double d = geodesicDistance(a[0], b[0]);
    // With one point on each side the mean is just their distance, so about 995 m gives
    // exp(-0.995), roughly 0.37.
    EXPECT_NEAR(SessionDBScanner::calculateRouteSimilarity(a, b), std::exp(-d / 1000), 1e-12);
}

TEST(SessionClustering, ByRouteMembersAreComparedWithTheOpenerOnly)
{
    // B is 0.003 degrees (about 330 m) from A, C as far from B but about 660 m from A.
    std::vector<TrainingSessionWithTags> sessions{
        withTags(sessionWith(QStringLiteral("A"), {line(20)})),
        withTags(sessionWith(QStringLiteral("B"), {line(20, 0.001, 0.003)})),
        withTags(sessionWith(QStringLiteral("C"), {line(20, 0.001, 0.006)})),
        withTags(sessionWith(QStringLiteral("nopos"), {})),
    };
    // C is close enough to B, but B did not open the cluster, so C is measured against A and stays
    // out. Its own cluster of one then misses the minimum of 2 and becomes noise. The radius of
    // 100 m has no say in this scan, as B joins A from further away.
    const DBScanResult r2 = SessionDBScanner(sessions, 100, 2).scanUsingRouteSimilarity();
    ASSERT_EQ(r2.clusters.size(), 1u);
    EXPECT_EQ(ids(r2.clusters[0]), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(ids(r2.noise), QStringList{QStringLiteral("C")});
    // With a minimum of 1 the cluster holding just C is kept, and "nopos" still appears nowhere.
    const DBScanResult r1 = SessionDBScanner(sessions, 100, 1).scanUsingRouteSimilarity();
    EXPECT_EQ(r1.clusters.size(), 2u);
    EXPECT_TRUE(r1.noise.empty());
}

// A point `metres` north of (0, 0) along the meridian: near the equator one radian of latitude
// is a(1 - e^2) metres of arc on the WGS-84 ellipsoid, to far below a millimetre over these lengths.
GeoPoint northOfOrigin(double metres)
{
    // The arc divided by this radius gives radians, which the next line turns into degrees: 100.4
    // m comes to about 0.000908 degrees.
    constexpr double meridianRadiusAtEquator = 6378137.0 * (1 - 0.00669437999014);
    return {metres / meridianRadiusAtEquator * 180.0 / M_PI, 0};
}

// One session per start point (a lap of that point and one 1 km east of it), named in order.
std::vector<TrainingSessionWithTags> startingAt(const QStringList &names, const std::vector<GeoPoint> &starts)
{
    std::vector<TrainingSessionWithTags> sessions;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Starts are looked up by the index of the name, so there must be at least as many starts
        // as names.
        const GeoPoint &p = starts[size_t(i)];
        // The second point makes each route an eastward line. Two such lines differ by their
        // northward offset alone, so their mean nearest distance equals that offset.
        sessions.push_back(withTags(sessionWith(names[i], {{p, {p.latitude, p.longitude + 0.009}}})));
    }
    return sessions;
}

// One scan and its expected outcome. The entries of sessions and starts belong together by
// position, and the clusters, their members and the noise are all expected in the listed order.
// The radius does not matter when byRoute is set, which is why those cases pass 0.
struct ClusteringCase {
    const char *name;
    QStringList sessions;
    std::vector<GeoPoint> starts;
    double epsilonInMeters;
    int minPoints;
    bool byRoute;
    std::vector<QStringList> clusters;
    QStringList noise;
};

// googletest finds this overload by the type of the argument and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const ClusteringCase &c, std::ostream *os)
{
    *os << c.name;
}

class SessionClusteringCases : public ::testing::TestWithParam<ClusteringCase> {};

TEST_P(SessionClusteringCases, GroupAsTheScanSays)
{
    const ClusteringCase &c = GetParam();
    const SessionDBScanner scanner(startingAt(c.sessions, c.starts), c.epsilonInMeters, c.minPoints);
    const DBScanResult result = c.byRoute ? scanner.scanUsingRouteSimilarity() : scanner.scan();
    // The clusters are reduced to their ids, so a mismatch prints readable names.
    std::vector<QStringList> clusters;
    for (const auto &cluster : result.clusters)
        clusters.push_back(ids(cluster));
    EXPECT_EQ(clusters, c.clusters);
    EXPECT_EQ(ids(result.noise), c.noise);
}

const QStringList kAB{QStringLiteral("A"), QStringLiteral("B")};
const QStringList kABC{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

// Some of these cases sit on either side of a limit. For routes, 356 m gives exp(-0.356), about
// 0.7005, and passes 0.7, while 357 m gives about 0.6998 and does not. In the two cases with equal
// starts, A and B both count towards the minimum, so 2 is met and 3 is not. The name of a case
// becomes the name of its test and must be unique.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SessionClusteringCases,
    ::testing::Values(
        // Distances count in whole metres: 100.4 m is within 100 m, 100.6 m is not.
        ClusteringCase{
            "radius_rounds_down", kAB, {northOfOrigin(0), northOfOrigin(100.4)}, 100, 2, false, {kAB}, {}},
        ClusteringCase{
            "radius_rounds_up", kAB, {northOfOrigin(0), northOfOrigin(100.6)}, 100, 2, false, {}, kAB},
        // Equal start points are one point that stands for the last of its sessions in a cluster;
        // as noise every one of them is listed.
        ClusteringCase{"equal_starts_cluster_as_the_last",
                       kABC,
                       {northOfOrigin(0), northOfOrigin(0), northOfOrigin(5000)},
                       100,
                       2,
                       false,
                       {{QStringLiteral("B")}},
                       {QStringLiteral("C")}},
        ClusteringCase{"equal_starts_all_noise",
                       kABC,
                       {northOfOrigin(0), northOfOrigin(0), northOfOrigin(5000)},
                       100,
                       3,
                       false,
                       {},
                       kABC},
        // B comes first and is no core point (A alone is near it); A is, and takes B in as a border
        // point, C too, though C is no core point either.
        ClusteringCase{"visited_border_point_joins_a_later_cluster",
                       {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")},
                       {northOfOrigin(-90), northOfOrigin(0), northOfOrigin(90)},
                       100,
                       3,
                       false,
                       {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
                       {}},
        // Similarity exp(-mean / 1000) meets 0.7 up to a mean nearest distance of 356.7 m.
        ClusteringCase{
            "route_356_m_joins", kAB, {northOfOrigin(0), northOfOrigin(356)}, 0, 2, true, {kAB}, {}},
        ClusteringCase{
            "route_357_m_stays_apart", kAB, {northOfOrigin(0), northOfOrigin(357)}, 0, 2, true, {}, kAB},
        ClusteringCase{"route_minimum_one_keeps_every_cluster",
                       kAB,
                       {northOfOrigin(0), northOfOrigin(5000)},
                       0,
                       1,
                       true,
                       {{QStringLiteral("A")}, {QStringLiteral("B")}},
                       {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Checks the ground the edge cases stand on. If the helper or the distance function drifted by a
// metre, this test would fail too and show that the scan itself is not to blame.
TEST(SessionClustering, OffsetsOfTheEdgeCasesAreTheirWholeMetres)
{
    EXPECT_EQ(geodesicDistance(northOfOrigin(0), northOfOrigin(100.4)), 100);
    EXPECT_EQ(geodesicDistance(northOfOrigin(0), northOfOrigin(100.6)), 101);
    EXPECT_EQ(geodesicDistance(northOfOrigin(0), northOfOrigin(356)), 356);
    EXPECT_EQ(geodesicDistance(northOfOrigin(0), northOfOrigin(357)), 357);
}

class StoredRoutes : public ::testing::Test {
protected:
    // Saving returns a future. Waiting for it makes the row visible to the next query and keeps
    // the saves in the order they are written.
    void save(const TrainingSession &s) { saveTrainingSession(db, s, true).waitForFinished(); }

    // The directory has to be declared before the database: the database takes its path on
    // construction, and members are destroyed in reverse, so the database goes before its files
    // are removed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(StoredRoutes, MapRecordsCarryLapRoutesAndTheStartKey)
{
    save(sessionWith(QStringLiteral("routed"), {{}, line(3)}));
    save(sessionWith(QStringLiteral("indoor"), {}));
    const auto sessions =
        getSessionsWithRoutesForMap(db, kStart.addDays(-1), kStart.addDays(1), {}, std::nullopt).result();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id, QStringLiteral("routed"));
    // The empty first lap adds no entry, so the single route is that of the second lap.
    ASSERT_EQ(sessions[0].routePoints.size(), 1u);
    EXPECT_EQ(sessions[0].routePoints[0].second.size(), 3u);
    // This key is the first position with five decimals, here taken from the second lap. It is a
    // different key from the one generateHashForTrainingSessionRoute makes.
    EXPECT_EQ(sessions[0].routeHash, QStringLiteral("47.37000_8.54000"));
    EXPECT_TRUE(sessions[0].tags.empty());
    EXPECT_TRUE(querySessionsWithRoutes(db, kStart.addDays(1), kStart.addDays(2)).result().empty());
}

TEST_F(StoredRoutes, FiltersNarrowTheStatementAndTheRowFilterDecides)
{
    TrainingSession heavy = sessionWith(QStringLiteral("heavy"), {line(3)}, QStringLiteral("running"), -1);
    heavy.caloriesTotal = 900;
    TrainingSession light = sessionWith(QStringLiteral("light"), {line(3)}, QStringLiteral("running"), 0);
    light.caloriesTotal = 100;
    save(heavy);
    save(light);
    save(sessionWith(QStringLiteral("ride"), {line(3)}, QStringLiteral("cycling"), 0));
    const ZavorizFilters filters{ZavorizFilter(QStringLiteral("garmin.training.type"),
                                               QuerableItemFilterComparison::Equal, {"running"}, "f1"),
                                 ZavorizFilter(QStringLiteral("garmin.training.calories"),
                                               QuerableItemFilterComparison::MoreThan, {"500"}, "f2")};
    ValueList tested;
    // Keeps a copy of the rows it is handed, so the test can see what the statement had already
    // left out. Rows are read by the filter's own field name, and f[1] is the calories filter
    // because the filters arrive in the order they were given.
    const RowFilter moreCalories = [&tested](const ValueList &rows, const ZavorizFilters &f) {
        tested = rows;
        ValueList kept;
        for (const Value &row : rows)
            if (row[f[1].dataField()].toInt() > f[1].values()[0].toQString().toInt())
                kept.push_back(row);
        return kept;
    };
    const auto sessions = querySessionsWithRoutes(db, kStart.addDays(-2), kStart.addDays(1), filters,
                                                  std::nullopt, moreCalories)
                              .result();
    ASSERT_EQ(tested.size(), 2u); // the ride never left the statement
    // The light run is a day newer than the heavy one and comes first, so rows reach the filter
    // newest first.
    EXPECT_EQ(tested[0]["garmin.training.calories"], Value(100));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id, QStringLiteral("heavy"));
    // The record names this figure after its column, not after the filter's field.
    EXPECT_EQ(sessions[0].extraData.value(QStringLiteral("calories_total")), Value(900));

    // Two values of one type filter, or two type filters, leave the decision to the row filter.
    const ZavorizFilters two{
        ZavorizFilter(QStringLiteral("garmin.training.type"), QuerableItemFilterComparison::Equal,
                      {"running", "cycling"}, "a"),
        ZavorizFilter(QStringLiteral("type"), QuerableItemFilterComparison::NotEqual, {"walking"}, "b")};
    const RowFilter keepAll = [](const ValueList &rows, const ZavorizFilters &) { return rows; };
    // The row filter drops nothing, so a statement narrowed to the first type alone would lose the
    // ride and give 2 instead of 3.
    EXPECT_EQ(querySessionsWithRoutes(db, kStart.addDays(-2), kStart.addDays(1), two, std::nullopt, keepAll)
                  .result()
                  .size(),
              3u);
}

TEST(RouteRecords, PositionTextSkipsItemsThatCannotBeRead)
{
    // The item "broken" has no semicolon and "axb" holds no numbers. Each is dropped by itself,
    // and the points before and after it stay.
    const std::vector<GeoPoint> points =
        parsePositionSamplesText(QStringLiteral("2024-05-01 07:30:00.000;47.1x8.2,broken,t;axb,t;47.3x8.4"));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1], (GeoPoint{47.3, 8.4}));
}

// The points as the column's text was first read: split into texts, each coordinate read by the
// text's own number reading. The reader works on the stored bytes now; it must give the same.
std::vector<GeoPoint> pointsReadAsTexts(const QString &samples)
{
    std::vector<GeoPoint> points;
    for (const QString &item : samples.split(QLatin1Char(','))) {
        const QStringList parts = item.split(QLatin1Char(';'));
        // Exactly one semicolon and one x are allowed: "t;47.1x8.2x9" splits into three
        // coordinates and is dropped whole rather than cut short.
        if (parts.size() != 2)
            continue;
        const QStringList coordinates = parts[1].split(QLatin1Char('x'));
        if (coordinates.size() != 2)
            continue;
        bool latOk = false, lngOk = false;
        const double lat = coordinates[0].toDouble(&latOk);
        const double lng = coordinates[1].toDouble(&lngOk);
        // Both coordinates must be readable, because a point with a single good one would land in
        // the wrong place.
        if (latOk && lngOk)
            points.push_back({lat, lng});
    }
    return points;
}

// Compares the bytes instead of using ==, which would take -0.0 for 0.0 and would find a NaN
// different from itself. The cases below contain both.
bool sameBits(const std::vector<GeoPoint> &a, const std::vector<GeoPoint> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].latitude, &b[i].latitude, sizeof(double)) != 0 ||
            std::memcmp(&a[i].longitude, &b[i].longitude, sizeof(double)) != 0)
            return false;
    return true;
}

TEST(RouteRecords, PositionTextGivesThePointsOfTheTextReading)
{
    // No expected points are written down: each text goes through both readers, and they have to
    // agree. The rows cover signed zeros, exponents, missing digits, blanks, NaN and infinity,
    // overflow and underflow, wrong numbers of separators, hexadecimal and non-Latin digits, and
    // more digits than a double can hold.
    const QStringList cases{
        QString(),
        QStringLiteral("2024-05-01 07:30:00.000Z;47.376887x8.541694"),
        QStringLiteral("t;-33.8688x151.2093,t;0.0x-0.0,t;-0.0x0.0"),
        QStringLiteral("t;1e-7x1e+21,t;5.x.5,t;-.5x+5,t;+1x2"),
        QStringLiteral("t; 47.1 x 8.2 ,t;47.1x 8.2,t;\t47x8"),
        QStringLiteral("t;NaNxInfinity,t;-Infinityx1,t;nanxinf,t;infx-inf,t;0x1e400,t;1e-400x2"),
        QStringLiteral("t;47.1x8.2x9,t;47.1,;47x8,t;47x8;9,47x8,t;x,t;1x,t;x1,t;0x0x"),
        QStringLiteral("t;0x12,t;0X12,t;1,5x2,t;0x1p3,t;١٢x3,t;47.1x8.2\n"),
        QStringLiteral(",,,t;1x2,,"),
        QStringLiteral("t;1ex2,t;1-2x3,t;1.2.3x4,t;--1x2,t;1e5e5x1,t;1e+x2,t;-x1,t;.x1,t;1x2-,t;3.5E-3x-2e2"),
        QStringLiteral("t;00012.5000x-0003,t;123456789012345678901234567890x1,t;0.1234567890123456789x1"),
    };
    for (const QString &text : cases)
        EXPECT_TRUE(sameBits(parsePositionSamplesText(text), pointsReadAsTexts(text))) << text.toStdString();

    // Columns as the sessions' laps store them, and random bytes from their alphabet.
    std::mt19937 random(7);
    // The generator starts from a fixed seed, so each run tests the same 300 texts and a failure
    // can be repeated. A text has 0 to 39 items, which includes the empty column.
    for (int n = 0; n < 300; ++n) {
        QString text;
        const int items = int(random() % 40);
        for (int i = 0; i < items; ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            // About one item in eight is noise of up to 11 characters. It can contain commas and
            // semicolons, so it may break up into several items.
            if (random() % 8 == 0) {
                static const char alphabet[] = "0123456789.-+eExX;, NaIinfity";
                const int length = int(random() % 12);
                // The size of the array includes the closing zero byte, and the - 1 keeps that out
                // of the text.
                for (int c = 0; c < length; ++c)
                    text += QLatin1Char(alphabet[random() % (sizeof alphabet - 1)]);
                continue;
            }
            // Scales the random number to latitudes from -90 to 90.
            const double lat = (double(random()) / double(random.max()) - 0.5) * 180.0;
            // Read as a signed 32-bit number, the random value runs from -2147483648 up, which the
            // factor maps to longitudes from -180 to just under 180.
            const double lng = double(int32_t(random())) * (180.0 / 2147483648.0);
            text += QStringLiteral("2024-05-01 07:30:%1.000Z;").arg(i % 60, 2, 10, QLatin1Char('0')) +
                    formatSampleReal(lat) + QLatin1Char('x') + formatSampleReal(lng);
        }
        // Stops at the first text that differs, so the log shows one failing text instead of
        // hundreds.
        ASSERT_TRUE(sameBits(parsePositionSamplesText(text), pointsReadAsTexts(text))) << text.toStdString();
    }
}

TEST_F(StoredRoutes, SimilarSessionsAreTheOtherRunsOnTheSameLoopNewestFirst)
{
    save(sessionWith(QStringLiteral("run1"), {loop(40)}, QStringLiteral("running"), -3));
    // The offset of 0.0001 degrees is about 11 m, small enough to count as the same loop.
    save(sessionWith(QStringLiteral("run2"), {loop(40, 0.0001)}, QStringLiteral("running"), -2));
    save(sessionWith(QStringLiteral("ride"), {loop(40)}, QStringLiteral("cycling"), -1));
    // The offset of 0.5 degrees is about 55 km, so this run has the right type and the wrong
    // place.
    save(sessionWith(QStringLiteral("elsewhere"), {loop(40, 0.5)}, QStringLiteral("running"), -4));
    save(sessionWith(QStringLiteral("given"), {loop(40)}, QStringLiteral("running"), 0));
    const SimilarSessionsResult result = getSimilarSessionsBasedOnRoute(db, QStringLiteral("given")).result();
    // The newer run2 comes before run1, the ride is left out by its type, and the given session is
    // not listed as similar to itself.
    EXPECT_EQ(ids(result.sessions), (QStringList{QStringLiteral("run2"), QStringLiteral("run1")}));

    save(sessionWith(QStringLiteral("lonely"), {loop(40, 2)}, QStringLiteral("running"), 1));
    EXPECT_TRUE(getSimilarSessionsBasedOnRoute(db, QStringLiteral("lonely")).result().sessions.empty());
}

// A session without a type takes candidates of every type; a session without positions has no
// similar sessions at all.
TEST_F(StoredRoutes, AnUntypedSessionMatchesEveryTypeAndOneWithoutPositionsNothing)
{
    save(sessionWith(QStringLiteral("ride"), {loop(40)}, QStringLiteral("cycling"), -2));
    save(sessionWith(QStringLiteral("run"), {loop(40, 0.0001)}, QStringLiteral("running"), -1));
    save(sessionWith(QStringLiteral("untyped"), {loop(40)}, QString(), 0));
    // This session has a lap, but one without points, so it is the missing positions that count
    // and not a missing lap.
    save(sessionWith(QStringLiteral("indoor"), {{}}, QStringLiteral("running"), 1));
    EXPECT_EQ(ids(getSimilarSessionsBasedOnRoute(db, QStringLiteral("untyped")).result().sessions),
              (QStringList{QStringLiteral("run"), QStringLiteral("ride")}));
    EXPECT_TRUE(getSimilarSessionsBasedOnRoute(db, QStringLiteral("indoor")).result().sessions.empty());
}

TEST_F(StoredRoutes, RouteRecordsAndSimilarSessionsCarryTheirTags)
{
    save(sessionWith(QStringLiteral("run1"), {loop(40)}, QStringLiteral("running"), -1));
    save(sessionWith(QStringLiteral("given"), {loop(40)}, QStringLiteral("running"), 0));
    // A tag takes two rows: this one defines it and holds its name, and the one below ties it to a
    // session through session_id and abstract_tag_id.
    db.execute(
          QStringLiteral("INSERT INTO abstract_tags (id, tag_type_code, custom_name, integration, color) "
                         "VALUES ('custom_hill', 0, 'hill', 'zavoriz', '0xFF00FF00')"))
        .waitForFinished();
    db.execute(
          QStringLiteral("INSERT INTO tags (id, abstract_tag_id, start_time, end_time, start_day, end_day, "
                         "session_id, comment, integration) VALUES ('t1', 'custom_hill', 0, 0, 0, 0, 'run1', "
                         "'', 'zavoriz')"))
        .waitForFinished();
    const auto records = getSessionsWithRoutesForMap(db, kStart.addDays(-2), kStart.addDays(1)).result();
    ASSERT_EQ(records.size(), 2u);
    // Records come newest first, so the untagged "given" is at 0 and the tagged run1 at 1.
    EXPECT_TRUE(records[0].tags.empty());
    ASSERT_EQ(records[1].tags.size(), 1u);
    EXPECT_EQ(records[1].tags[0].customName, QStringLiteral("hill"));
    EXPECT_EQ(records[1].tags[0].abstractTagId, QStringLiteral("custom_hill"));
    const SimilarSessionsResult similar =
        getSimilarSessionsBasedOnRoute(db, QStringLiteral("given")).result();
    ASSERT_EQ(similar.sessions.size(), 1u);
    EXPECT_EQ(similar.sessions[0].tags.size(), 1u);
}

// A read that fails (here the laps' table is gone) gives no sessions and says why in the log; a
// failed tag lookup hands the sessions back as they were.
TEST_F(StoredRoutes, AFailedReadGivesNoSessionsAndAFailedTagLookupKeepsTheSessions)
{
    save(sessionWith(QStringLiteral("routed"), {line(3)}));
    // Read while the tables are still whole, because the tag lookup below needs sessions to work
    // on.
    const auto found = querySessionsWithRoutes(db, kStart.addDays(-1), kStart.addDays(1)).result();
    ASSERT_EQ(found.size(), 1u);
    // The app log goes to a file of this case while it runs.
    QTemporaryDir logs;
    LogManager::initialize(logs.path());
    // This table goes first, so that the tag lookup fails by itself while the sessions can still
    // be read.
    db.execute(QStringLiteral("DROP TABLE tags")).waitForFinished();
    const auto kept = fetchTagsForRouteSessions(db, found).result();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, QStringLiteral("routed"));
    db.execute(QStringLiteral("DROP TABLE training_session_laps")).waitForFinished();
    EXPECT_TRUE(querySessionsWithRoutes(db, kStart.addDays(-1), kStart.addDays(1)).result().empty());
    QFile log(LogManager::logFilePath());
    // Read before the shutdown. A file that cannot be opened gives an empty text, which then fails
    // the two checks on its contents.
    const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    LogManager::shutdown();
    EXPECT_TRUE(logged.contains(QStringLiteral("Error fetching tags for route sessions: ")))
        << qPrintable(logged);
    EXPECT_TRUE(logged.contains(QStringLiteral("Error querying sessions with routes: ")))
        << qPrintable(logged);
}

TEST_F(StoredRoutes, UnknownSessionIdFails)
{
    try {
        // An error raised inside the asynchronous work is thrown again here, by waiting for the
        // future. An exception of another type would not be caught below and would fail the test.
        getSimilarSessionsBasedOnRoute(db, QStringLiteral("nope")).waitForFinished();
        FAIL() << "no error";
    } catch (const SessionNotFoundError &e) {
        EXPECT_STREQ(e.what(), "Session with ID nope not found");
    }
}

TEST_F(StoredRoutes, OneRecordPerSessionWithSubSessionsAndBothRangeEndsIncluded)
{
    TrainingSession two = sessionWith(QStringLiteral("two"), {line(3)});
    TrainingSubSession second = two.sessions[0];
    second.id = QStringLiteral("two_sub2");
    // The copy brought along the laps of the first sub-session. Clearing them avoids saving the
    // same lap ids twice.
    second.laps.clear();
    two.sessions.push_back(second);
    save(two);
    save(sessionWith(QStringLiteral("orphan"), {line(3)}, QStringLiteral("running"), 1));
    // This leaves a session that still has its laps and positions but no sub-session.
    db.execute(QStringLiteral("DELETE FROM training_session_sessions WHERE session_id = 'orphan'"))
        .waitForFinished();

    // The range starts at the very second the session does. A join that gave one record per
    // sub-session would return "two" twice.
    const auto fromStart = querySessionsWithRoutes(db, kStart, kStart.addDays(3)).result();
    ASSERT_EQ(fromStart.size(), 1u); // two sub-sessions, one record; no sub-session, none
    EXPECT_EQ(fromStart[0].id, QStringLiteral("two"));
    // Here the same instant is the end of the range, and "orphan", a day later, lies outside it
    // anyway.
    const auto toStart = querySessionsWithRoutes(db, kStart.addDays(-1), kStart).result();
    ASSERT_EQ(toStart.size(), 1u);
    EXPECT_EQ(toStart[0].id, QStringLiteral("two"));
}
