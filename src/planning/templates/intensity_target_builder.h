#pragma once

#include "planning/templates/training_session_template.h"
#include "settings/athlete_settings/athlete_settings.h"

#include <QString>

#include <optional>

namespace zavoriz {

// Builds the intensity target of a phase from what its inputs hold. Heart rate, pace and power
// take the minimum and maximum texts (a text that is empty or no number counts as missing;
// value is the minimum, else the maximum; pace texts are seconds per kilometre); a zone target
// takes the zero-based index of one of the athlete's zones (a pace zone's minValue is its upper
// bound, maxValue its lower bound). Every other kind, and a zone index the athlete lacks, gives
// no target. Pure; any thread.
struct IntensityTargetBuilder {
    static std::optional<IntensityTarget> buildTarget(IntensityUnit targetType, const QString &minText,
                                                      const QString &maxText, std::optional<int> heartRateZone,
                                                      std::optional<int> paceZone, const AthleteSettings *athlete);
};

// A typed number (C locale, surrounding blanks allowed); none for empty or other text.
std::optional<double> parseTypedNumber(const QString &text);

}  // namespace zavoriz
