/*
 * Runs, saves and deletes scripts, reads sessions to test them on, and bundles these actions as
 * callbacks for the editor. A test run gets a fresh evaluator over the shared history: a session
 * script runs on a worker thread with one session's map, a date script through the evaluator's own
 * date-range run. Store results that are not ok become failed futures, whereas problems in reading
 * sessions are logged and turn into an empty answer. The repositories and the database are held as
 * plain pointers, so they have to outlive the controller and the work it started.
 */
#include "settings_pages/custom_scripts/settings_custom_scripts_page_controller.h"

#include "core/abstract_custom_metric_repository.h"
#include "core/abstract_custom_script_repository.h"
#include "custom_metrics/temporal_custom_metric_evaluator.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/util/training_zones.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"

#include <QDateTime>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <stdexcept>

namespace zavoriz {
namespace {

Logger scriptsPageLog()
{
    return getLogger(QStringLiteral("SettingsCustomScripts"));
}

// The result value is an empty map and not null, so the editor shows an empty tree under the error
// and not the word null.
CustomScriptEvaluateResult failedRun(const QString &error)
{
    return {Value(ValueMap{}), {error}, {}};
}

// Lets early refusals return the same future type as a real run.
QFuture<CustomScriptEvaluateResult> ready(CustomScriptEvaluateResult result)
{
    return QtFuture::makeReadyFuture(std::move(result));
}

class ScriptStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

SettingsCustomScriptsPageController::SettingsCustomScriptsPageController(AbstractCustomScriptRepository *scripts,
                                                                         AbstractCustomMetricRepository *metrics,
                                                                         MetricQueryContext history, QObject *parent)
    : QObject(parent), m_scripts(scripts), m_metrics(metrics), m_history(std::move(history))
{
}

// Works on a copy, because the run continues after this method has returned and the references it
// was given may be gone. Refusals come back as finished results carrying the reason in errors.
QFuture<CustomScriptEvaluateResult> SettingsCustomScriptsPageController::executeScript(const CustomZavorizScript &script,
                                                                                       const ValueMap &parameters)
{
    try {
        CustomZavorizScript copy = script;
        // A new id for each run, different from that of the script being edited.
        copy.id = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Shared, so that the lambdas below can keep the evaluator alive until the work is done,
        // after this scope has ended.
        auto evaluator = std::make_shared<TemporalCustomMetricEvaluator>(m_metrics, m_scripts, m_history);
        if (copy.scriptType == ScriptType::Session) {
            const Value *session = parameters.find(QStringLiteral("selectedSession"));
            if (!session || !session->isMap())
                return ready(failedRun(QStringLiteral("No training session selected for testing")));
            // The parameters stay the caller's; the two extra entries go only into this copy of
            // the session map.
            ValueMap map = session->asMap();
            map.insert(QStringLiteral("test_mode"), true);
            map.insert(QStringLiteral("execution_time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
            QStringList dependencies;
            for (const QString &used : copy.usedMetrics)
                if (used.startsWith(QLatin1String("custom.")))
                    dependencies.append(used);
            if (!dependencies.isEmpty())
                scriptsPageLog().info(QStringLiteral("Script has custom metric dependencies: [") +
                                      dependencies.join(QStringLiteral(", ")) + QLatin1Char(']'));
            return QtConcurrent::run([evaluator, copy, map, dependencies]() -> CustomScriptEvaluateResult {
                QList<ValueMap> inputs{map};
                CustomScriptEvaluateResult result = evaluator->evaluateScriptReturningMapOnParameters(copy, inputs);
                // Only a script that uses custom. metrics, ran without errors and returned
                // something is held to the list-of-maps form here; an empty result passes
                // unchanged. The first map then serves just to log which of the metrics were
                // found.
                if (!dependencies.isEmpty() && result.errors.isEmpty() && result.originalResult.size() > 0) {
                    if (!result.originalResult.isList() || !result.originalResult.at(0).isMap()) {
                        const QString error = QStringLiteral("The script did not return a list of maps");
                        scriptsPageLog().error(QStringLiteral("Error executing script in settings: ") + error);
                        return failedRun(QStringLiteral("Error executing script: ") + error);
                    }
                    const Value &first = result.originalResult.at(0);
                    QStringList resolved;
                    // A metric may be returned with or without its prefix; mid(7) cuts the seven
                    // characters of custom., so custom.rtss is also found as rtss.
                    for (const QString &d : dependencies)
                        if (first.contains(d) || first.contains(d.mid(7)))
                            resolved.append(d);
                    scriptsPageLog().info(QStringLiteral("Resolved dependencies: [") + resolved.join(QStringLiteral(", ")) +
                                          QLatin1Char(']'));
                }
                return result;
            });
        }
        const Value *start = parameters.find(QStringLiteral("startDate"));
        const Value *end = parameters.find(QStringLiteral("endDate"));
        // Both ends must be present and be date-times; after that only an end before the start is
        // refused, so equal dates are allowed.
        if (!start || !end || !start->isDateTime() || !end->isDateTime())
            return ready(failedRun(QStringLiteral("Date range not properly configured for date-type script testing")));
        if (end->toDateTime() < start->toDateTime())
            return ready(failedRun(QStringLiteral("End date must be after start date")));
        const DateTimeRange range{start->toDateTime(), end->toDateTime()};
        // The continuation passes the result on unchanged; it is there to hold the evaluator until
        // the run has finished.
        return andThen(evaluator->runScriptForDateRange(copy, range),
                       [evaluator](CustomScriptEvaluateResult r) { return r; });
    } catch (const std::exception &e) {
        // Covers what throws while the run is being set up on the calling thread.
        scriptsPageLog().error(QStringLiteral("Error executing script in settings: ") + QString::fromUtf8(e.what()));
        return ready(failedRun(QStringLiteral("Error executing script: ") + QString::fromUtf8(e.what())));
    }
}

// The id is not handed over: the store gets the name and the content, and saving under a name
// already in use replaces that script. A result that is not ok is thrown from the continuation, so
// that the returned future fails with the store's text.
QFuture<void> SettingsCustomScriptsPageController::saveScript(const CustomZavorizScript &script)
{
    return andThen(m_scripts->saveScript(script.name, script.script, script.scriptType, script.usedMetrics,
                                         script.resultQuerableVariables),
                   [](const CustomScriptStoreResult &r) {
                       if (!r.ok()) {
                           scriptsPageLog().error(QStringLiteral("Error saving script in settings: ") +
                                                  r.error);
                           throw ScriptStoreError(r.error.toStdString());
                       }
                   });
}

QFuture<void> SettingsCustomScriptsPageController::deleteScript(const QString &id)
{
    return andThen(m_scripts->deleteScript(id), [](const CustomScriptStoreResult &r) {
        if (!r.ok()) {
            scriptsPageLog().error(QStringLiteral("Error deleting script in settings: ") + r.error);
            throw ScriptStoreError(r.error.toStdString());
        }
    });
}

QFuture<QList<ScriptTestSession>> SettingsCustomScriptsPageController::loadTestSessions()
{
    ZavorizDatabase *database = m_history.database;
    if (!database)
        return QtFuture::makeReadyFuture(QList<ScriptTestSession>{});
    // recoverFailure() encloses both the read and the conversion, so an error in either ends in
    // the logged empty list.
    return recoverFailure(
        andThen(
            getLatestTrainingSessionSummaries(*database, testSessionPageSize),
            [](const std::vector<TrainingSessionSummary> &sessions) {
                QList<ScriptTestSession> out;
                out.reserve(qsizetype(sessions.size()));
                for (const TrainingSessionSummary &s : sessions) {
                    const QString when = QDateTime::fromMSecsSinceEpoch(s.startTimeMs)
                                             .toLocalTime()
                                             .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
                    // A session of type run started on 1 May 2024 at 18:30 local time reads
                    // 2024-05-01 18:30 · run; without a type the separator goes too.
                    const QString label = s.type.isEmpty() ? when : when + QStringLiteral(" · ") + s.type;
                    out.append(ScriptTestSession{s.id, label, Value()});
                }
                return out;
            }),
        [] {
            scriptsPageLog().error(QStringLiteral("Could not read the stored sessions for test runs; offering none"));
            return QList<ScriptTestSession>{};
        });
}

QFuture<std::optional<Value>> SettingsCustomScriptsPageController::loadTestSession(const QString &id)
{
    ZavorizDatabase *database = m_history.database;
    if (!database)
        return QtFuture::makeReadyFuture(std::optional<Value>{});
    // The zones are loaded first because the session read takes them. That read returns a future
    // of its own inside andThen(), so unwrapped() flattens the two into one before the conversion
    // to a map. A session that is not stored and a read that fails both end as no value, but only
    // the failure is logged.
    return recoverFailure(
        andThen(unwrapped(andThen(loadTrainingZones(),
                                  [database, id](const TrainingZones &zones) {
                                      return getTrainingSessionById(*database, id, zones);
                                  })),
                [](const std::optional<TrainingSession> &session) -> std::optional<Value> {
                    if (!session)
                        return std::nullopt;
                    return session->toMapDomainPrefixed();
                }),
        [id] {
            scriptsPageLog().error(QStringLiteral("Could not read the test session %1; offering none").arg(id));
            return std::optional<Value>{};
        });
}

// The callbacks capture this, so the host must not be used after the controller is gone. save
// drops the parameters of the test run, which are not part of a stored script.
CustomScriptEditorHost SettingsCustomScriptsPageController::editorHost()
{
    CustomScriptEditorHost host;
    host.execute = [this](const CustomZavorizScript &script, const ValueMap &parameters) {
        return executeScript(script, parameters);
    };
    host.save = [this](const CustomZavorizScript &script, const ValueMap &) { return saveScript(script); };
    host.remove = [this](const QString &id) { return deleteScript(id); };
    host.loadTestSessions = [this] { return loadTestSessions(); };
    host.loadTestSession = [this](const QString &id) { return loadTestSession(id); };
    host.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    return host;
}

} // namespace zavoriz

#include "moc_settings_custom_scripts_page_controller.cpp"
