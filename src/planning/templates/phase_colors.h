#pragma once

#include "planning/templates/workout_enums.h"

#include <QColor>

namespace zavoriz {

// The colour of a step's intensity class at an opacity: warm-up green, active blue, rest grey,
// cool-down purple (primary Material shades). The template graph's bands and legend and the
// phase editor's headers use it.
QColor getPhaseIntensityClassColor(IntensityClass intensityClass, double opacity = 0.2);

}  // namespace zavoriz
