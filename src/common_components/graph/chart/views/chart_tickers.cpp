#include "common_components/graph/chart/views/chart_tickers.h"

#include "common_components/graph/chart/chart_math.h"

#include <QDateTime>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace chart_view_internal {

namespace {

// How many labels of this axis fit along its length.
int fittingTickCount(const QCPAxis *axis, const QString &sampleLabel)
{
    const QFontMetricsF metrics(axis->tickLabelFont());
    const bool horizontal = axis->orientation() == Qt::Horizontal;
    const double length = horizontal ? axis->axisRect()->width() : axis->axisRect()->height();
    double extent = horizontal ? metrics.horizontalAdvance(sampleLabel) + 12 : metrics.height() * 2.2;
    if (horizontal && std::abs(axis->tickLabelRotation()) > 1)
        extent = std::max(metrics.height() * 1.6,
                          extent * std::abs(std::cos(axis->tickLabelRotation() * M_PI / 180.0)));
    return std::max(2, int(length / std::max(extent, 8.0)));
}

// How many labels of a horizontal axis stand side by side without one covering the next.
// Turned labels are parallel strips: two clear each other once they are their height apart
// across the text, or once the first ends before the next begins along the axis.
int clearTickCount(const QCPAxis *axis, const QString &sampleLabel)
{
    const double rotation = std::abs(axis->tickLabelRotation()) * M_PI / 180.0;
    if (axis->orientation() != Qt::Horizontal || rotation * 180.0 / M_PI <= 1)
        return fittingTickCount(axis, sampleLabel);
    const QFontMetricsF metrics(axis->tickLabelFont());
    const double height = metrics.height();
    const double across = (height + 2) / std::sin(rotation);
    const double along =
        (metrics.horizontalAdvance(sampleLabel) + 4) * std::cos(rotation) + height * std::sin(rotation);
    const double extent = std::max(std::min(across, along), 8.0);
    return std::max(2, int(axis->axisRect()->width() / extent) + 1);
}

// How many multiples of `step` lie within the range, bounds included (as the ticks are placed).
int ticksInside(const QCPRange &range, double step)
{
    const double eps = 1e-9;
    return std::max(0, int(std::floor(range.upper / step + eps) - std::ceil(range.lower / step - eps)) + 1);
}

} // namespace

KitDateTicker::KitDateTicker(QCPAxis *axis, ChartAxis config, DataRange dataRange)
    : m_axis(axis), m_config(std::move(config)), m_dataRange(std::move(dataRange))
{
    m_formatter.pattern = m_config.labelFormat.isEmpty() ? QStringLiteral("MMM dd") : m_config.labelFormat;
    m_formatter.locale = m_config.labelLocaleName.isEmpty() ? QLocale() : QLocale(m_config.labelLocaleName);
}

void KitDateTicker::generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                             QVector<double> *subTicks, QVector<QString> *tickLabels)
{
    const QString sample = label(range.center());
    const int fitting = fittingTickCount(m_axis, sample);
    // The room a plot offset keeps at each end is no time of the data: ticks count from the
    // data's first moment (a session's chart labels its start, not a minute before it).
    QCPRange ticked = range;
    if (const std::optional<QCPRange> data = m_dataRange ? m_dataRange() : std::nullopt)
        ticked = QCPRange(std::max(range.lower, data->lower), std::min(range.upper, data->upper));
    const std::vector<double> found =
        dateTicks(ticked.lower, ticked.upper, m_config.intervalType, m_config.interval, fitting);
    ticks.clear();
    // An automatic step may be finer than the labels write (seconds under a clock of hours and
    // minutes): a tick whose label repeats the one before it is left out, so no two read the same.
    QString previous;
    for (double tick : found) {
        if (m_config.interval <= 0) {
            QString text = label(tick);
            if (!ticks.isEmpty() && text == previous)
                continue;
            previous = std::move(text);
        }
        ticks.push_back(tick);
    }
    if (subTicks)
        subTicks->clear();
    if (tickLabels) {
        tickLabels->clear();
        // A fixed interval can give more ticks than labels fit: then every n-th tick keeps
        // its label (the others keep their grid line).
        const int clear = m_config.hideOverlappingLabels ? clearTickCount(m_axis, sample) : 0;
        const qsizetype every =
            m_config.hideOverlappingLabels && ticks.size() > clear ? (ticks.size() + clear - 1) / clear : 1;
        for (qsizetype i = 0; i < ticks.size(); ++i)
            tickLabels->push_back(i % every == 0 ? label(ticks[i]) : QString());
    }
}

