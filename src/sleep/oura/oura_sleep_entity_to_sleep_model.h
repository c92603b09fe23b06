#pragma once

#include "data/tables/oura_sleep.h"
#include "sleep/sleep_model.h"

namespace zavoriz {

// An Oura row as a Sleep. With processSamples the heart-rate and HRV series and the five-minute
// phases are decoded (a "null" piece and a heart rate of 255 give no sample and count for no
// extreme). Throws RecordReadError when the row's day is not a date.
Sleep sleepFromOura(const OuraSleep &row, bool processSamples = true);

} // namespace zavoriz
