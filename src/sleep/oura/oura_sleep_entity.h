#pragma once

#include "core/value.h"
#include "sleep/sleep_model.h"

#include <QDateTime>
#include <QFuture>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The Oura sleeps whose bedtime end lies between start and one day after end (with
// longSleepOnly only "long_sleep"), newest bedtime start first, with their samples. One select;
// the rows are converted on a worker. A row that cannot be converted is logged by id and left out.
QFuture<std::vector<Sleep>> getOuraSleepForRange(ZavorizDatabase &database, const QDateTime &start,
                                                 const QDateTime &end, bool longSleepOnly = false);
// The Oura sleep of that id, or none; a row that cannot be converted fails the future.
QFuture<std::optional<Sleep>> getOuraSleepById(ZavorizDatabase &database, const QString &id);

// Stores one merged Oura sleep period (the period with its day's summary), replacing a stored
// period of the same id in every column. A missing or mistyped required key fails the future
// with RecordReadError and writes nothing.
QFuture<void> saveOuraSleepJson(ZavorizDatabase &database, const Value &period);

} // namespace zavoriz
