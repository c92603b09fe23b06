/*
 * Maps an intensity class to a fixed RGB colour and applies the caller's opacity as its alpha, so
 * the default 0.2 gives a faint tint.
 */
#include "planning/templates/phase_colors.h"

namespace zavoriz {

QColor getPhaseIntensityClassColor(IntensityClass intensityClass, double opacity)
{
    QColor color;
    switch (intensityClass) {
    case IntensityClass::WarmUp: color = QColor(0x4C, 0xAF, 0x50); break;
    case IntensityClass::Active: color = QColor(0x21, 0x96, 0xF3); break;
    case IntensityClass::Rest: color = QColor(0x9E, 0x9E, 0x9E); break;
    case IntensityClass::CoolDown: color = QColor(0x9C, 0x27, 0xB0); break;
    }
    color.setAlphaF(float(opacity));
    return color;
}

}  // namespace zavoriz
