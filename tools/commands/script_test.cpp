// script-test: the scripts page's test run from the command line; it writes no store.
#include "commands/tool_commands.h"
#include "data/database.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "settings_pages/custom_scripts/settings_custom_scripts_page_controller.h"
#include "settings/settings_repository.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/util/training_zones.h"

#include <QDate>
#include <QFile>

#include <cstdio>

namespace zavoriz::tool {
namespace {

// Reports a failure in the same shape as a finished run, with an empty result, no logs and the
// message as the single error. Callers can then parse one form and return this value as the exit
// code.
int scriptTestFail(const QString &message)
{
    printJsonLine(Value::map({{"originalResult", Value(ValueMap{})},
                                    {"errors", Value::list({message})},
                                    {"logs", Value::list()}}));
    return 1;
}

} // namespace

// script-test FILE --name NAME (--session ID | --from DATE --to DATE) [--result VARIABLE]...
int scriptTest(const QStringList &arguments)
{
    QString file, name, session, fromText, toText;
    QList<ZavorizQuerableMetric> results;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // An option that comes last has no value, fails its own branch and falls to the final
        // else, which is why that message says "incomplete" as well as "unknown".
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--name") && hasValue)
            name = arguments[++i];
        else if (a == QLatin1String("--session") && hasValue)
            session = arguments[++i];
        else if (a == QLatin1String("--from") && hasValue)
            fromText = arguments[++i];
        else if (a == QLatin1String("--to") && hasValue)
            toText = arguments[++i];
        else if (a == QLatin1String("--result") && hasValue) {
            QString variable = arguments[++i];
            // Result variables live under the "custom." prefix, which may be left out: "pace"
            // becomes "custom.pace", while "custom.pace" stays as it is.
            if (!variable.startsWith(QLatin1String("custom.")))
                variable.prepend(QStringLiteral("custom."));
            results.append(ZavorizQuerableMetric{variable, variable, false, false});
        } else if (file.isEmpty() && !a.startsWith(QLatin1String("--")))
            file = a;
        else
            return scriptTestFail(QStringLiteral("unknown or incomplete option ") + a);
    }
    // A session alone is enough, while dates count only as a pair. When both are given the session
    // wins, since the choices below look at it first.
    if (file.isEmpty() || name.isEmpty() || (session.isEmpty() && (fromText.isEmpty() || toText.isEmpty())))
        return scriptTestFail(QStringLiteral("script-test needs FILE, --name and --session ID or --from and --to"));
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return scriptTestFail(QStringLiteral("Cannot read %1: %2").arg(file, source.errorString()));

    CustomZavorizScript script;
    script.name = name;
    script.script = QString::fromUtf8(source.readAll());
    // The type must agree with the parameters built further down: a Session script gets
    // selectedSession, a Date script gets startDate and endDate.
    script.scriptType = session.isEmpty() ? ScriptType::Date : ScriptType::Session;
    script.resultQuerableVariables = results;
    // Derived from the script text and the results, so both have to be complete before this call.
    script.usedMetrics = scriptUsedMetrics(script.script, results);

    const QString directory = getZavorizAppDirectory().result();
    if (directory.isEmpty())
        return scriptTestFail(QStringLiteral("No application directory"));
    // The order matters: the script repository refers to the metric repository, and the context
    // points to all three, so they must be declared before the controller and outlive its run.
    ZavorizDatabase database(directory);
    FileCustomMetricRepository metrics(directory);
    FileCustomScriptRepository scripts(metrics, directory);
    MetricQueryContext context;
    context.database = &database;
    context.customMetrics = &metrics;
    context.scripts = &scripts;
    SettingsCustomScriptsPageController controller(&scripts, &metrics, context);

    ValueMap parameters;
    if (!session.isEmpty()) {
        try {
            const std::optional<TrainingSession> stored =
                getTrainingSessionById(database, session, loadTrainingZones().result()).result();
            // Nothing is inserted for an unknown id. The empty map after the try block is what
            // signals that, apart from a read error, which has its own message.
            if (stored)
                parameters.insert(QStringLiteral("selectedSession"), stored->toMapDomainPrefixed());
        } catch (const std::exception &e) {
            return scriptTestFail(QStringLiteral("Cannot read session %1: %2").arg(session, QString::fromUtf8(e.what())));
        }
        if (parameters.isEmpty())
            return scriptTestFail(QStringLiteral("No training session with id ") + session);
    } else {
        const QDate from = QDate::fromString(fromText, QStringLiteral("yyyy-MM-dd"));
        const QDate to = QDate::fromString(toText, QStringLiteral("yyyy-MM-dd"));
        if (!from.isValid() || !to.isValid())
            return scriptTestFail(QStringLiteral("--from and --to take dates as yyyy-MM-dd"));
        // Both dates are passed as local midnight, so --to 2024-05-03 reaches the script as
        // 2024-05-03 00:00.
        parameters.insert(QStringLiteral("startDate"), QDateTime(from, QTime(0, 0), Qt::LocalTime));
        parameters.insert(QStringLiteral("endDate"), QDateTime(to, QTime(0, 0), Qt::LocalTime));
    }
    // Runs the script through the settings page's controller and waits, so result, errors and logs
    // are complete when they are copied below.
    const CustomScriptEvaluateResult result = controller.executeScript(script, parameters).result();
    ValueList errors, logs;
    for (const QString &e : result.errors)
        errors.push_back(e);
    for (const QString &l : result.logs)
        logs.push_back(l);
    printJsonLine(Value::map({{"originalResult", result.originalResult},
                                    {"errors", Value(std::move(errors))},
                                    {"logs", Value(std::move(logs))}}));
    // The result and the logs are printed even when there are errors; only the exit code depends
    // on them.
    return result.errors.isEmpty() ? 0 : 1;
}

} // namespace zavoriz::tool
