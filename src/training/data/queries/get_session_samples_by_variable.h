#pragma once

#include "core/value.h"
#include "core/sample_series.h"

#include <QFuture>
#include <QStringList>

#include <utility>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// Chosen sample series read straight from the lap rows, without building the model. Variables:
// "hr", "speed", "power", "cadence", "altitude", "distance" (others are ignored). Each series
// maps time to value (an integer when the text reads as one, else a real), lap after lap in
// start order, a repeated time keeping the later value. Unreadable items are logged and skipped.
using SessionSamples = std::vector<std::pair<QString, SampleSeries<Value>>>;

QFuture<SessionSamples> getSessionSamplesByVariable(ZavorizDatabase &database, const QString &sessionId,
                                                    const QStringList &variables);
// By session id, in the order of the ids given; a session without laps keeps empty series.
QFuture<std::vector<std::pair<QString, SessionSamples>>>
getMultipleSessionsSamplesByVariable(ZavorizDatabase &database, const QStringList &sessionIds,
                                     const QStringList &variables);

} // namespace zavoriz
