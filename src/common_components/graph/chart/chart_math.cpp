/*
 * Works out the numbers behind a chart from plain points and ranges: tick positions, duration
 * labels, stacked bands, smooth curves, trend lines, moving averages and the smallest x distance.
 * The functions keep no state between calls. Dates travel as milliseconds since the epoch, but
 * ticks are placed on calendar boundaries in local time. For those, dateTicks picks a unit and
 * step from nominal lengths, and ticksEvery then walks the real calendar. A missing value is
 * kNoValue, which the point functions skip, or keep as a gap where the shape of the result needs
 * it.
 */
#include "common_components/graph/chart/chart_math.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace zavoriz {

namespace {

constexpr double kMinuteMs = 60'000.0;
constexpr double kHourMs = 3'600'000.0;
constexpr double kDayMs = 86'400'000.0;
// Bounds the work for any request: one-second ticks over a day would be more than 86,000, but the
// list ends at 1000 and the rest of the range gets none.
constexpr int kTickCap = 1000;

// The nominal length of one unit, used only to choose a step.
double unitMs(DateIntervalType type)
{
    switch (type) {
    case DateIntervalType::Seconds: return 1000.0;
    case DateIntervalType::Minutes: return kMinuteMs;
    case DateIntervalType::Hours: return kHourMs;
    case DateIntervalType::Days: return kDayMs;
    case DateIntervalType::Weeks: return 7 * kDayMs;
    // A mean month, about 365.25 / 12 days. Real months differ, which is harmless because ticks
    // are placed by calendar steps and not by this length.
    case DateIntervalType::Months: return 30.44 * kDayMs;
    case DateIntervalType::Years: return 365.25 * kDayMs;
    case DateIntervalType::Auto: break;
    }
    return kDayMs;
}

// Steps that read well for each unit.
std::vector<double> niceSteps(DateIntervalType type)
{
    // Each list is ascending and not empty. dateTicks relies on both, taking the last entry as the
    // largest step and the first one that fits as the best.
    switch (type) {
    case DateIntervalType::Seconds:
    case DateIntervalType::Minutes: return {1, 2, 5, 10, 15, 30};
    case DateIntervalType::Hours: return {1, 2, 3, 6, 12};
    case DateIntervalType::Days: return {1, 2, 7, 14};
    case DateIntervalType::Weeks: return {1, 2, 4, 8, 13, 26, 52, 104, 260, 520};
    case DateIntervalType::Months: return {1, 2, 3, 6};
    case DateIntervalType::Years: return {1, 2, 5, 10, 20, 50, 100};
    case DateIntervalType::Auto: break;
    }
    return {1};
}

// The first boundary of the unit at or after `from` (local time).
QDateTime alignUp(const QDateTime &from, DateIntervalType type)
{
    // Rounds down to the start of the unit, then moves one unit on if that lies before the given
    // time. In hours, 10:20 becomes 10:00 and then 11:00, while exactly 10:00 stays.
    const QDate date = from.date();
    const QTime time = from.time();
    QDateTime aligned;
    switch (type) {
    case DateIntervalType::Seconds:
        aligned = QDateTime(date, QTime(time.hour(), time.minute(), time.second()));
        break;
    case DateIntervalType::Minutes:
        aligned = QDateTime(date, QTime(time.hour(), time.minute()));
        break;
    case DateIntervalType::Hours:
        aligned = QDateTime(date, QTime(time.hour(), 0));
        break;
    case DateIntervalType::Days:
    case DateIntervalType::Auto:
        aligned = QDateTime(date, QTime(0, 0));
        break;
    case DateIntervalType::Weeks:
        // Qt counts Monday as 1, so a Wednesday (3) goes back two days to its Monday.
        aligned = QDateTime(date.addDays(1 - date.dayOfWeek()), QTime(0, 0));
        break;
    case DateIntervalType::Months:
        aligned = QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0));
        break;
    case DateIntervalType::Years:
        aligned = QDateTime(QDate(date.year(), 1, 1), QTime(0, 0));
        break;
    }
    if (!aligned.isValid())   // a midnight skipped by a daylight-saving change
        aligned = from;
    if (aligned < from) {
        switch (type) {
        case DateIntervalType::Seconds: aligned = aligned.addSecs(1); break;
        case DateIntervalType::Minutes: aligned = aligned.addSecs(60); break;
        case DateIntervalType::Hours: aligned = aligned.addSecs(3600); break;
        case DateIntervalType::Days:
        case DateIntervalType::Auto: aligned = aligned.addDays(1); break;
        case DateIntervalType::Weeks: aligned = aligned.addDays(7); break;
        case DateIntervalType::Months: aligned = aligned.addMonths(1); break;
        case DateIntervalType::Years: aligned = aligned.addYears(1); break;
        }
    }
    return aligned;
}