QString KitDateTicker::label(double ms) const
{
    if (m_config.labelFormatter)
        return m_config.labelFormatter(ms);
    return m_formatter.format(QDateTime::fromMSecsSinceEpoch(qint64(ms)));
}

KitNumberTicker::KitNumberTicker(QCPAxis *axis, std::function<QString(double)> formatter,
                                 std::vector<double> steps)
    : m_axis(axis), m_formatter(std::move(formatter)), m_steps(std::move(steps))
{
}

void KitNumberTicker::generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                               QVector<double> &ticks, QVector<double> *subTicks,
                               QVector<QString> *tickLabels)
{
    setTickCount(
        std::clamp(fittingTickCount(m_axis, getTickLabel(range.upper, locale, formatChar, precision)), 2, 8));
    QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
}

double KitNumberTicker::getTickStep(const QCPRange &range)
{
    // A step gives at most span / step + 1 labels.
    const double span = range.size();
    auto fits = [&](double step) { return step > 0 && span / step + 1 <= tickCount() + 1e-9; };
    // A step that fits may still put every multiple outside a short range (a step of 60 on
    // 121..179): the axis would then show no label at all. Such a step gives way to a smaller
    // one until a multiple lies inside; one or two labels cannot crowd the axis.
    auto withOneInside = [&](double step) {
        for (int guard = 0; guard < 8 && ticksInside(range, step) == 0; ++guard)
            step /= 2;
        return step;
    };
    if (!m_steps.empty()) {
        // Only the axis' own steps (and doublings of its largest) are used.
        auto named = std::find_if(m_steps.begin(), m_steps.end(), fits);
        if (named == m_steps.end()) {
            double step = m_steps.back();
            while (!fits(step))
                step *= 2;
            while (step > m_steps.back() && ticksInside(range, step) == 0)
                step /= 2;
            if (step > m_steps.back())
                return step;
            named = m_steps.end() - 1;
        }
        while (named != m_steps.begin() && ticksInside(range, *named) == 0)
            --named;
        return *named;
    }
    // QCustomPlot rounds its step to a readable one, which may give more labels than asked.
    double step = QCPAxisTicker::getTickStep(range);
    for (int guard = 0; guard < 64 && !fits(step); ++guard)
        step = cleanMantissa(step * 1.5) > step ? cleanMantissa(step * 1.5) : step * 2;
    return withOneInside(step);
}

QString KitNumberTicker::getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision)
{
    if (std::abs(tick) < 1e-12)
        tick = 0;
    if (m_formatter)
        return m_formatter(tick);
    return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
}

void KitCategoryTicker::generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                                 QVector<double> *subTicks, QVector<QString> *tickLabels)
{
    ticks.clear();
    if (subTicks)
        subTicks->clear();
    if (tickLabels)
        tickLabels->clear();
    const int first = std::max(0, int(std::ceil(range.lower)));
    const int last = std::min(int(m_categories.size()) - 1, int(std::floor(range.upper)));
    if (last < first)
        return;
    QString longest;
    for (int i = first; i <= last; ++i)
        if (m_categories[i].size() > longest.size())
            longest = m_categories[i];
    const int fit = m_thinOut ? fittingTickCount(m_axis, longest) : last - first + 1;
    const int step = std::max(1, int(std::ceil(double(last - first + 1) / fit)));
    for (int i = first; i <= last; i += step) {
        ticks.push_back(i);
        if (tickLabels)
            tickLabels->push_back(m_categories[i]);
    }
}

} // namespace chart_view_internal

} // namespace zavoriz
