#pragma once

#include "core/value.h"
#include "data/tables/garmin_daily_activity.h"

#include <QFuture>

namespace zavoriz {

class Connection;
class ZavorizDatabase;

// The row of one Garmin daily summary (the string-keyed map of the archive import and the
// provider's JSON). Throws RecordReadError for a missing or mistyped id or date, a date that
// does not parse, or a real where an integer is read.
GarminDailyActivity garminDailyActivityFromJson(const Value &summary);

// Inserts the row, updating every column of a stored row of the same summary id, and gives the
// row as stored. Fails with RecordReadError or the database's error.
QFuture<GarminDailyActivity> saveGarminActivitySummaryJson(ZavorizDatabase &database, const Value &summary);
// The same on the writer's connection, inside the caller's transaction; throws what the future
// fails with.
GarminDailyActivity saveGarminActivitySummaryJson(Connection &connection, const Value &summary);
// Stores the row as saveGarminActivitySummaryJson does, without reading it back (a save of many
// days that wants no row in return).
void storeGarminActivitySummaryJson(Connection &connection, const Value &summary);

} // namespace zavoriz
