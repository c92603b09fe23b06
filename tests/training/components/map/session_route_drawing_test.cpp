/*
 * Checks how a recorded session becomes what its map shows: route polylines, intensity colours,
 * lap tooltips and markers, and the time that belongs to a tapped point. The first tests call free
 * functions on sessions from loopSession, after emptying or replacing sample series to reach one
 * case. The later ones attach a TrainingSessionMapState to a TrainingSessionDetailsController:
 * taps on the state change the controller's selection, and selection changes come back as markers
 * and camera requests. In the first lap, samples lie one second apart, so sample i is at t0() + i
 * * 1000 ms.
 */
#include "training/components/map/session_route_drawing.h"

#include "training/components/map/training_session_map_state.h"
#include "training/details_view/training_session_details_controller.h"

#include "map_fixtures.h"

#include <gtest/gtest.h>

#include <QPromise>

using namespace zavoriz;
using namespace zavoriz::testing_maps;

namespace {

// Sample times are keyed in milliseconds since the epoch, so expected times are written as offsets
// from this one.
qint64 t0() { return mapStart().toMSecsSinceEpoch(); }

// Two laps of three samples each on a straight line; the second starts `gap` seconds after the first ends.
TrainingSession twoLaps(int gapSeconds)
{
    return loopSession(2, 3, gapSeconds);
}

TEST(SessionRouteDrawing, OffersNoneAndOnlyTheSourcesWithSamples)
{
    // Heart rate stays as the fixture made it, while speed and pace are emptied. A single power
    // sample is enough for that source to be offered, and None heads the list whatever was
    // recorded.
    TrainingSession session = loopSession(1, 5);
    Lap &lap = session.sessions[0].laps[0];
    lap.speedSamples = {};
    lap.paceSamples = {};
    lap.powerSamples.set(t0(), 250.0);
    EXPECT_EQ(offeredIntensitySources(session),
              (std::vector<IntensitySource>{IntensitySource::None, IntensitySource::HeartRate, IntensitySource::Power}));
}

// One gap between two laps and whether a connecting line should bridge it.
struct ConnectorCase {
    const char *name;
    int gapSeconds;
    bool joined;
};

class LapConnector : public ::testing::TestWithParam<ConnectorCase> {};

// The limit is exclusive: 59 seconds still joins the laps and 60 does not.
TEST_P(LapConnector, JoinsLapsRecordedLessThanAMinuteApart)
{
    const ConnectorCase &c = GetParam();
    const auto lines = buildRoutePolylines(twoLaps(c.gapSeconds), {});
    // A joined pair gives lap, connector, lap; a split pair gives just the two laps. The size must
    // be asserted first because the indexes below rely on it.
    ASSERT_EQ(lines.size(), c.joined ? 3u : 2u);
    EXPECT_DOUBLE_EQ(lines[0].width, 4);
    if (c.joined) {
        EXPECT_DOUBLE_EQ(lines[1].width, 3);
        // The thinner connector reuses the end point of one lap and the first point of the next,
        // so the route shows no break.
        EXPECT_EQ(lines[1].points.front(), lines[0].points.back());
        EXPECT_EQ(lines[1].points.back(), lines[2].points.front());
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, LapConnector,
                         ::testing::Values(ConnectorCase{"thirty_seconds", 30, true}, ConnectorCase{"fifty_nine", 59, true},
                                           ConnectorCase{"sixty_seconds", 60, false}, ConnectorCase{"two_minutes", 120, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SessionRouteDrawing, PlainRouteWaitsForTheLapColoursAndFollowsTheTheme)
{
    RouteDrawingOptions options;
    // With no intensity source chosen, the route needs the lap colours to be ready. Until then the
    // result is empty rather than a route in a provisional colour.
    options.hasLapColors = false;
    EXPECT_TRUE(buildRoutePolylines(twoLaps(0), options).empty());
    options.hasLapColors = true;
    // The dark theme is the default of the options, so white is expected before darkTheme is
    // touched.
    EXPECT_EQ(buildRoutePolylines(twoLaps(0), options).front().color, QColor(Qt::white));
    options.darkTheme = false;
    const QColor light = buildRoutePolylines(twoLaps(0), options).front().color;
    // rgb() leaves the alpha out, which is why the opacity is checked apart. The tolerance covers
    // the rounding of a stored alpha.
    EXPECT_EQ(light.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(light.alphaF(), 0.87, 0.01);
}

TEST(SessionRouteDrawing, GradientStopsRunBlueGreenOrangeRed)
{
    // Four stops sit at 0, 1/3, 2/3 and 1. Input above the range is clamped, so 7 gives the same
    // red as 1.
    const auto &g = unifiedIntensityGradient();
    EXPECT_EQ(colorForNormalizedIntensity(g, 0), QColor(0xFF2196F3u));
    EXPECT_EQ(colorForNormalizedIntensity(g, 1.0 / 3), QColor(0xFF4CAF50u));
    EXPECT_EQ(colorForNormalizedIntensity(g, 2.0 / 3), QColor(0xFFFF9800u));
    EXPECT_EQ(colorForNormalizedIntensity(g, 1), QColor(0xFFD32F2Fu));
    EXPECT_EQ(colorForNormalizedIntensity(g, 7), QColor(0xFFD32F2Fu));
}

TEST(SessionRouteDrawing, ConstantHeartRateColoursEverySegmentHalfwayBetweenGreenAndOrange)
{
    // With equal values the range between lowest and highest is zero, so there is nothing to
    // divide by. The expected colour is that of 0.5, which lies midway between the green stop at
    // 1/3 and the orange one at 2/3.
    TrainingSession session = loopSession(1, 6);
    Lap &lap = session.sessions[0].laps[0];
    // Emptied first, so that no value from the fixture widens the range.
    lap.hrSamples = {};
    for (const auto &[ms, p] : lap.positionSamples)
        lap.hrSamples.set(ms, qint64(150));
    RouteDrawingOptions options;
    options.source = IntensitySource::HeartRate;
    const auto lines = buildRoutePolylines(session, options);
    ASSERT_EQ(lines.size(), 1u); // one colour: one line through every sample
    EXPECT_EQ(lines[0].points.size(), 6u);
    EXPECT_EQ(lines[0].color, colorForNormalizedIntensity(unifiedIntensityGradient(), 0.5));
}

TEST(SessionRouteDrawing, FastestPaceIsRedAndSlowestBlue)
{
    TrainingSession session = loopSession(1, 3);
    Lap &lap = session.sessions[0].laps[0];
    // Pace is time per distance, so the scale is reversed: 4.0 is the fastest and red, 6.0 the
    // slowest and blue. Three samples make two segments, each coloured by the sample it starts
    // from; the final 5.0 therefore colours nothing.
    lap.paceSamples = {{t0(), 4.0}, {t0() + 1000, 6.0}, {t0() + 2000, 5.0}};
    RouteDrawingOptions options;
    options.source = IntensitySource::Pace;
    const auto lines = buildRoutePolylines(session, options);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, QColor(0xFFD32F2Fu));
    EXPECT_EQ(lines[1].color, QColor(0xFF2196F3u));
}

TEST(SessionRouteDrawing, ALapWithoutTheSeriesDrawsGrey)
{
    TrainingSession session = loopSession(2, 3);
    // The second lap loses its power series while the first keeps one, so the session still has a
    // range to colour by. The last line belongs to the second lap and must fall back to grey
    // instead of borrowing a value from the first.
    session.sessions[0].laps[1].powerSamples = {};
    session.sessions[0].laps[0].powerSamples = {{t0(), 100.0}, {t0() + 2000, 300.0}};
    RouteDrawingOptions options;
    options.source = IntensitySource::Power;
    const auto lines = buildRoutePolylines(session, options);
    EXPECT_EQ(lines.back().color, QColor(0xFF9E9E9Eu));
}

TEST(SessionRouteDrawing, AValueHalfwayBetweenSamplesTakesTheLaterOne)
{
    Lap lap;
    // The midpoint is 1000 ms from both samples and goes to the later one; one millisecond earlier
    // the first is nearer. A time before the series takes the first sample, and a series with no
    // samples gives no value.
    lap.hrSamples = {{t0(), qint64(100)}, {t0() + 2000, qint64(200)}};
    EXPECT_EQ(intensityAtTime(t0() + 1000, IntensitySource::HeartRate, lap), 200.0);
    EXPECT_EQ(intensityAtTime(t0() + 999, IntensitySource::HeartRate, lap), 100.0);
    EXPECT_EQ(intensityAtTime(t0() - 5000, IntensitySource::HeartRate, lap), 100.0);
    EXPECT_EQ(intensityAtTime(t0(), IntensitySource::Cadence, lap), std::nullopt);
}

TEST(SessionRouteDrawing, SelectionHighlightsTheSamplesStrictlyInsideTheRange)
{
    RouteDrawingOptions options;
    // The samples at 0 and 4000 ms sit on the edges and are left out, so those at 1000, 2000 and
    // 3000 make the three highlighted points. The highlight is a line of its own, wider and
    // bordered, placed after the route.
    options.selectionStart = t0();
    options.selectionEnd = t0() + 4000;
    const auto lines = buildRoutePolylines(loopSession(1, 10), options);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.back().points.size(), 3u);
    EXPECT_DOUBLE_EQ(lines.back().width, 6);
    EXPECT_DOUBLE_EQ(lines.back().borderWidth, 2);
    // Between 0 and 1000 ms no sample lies strictly inside, so no highlight is added and just the
    // route remains.
    options.selectionEnd = t0() + 1000;
    EXPECT_EQ(buildRoutePolylines(loopSession(1, 10), options).size(), 1u);
}

// Averages of one lap and the tooltip text they should give; a zero pace, heart rate or distance
// stands for a missing value.
struct TooltipCase {
    const char *name;
    qint64 seconds;
    double pace;
    qint64 hr;
    double metres;
    const char *expected;
};

class LapTooltip : public ::testing::TestWithParam<TooltipCase> {};

TEST_P(LapTooltip, ShowsTimePaceHeartRateAndDistance)
{
    const TooltipCase &c = GetParam();
    Lap lap;
    // The duration is a typed chrono value, so the seconds of the case need no conversion here.
    lap.duration = std::chrono::seconds(c.seconds);
    lap.paceAverage = c.pace;
    lap.hrAverage = c.hr;
    lap.totalDistance = c.metres;
    EXPECT_EQ(lapChangeTooltip(lap, 3), QString::fromUtf8(c.expected));
}

// Pace is in decimal minutes: 4.87 has 0.87 * 60 = 52.2 seconds and shows 4:52, while 4.999 has
// 59.94, which must carry into 5:00 and not show 4:60. Minutes don't roll over into hours, so 3725
// seconds is 62:05. Distance is rounded to two decimals, so 5 metres shows as 0.01 km.
INSTANTIATE_TEST_SUITE_P(
    Laps, LapTooltip,
    ::testing::Values(TooltipCase{"example", 307, 4.87, 151, 1050, "Lap 3\nTime: 5:07\nPace: 4:52/km\nHR: 151 bpm\nDistance: 1.05 km"},
                      TooltipCase{"long", 3725, 5.0, 0, 0, "Lap 3\nTime: 62:05\nPace: 5:00/km\nHR: N/A\nDistance: N/A"},
                      TooltipCase{"quarter", 60, 5.25, 1, 10, "Lap 3\nTime: 1:00\nPace: 5:15/km\nHR: 1 bpm\nDistance: 0.01 km"},
                      TooltipCase{"no_pace", 5, 0, 130, 5, "Lap 3\nTime: 0:05\nPace: N/A\nHR: 130 bpm\nDistance: 0.01 km"},
                      TooltipCase{"rounds_up", 5, 4.999, 130, 5, "Lap 3\nTime: 0:05\nPace: 5:00/km\nHR: 130 bpm\nDistance: 0.01 km"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionRouteDrawing, LapChangeMarkersSkipLapsWithoutPositionsButKeepTheirNumbers)
{
    // A marker stands where one lap gives way to the next, so a single lap has none.
    EXPECT_TRUE(lapChangeMarkers(loopSession(1, 5)).empty());
    TrainingSession session = loopSession(4, 5);
    // Four laps have three changes, after laps 1, 2 and 3. Emptying lap 2 drops its marker, but
    // the next one must still say 3 because the number comes from the lap and not from the count
    // of markers.
    session.sessions[0].laps[1].positionSamples = {};
    const auto markers = lapChangeMarkers(session);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].lapNumber, 1);
    EXPECT_EQ(markers[1].lapNumber, 3);
    const auto &lastOfLap3 = session.sessions[0].laps[2].positionSamples.entries().back().second;
    EXPECT_EQ(markers[1].point, (LatLng{lastOfLap3.lat, lastOfLap3.lng}));
}

TEST(SessionRouteDrawing, TheTimeAtAPointIsTheNearestSampleAndTheEarlierOfEquals)
{
    TrainingSession session = loopSession(1, 1);
    Lap &lap = session.sessions[0].laps[0];
    // The times are deliberately not in the order of the positions, so a result can't come from
    // list order or longitude alone.
    lap.positionSamples = {{t0() + 2000, GeoPosition{52.0, 13.0}}, {t0(), GeoPosition{52.0, 13.002}},
                           {t0() + 1000, GeoPosition{52.0, 12.998}}};
    // Far away (no distance limit) and right on a sample.
    EXPECT_EQ(findTimeAtPosition(session, {10, 10}), t0() + 1000);
    EXPECT_EQ(findTimeAtPosition(session, {52.0, 13.0019}), t0());
    // Exactly between the samples east and west: the earlier one.
    EXPECT_EQ(findTimeAtPosition(session, {52.001, 13.0}), t0() + 2000);
    EXPECT_EQ(findTimeAtPosition(session, {52.0, 13.0}), t0() + 2000);
    // A real tie: both samples are 0.001 degrees from the point. The one at 3000 ms wins by its
    // time, although it is listed second.
    lap.positionSamples = {{t0() + 5000, GeoPosition{52.0, 13.001}}, {t0() + 3000, GeoPosition{52.0, 12.999}}};
    EXPECT_EQ(findTimeAtPosition(session, {52.0, 13.0}), t0() + 3000);
    EXPECT_EQ(findTimeAtPosition(TrainingSession{}, {52.0, 13.0}), std::nullopt);
}

TEST(SessionRouteDrawing, StartAndEndLookOnlyAtTheOuterLaps)
{
    TrainingSession session = loopSession(3, 4);
    // With the first lap empty the start falls back to 0, 0 and doesn't move on to the second lap.
    // The end is still read from the last lap.
    session.sessions[0].laps[0].positionSamples = {};
    EXPECT_EQ(routeStartPosition(session), (LatLng{0, 0}));
    const auto &last = session.sessions[0].laps[2].positionSamples.entries().back().second;
    EXPECT_EQ(routeEndPosition(session), (LatLng{last.lat, last.lng}));
}

// Couples a controller with the map state that follows it, without a widget. The state takes the
// controller by reference, so the controller must be declared first: it is then built earlier and
// destroyed later.
class SessionMapStateTest : public ::testing::Test {
protected:
    static QFuture<AthleteSettings> settings() { return QtFuture::makeReadyFuture(AthleteSettings::defaultSettings()); }
    void SetUp() override { controller.onInit(); }
    TrainingSessionDetailsController controller{loopSession(1, 10), &SessionMapStateTest::settings};
    TrainingSessionMapState state{controller};
    LatLng pointOf(int i) const
    {
        const auto &p = controller.session().sessions[0].laps[0].positionSamples.entries()[size_t(i)].second;
        return {p.lat, p.lng};
    }
};

TEST_F(SessionMapStateTest, TwoTapsSelectARangeInOrderWithAAndBWhereTapped)
{
    // After one tap the selection has equal ends and waits for the second, with a marker at the
    // tapped point.
    state.tap(pointOf(7));
    EXPECT_TRUE(state.isMapSelectionInProgress());
    EXPECT_EQ(controller.selectionStart(), controller.selectionEnd());
    EXPECT_EQ(state.selectionStartMarker(), pointOf(7));
    std::vector<SessionMapCamera> cameras;
    QObject::connect(&state, &TrainingSessionMapState::cameraRequested, [&](const SessionMapCamera &c) { cameras.push_back(c); });
    state.tap(pointOf(2));
    EXPECT_FALSE(state.isMapSelectionInProgress());
    // The taps were at 7 and then 2 seconds, so the controller's range is put in time order. The
    // markers keep the order of the taps.
    EXPECT_EQ(controller.selectionStart()->toMSecsSinceEpoch(), t0() + 2000);
    EXPECT_EQ(controller.selectionEnd()->toMSecsSinceEpoch(), t0() + 7000);
    EXPECT_EQ(state.selectionStartMarker(), pointOf(7));
    EXPECT_EQ(state.selectionEndMarker(), pointOf(2));
    ASSERT_FALSE(cameras.empty());
    EXPECT_TRUE(cameras.back().bounds.has_value());
    // A third tap starts again.
    state.tap(pointOf(4));
    EXPECT_TRUE(state.isMapSelectionInProgress());
    EXPECT_FALSE(state.selectionEndMarker().has_value());
    EXPECT_EQ(controller.selectionStart()->toMSecsSinceEpoch(), t0() + 4000);
}

TEST_F(SessionMapStateTest, ClearingTheSelectionElsewhereEndsATwoTapSelection)
{
    state.tap(pointOf(3));
    // The state has to notice a clear that it didn't make itself. Otherwise the next tap would
    // count as the second of an abandoned pair.
    controller.clearSelection();
    EXPECT_FALSE(state.selectionStartMarker().has_value());
    EXPECT_FALSE(state.isMapSelectionInProgress());
    state.tap(pointOf(5)); // a new first tap
    EXPECT_TRUE(state.isMapSelectionInProgress());
    EXPECT_EQ(state.selectionStartMarker(), pointOf(5));
}

TEST_F(SessionMapStateTest, ASelectionOnTheChartsFitsTheCameraWithoutMarkers)
{
    std::vector<SessionMapCamera> cameras;
    QObject::connect(&state, &TrainingSessionMapState::cameraRequested, [&](const SessionMapCamera &c) { cameras.push_back(c); });
    // The range from 1000 to 6000 ms has samples 2 to 5 strictly inside, and the camera box is
    // built from those four, then widened by a tenth.
    controller.startSelection(QDateTime::fromMSecsSinceEpoch(t0() + 1000));
    controller.updateSelection(QDateTime::fromMSecsSinceEpoch(t0() + 6000));
    controller.endSelection();
    ASSERT_FALSE(cameras.empty());
    LatLngBounds inside;
    for (int i = 2; i <= 5; ++i)
        inside.extend(pointOf(i));
    EXPECT_EQ(*cameras.back().bounds, inside.widened(0.10));
    EXPECT_FALSE(state.selectionStartMarker().has_value());
}

TEST(SessionMapCameraTest, OnePositionCentresAtZoomFourteen)
{
    // One position has no extent to fit a box around, so the camera is given as a centre with a
    // fixed zoom.
    TrainingSessionDetailsController controller{loopSession(1, 1)};
    TrainingSessionMapState state{controller};
    const SessionMapCamera camera = state.routeCamera();
    EXPECT_FALSE(camera.bounds.has_value());
    EXPECT_DOUBLE_EQ(camera.zoom, 14);
    EXPECT_EQ(camera.centre, routeStartPosition(controller.session()));
}

} // namespace
