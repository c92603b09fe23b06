#pragma once

#include "platform/map_tiles.h"
#include "training/components/map/map_shapes.h"
#include "training/model/training_session_model.h"

#include <QColor>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace zavoriz {

// What colours the route of a session map, in menu order.
enum class IntensitySource { HeartRate, Power, Speed, Pace, Cadence, Altitude, None };

QString intensitySourceLabel(IntensitySource source); // "Heart Rate", ..., "None"
QString tileStyleLabel(TileStyle style);              // "Dark", "Light"

// A colour ramp: its stops are the low colour, the middle colours in order, then the high one.
struct IntensityColorGradient {
    QColor low;
    std::vector<QColor> middle;
    QColor high;
    std::vector<QColor> stops() const;
};

// Blue, green, orange, red from low to high intensity.
const IntensityColorGradient &unifiedIntensityGradient();
// Every source but None maps to the unified gradient.
const std::map<IntensitySource, IntensityColorGradient> &defaultIntensityColorGradients();

// None, then each source the session has samples of, in menu order.
std::vector<IntensitySource> offeredIntensitySources(const TrainingSession &session);

// The lap's value of the source at a time: the sample at that time, else the nearer of the
// samples around it in whole milliseconds (a tie takes the later one); none for an empty series.
std::optional<double> intensityAtTime(qint64 msecs, IntensitySource source, const Lap &lap);
// The value's place from 0 to 1 within the source's range over the whole session (0.5 when the
// range is empty); reversed for pace, where the smallest value is the fastest.
double normalizeIntensity(IntensitySource source, const TrainingSession &session, double value);
QColor colorForNormalizedIntensity(const IntensityColorGradient &gradient, double t);

struct RouteDrawingOptions {
    IntensitySource source = IntensitySource::None;
    bool darkTheme = true;
    bool hasLapColors = true;                    // the plain route waits for the lap colours
    std::optional<qint64> selectionStart;        // msecs; both set: the highlighted stretch
    std::optional<qint64> selectionEnd;
    QColor primary = QColor(0xFF2196F3);         // the theme's primary colour
};

// The lines of the route: plain lap lines with 3-pixel connectors between laps recorded less
// than 60 whole seconds apart, or one segment per pair of samples coloured by intensity (runs of
// one colour drawn as one line); then the highlighted stretch of the selection, last.
std::vector<MapPolyline> buildRoutePolylines(const TrainingSession &session, const RouteDrawingOptions &options);

// Every position of the session in lap and sample order.
std::vector<LatLng> sessionPositions(const TrainingSession &session);
// The positions strictly between two instants (msecs), in lap and sample order.
std::vector<LatLng> positionsBetween(const TrainingSession &session, qint64 start, qint64 end);
// The first sample of the first lap of the first sub-session whose first lap has positions;
// the end likewise from the back. Latitude 0, longitude 0 when none qualifies.
LatLng routeStartPosition(const TrainingSession &session);
LatLng routeEndPosition(const TrainingSession &session);
// The time of the sample nearest to a point in whole geodesic metres (the earliest of equals),
// with no distance limit; none without position samples.
std::optional<qint64> findTimeAtPosition(const TrainingSession &session, const LatLng &point);

// One marker where a lap ends and the next begins, numbered from 1 in lap order.
struct LapChangeMarker {
    LatLng point;
    int lapNumber = 0;
    QString tooltip;
};
std::vector<LapChangeMarker> lapChangeMarkers(const TrainingSession &session);
// "Lap 3\nTime: 5:07\nPace: 4:52/km\nHR: 151 bpm\nDistance: 1.05 km".
QString lapChangeTooltip(const Lap &lap, int lapNumber);

// The session's positions as bounds, none without positions.
std::optional<LatLngBounds> boundsOf(const std::vector<LatLng> &points);

} // namespace zavoriz
