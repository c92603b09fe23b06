#pragma once

#include "data/tables/oura_sensing_entity.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;
struct SensingModel;

// The rows whose date lies in [start, end] (whole seconds, both ends included), newest first.
QFuture<std::vector<OuraSensingEntity>> getOuraSensingEntityForRange(ZavorizDatabase &database, const QDateTime &start,
                                                                     const QDateTime &end);

// The record of one Oura row; the timestamp falls back to the date.
SensingModel sensingFromOura(const OuraSensingEntity &row);

}  // namespace zavoriz
