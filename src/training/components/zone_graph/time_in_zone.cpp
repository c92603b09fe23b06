/*
 * Turns the time spent in each zone into bars ready to draw, and a bar's time into text. The three
 * public functions differ only in the label they pass to the shared zoneBars(), which looks up
 * each zone's time by name and works out its share of the session; zoneTimeText() then formats a
 * finished bar.
 */
#include "training/components/zone_graph/time_in_zone.h"

#include "utils/util.h"

#include <chrono>

namespace zavoriz {

namespace {

// Cuts off fractions rather than rounding: 59.9 s gives 59.
qint64 wholeSeconds(TrainingDuration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

// Gives one bar per zone, in the order of zones; times in the map under other names are left out.
// With 750 s in a zone of a 3000 s session the share is 25.0.
template <typename Zone, typename Label>
std::vector<ZoneBar> zoneBars(const ZoneDurations &durations, TrainingDuration total, const std::vector<Zone> &zones,
                              Label label)
{
    const qint64 totalSeconds = wholeSeconds(total);
    std::vector<ZoneBar> bars;
    bars.reserve(zones.size());
    for (const Zone &zone : zones) {
        const TrainingDuration *found = durations.find(zone.name);
        ZoneBar bar{zone.name, label(zone), found ? *found : TrainingDuration{0}, 0.0};
        if (totalSeconds != 0)
            bar.percentage = double(wholeSeconds(bar.duration)) / double(totalSeconds) * 100.0;
        bars.push_back(bar);
    }
    return bars;
}

} // namespace

std::vector<ZoneBar> heartRateZoneBars(const ZoneDurations &durations, TrainingDuration total,
                                       const std::vector<HeartRateZone> &zones)
{
    return zoneBars(durations, total, zones, [](const HeartRateZone &z) {
        return QStringLiteral("%1 (%2-%3)").arg(z.name).arg(z.lowerBound).arg(z.upperBound);
    });
}

std::vector<ZoneBar> paceZoneBars(const ZoneDurations &durations, TrainingDuration total,
                                  const std::vector<PaceZone> &zones)
{
    return zoneBars(durations, total, zones, [](const PaceZone &z) {
        return QStringLiteral("%1 (%2-%3)").arg(z.name, QString::number(z.lowerBound, 'f', 1),
                                                QString::number(z.upperBound, 'f', 1));
    });
}

std::vector<ZoneBar> powerZoneBars(const ZoneDurations &durations, TrainingDuration total,
                                   const std::vector<PowerZone> &zones)
{
    // Bounds are shown as percentages without decimals. No digit follows the last % sign, so arg()
    // leaves it in the text: 55 and 75 give "(55-75%)".
    return zoneBars(durations, total, zones, [](const PowerZone &z) {
        return QStringLiteral("%1 (%2-%3%)").arg(z.name, QString::number(z.lowerBound, 'f', 0),
                                                 QString::number(z.upperBound, 'f', 0));
    });
}

// A share of 33.33 reads 33.3% for power and 33% otherwise.
QString zoneTimeText(const ZoneBar &bar, ZoneGraphKind kind)
{
    const QString time = prettyFormat(bar.duration);
    if (kind == ZoneGraphKind::Power)
        return QStringLiteral("%1 (%2%)").arg(time, QString::number(bar.percentage, 'f', 1));
    return QStringLiteral("%1  %2%").arg(time, QString::number(bar.percentage, 'f', 0));
}

} // namespace zavoriz