// Seconds, minutes and hours are added as elapsed time, days and longer units on the calendar. A
// day step therefore keeps its local midnight across a day of 23 or 25 hours, which adding 86,400
// seconds would not.
QDateTime stepFrom(const QDateTime &anchor, DateIntervalType type, int count)
{
    switch (type) {
    case DateIntervalType::Seconds: return anchor.addSecs(count);
    // The count is widened before the multiplication, so a large one cannot overflow an int.
    case DateIntervalType::Minutes: return anchor.addSecs(qint64(count) * 60);
    case DateIntervalType::Hours: return anchor.addSecs(qint64(count) * 3600);
    case DateIntervalType::Days:
    case DateIntervalType::Auto: return anchor.addDays(count);
    case DateIntervalType::Weeks: return anchor.addDays(qint64(count) * 7);
    case DateIntervalType::Months: return anchor.addMonths(count);
    case DateIntervalType::Years: return anchor.addYears(count);
    }
    return anchor;
}

// Days go straight to months, since weeks are a choice of their own and not part of this ladder.
// Years is the end of it.
DateIntervalType nextLargerUnit(DateIntervalType type)
{
    switch (type) {
    case DateIntervalType::Seconds: return DateIntervalType::Minutes;
    case DateIntervalType::Minutes: return DateIntervalType::Hours;
    case DateIntervalType::Hours: return DateIntervalType::Days;
    case DateIntervalType::Days: return DateIntervalType::Months;
    case DateIntervalType::Months: return DateIntervalType::Years;
    case DateIntervalType::Weeks:
    case DateIntervalType::Years:
    case DateIntervalType::Auto: break;
    }
    return DateIntervalType::Years;
}

// The ticks every `step` units of `type` from the first boundary at or after `fromMs` up to
// `toMs`; steps of whole weeks counted in days stand on Mondays.
std::vector<double> ticksEvery(double fromMs, double toMs, DateIntervalType type, int step)
{
    std::vector<double> ticks;
    // Rounding up keeps a fractional start from giving a tick just before the range.
    QDateTime anchor = alignUp(QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(fromMs))), type);
    // Moves the first tick forward to a Monday: from a Wednesday (3) it goes 8 - 3 = 5 days on,
    // from a Sunday one day.
    if (type == DateIntervalType::Days && step % 7 == 0 && anchor.isValid()) {
        const int weekday = anchor.date().dayOfWeek();
        if (weekday != 1)
            anchor = QDateTime(anchor.date().addDays(8 - weekday), QTime(0, 0));
    }
    for (int i = 0; ticks.size() < size_t(kTickCap); ++i) {
        // Each tick is counted from the anchor, so calendar steps never drift.
        const QDateTime tick = stepFrom(anchor, type, i * step);
        const double ms = double(tick.toMSecsSinceEpoch());
        if (ms > toMs)
            break;
        // Keeps the list strictly ascending, should two steps land on the same instant.
        if (ticks.empty() || ms > ticks.back())
            ticks.push_back(ms);
    }
    return ticks;
}

}  // namespace

