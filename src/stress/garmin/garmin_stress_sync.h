#pragma once

#include "activity/garmin/garmin_daily_sync.h"
#include "core/value.h"
#include "data/tables/garmin_stress_entity.h"

#include <QFuture>
#include <QList>

namespace zavoriz {

// The row of one stress-details summary: "summaryId", "calendarDate" (local midnight),
// "startTimeInSeconds" and "startTimeOffsetInSeconds" are required; the two series are kept as
// compact JSON ("null" when absent). Throws ProviderDocumentError.
GarminStressEntity garminStressEntityFromJson(const Value &summary);

// Stores the summary's row, replacing a stored row of the same id whole; gives the row stored.
QFuture<GarminStressEntity> saveGarminStressEntityFromJson(ZavorizDatabase &database, const Value &summary);

// Downloads and stores each stress file in order; a file that fails is logged ("Error processing
// Garmin stress file ...") and the next follows. Never fails.
QFuture<void> syncGarminStressData(const QList<GarminZavorizFileInfo> &files, GarminDailySyncServices services);

}  // namespace zavoriz
