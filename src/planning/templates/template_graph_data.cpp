/*
 * Turns a template's nested steps into the data for an intensity chart over time.
 * buildTemplateChartPoints unrolls the steps into points on a running clock in minutes, converting
 * targets to the selected unit; axis range, value labels, phase bands and tooltip are then derived
 * from those points, while the legend and the choice of units read the steps directly. A target
 * that cannot be shown in the selected unit becomes an empty optional, which leaves a gap instead
 * of a false value. The functions keep no state between calls.
 */
#include "planning/templates/template_graph_data.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace zavoriz {
namespace {

constexpr double kMilesPerKilometre = 1.60934;

bool isHeartRateUnit(IntensityUnit u)
{
    return u == IntensityUnit::HeartRate || u == IntensityUnit::PercentOfThresholdHr || u == IntensityUnit::HeartRateZone;
}

bool isPaceUnit(IntensityUnit u)
{
    return u == IntensityUnit::Pace || u == IntensityUnit::PaceZone;
}

// The factor turns minutes per kilometre into minutes per mile: 300 s/km is 5.0, or about 8.05 for
// an athlete who uses miles. Without athlete settings the result is per kilometre.
double minutesPerDistance(double secondsPerKilometre, const AthleteSettings *athlete)
{
    const double minutes = secondsPerKilometre / 60.0;
    return athlete && athlete->speedUnit == SpeedUnit::Miles ? minutes * kMilesPerKilometre : minutes;
}

// The bounds of a zone target as drawn: heart-rate zone bounds are bpm, pace zone bounds
// decimal minutes as the athlete settings hold them.
std::optional<double> convertZoneBound(std::optional<double> bound, IntensityUnit unit, GraphUnit selected)
{
    if (!bound || !std::isfinite(*bound))
        return std::nullopt;
    if (unit == IntensityUnit::HeartRateZone && selected == GraphUnit::HeartRate)
        return bound;
    if (unit == IntensityUnit::PaceZone && selected == GraphUnit::Pace)
        return bound;
    return std::nullopt;
}

std::optional<double> convertOptional(std::optional<double> x, IntensityUnit unit, GraphUnit selected,
                                      const AthleteSettings *athlete)
{
    if (!x)
        return std::nullopt;
    // For a zone target the value is a zone number but the minimum and maximum are real rates or
    // paces, so the bounds must not go through convertTargetNumber, which would read them as zone
    // numbers.
    if (unit == IntensityUnit::HeartRateZone || unit == IntensityUnit::PaceZone)
        return convertZoneBound(x, unit, selected);
    return convertTargetNumber(*x, unit, selected, athlete);
}

// Collects the points while walking the step tree. The point limit bounds the work as well as the
// memory, because every loop that adds points also stops once the builder is full.
struct PointBuilder {
    GraphUnit selected;
    const AthleteSettings *athlete;
    size_t maxPoints;
    std::vector<TemplateChartPoint> points;

    bool full() const { return points.size() >= maxPoints; }

    void add(TemplateChartPoint p)
    {
        if (!full())
            points.push_back(std::move(p));
    }