// Picks a unit from the length of the range: 90 minutes give minutes, two days give hours, a month
// gives days and a year gives months. A span exactly on a limit takes the larger unit.
DateIntervalType autoDateIntervalType(double spanMs)
{
    spanMs = std::abs(spanMs);
    if (spanMs < 2 * kMinuteMs)
        return DateIntervalType::Seconds;
    if (spanMs < 2 * kHourMs)
        return DateIntervalType::Minutes;
    if (spanMs < 3 * kDayMs)
        return DateIntervalType::Hours;
    if (spanMs < 122 * kDayMs)
        return DateIntervalType::Days;
    if (spanMs < 4 * 365.25 * kDayMs)
        return DateIntervalType::Months;
    return DateIntervalType::Years;
}

// A positive interval is used as given, even if that yields more than maxTicks ticks. Zero or a
// negative one lets the function choose unit and step to fit. An unusable or reversed range gives
// an empty list, while equal ends are allowed.
std::vector<double> dateTicks(double fromMs, double toMs, DateIntervalType type, double interval,
                              int maxTicks)
{
    if (!std::isfinite(fromMs) || !std::isfinite(toMs) || toMs < fromMs)
        return {};
    // The estimate used below is never under one tick, so a lower limit could never be met.
    maxTicks = std::clamp(maxTicks, 1, kTickCap);
    const double span = toMs - fromMs;
    if (type == DateIntervalType::Auto)
        type = autoDateIntervalType(span);
    // The interval is rounded to whole units: 2.5 becomes 3, and 0.4 becomes 0, which counts as
    // automatic.
    int step = int(std::llround(interval));
    const bool automatic = step <= 0;
    if (automatic) {
        // A span too long for the unit's steps moves on to the next larger unit, so that a day
        // axis over years ticks on the first days of months or years, not every 224 days.
        for (;;) {
            // The number of ticks is estimated as span / step + 1. For 1095 days with room for 8,
            // even 14-day steps need about 79, so the unit becomes months, where six-month steps
            // need about 7. Weeks and years leave the loop at once, whatever the estimate.
            const std::vector<double> steps = niceSteps(type);
            if (type == DateIntervalType::Years || type == DateIntervalType::Weeks
                || span / (steps.back() * unitMs(type)) + 1 <= maxTicks)
                break;
            type = nextLargerUnit(type);
        }
        const std::vector<double> steps = niceSteps(type);
        // The largest step is where the doubling below starts when no listed one fits. For 1000
        // years with room for 5 ticks it goes 100, 200, 400, as 1000 / 400 + 1 is 3.5.
        step = int(steps.back());
        // The first fit is the smallest step, so the axis gets as many ticks as there is room for.
        for (double candidate : steps) {
            if (span / (candidate * unitMs(type)) + 1 <= maxTicks) {
                step = int(candidate);
                break;
            }
        }
        // Beyond the table: multiples of the largest nice step.
        while (span / (step * unitMs(type)) + 1 > maxTicks && step < 1'000'000)
            step *= 2;
    }
    std::vector<double> ticks = ticksEvery(fromMs, toMs, type, step);
    // A step set by the caller is never replaced, and with room for only one tick there is nothing
    // to improve.
    if (!automatic || ticks.size() >= 2 || maxTicks < 2)
        return ticks;
    // The step was chosen by the span, which counts one tick more than a range between two
    // boundaries holds: a padded year with room for two labels got a step of two years and
    // one tick. Shorter steps are tried, longest first, while the ticks still fit.
    const double chosen = step * unitMs(type);
    // Each entry holds a nominal length with its unit and step, so steps of different units can be
    // sorted together.
    std::vector<std::pair<double, std::pair<DateIntervalType, int>>> shorter;
    for (DateIntervalType unit : {DateIntervalType::Seconds, DateIntervalType::Minutes,
                                  DateIntervalType::Hours, DateIntervalType::Days, DateIntervalType::Weeks,
                                  DateIntervalType::Months, DateIntervalType::Years}) {
        // A week axis keeps to weeks; the others never turn to weeks.
        if ((type == DateIntervalType::Weeks) != (unit == DateIntervalType::Weeks))
            continue;
        for (double candidate : niceSteps(unit))
            if (candidate * unitMs(unit) < chosen)
                shorter.push_back({candidate * unitMs(unit), {unit, int(candidate)}});
    }
    std::sort(shorter.begin(), shorter.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Take 387 days starting 12 days before New Year, with room for two ticks. The two-year step
    // chosen above holds one tick, while the one-year step holds both New Years and is returned.
    for (const auto &[length, unitAndStep] : shorter) {
        std::vector<double> more = ticksEvery(fromMs, toMs, unitAndStep.first, unitAndStep.second);
        // The list runs from long to short steps, so once one gives too many ticks the rest are
        // not tried.
        if (int(more.size()) > maxTicks)
            break;
        if (more.size() >= 2)
            return more;
    }
    // No shorter step gave two ticks that fit, so the first result stands, even with one tick or
    // none.
    return ticks;
}

// Writes seconds as h:mm:ss, or as m:ss below one hour: 3725 gives 1:02:05 and 65 gives 1:05. The
// leading part is not padded, and a value that is not finite gives an empty text.
QString formatDurationLabel(double seconds)
{
    if (!std::isfinite(seconds))
        return {};
    const bool negative = seconds < 0;
    // The fraction is cut from the absolute value, so negative times also round towards zero:
    // -65.9 gives -1:05.
    const qint64 whole = qint64(std::floor(std::abs(seconds)));
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole % 3600) / 60;
    const qint64 secs = whole % 60;
    QString text = hours > 0 ? QStringLiteral("%1:%2:%3")
                                   .arg(hours)
                                   .arg(minutes, 2, 10, QLatin1Char('0'))
                                   .arg(secs, 2, 10, QLatin1Char('0'))
                             : QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
    // The minus sign needs at least one whole second, so -0.5 reads 0:00 and not -0:00.
    return negative && whole > 0 ? QLatin1Char('-') + text : text;
}

