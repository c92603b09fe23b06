#pragma once

#include "core/value.h"
#include "data/tables/polar_sensing_entity.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;
struct SensingModel;

// The rows whose date lies in [start, end] (whole seconds, both ends included), newest first.
QFuture<std::vector<PolarSensingEntity>> getPolarSensingEntityForRange(ZavorizDatabase &database,
                                                                       const QDateTime &start, const QDateTime &end);

// The record of one Polar measurement: the timestamp is its start (else the date), the blood
// oxygen comes twice (whole percent and as the real spo2 percentage). Never fails.
SensingModel sensingFromPolar(const PolarSensingEntity &row);

// The row of one merged sensing record: the date is the first present of "date", "sleep_date"
// (ISO texts), "timestamp" (Unix seconds), "start_time", "end_time"; the id is the date's ISO text
// with milliseconds (Z when it carried a zone), "_", "source_device_id", "_", "type" (absent as
// null). Absent or null values stay null. Throws ProviderDocumentError for a record without a
// date or with a value of another kind.
PolarSensingEntity polarSensingFromJson(const Value &record);

// Upserts the record's row; a stored value is never replaced by NULL (absent values keep what
// the row held). Fails with ProviderDocumentError or the database's error.
QFuture<void> savePolarSensingJson(ZavorizDatabase &database, const Value &record);

}  // namespace zavoriz