    // Adds the step's points from time t; returns the time of the last point added, or t.
    double addStep(const WorkoutStep &step, double t, int depth)
    {
        if (full() || depth > WorkoutStep::maxDepth)
            return t;
        // A repeat block adds no points of its own; its children are walked once per repetition,
        // each starting where the one before ended. The code relies on isRepeatBlock implying that
        // the step list is set.
        if (step.isRepeatBlock()) {
            int64_t repeats = 1;
            if (step.repeatCondition && step.repeatCondition->type == RepeatConditionType::StepCount) {
                const double v = step.repeatCondition->value;
                // The count is clamped before the cast because converting an out-of-range double
                // to an integer is undefined. 2.9 gives two passes, zero, negative or non-finite
                // counts give none, and a condition of another type leaves the single pass set
                // above.
                repeats = std::isfinite(v) ? int64_t(std::clamp(std::trunc(v), -1.0, 1e9)) : 0;
            }
            for (int64_t n = 0; n < repeats && !full(); ++n) {
                for (const WorkoutStep &child : *step.steps)
                    t = addStep(child, t, depth + 1);
            }
            return t;
        }
        // Widths are in minutes. A time of 90 seconds gives 1.5, but a distance has no known
        // duration, so it is drawn with a fixed width of 5 whatever its length, and a repetition
        // count with a width of 1.
        double d = 1.0;
        switch (step.length.unit) {
        case LengthUnit::Second: d = step.length.value / 60.0; break;
        case LengthUnit::Meter:
        case LengthUnit::Kilometer:
        case LengthUnit::Mile:
        case LengthUnit::Yard: d = 5.0; break;
        case LengthUnit::Repetition: d = 1.0; break;
        }
        // A bad length collapses to zero width, so the clock never runs backwards and the points
        // stay in time order, which the bands and the tooltip depend on.
        if (!std::isfinite(d) || d < 0)
            d = 0;
        TemplateChartPoint p;
        p.stepName = step.name;
        p.intensityClass = step.intensityClass;
        if (step.intensityTarget) {
            const IntensityTarget &target = *step.intensityTarget;
            p.intensity = convertTargetNumber(target.value, target.unit, selected, athlete);
            p.intensityMin = convertOptional(target.minValue, target.unit, selected, athlete);
            p.intensityMax = convertOptional(target.maxValue, target.unit, selected, athlete);
        }
        p.timeMinutes = t;
        add(p);
        // Points are laid every half minute between start and end. A step of 120 seconds starting
        // at 0 gives 0, 0.5, 1, 1.5 and 2. Each time is computed from the step's start, so
        // rounding errors do not add up, and the strict comparison keeps the end point from being
        // added twice.
        if (d > 0.5) {
            for (int64_t k = 1; t + 0.5 * double(k) < t + d && !full(); ++k) {
                p.timeMinutes = t + 0.5 * double(k);
                add(p);
            }
        }
        // The end point shares its time with the next step's first point, so a change of intensity
        // is drawn as a vertical edge, not a slope.
        p.timeMinutes = t + d;
        add(p);
        // When the limit cut the step short, this is the time of the last point kept, not the
        // step's nominal end.
        return points.empty() ? t : points.back().timeMinutes;
    }
};

QString twoDigits(int64_t n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString graphUnitKey(GraphUnit unit)
{
    switch (unit) {
    case GraphUnit::HeartRate: return QStringLiteral("heartRate");
    case GraphUnit::Pace: return QStringLiteral("pace");
    case GraphUnit::Power: return QStringLiteral("power");
    case GraphUnit::Rpe: return QStringLiteral("rpe");
    }
    // Reached only for a value outside the enumeration.
    return QStringLiteral("heartRate");
}

QString graphUnitDisplayName(GraphUnit unit, SpeedUnit speedUnit)
{
    switch (unit) {
    case GraphUnit::HeartRate: return QStringLiteral("Heart Rate (bpm)");
    case GraphUnit::Pace:
        return speedUnit == SpeedUnit::Miles ? QStringLiteral("Pace (min/mi)") : QStringLiteral("Pace (min/km)");
    case GraphUnit::Power: return QStringLiteral("Power (W)");
    case GraphUnit::Rpe: return QStringLiteral("RPE");
    }
    return {};
}

QColor graphUnitColor(GraphUnit unit)
{
    switch (unit) {
    case GraphUnit::HeartRate: return QColor(0xF4, 0x43, 0x36);
    case GraphUnit::Pace: return QColor(0x21, 0x96, 0xF3);
    case GraphUnit::Power: return QColor(0xFF, 0x98, 0x00);
    case GraphUnit::Rpe: return QColor(0x4C, 0xAF, 0x50);
    }
    return {};
}

// Heart rate wins over power and power over pace, wherever they stand in the template; heart rate
// is also the answer when none of these occurs. Only the targets of the steps passed in count, not
// those of their children.
GraphUnit preferredGraphUnit(const std::vector<WorkoutStep> &steps)
{
    auto any = [&](auto test) {
        return std::any_of(steps.begin(), steps.end(),
                           [&](const WorkoutStep &s) { return s.intensityTarget && test(s.intensityTarget->unit); });
    };
    if (any(isHeartRateUnit))
        return GraphUnit::HeartRate;
    if (any([](IntensityUnit u) { return u == IntensityUnit::Power; }))
        return GraphUnit::Power;
    if (any(isPaceUnit))
        return GraphUnit::Pace;
    return GraphUnit::HeartRate;
}

std::vector<GraphUnit> offeredGraphUnits(const std::vector<WorkoutStep> &steps)
{
    // The flags are indexed by the enumerator's value and cast back below, so GraphUnit must stay
    // numbered 0 to 3 and a new unit needs a larger array. The result follows the enumeration's
    // order, not the template's.
    bool offered[4] = {false, false, false, false};
    for (const WorkoutStep &s : steps) {
        if (!s.intensityTarget)
            continue;
        const IntensityUnit u = s.intensityTarget->unit;
        if (isHeartRateUnit(u))
            offered[int(GraphUnit::HeartRate)] = true;
        else if (isPaceUnit(u))
            offered[int(GraphUnit::Pace)] = true;
        else if (u == IntensityUnit::Power)
            offered[int(GraphUnit::Power)] = true;
        else if (u == IntensityUnit::Rpe)
            offered[int(GraphUnit::Rpe)] = true;
    }
    std::vector<GraphUnit> units;
    for (int i = 0; i < 4; ++i)
        if (offered[i])
            units.push_back(GraphUnit(i));
    // The list is never empty, so a selector built from it has something to show.
    if (units.empty())
        units.push_back(GraphUnit::HeartRate);
    return units;
}

// Returns the target in the chart's unit, or nothing when the two do not match, as with a power
// target on a pace chart. Heart rate comes out in bpm and pace in decimal minutes per distance.
std::optional<double> convertTargetNumber(double x, IntensityUnit unit, GraphUnit selected, const AthleteSettings *athlete)
{
    if (!std::isfinite(x))
        return std::nullopt;
    switch (selected) {
    case GraphUnit::HeartRate:
        if (unit == IntensityUnit::HeartRate)
            return x;
        if (unit == IntensityUnit::PercentOfThresholdHr)
            return x * 1.85;
        if (unit == IntensityUnit::HeartRateZone) {
            // A fixed heart rate for zone numbers 1 to 5. The target holds the zone's index
            // among the athlete's zones, so with the default zones each rate lies inside the
            // zone chosen (its bounds are the target's minimum and maximum); the first zone,
            // index 0, has none.
            static constexpr double kZoneHeartRates[] = {120, 140, 160, 175, 190};
            const double z = std::trunc(x);
            if (z >= 1 && z <= 5)
                return kZoneHeartRates[int(z) - 1];
        }
        return std::nullopt;
    case GraphUnit::Power:
        return unit == IntensityUnit::Power ? std::optional<double>(x) : std::nullopt;
    case GraphUnit::Pace:
        // A pace target is in seconds per kilometre. Zero or less is no pace and is left out.
        if (unit == IntensityUnit::Pace)
            return x > 0 ? std::optional<double>(minutesPerDistance(x, athlete)) : std::nullopt;
        if (unit == IntensityUnit::PaceZone) {
            const double z = std::trunc(x);
            // With athlete settings the number is an index from 0 into the zones, and the middle
            // of the zone is drawn: bounds 5.0 and 6.0 give 5.5. The bounds are used as stored,
            // with no conversion to miles. An index beyond the list falls through to the fixed
            // paces.
            if (athlete && z >= 0 && z < double(athlete->paceZones.size())) {
                const PaceZone &zone = athlete->paceZones[size_t(z)];
                return (zone.lowerBound + zone.upperBound) / 2;
            }
            // Without the athlete's zones: a fixed pace for zone numbers 1 to 5, as for heart rate.
            static constexpr double kZonePaces[] = {360, 300, 240, 210, 180};   // s/km, slowest first
            // Zone 2 means 300 s/km here, drawn as 5.0 minutes per kilometre or about 8.05 per
            // mile.
            if (z >= 1 && z <= 5)
                return minutesPerDistance(kZonePaces[int(z) - 1], athlete);
        }
        return std::nullopt;
    case GraphUnit::Rpe:
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<TemplateChartPoint> buildTemplateChartPoints(const std::vector<WorkoutStep> &steps, GraphUnit selected,
                                                         const AthleteSettings *athlete, size_t maxPoints)
{
    PointBuilder builder{selected, athlete, maxPoints, {}};
    double t = 0;
    for (const WorkoutStep &step : steps)
        t = builder.addStep(step, t, 1);
    // The points are a member of the builder, not a local variable, so without the explicit move
    // the return would copy the vector.
    return std::move(builder.points);
}

// Covers the values and both bounds of all points, then adds a margin. Returns nothing when no
// point has a value in the selected unit.
std::optional<IntensityAxisRange> intensityAxisRange(const std::vector<TemplateChartPoint> &points, GraphUnit selected,
                                                     const AthleteSettings *athlete)
{
    std::optional<double> lo;
    std::optional<double> hi;
    auto take = [&](const std::optional<double> &v) {
        if (!v)
            return;
        lo = lo ? std::min(*lo, *v) : *v;
        hi = hi ? std::max(*hi, *v) : *v;
    };
    for (const TemplateChartPoint &p : points) {
        take(p.intensity);
        take(p.intensityMin);
        take(p.intensityMax);
    }
    // lo and hi are set together, so testing one is enough before both are dereferenced below.
    if (!lo)
        return std::nullopt;
    // The lower end is stretched to the start of the first heart-rate zone, so the zones below the
    // training intensity remain in view. It can only widen the range.
    if (athlete && selected == GraphUnit::HeartRate && !athlete->heartRateZones.empty())
        lo = std::min(*lo, double(athlete->heartRateZones.front().lowerBound));
    if (athlete && selected == GraphUnit::Pace && !athlete->paceZones.empty()) {
        double fastest = athlete->paceZones.front().upperBound;
        // For pace a smaller number is faster, so the lower end of the axis is taken from the
        // smallest upper bound among all zones, without relying on their order.
        for (const PaceZone &z : athlete->paceZones)
            fastest = std::min(fastest, z.upperBound);
        lo = std::min(*lo, fastest);
    }
    double span = *hi - *lo;
    // With a single distinct value the range would have no height. A lone 150 gets a span of 10,
    // hence a margin of 1 and an axis from 149 to 151.
    if (!(span > 0))
        span = 10;
    const double pad = span * 0.1;
    IntensityAxisRange range;
    // The margin may not push an axis of non-negative values below zero. Values from 120 to 180
    // give 114 to 186, while 5 to 105 would start at -5 and starts at 0 instead.
    range.minimum = (*lo - pad < 0 && *lo >= 0) ? 0 : *lo - pad;
    range.maximum = *hi + pad;
    return range;
}

QString formatPaceMinutes(double minutes)
{
    if (!std::isfinite(minutes))
        return QStringLiteral("-");
    int64_t whole = int64_t(std::floor(minutes));
    int64_t seconds = int64_t(std::llround((minutes - double(whole)) * 60));
    // Rounding can yield 60 seconds, which has to carry over: 4.999 splits into 4 and 59.94,
    // rounds to 60 and is shown as 5:00, not 4:60.
    if (seconds >= 60) {
        ++whole;
        seconds -= 60;
    }
    return QString::number(whole) + QLatin1Char(':') + twoDigits(seconds);
}

QString formatGraphValue(double value, GraphUnit unit)
{
    if (unit == GraphUnit::Pace)
        return formatPaceMinutes(value);
    return QString::number(std::llround(value));
}

// Groups points by step name and intensity, so the laps of a repeated step share one label instead
// of crowding the chart. The label sits midway between the group's first and last point, even if
// other steps lie between them.
std::vector<TemplateValueLabel> templateValueLabels(const std::vector<TemplateChartPoint> &points, GraphUnit selected)
{
    struct Group {
        double first = 0;
        double last = 0;
        std::optional<double> intensity;
    };
    std::vector<Group> groups;
    // Positions are stored rather than pointers, because the group vector may reallocate as it
    // grows.
    QMap<QPair<QString, QString>, size_t> index;   // (step name, intensity text) -> group
    for (const TemplateChartPoint &p : points) {
        const QPair<QString, QString> key{p.stepName, p.intensity ? formatDouble(*p.intensity) : QString()};
        auto it = index.find(key);
        if (it == index.end()) {
            index.insert(key, groups.size());
            groups.push_back({p.timeMinutes, p.timeMinutes, p.intensity});
        } else {
            groups[*it].last = p.timeMinutes;
        }
    }
    std::vector<TemplateValueLabel> labels;
    for (size_t i = 0; i < groups.size(); ++i) {
        // Every second group is skipped to keep labels apart. Groups without a value still count:
        // with a warm-up from 0 to 10, a run from 10 to 30 and a cool-down from 30 to 40, the
        // labels are at 5 and 35.
        if (i % 2 != 0 || !groups[i].intensity)
            continue;
        labels.push_back({(groups[i].first + groups[i].last) / 2, *groups[i].intensity,
                          formatGraphValue(*groups[i].intensity, selected)});
    }
    return labels;
}

std::vector<TemplateLegendEntry> templateLegendEntries(const std::vector<WorkoutStep> &steps)
{
    std::vector<TemplateLegendEntry> entries;
    QStringList seen;
    // Depth first with an explicit stack, each step before its children.
    std::vector<const WorkoutStep *> stack;
    // Steps are pushed in reverse so that they are popped in template order. The stack holds
    // pointers into the caller's steps, which stay unchanged during the walk.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        stack.push_back(&*it);
    while (!stack.empty()) {
        const WorkoutStep *step = stack.back();
        stack.pop_back();
        // The first step with a name decides the colour class of its entry; later steps of the
        // same name add nothing, and unnamed steps get no entry.
        if (!step->name.isEmpty() && !seen.contains(step->name)) {
            seen.append(step->name);
            entries.push_back({step->name, step->intensityClass});
        }
        if (step->steps)
            for (auto it = step->steps->rbegin(); it != step->steps->rend(); ++it)
                stack.push_back(&*it);
    }
    return entries;
}

// Each pair of neighbouring points spans a stretch that takes the class of its left point.
// Adjoining stretches of one class merge, so two active steps at 0 to 2 and 2 to 4 give a single
// band from 0 to 4.
std::vector<TemplatePhaseBand> templatePhaseBands(const std::vector<TemplateChartPoint> &points)
{
    std::vector<TemplatePhaseBand> bands;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TemplateChartPoint &a = points[i];
        const TemplateChartPoint &b = points[i + 1];
        // Two points at the same time mark the border between steps or a step of zero width, so
        // there is nothing to fill.
        if (a.timeMinutes == b.timeMinutes)
            continue;
        // Exact comparison of the times works because both are copied from the same point or from
        // an end time handed on to the next step.
        if (!bands.empty() && bands.back().intensityClass == a.intensityClass && bands.back().toMinutes == a.timeMinutes)
            bands.back().toMinutes = b.timeMinutes;
        else
            bands.push_back({a.timeMinutes, b.timeMinutes, a.intensityClass});
    }
    return bands;
}

QString formatGraphTime(double minutes)
{
    // Rounding to milliseconds first absorbs floating-point error, so a value a hair below 2
    // minutes still shows 02:00. Whole seconds are then cut off, not rounded: 1.999 minutes shows
    // 01:59. From one hour on the hours come first, as in 1:01:30 for 61.5.
    const int64_t ms = std::isfinite(minutes) ? std::llround(minutes * 60'000) : 0;
    const int64_t totalSeconds = ms / 1000;
    const int64_t hours = totalSeconds / 3600;
    const int64_t mins = (totalSeconds % 3600) / 60;
    const int64_t secs = totalSeconds % 60;
    if (hours > 0)
        return QString::number(hours) + QLatin1Char(':') + twoDigits(mins) + QLatin1Char(':') + twoDigits(secs);
    return twoDigits(mins) + QLatin1Char(':') + twoDigits(secs);
}

QStringList templateTooltipLines(const std::vector<TemplateChartPoint> &points, double time,
                                 const std::vector<TemplateTooltipValue> &values, GraphUnit selected)
{
    if (points.empty())
        return {};
    // The last point at or before the time wins, so on the border between two steps the later one
    // is named. A time before the first point falls back to that point.
    const TemplateChartPoint *current = &points.front();
    for (const TemplateChartPoint &p : points) {
        if (p.timeMinutes <= time)
            current = &p;
    }
    QStringList lines{QStringLiteral("Time: ") + formatGraphTime(time),
                      QStringLiteral("Step: ") + (current->stepName.isEmpty() ? QStringLiteral("N/A") : current->stepName)};
    for (const TemplateTooltipValue &v : values)
        lines.append(v.seriesName + QStringLiteral(": ") + formatGraphValue(v.value, selected));
    return lines;
}

// Colours follow the zone's position in the list; from the sixth zone on, all are the same grey.
// The single-number QColor constructor ignores alpha, so these colours are opaque and any
// transparency has to be applied by the caller.
QColor heartRateZoneBandColor(size_t index)
{
    static const QColor colors[] = {QColor(0xF8B195), QColor(0xF67280), QColor(0xC06C84), QColor(0x6C5B7B),
                                    QColor(0x355C7D)};
    return index < 5 ? colors[index] : QColor(0x9E, 0x9E, 0x9E);
}

QColor paceZoneBandColor(size_t index)
{
    static const QColor colors[] = {QColor(0x9DB4C0), QColor(0x5C89A8), QColor(0x7B6B8C), QColor(0x503D6E),
                                    QColor(0x2A4B6D)};
    return index < 5 ? colors[index] : QColor(0x9E, 0x9E, 0x9E);
}

}  // namespace zavoriz