// Stacks values sharing an x, upwards for positive and downwards for negative ones, both from
// zero. Values 3, -2 and 4 get the bands 0 to 3, 0 to -2 and 3 to 7. Points stack only when their
// x is exactly equal, and the pointers must not be null.
StackedSegments stackSeries(const std::vector<const ChartPoints *> &series, bool percent)
{
    StackedSegments result;
    result.bottom.resize(series.size());
    result.top.resize(series.size());
    // Sums of absolute values per x, for the shares.
    std::map<double, double> absoluteSums;
    // Shares need the full sum at an x before the first band is placed, hence a pass of its own.
    if (percent) {
        for (const auto *points : series)
            for (const ChartPoint &p : *points)
                if (hasValue(p.x) && hasValue(p.y))
                    absoluteSums[p.x] += std::abs(p.y);
    }
    std::map<double, double> positiveTops;
    std::map<double, double> negativeTops;
    for (size_t s = 0; s < series.size(); ++s) {
        const ChartPoints &points = *series[s];
        // The results keep the shape of the input, one entry per point, and points without a value
        // stay kNoValue.
        result.bottom[s].assign(points.size(), kNoValue);
        result.top[s].assign(points.size(), kNoValue);
        for (size_t i = 0; i < points.size(); ++i) {
            const ChartPoint &p = points[i];
            if (!hasValue(p.x) || !hasValue(p.y))
                continue;
            double value = p.y;
            if (percent) {
                // Shares are of the absolute sum and keep their sign: 3, -1 and 4 add up to 8 and
                // become 37.5, -12.5 and 50. Where all values are zero, the share is 0 and not a
                // division by zero.
                const double sum = absoluteSums[p.x];
                value = sum > 0 ? value / sum * 100.0 : 0.0;
            }
            // A reference into the running total, which starts at zero for a new x. Raising it
            // makes this band's top the next band's bottom.
            double &base = value < 0 ? negativeTops[p.x] : positiveTops[p.x];
            result.bottom[s][i] = base;
            base += value;
            result.top[s][i] = base;
        }
    }
    return result;
}

