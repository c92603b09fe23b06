/*
 * Turns typed range texts or a chosen zone index into an IntensityTarget, or into nothing when the
 * input describes none. Range units go through parseTypedNumber and need just one bound. Zone
 * units copy the bounds out of the athlete's settings, so a target already built does not follow
 * later changes to the zones.
 */
#include "planning/templates/intensity_target_builder.h"

#include <cmath>

namespace zavoriz {

std::optional<double> parseTypedNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<IntensityTarget> IntensityTargetBuilder::buildTarget(IntensityUnit targetType, const QString &minText,
                                                                   const QString &maxText, std::optional<int> heartRateZone,
                                                                   std::optional<int> paceZone, const AthleteSettings *athlete)
{
    switch (targetType) {
    case IntensityUnit::HeartRate:
    case IntensityUnit::Pace:
    case IntensityUnit::Power: {
        const std::optional<double> min = parseTypedNumber(minText);
        const std::optional<double> max = parseTypedNumber(maxText);
        if (!min && !max)
            return std::nullopt;
        // "140" with an empty maximum gives value 140, minimum 140 and no maximum. Bounds are not
        // sorted: 160 and 140 stay in the order typed.
        return IntensityTarget{targetType, min ? *min : *max, min, max};
    }
    case IntensityUnit::HeartRateZone: {
        // The pointer and the optional are tested before anything dereferences them; with five
        // zones, indexes 0 to 4 pass.
        if (!athlete || !heartRateZone || *heartRateZone < 0 || size_t(*heartRateZone) >= athlete->heartRateZones.size())
            return std::nullopt;
        const HeartRateZone &z = athlete->heartRateZones[size_t(*heartRateZone)];
        return IntensityTarget{IntensityUnit::HeartRateZone, double(*heartRateZone), double(z.lowerBound), double(z.upperBound)};
    }
    case IntensityUnit::PaceZone: {
        if (!athlete || !paceZone || *paceZone < 0 || size_t(*paceZone) >= athlete->paceZones.size())
            return std::nullopt;
        const PaceZone &z = athlete->paceZones[size_t(*paceZone)];
        return IntensityTarget{IntensityUnit::PaceZone, double(*paceZone), z.upperBound, z.lowerBound};
    }
    case IntensityUnit::PercentOfThresholdHr:
    case IntensityUnit::Rpe:
    case IntensityUnit::None: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zavoriz
