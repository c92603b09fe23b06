#pragma once

#include "core/value.h"
#include "data/tables/garmin_sleep.h"
#include "sleep/sleep_model.h"

#include <QFuture>

#include <optional>

namespace zavoriz {

class Connection;
class ZavorizDatabase;

// A Garmin sleep row as a Sleep. Map columns that cannot be decoded are logged and left empty.
Sleep sleepFromGarmin(const GarminSleep &row);
// A Garmin stage word ("LIGHT", "Deep", "rem", ...) without regard to case; others are awake.
SleepPhase garminSleepPhaseFromString(const QString &text);

// The row of a Garmin sleep summary; throws RecordReadError for a missing or mistyped required key.
GarminSleep garminSleepFromJson(const Value &summary);
// The sync saver: replaces the row of the same summary id and gives the row as stored.
QFuture<GarminSleep> saveGarminSleepEntityFromJson(ZavorizDatabase &database, const Value &summary);
// The archive saver: updates every column of the row of the same summary id.
QFuture<void> saveGarminSleepEntityFromJsonSimple(ZavorizDatabase &database, const Value &summary);
// The same on the writer's connection, inside the caller's transaction; throws what the future
// fails with.
void saveGarminSleepEntityFromJsonSimple(Connection &connection, const Value &summary);
QFuture<std::optional<GarminSleep>> getGarminSleepById(ZavorizDatabase &database, const QString &summaryId);

// Merges an HRV file's "hrvValues" into a sleep summary: "hrvSamples" takes the object, and
// "hrvAverage" (rounded), "hrvMin" and "hrvMax" the statistics of its numbers, each truncated.
// Throws RecordReadError when "hrvValues" is no object.
void mergeGarminHrvIntoSleep(Value &summary, const Value &hrvFile);

} // namespace zavoriz
