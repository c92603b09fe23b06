#pragma once

#include "core/value.h"
#include "core/zone_bounds.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>

namespace zavoriz {

class ZavorizDatabase;

// Query rows of the sessions whose start lies from `from` to `to` plus one day, newest first,
// for the metric pipeline and the calendars. Reads only the columns the variable strings name:
// each row has "<integration>.training.<metric>" values ("training.<metric>" without
// integration), "device.name"/"device.model"/"device.manufacturer" when the session has a
// device, hr_zone_<n>, pace_max and pace_zone_<n> from lap samples when asked for,
// "crumbTrailLocations" (a list of {"lat", "lng", "time"}, possibly empty) and "domainType".
// With no integrations given they are taken from the variables ("polar", "garmin"). A
// malformed sample item is logged and skipped. With `combinePerDay` the rows come combined per
// local day, exactly as combineRowsPerDay gives them, without a row per session in between.
QFuture<ValueList> getTrainingSessionsForRangeMap(ZavorizDatabase &database, const QDateTime &from,
                                                  const QDateTime &to, const TrainingZones &zones,
                                                  const QStringList &integrations = {},
                                                  const QStringList &variables = {},
                                                  bool combinePerDay = false);

} // namespace zavoriz
