#pragma once

#include <QByteArray>

#include <cstdint>

// Builds TCX activity files as Garmin Connect exports them, for the import tests.
namespace tcxwrite {

// A run starting at `startMs` (Unix ms) of `seconds` one-second trackpoints with the heart rate
// only (no position, power, cadence or speed) and a lap every `lapSeconds`: the TCX file of a run
// that was recorded as a FIT file.
QByteArray heartRateRun(int64_t startMs, int seconds, int lapSeconds);

} // namespace tcxwrite
