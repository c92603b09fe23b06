#pragma once

#include "core/value.h"
#include "data/tables/polar_sleep.h"
#include "sleep/sleep_model.h"

#include <QDateTime>
#include <QFuture>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The Polar nights whose date (the night's own day) lies between the dates of start and end,
// newest start first. A row that cannot be converted is logged by its date and left out.
QFuture<std::vector<Sleep>> getPolarSleepForRange(ZavorizDatabase &database, const QDateTime &start,
                                                  const QDateTime &end);
// The night of that date ("yyyy-MM-dd"; a trailing "-polar" is ignored), or none; a row that
// cannot be converted fails the future.
QFuture<std::optional<Sleep>> getPolarSleepById(ZavorizDatabase &database, const QString &id);

// Stores one merged Polar night (the night with its nightly recharge), replacing a stored night
// of the same date in every column. A missing or mistyped required key fails the future with
// RecordReadError and writes nothing.
QFuture<void> savePolarSleepJson(ZavorizDatabase &database, const Value &night);
// The row of a merged night; throws RecordReadError.
PolarSleep polarSleepFromJson(const Value &night);

// The row of a Sleep built by the archive import; throws RecordReadError for an extra of the
// wrong type. Series are keyed "HH:mm", or "HH:mm:ss" where a sample has seconds.
PolarSleep polarSleepFromSleepModel(const Sleep &sleep);
// Inserts the row, replacing a stored night with override, else leaving it untouched.
QFuture<void> savePolarEntity(ZavorizDatabase &database, const PolarSleep &row, bool override);
// Stores a Polar Sleep of the archive import; any other integration fails with
// "Unknown sleep integration: <name>".
QFuture<void> saveSleep(ZavorizDatabase &database, const Sleep &sleep, bool override);

} // namespace zavoriz
