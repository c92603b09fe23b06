#pragma once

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

}  // namespace zavoriz
