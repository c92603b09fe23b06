#pragma once

#include "data/tables/generic_period_entity.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// Stores time-stamped samples (heart rate, MET, steps) in one transaction on the writer. A row
// whose type, integration and timestamp are stored already takes the new value. An empty list
// stores nothing. Database errors fail the future and nothing of the batch is kept.
QFuture<void> saveGenericPeriod(ZavorizDatabase &database, std::vector<GenericPeriodEntity> rows);

} // namespace zavoriz
