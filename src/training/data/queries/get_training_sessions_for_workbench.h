#pragma once

#include "training/session_explorer/training_session_workbench_data.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// In the order of `ids`, leaving out ids that name no session. Fails the future (an error, not
// a crash) on a session row without start or end time and a lap row without its ids or times.
QFuture<std::vector<TrainingSessionWorkbenchData>> getTrainingSessionsForWorkbench(ZavorizDatabase &database,
                                                                                   const QStringList &ids);

} // namespace zavoriz
