#pragma once

#include "core/value.h"
#include "core/zone_bounds.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace zavoriz {

// Whole seconds spent in each heart-rate or pace zone, from timestamped samples. Stateless free
// functions; any thread.
//
// A sample record is a map {"timestamp": date-time text as the lap columns store it,
// "value": integer bpm (heart rate) or real km/h (speed)}. The samples are sorted by their
// timestamp text; the time between two readable samples goes to the zone of the earlier one,
// each interval truncated to whole seconds. Unreadable samples are skipped silently.

std::vector<qint64> calculateHrZoneDurations(const ValueList &samples,
                                             const std::vector<HrZoneBounds> &zones);
// With `miles` the speeds are converted to mph before the pace (min/mile) is compared.
std::vector<qint64> calculatePaceZoneDurations(const ValueList &samples,
                                               const std::vector<PaceZoneBounds> &zones, bool miles);

// The zone with the smallest lower bound / the largest upper bound; a later zone wins a tie.
// The list must not be empty.
const HrZoneBounds &lowestBoundaryZone(const std::vector<HrZoneBounds> &zones);
const HrZoneBounds &highestBoundaryZone(const std::vector<HrZoneBounds> &zones);
const PaceZoneBounds &lowestBoundaryPaceZone(const std::vector<PaceZoneBounds> &zones);
const PaceZoneBounds &highestBoundaryPaceZone(const std::vector<PaceZoneBounds> &zones);

// Parses the time of a sample: "yyyy-MM-dd HH:mm:ss.zzz" and the ISO-8601 forms (a "T" or a
// blank, optional seconds and fraction up to microseconds, optional "Z" or a numeric offset).
// Without a zone the time is local (a local time, or in the local zone's fixed offset of that
// hour; either prints its local fields and has no "Z"), with one it is UTC. Nullopt when it does
// not parse.
std::optional<QDateTime> parseSampleTime(QStringView text);
// The same with the instant's milliseconds since the epoch, found without a second clock lookup.
struct SampleInstant {
    QDateTime time;
    qint64 msecs = 0;
};
std::optional<SampleInstant> parseSampleInstant(QStringView text);
// Only the instant's milliseconds since the epoch: no date-time object is made (the sample
// readers call it once per sample).
std::optional<qint64> parseSampleMsecs(QStringView text);
std::optional<qint64> parseSampleMsecs(std::string_view text); // the same over UTF-8 bytes

} // namespace zavoriz
