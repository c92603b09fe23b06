#pragma once

#include "data/search/sleep_session_search_result.h"
#include "sleep/sleep_model.h"
#include "sleep/sleep_workbench_data.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The sleeps of one calendar day (local midnight to 23:59:59): with integration "oura", "polar"
// or "garmin" that provider's, without one the Oura sleeps, then the Polar and the Garmin ones;
// any other integration gives none.
QFuture<std::vector<Sleep>> getSleepForDate(ZavorizDatabase &database, const QDate &day,
                                            const std::optional<QString> &integration = std::nullopt);
// The same for a range; longSleepOnly keeps only Oura sleeps of type "long_sleep".
QFuture<std::vector<Sleep>> getSleepForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                             const std::optional<QString> &integration = std::nullopt,
                                             bool longSleepOnly = false);
// One sleep by id: with an integration (without regard to case) that provider's row; without
// one Polar, then Oura, then Garmin. A Polar id may end with "-polar".
QFuture<std::optional<Sleep>> getSleepById(ZavorizDatabase &database, const QString &id,
                                           const std::optional<QString> &integration = std::nullopt);
// The listed sleeps prepared for the workbench: Oura, then Polar ("-polar" ids), then Garmin.
QFuture<std::vector<SleepWorkbenchData>> getSleepForWorkbench(ZavorizDatabase &database, const QStringList &ids);
// Every stored Oura, Polar and Garmin sleep as a search result, newest day first (the sleep
// explorer's list). Reads only the columns a result holds, never the sample series.
QFuture<std::vector<SleepSessionSearchResult>> getSleepSearchResults(ZavorizDatabase &database);
// For flat Sleep keys ("hr_average", ...) their average over the sleeps of the last 28 days
// (absent, text and non-finite values skipped; no values give 0).
QFuture<ValueMap> getAverageForSleepFields(ZavorizDatabase &database, const QStringList &keys,
                                           const QDateTime &now = QDateTime::currentDateTime());

} // namespace zavoriz
