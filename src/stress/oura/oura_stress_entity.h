#pragma once

#include "data/tables/oura_stress_entity.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The rows whose date lies in [start, end] (whole seconds, both ends included), newest first.
QFuture<std::vector<OuraStressEntity>> getOuraStressEntityForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end);

}  // namespace zavoriz
