#pragma once

#include "sensing/bio_sensing_model.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The sensing records of [start, end]: the Oura days, then the Polar measurements, each newest
// first; nothing merged. Fails with a database error.
QFuture<std::vector<SensingModel>> getSensingForRange(ZavorizDatabase &database, const QDateTime &start,
                                                      const QDateTime &end);

}  // namespace zavoriz
