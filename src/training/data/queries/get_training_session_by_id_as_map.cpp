/*
 * Reads one session, turns it into its domain-prefixed map and passes that map through the session
 * scripts one after another. The scripts are fetched only once the session has been found. Script
 * trouble does not fail the read: it is logged and written into the map that is returned.
 */
#include "training/data/queries/get_training_session_by_id_as_map.h"

#include "training/data/queries/get_training_sessions.h"
#include "training/training_log.h"
#include "utils/then_in.h"
#include "utils/util.h"

#include <exception>

namespace zavoriz {

Value applySessionScripts(const QString &sessionId, Value current, const SessionScriptSource &source)
{
    try {
        // An empty source means no scripts, and the map comes back unchanged.
        const std::vector<SessionScript> scripts = source ? source() : std::vector<SessionScript>{};
        if (!scripts.empty())
            training_log::debug(QStringLiteral("Found %1 session scripts to apply for session %2.")
                                    .arg(scripts.size())
                                    .arg(sessionId));
        for (const SessionScript &script : scripts) {
            training_log::debug(QStringLiteral("Applying script \"%1\" (id: %2) to session %3.")
                                    .arg(script.name, script.id, sessionId));
            // Each script gets the map left by the ones before it, so their order matters.
            const auto [result, errors] = script.run(current.asMap());
            if (!errors.isEmpty())
                training_log::error(
                    QStringLiteral("Errors applying script \"%1\" (id: %2) to session %3: %4")
                        .arg(script.name, script.id, sessionId, errors.join(QStringLiteral(", "))));
            if (result.isMap())
                current = result;
            else
                training_log::warning(
                    QStringLiteral("Script \"%1\" (id: %2) did not return a Map as expected. Actual type: %3")
                        .arg(script.name, script.id, scriptValueTypeName(result)));
            // Written after the result has replaced `current`; done earlier, the entry would be
            // lost with the old map. A second script of the same name overwrites it.
            if (!errors.isEmpty()) {
                ValueList list;
                for (const QString &e : errors)
                    list.emplace_back(e);
                current[QStringLiteral("_script_processing_errors_") + script.name] = Value(std::move(list));
            }
        }
    } catch (const std::exception &e) {
        // `current` changes only after a script has returned, so if the third of three throws, the
        // work of the first two is kept and this entry is added to it.
        const QString error = QString::fromUtf8(e.what());
        training_log::error(
            QStringLiteral("Error applying custom scripts to session %1: %2\nStacktrace: unavailable")
                .arg(sessionId, error));
        current[QStringLiteral("_script_processing_error_general")] = error;
    }
    return current;
}

QFuture<std::optional<Value>> getTrainingSessionByIdAsMap(ZavorizDatabase &database, const QString &id,
                                                          const TrainingZones &zones,
                                                          SessionScriptSource scripts)
{
    // The id and the script source are captured by value because the continuation runs after this
    // function has returned.
    return andThenAsync(getTrainingSessionById(database, id, zones),
                        [id, scripts](const std::optional<TrainingSession> &session) -> std::optional<Value> {
                            if (!session) {
                                training_log::info(
                                    QStringLiteral("Training session with id %1 not found.").arg(id));
                                return std::nullopt;
                            }
                            return applySessionScripts(id, session->toMapDomainPrefixed(), scripts);
                        });
}

} // namespace zavoriz
