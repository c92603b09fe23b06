#pragma once

#include "core/value.h"
#include "core/zone_bounds.h"

#include <QFuture>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// One session script as this read runs it: `run` takes the current session map and gives the
// script's result (a map replaces the current map) and its error texts.
struct SessionScript {
    QString id;
    QString name;
    std::function<std::pair<Value, QStringList>(const ValueMap &session)> run;
};
// Gives the session scripts in the repository's order; may throw.
using SessionScriptSource = std::function<std::vector<SessionScript>()>;

// The domain-prefixed map of one session after every session script was applied in turn, or
// nullopt when the session cannot be read. Script errors are put into the map under
// "_script_processing_errors_<name>"; a failure of the source or of a script stops the scripts
// and is put under "_script_processing_error_general". The scripts run on the thread pool.
QFuture<std::optional<Value>> getTrainingSessionByIdAsMap(ZavorizDatabase &database, const QString &id,
                                                          const TrainingZones &zones,
                                                          SessionScriptSource scripts);

// The script step alone, on a session map already read.
Value applySessionScripts(const QString &sessionId, Value session, const SessionScriptSource &scripts);

} // namespace zavoriz
