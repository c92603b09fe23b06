#pragma once

#include "activity/continuous_hr_data.h"
#include "activity/oura/oura_activity_sync.h"
#include "core/value.h"
#include "data/result.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

// GET <proxy>/v2/usercollection/heartrate?start_datetime=<start's midnight>&end_datetime=<end>
// (local "yyyy-MM-ddTHH:mm:ss", "+" as "%2B"): the "data" list (none: empty, with a warning).
// Another status or a failed request gives Failure with the user message of its code and tells
// services.onOuraError; an answer of another shape gives "Failed to fetch Oura heart rate data".
QFuture<Result<ValueList>> fetchOuraContinuousHrForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                                         const QDateTime &end, const QString &token);

// One record per day of the samples ("timestamp", "bpm"), days in order of first appearance: the
// day is the timestamp's UTC date when it carries a zone or offset, else its local date; the
// stored instants are the samples' own. A sample whose timestamp does not parse or whose bpm is
// not an integer is logged and left out.
std::vector<ContinuousHrData> convertOuraHrDataToContinuousHrData(const ValueList &samples);

// One chunk of the Oura run: fetches and stores the samples as heart-rate generic periods. A
// failed fetch is logged ("Failed to fetch Oura heart rate data: <message>"), saves nothing and
// fails the future with a FetchFailedError carrying the user message, so that the run does not
// report the chunk's heart rate as synced; a failed save fails the future with its error.
QFuture<void> syncOuraContinuousHrForRange(const OuraDailySyncServices &services, const QDateTime &start,
                                           const QDateTime &end, const QString &token);

}  // namespace zavoriz
