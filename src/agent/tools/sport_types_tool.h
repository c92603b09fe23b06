#pragma once

#include "core/value.h"

#include <QFuture>

namespace zavoriz {

class ZavorizDatabase;

// The "get_users_sport_types" tool: a map from integration name (in the order first met) to the
// sorted distinct session types recorded for it. Fails its future on a database error. The
// database must outlive the future.
QFuture<Value> getUsersSportTypesTool(ZavorizDatabase &database);

}  // namespace zavoriz
