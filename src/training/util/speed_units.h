#pragma once

namespace zavoriz {

// The training tables hold every speed in km/h, whatever the source: importers whose source
// gives metres per second (FIT enhanced_speed, TCX Speed, lap averages) convert with this before
// they build the model, so a session of any source reads back the same speed and pace.
constexpr double metresPerSecondToKmh(double metresPerSecond)
{
    return metresPerSecond * 3.6;
}

} // namespace zavoriz
