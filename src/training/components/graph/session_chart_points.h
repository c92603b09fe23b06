#pragma once

#include "training/model/training_session_model.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace zavoriz {

// The seven sample variables of a session chart, in their fixed order; the index of a key in
// sessionSampleVariables() ("hr", "speed", "pace", "power", "cadence", "distance", "altitude").
enum class SessionVariable { Hr, Speed, Pace, Power, Cadence, Distance, Altitude };
inline constexpr int kSessionVariableCount = 7;

// The position of a variable key in the fixed order; -1 for any other text.
int sessionVariableIndex(const QString &key);
const QString &sessionVariableKey(int index);

// One sample instant of a session chart: the time, the value of each variable in the lap the
// instant came from (NaN where that lap has no sample of it at exactly that time), and the
// lap's index in lap order. A point never mixes laps.
struct SessionChartPoint {
    qint64 timestamp = 0; // milliseconds since the epoch
    std::array<double, kSessionVariableCount> values{};
    int lapIndex = 0;

    double value(int variable) const { return values[size_t(variable)]; }
    double value(SessionVariable variable) const { return values[size_t(variable)]; }
    bool hasValue(int variable) const { return std::isfinite(values[size_t(variable)]); }
};

// The chart points of one session, sorted by time (two laps holding one instant both keep their
// point, the earlier lap first), and the variables with samples in the fixed order. Computed
// once per session (sessionChartData) and shared, read-only, by every chart of the session.
struct SessionChartData {
    std::vector<SessionChartPoint> points;
    QStringList availableVariables;

    bool isEmpty() const { return points.empty(); }
    qint64 firstMs() const { return points.empty() ? 0 : points.front().timestamp; }
    qint64 lastMs() const { return points.empty() ? 0 : points.back().timestamp; }

    // The points lying strictly after `fromMs` and strictly before `toMs`, in time order (a
    // point exactly on a bound is left out; empty when `toMs` is not after `fromMs`).
    std::span<const SessionChartPoint> pointsBetween(qint64 fromMs, qint64 toMs) const;
    // The first point at exactly that time, or nullptr.
    const SessionChartPoint *pointAt(qint64 ms) const;
};

// The chart points of a session's laps in lap order: per lap, each distinct sample time of its
// seven sample maps gives one point; position and time samples are not charted.
SessionChartData prepareSessionChartData(const TrainingSession &session);
std::shared_ptr<const SessionChartData> makeSessionChartData(const TrainingSession &session);

// The variable keys with samples in at least one lap, in the fixed order.
QStringList availableSessionVariables(const TrainingSession &session);

// --- Texts and layout rules of the session charts ---------------------------------------------

// A pace in decimal minutes per kilometre as "m:ss", rounded to whole seconds first: 5.5 gives
// "5:30", 4.05 gives "4:03", 5.995 gives "6:00".
QString formatSessionPace(double pace);

// The x-axis step in minutes for points spanning `spanMs`: up to 30 whole minutes 1, up to 120
// 5, up to 240 10, above 15. No points (spanMs < 0) gives 1.
double sessionChartXAxisInterval(qint64 spanMs);
double sessionChartXAxisInterval(const SessionChartData &data);

// An x-axis label: the whole minutes since the start (not wrapped at 60), ":", the seconds, and
// the clock time: 75 min 3 s in at 10:15:42 reads "75:03 (10:15:42)".
QString sessionElapsedAxisLabel(qint64 ms, qint64 sessionStartMs);

// An elapsed time as "HH:MM:SS" (hours not wrapped at 24).
QString formatElapsedHms(qint64 elapsedMs);

// The height of the chart area: 400 for the single chart; 200 per visible variable, kept
// between 200 and 800, for one chart per variable.
int sessionChartAreaHeight(bool multipleCharts, int visibleVariables);

// The session time under a pointer `x` pixels from the left of a chart `width` wide (an inset
// of 10 at the left and 40 at the right): the first point's time at the left, the last at the
// right, clamped beyond them. Nullopt without points.
std::optional<qint64> sessionTimeAtPosition(const SessionChartData &data, double x, double width);

// The unit of a variable key in tooltips ("bpm", "km/h", "min/km", "W", "rpm", "m", "m"); empty
// for any other key.
QString sessionVariableUnit(const QString &key);

// --- Statistics of a range ------------------------------------------------------------------

// One entry of a statistics table: the label ("Avg HR"), the value text ("142") and the unit
// text ("bpm", empty for "Duration").
struct SessionStatistic {
    QString label;
    QString value;
    QString unit;
    bool operator==(const SessionStatistic &) const = default;
};
using SessionStatisticTable = std::vector<SessionStatistic>;

// The statistics of the given points for the visible variables (in the fixed order, whatever
// order they are given in), then "Duration" of `durationMs`. No point gives an empty table. A
// variable without a value among the points adds nothing; "Avg Pace" and "Best Pace" use paces
// above 0 only (a stop records pace 0).
SessionStatisticTable sessionRangeStatistics(std::span<const SessionChartPoint> points,
                                             const QStringList &visibleVariables, qint64 durationMs);

// The statistics of the range strictly between `from` and `to` of a session's points.
SessionStatisticTable sessionRangeStatistics(const SessionChartData &data, const QStringList &visibleVariables,
                                             const QDateTime &from, const QDateTime &to);

} // namespace zavoriz
