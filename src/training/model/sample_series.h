#pragma once

// SampleSeries lives in core/ (sleep and training both use it).
#include "core/sample_series.h"