namespace {

// Natural cubic spline through one run of points with strictly increasing x.
void appendSplineRun(const std::vector<QPointF> &run, int samples, std::vector<QPointF> &out)
{
    const size_t n = run.size();
    // Two points make a straight line and need no curve, so short runs are copied as they are.
    if (n < 3) {
        out.insert(out.end(), run.begin(), run.end());
        return;
    }
    // Second derivatives (Thomas algorithm), zero at both ends.
    std::vector<double> h(n - 1), alpha(n), l(n), mu(n), z(n), c(n), b(n - 1), d(n - 1);
    // Strictly increasing x keeps these widths above zero; they are divided by below. The vectors
    // start out as zeros, and the curve's flat ends rely on that for the first and last entries
    // that no loop sets.
    for (size_t i = 0; i + 1 < n; ++i)
        h[i] = run[i + 1].x() - run[i].x();
    for (size_t i = 1; i + 1 < n; ++i)
        alpha[i] = 3.0 / h[i] * (run[i + 1].y() - run[i].y()) - 3.0 / h[i - 1] * (run[i].y() - run[i - 1].y());
    l[0] = 1;
    // Forward elimination: each row uses the results of the row before, so the order cannot
    // change.
    for (size_t i = 1; i + 1 < n; ++i) {
        l[i] = 2 * (run[i + 1].x() - run[i - 1].x()) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }
    l[n - 1] = 1;
    // Back substitution from the second last point down to the first. The decrement sits in the
    // condition because the index is unsigned and could never fall below zero.
    for (size_t j = n - 1; j-- > 0;) {
        c[j] = z[j] - mu[j] * c[j + 1];
        b[j] = (run[j + 1].y() - run[j].y()) / h[j] - h[j] * (c[j + 1] + 2 * c[j]) / 3;
        d[j] = (c[j + 1] - c[j]) / (3 * h[j]);
    }
    for (size_t j = 0; j + 1 < n; ++j) {
        // Sample 0 is the point itself, and the segment's end is left to the next segment. Three
        // points with 4 samples give 2 * 4 points, plus the last one added after the loop.
        for (int k = 0; k < samples; ++k) {
            const double t = h[j] * k / samples;
            out.emplace_back(run[j].x() + t, run[j].y() + b[j] * t + c[j] * t * t + d[j] * t * t * t);
        }
    }
    out.push_back(run.back());
}

}  // namespace

// Splits the points into runs at missing y values and smooths each run separately, so that a curve
// never bridges a gap.
std::vector<QPointF> splinePolyline(const std::vector<QPointF> &points, int samplesPerSegment)
{
    // The sample count is a divisor in the spline; with 1 the result is just the points
    // themselves.
    samplesPerSegment = std::max(1, samplesPerSegment);
    std::vector<QPointF> out;
    std::vector<QPointF> run;
    auto flush = [&] {
        if (run.empty())
            return;
        // Between two runs goes a point without a y, which marks the break. None is placed before
        // the first run.
        if (!out.empty())
            out.emplace_back(run.front().x(), kNoValue);
        appendSplineRun(run, samplesPerSegment, out);
        run.clear();
    };
    for (const QPointF &p : points) {
        // A point without an x is dropped without ending the run, unlike one without a y.
        if (!hasValue(p.x()))
            continue;
        if (!hasValue(p.y())) {
            flush();
            continue;
        }
        // Keeps x strictly increasing within a run, as the spline requires. From x values 1, 2, 2,
        // 1.5, 3 it keeps 1, the second 2, and 3.
        if (!run.empty() && p.x() <= run.back().x()) {
            if (p.x() == run.back().x())
                run.back() = p;   // one point per x: the later one
            continue;
        }
        run.push_back(p);
    }
    flush();
    return out;
}

