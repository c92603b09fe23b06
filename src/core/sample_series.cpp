/*
 * Compiles once the series and zone-map kinds that the header declares as extern templates.
 */
#include "core/sample_series.h"

namespace zavoriz {

template class SampleSeries<qint64>;
template class SampleSeries<double>;
template class SampleSeries<GeoPosition>;
template class ZoneMap<std::chrono::microseconds>;
template class ZoneMap<double>;

} // namespace zavoriz