// Fits a straight line by least squares and returns its ends at the smallest and largest x. Points
// may come in any order. Fewer than two valid points, or all at one x, give no line.
std::optional<std::pair<QPointF, QPointF>> linearTrend(const std::vector<QPointF> &points)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    double minX = 0, maxX = 0;
    int n = 0;
    for (const QPointF &p : points) {
        if (!hasValue(p.x()) || !hasValue(p.y()))
            continue;
        if (n == 0)
            minX = maxX = p.x();
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        ++n;
    }
    if (n < 2 || minX == maxX)
        return std::nullopt;
    // Centre x for precision: dates are ~1.7e12.
    const double cx = minX;
    // A second pass, because the sums need the smallest x, known only after the first.
    for (const QPointF &p : points) {
        if (!hasValue(p.x()) || !hasValue(p.y()))
            continue;
        const double x = p.x() - cx;
        sx += x;
        sy += p.y();
        sxx += x * x;
        sxy += x * p.y();
    }
    // Points (0, 1), (1, 3) and (2, 5) give 3 * 5 - 3 * 3 = 6 here, then slope (3 * 13 - 3 * 9) /
    // 6 = 2 and intercept (9 - 2 * 3) / 3 = 1.
    const double denominator = n * sxx - sx * sx;
    if (denominator == 0)
        return std::nullopt;
    const double slope = (n * sxy - sx * sy) / denominator;
    const double intercept = (sy - slope * sx) / n;
    // As x was shifted by the smallest x, the intercept is already the height at the left end.
    return std::make_pair(QPointF(minX, intercept), QPointF(maxX, intercept + slope * (maxX - cx)));
}

// Averages each valid point with the ones before it and places the result at the last x of the
// window. With period 3, the values 1, 2, 3, 4 give 2 at the third point and 3 at the fourth. The
// window counts points, not x distance, so missing values do not shorten it.
std::vector<QPointF> movingAverage(const std::vector<QPointF> &points, int period)
{
    std::vector<QPointF> valid;
    for (const QPointF &p : points)
        if (hasValue(p.x()) && hasValue(p.y()))
            valid.push_back(p);
    std::vector<QPointF> out;
    period = std::max(1, period);
    // Fewer points than one window give an empty result, not a partial average.
    if (int(valid.size()) < period)
        return out;
    double sum = 0;
    for (size_t i = 0; i < valid.size(); ++i) {
        // A running sum adds the new value and takes off the one that left the window, so the cost
        // does not grow with the period.
        sum += valid[i].y();
        if (i >= size_t(period))
            sum -= valid[i - period].y();
        if (i + 1 >= size_t(period))
            out.emplace_back(valid[i].x(), sum / period);
    }
    return out;
}

// Finds the smallest gap between different x values by sorting a copy and comparing neighbours:
// 10, 1, 3, 3 has the gaps 2, 0 and 7 and gives 2.
double smallestXStep(const ChartPoints &points, double fallback)
{
    std::vector<double> xs;
    xs.reserve(points.size());
    for (const ChartPoint &p : points)
        if (hasValue(p.x))
            xs.push_back(p.x);
    std::sort(xs.begin(), xs.end());
    double step = 0;
    for (size_t i = 1; i < xs.size(); ++i) {
        // Zero gaps come from repeated x values and are ignored; a step of 0 means that none has
        // been found yet.
        const double d = xs[i] - xs[i - 1];
        if (d > 0 && (step == 0 || d < step))
            step = d;
    }
    // With fewer than two different x values there is no gap, and the caller's fallback is
    // returned.
    return step > 0 ? step : fallback;
}

}  // namespace zavoriz
