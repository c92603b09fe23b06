/*
 * Holds the state of the script editor: code, name, type, result variables, saved scripts, test
 * input and last result. Code edits go through applyCode, which recomputes the used metrics, the
 * syntax error and the name error before it emits scriptChanged, so listeners read matching
 * values. Saving, deleting and test runs go to the host's callbacks, checked for presence before
 * use, and come back as state changes and notifications. A selected script ties the text to its
 * stored record; outside a save, an edit that departs from the record drops that tie.
 */
#include "settings_pages/custom_scripts/custom_script_editor_controller.h"

#include "core/abstract_custom_script_repository.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include "dart/formatter.h"
#include "dart/script.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <memory>

namespace zavoriz {
namespace {

Logger editorLog()
{
    return getLogger(QStringLiteral("CustomScriptTextField"));
}

// typeChangeDiscardsEdits compares the editor's code with the template character for character, so
// even one changed space counts as an edit.
const char *const sessionTemplate =
    "dynamic calculate_session_metric(Map<String, dynamic> session, List<Map<String, dynamic>> "
    "preCalculatedMetrics) {\n"
    "  // Your script here - access current session data and historical metrics\n"
    "  // Example: Calculate 7-day moving average HRV\n"
    "  // var totalHRV = 0.0;\n"
    "  // var count = 0;\n"
    "  // for (final metric in preCalculatedMetrics) {\n"
    "  //   if (metric[\"hrv_7day\"] != null) {\n"
    "  //     totalHRV += metric[\"hrv_7day\"];\n"
    "  //     count++;\n"
    "  //   }\n"
    "  // }\n"
    "  // final avgHRV = count > 0 ? totalHRV / count : 0.0;\n"
    "  return {\"session_metric\": session[\"distance\"] ?? 0};\n"
    "}";

// In the commented example the running value starts at 50, and a first hr_tss of 100 moves it to
// 2/43 of 100 plus 41/43 of 50, about 52.3.
const char *const dateTemplate =
    "List<Map<String, dynamic>> calculate_daily_metric(List<Map<String, dynamic>> historicalData, "
    "List<Map<String, dynamic>> preCalculatedMetrics) {\n"
    "  // Your script processes historical data and returns results for all or selected dates\n"
    "  // Can return single Map: {\"fitness\": 60.0} or List of Maps for time series\n"
    "  // \n"
    "  // Example: Calculate EWMA fitness progression over time\n"
    "  // final results = <Map<String, dynamic>>[];\n"
    "  // double runningFitness = 50.0; // Bootstrap value\n"
    "  // final alpha = 2.0 / 43.0; // 42-day time constant\n"
    "  // \n"
    "  // for (final dataPoint in historicalData) {\n"
    "  //   final todayTSS = dataPoint[\"hr_tss\"] ?? 100.0;\n"
    "  //   runningFitness = (alpha * todayTSS) + ((1.0 - alpha) * runningFitness);\n"
    "  //   \n"
    "  //   final result = Map<String, dynamic>.from(dataPoint);\n"
    "  //   result[\"fitness\"] = runningFitness;\n"
    "  //   results.add(result);\n"
    "  // }\n"
    "  // return results;\n"
    "  \n"
    "  return [{\"fitness\": 60.0, \"data_points\": historicalData.length}];\n"
    "}";

// An already finished future for calls refused before any work starts, so that callers can wait on
// it as on a real one.
QFuture<void> finished()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

CustomScriptEditorController::CustomScriptEditorController(AbstractCustomScriptRepository *scripts,
                                                           CustomScriptEditorHost host, QObject *parent)
    : QObject(parent), m_scripts(scripts), m_host(std::move(host))
{
    // The order matters: the code depends on the type, and the used metrics and the syntax error
    // depend on the code. The name is not checked here, so an untouched editor does not open with
    // a complaint about its empty name.
    m_code = boilerplateFunction(m_type);
    m_usedMetrics = scriptUsedMetrics(m_code, m_resultVariables);
    updateSyntaxError();
    initializeDateRanges();
}

QString CustomScriptEditorController::boilerplateFunction(ScriptType type)
{
    return QString::fromUtf8(type == ScriptType::Date ? dateTemplate : sessionTemplate);
}

// The name must stand in the code as a whole word followed by an opening bracket, with white space
// allowed between. In the session template "calculate_session_metric" passes, while
// "session_metric" fails: the underscore before it is a word character, so no word starts there,
// and its quoted use has no bracket after it.
std::optional<QString> CustomScriptEditorController::validateScriptNameAndContent(const QString &name,
                                                                                  const QString &code)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Script name cannot be empty");
    // Escaping makes a name with a dot or a bracket match literally instead of acting as a
    // pattern.
    const QRegularExpression function(QStringLiteral("\\b") + QRegularExpression::escape(trimmed) +
                                      QStringLiteral("\\s*\\("));
    if (!function.match(code).hasMatch())
        return QStringLiteral("Script name \"") + trimmed +
               QStringLiteral("\" must appear as a function name in the script content");
    return std::nullopt;
}

// The range ends at local midnight of yesterday and starts 30 times 24 hours before that. For 15
// January it runs from 15 December to 14 January.
std::pair<QDateTime, QDateTime> CustomScriptEditorController::defaultTestRange(const QDate &today)
{
    const QDateTime end(today.addDays(-1), QTime(0, 0), Qt::LocalTime);
    return {end.addSecs(-30 * 24 * 3600), end};
}

ValueMap CustomScriptEditorController::testParameters() const
{
    // Missing input gives an empty map, not null entries, and the two dates are passed only as a
    // pair.
    ValueMap parameters;
    if (m_type == ScriptType::Session) {
        // A session whose map is still being read is not handed over yet.
        if (m_testSession && !m_testSession->session.isNull())
            parameters.insert(QStringLiteral("selectedSession"), m_testSession->session);
    } else if (m_startDate && m_endDate) {
        parameters.insert(QStringLiteral("startDate"), *m_startDate);
        parameters.insert(QStringLiteral("endDate"), *m_endDate);
    }
    return parameters;
}

// Work is lost only if the code is neither the template of the current type nor the stored text of
// the selected script. Ask before setScriptType, which changes the type compared here.
bool CustomScriptEditorController::typeChangeDiscardsEdits() const
{
    if (m_code == boilerplateFunction(m_type))
        return false;
    return !(m_selected && m_selected->script == m_code);
}

// Names are compared because the store keys scripts by name. The selected script does not count as
// another one, but editing a loaded script drops the selection, so saving it under its old name
// then does count.
bool CustomScriptEditorController::saveReplacesAnotherScript() const
{
    const QString trimmed = m_name.trimmed();
    return std::any_of(m_savedScripts.begin(), m_savedScripts.end(), [&](const CustomZavorizScript &s) {
        return s.name == trimmed && !(m_selected && m_selected->id == s.id);
    });
}

void CustomScriptEditorController::start()
{
    // Call this once, since each call connects the signals again.
    if (m_scripts) {
        whenSettled(
            m_scripts->getScripts(), this,
            [this](const QList<CustomZavorizScript> &scripts) {
                editorLog().debug(QStringLiteral("Initial scripts loaded: %1").arg(scripts.size()));
                // The first reading only fills the list; it bypasses setSavedScripts and so cannot
                // reset the editor.
                m_savedScripts = scripts;
                emit savedScriptsChanged();
            },
            [this](const QString &error) {
                editorLog().error(QStringLiteral("Error loading initial scripts: ") + error);
                emit notify(SnackbarType::Error, QStringLiteral("Error"),
                            QStringLiteral("Could not load saved scripts: ") + error);
            });
        connect(m_scripts, &AbstractCustomScriptRepository::scriptsChanged, this,
                [this](const QList<CustomZavorizScript> &scripts) {
                    editorLog().debug(QStringLiteral("Stream received scripts: %1").arg(scripts.size()));
                    setSavedScripts(scripts);
                });
        // The stream's error: the list shown is no longer known, so none is offered or selected.
        connect(m_scripts, &AbstractCustomScriptRepository::scriptsUnreadable, this,
                [this](const QString &error) {
                    editorLog().error(QStringLiteral("Error in scripts stream: ") + error);
                    m_savedScripts.clear();
                    // Only the tie to the stored record goes; the typed code and name stay.
                    m_selected.reset();
                    emit scriptChanged();
                    emit savedScriptsChanged();
                });
    }
}

void CustomScriptEditorController::loadTestSessions()
{
    if (m_testSessionsRequested || !m_host.loadTestSessions)
        return;
    // Set before the reading starts, so a second call made meanwhile does not start another.
    m_testSessionsRequested = true;
    whenDone(m_host.loadTestSessions(), this, [this](const QList<ScriptTestSession> &sessions) {
        m_testSessions = sessions;
        emit testChanged();
    });
}

void CustomScriptEditorController::setSavedScripts(const QList<CustomZavorizScript> &scripts)
{
    m_savedScripts = scripts;
    if (m_selected) {
        // The selection is found again by id and takes over the published record, while the code
        // and name in the editor stay as they are. During a save a missing id is tolerated,
        // because saveScript selects the stored script itself when it ends.
        auto found = std::find_if(scripts.begin(), scripts.end(),
                                  [this](const CustomZavorizScript &s) { return s.id == m_selected->id; });
        if (found != scripts.end()) {
            m_selected = *found;
            emit scriptChanged();
        } else if (!isSaving()) {
            // The stored script went away (deleted elsewhere): start afresh.
            resetToDefaultState();
        }
    }
    emit savedScriptsChanged();
}

void CustomScriptEditorController::setCode(const QString &code)
{
    if (code == m_code)
        return;
    applyCode(code);
}

// Unlike setCode this also runs for equal text, so setScriptType gets its checks and signal even
// when the code was already the template.
void CustomScriptEditorController::applyCode(const QString &code)
{
    m_code = code;
    parseVariables();
    // Text that differs from the record is no longer that script, so the next save asks for a new
    // id. During a save the selection stays, as the save sets it at the end.
    if (m_selected && m_selected->script != m_code && !isSaving())
        m_selected.reset();
    updateSyntaxError();
    updateNameValidation();
    emit scriptChanged();
}

void CustomScriptEditorController::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    if (m_selected && m_selected->name != m_name && !isSaving())
        m_selected.reset();
    updateNameValidation();
    emit scriptChanged();
}

// Replaces the code without asking, and puts the test dates back to the default range. The name
// and the result variables stay. The type is set first so that listeners of the signals see it
// together with its template.
void CustomScriptEditorController::setScriptType(ScriptType type)
{
    m_type = type;
    applyCode(boilerplateFunction(type));
    initializeDateRanges();
    emit testChanged();
}

void CustomScriptEditorController::loadScript(const QString &id)
{
    auto found = std::find_if(m_savedScripts.begin(), m_savedScripts.end(),
                              [&id](const CustomZavorizScript &s) { return s.id == id; });
    if (found == m_savedScripts.end())
        return;
    const CustomZavorizScript script = *found;
    // The fields are set directly, because setName and setCode would emit with half the script
    // loaded and could drop the selection on the way. The signals follow once everything agrees.
    m_name = script.name;
    m_type = script.scriptType;
    m_selected = script;
    // Set before parseVariables, which reads the result variables along with the code.
    m_resultVariables = script.resultQuerableVariables;
    closeForm();
    m_nameError.reset();
    m_code = script.script;
    parseVariables();
    updateSyntaxError();
    updateNameValidation();
    emit variablesChanged();
    emit scriptChanged();
    emit testChanged(); // the input panel follows the type
}

// On a formatter error the code stays as it is. A formatted text goes through setCode, so if it
// differs from the stored script the selection is dropped like after any other edit.
bool CustomScriptEditorController::formatCode()
{
    const dart::FormatResult formatted = dart::formatSource(m_code.toStdString());
    if (!formatted.ok()) {
        const QString error = QString::fromStdString(formatted.error->toString());
        editorLog().error(QStringLiteral("Error formatting code: ") + error);
        emit notify(SnackbarType::Error, QStringLiteral("Error"),
                    QStringLiteral("Failed to format code: ") + error);
        return false;
    }
    setCode(QString::fromStdString(formatted.text));
    emit notify(SnackbarType::Success, QStringLiteral("Success"),
                QStringLiteral("Code formatted successfully"));
    return true;
}

// The name is trimmed here as in the validation and in saveReplacesAnotherScript, so all of them
// judge the same name.
CustomZavorizScript CustomScriptEditorController::currentRecord(const QString &id) const
{
    CustomZavorizScript record;
    record.id = id;
    record.name = m_name.trimmed();
    record.script = m_code;
    record.scriptType = m_type;
    record.usedMetrics = m_usedMetrics;
    record.resultQuerableVariables = m_resultVariables;
    return record;
}

QFuture<void> CustomScriptEditorController::saveScript()
{
    updateNameValidation();
    emit scriptChanged();
    // The name error has just been announced by scriptChanged, so the refusal needs no further
    // message.
    if (m_nameError || !m_host.save)
        return finished();
    // Counted, so that overlapping saves each take back only their own step.
    ++m_saving;
    emit scriptChanged();
    const QString id = m_selected ? m_selected->id : (m_host.newId ? m_host.newId() : QString());
    // The record is fixed now; what is typed while the save runs is not part of it.
    const CustomZavorizScript record = currentRecord(id);
    // A QPromise can only be moved, while the handlers below share it, hence the shared pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Success and failure both end here. The count goes down before the signal, so listeners and
    // whoever waits on the future find this save already taken off.
    auto done = [this, promise] {
        --m_saving;
        emit scriptChanged();
        promise->finish();
    };
    auto failed = [this, done](const QString &error) {
        editorLog().error(QStringLiteral("Could not save script: ") + error);
        emit notify(SnackbarType::Error, QStringLiteral("Error"),
                    QStringLiteral("Could not save script: ") + error);
        done();
    };
    whenSettled(
        m_host.save(record, testParameters()), this,
        [this, record, done, failed] {
            // The store keys scripts by name and gives new ones their own id: select the stored
            // script of that name, so that delete and later saves name the right one.
            auto select = [this, record, done](const QList<CustomZavorizScript> &stored) {
                m_savedScripts = stored;
                auto found =
                    std::find_if(stored.begin(), stored.end(),
                                 [&record](const CustomZavorizScript &s) { return s.name == record.name; });
                // If no stored script bears the name, the record just sent is selected with the id
                // it was given above.
                m_selected = found != stored.end() ? *found : record;
                emit savedScriptsChanged();
                emit notify(SnackbarType::Success, QStringLiteral("Success"),
                            QStringLiteral("Script saved successfully"));
                done();
            };
            if (!m_scripts) {
                // With no repository to read again, the list already held is searched.
                select(m_savedScripts);
                return;
            }
            whenSettled(m_scripts->getScripts(), this, select, failed);
        },
        failed);
    return promise->future();
}

QFuture<void> CustomScriptEditorController::deleteScript()
{
    // Only a selected script has a stored id to delete. A failure leaves the editor as it was and
    // is just reported.
    if (!m_selected || !m_host.remove)
        return finished();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenSettled(
        m_host.remove(m_selected->id), this,
        [this, promise] {
            resetToDefaultState();
            promise->finish();
        },
        [this, promise](const QString &error) {
            editorLog().error(QStringLiteral("Could not delete script: ") + error);
            emit notify(SnackbarType::Error, QStringLiteral("Error"),
                        QStringLiteral("Could not delete script: ") + error);
            promise->finish();
        });
    return promise->future();
}

// Goes back to the template of the current type. The type, the chosen test session and the dates
// are kept.
void CustomScriptEditorController::resetToDefaultState()
{
    m_selected.reset();
    m_name.clear();
    m_code = boilerplateFunction(m_type);
    m_resultVariables.clear();
    closeForm();
    m_lastResult.reset();
    m_lastError.reset();
    // Cleared and not recomputed, as the emptied name would otherwise be reported at once.
    m_nameError.reset();
    parseVariables();
    updateSyntaxError();
    emit variablesChanged();
    emit testChanged();
    emit scriptChanged();
}

QFuture<void> CustomScriptEditorController::executeScript()
{
    updateNameValidation();
    emit scriptChanged();
    if (m_nameError || !m_host.execute || m_running)
        return finished();
    // Set before the wait for the session below, so a second call during that wait is refused too.
    m_running = true;
    m_lastResult.reset();
    m_lastError.reset();
    emit testChanged();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // A chosen session still being read is waited for; a failed read leaves none chosen.
    whenSettled(m_testSessionReady, this,
                [this, promise](std::exception_ptr, const QFuture<void> &) { runTest(promise); });
    return promise->future();
}

// The record and the parameters are taken only now, after the wait, so the run gets the session
// map just read and the latest edits. The id is empty because the run is not tied to a stored
// script.
void CustomScriptEditorController::runTest(const std::shared_ptr<QPromise<void>> &promise)
{
    whenSettled(
        m_host.execute(currentRecord(QString()), testParameters()), this,
        [this, promise](const CustomScriptEvaluateResult &result) {
            editorLog().debug(QStringLiteral("Script result logs: [") +
                              result.logs.join(QStringLiteral(", ")) + QLatin1Char(']'));
            m_lastResult = result;
            // Cleared in both handlers; if it stayed set, executeScript would refuse every later
            // run.
            m_running = false;
            emit testChanged();
            promise->finish();
        },
        [this, promise](const QString &error) {
            m_lastError = error;
            m_running = false;
            emit testChanged();
            promise->finish();
        });
}

void CustomScriptEditorController::chooseTestSession(const ScriptTestSession &session)
{
    applyTestSession(session);
}

// An id that is not in the list has the same effect as no id: the current choice is cleared.
void CustomScriptEditorController::setTestSession(const std::optional<QString> &id)
{
    std::optional<ScriptTestSession> chosen;
    if (id)
        for (const ScriptTestSession &s : m_testSessions)
            if (s.id == *id)
                chosen = s;
    applyTestSession(chosen);
}

void CustomScriptEditorController::applyTestSession(const std::optional<ScriptTestSession> &session)
{
    // The same session chosen again keeps the map already read.
    if (session && m_testSession && m_testSession->id == session->id &&
        m_testSession->label == session->label &&
        (session->session.isNull() || m_testSession->session == session->session))
        return;
    if (!session && !m_testSession)
        return;
    // Each choice takes the next number, so a late answer can be told from the current one. If A
    // is chosen as 1 and then B as 2, the answer for A finds 1 against 2 and is dropped.
    const quint64 read = ++m_testSessionRead;
    m_testSession = session;
    emit testChanged();
    // There is nothing to read when the choice was cleared or already carries its map.
    if (!session || !session->session.isNull() || !m_host.loadTestSession)
        return;
    const QString id = session->id;
    auto ready = std::make_shared<QPromise<void>>();
    ready->start();
    m_testSessionReady = ready->future();
    auto apply = [this, read, id, ready](const std::optional<Value> &map) {
        // Finished for outdated and failed readings too, since executeScript may be waiting on
        // this future.
        ready->finish();
        if (read != m_testSessionRead || !m_testSession || m_testSession->id != id)
            return;
        if (!map) {
            editorLog().error(
                QStringLiteral("The test session %1 could not be read; choose another").arg(id));
            // Without the choice, testParameters passes no session.
            m_testSession.reset();
        } else {
            m_testSession->session = *map;
        }
        emit testChanged();
    };
    whenSettled(m_host.loadTestSession(id), this, apply, [apply](const QString &) { apply(std::nullopt); });
}

void CustomScriptEditorController::setStartDate(const QDateTime &date)
{
    m_startDate = date;
    emit testChanged();
}

void CustomScriptEditorController::setEndDate(const QDateTime &date)
{
    m_endDate = date;
    emit testChanged();
}

void CustomScriptEditorController::startAddingVariable()
{
    // An edit in progress is not thrown away, whereas an addition in progress starts again with
    // empty fields.
    if (m_form.editing)
        return;
    m_form = ScriptVariableForm{};
    m_form.adding = true;
    emit variablesChanged();
}

void CustomScriptEditorController::startEditingVariable(int index)
{
    if (index < 0 || index >= m_resultVariables.size())
        return;
    const ZavorizQuerableMetric &v = m_resultVariables[index];
    m_form = ScriptVariableForm{};
    m_form.editing = true;
    m_form.index = index;
    // The form shows the name without its prefix of 7 characters, "custom.fitness" as "fitness";
    // saveVariable puts it back.
    m_form.name = v.variable.startsWith(QLatin1String("custom.")) ? v.variable.mid(7) : v.variable;
    m_form.description = v.description;
    m_form.isIntraDay = v.isIntraDay;
    m_form.isCategorizable = v.isCategorizable;
    emit variablesChanged();
}

// The texts are stored without a signal, unlike the two switches, so typing does not trigger
// variablesChanged.
void CustomScriptEditorController::setVariableFormName(const QString &name)
{
    m_form.name = name;
}

void CustomScriptEditorController::setVariableFormDescription(const QString &description)
{
    m_form.description = description;
}

void CustomScriptEditorController::setVariableFormIntraDay(bool on)
{
    m_form.isIntraDay = on;
    emit variablesChanged();
}

void CustomScriptEditorController::setVariableFormCategorizable(bool on)
{
    m_form.isCategorizable = on;
    emit variablesChanged();
}

bool CustomScriptEditorController::saveVariable()
{
    QString name = m_form.name.trimmed();
    const QString description = m_form.description.trimmed();
    // A refusal keeps the form open with its input and stores the reason in it; the list is not
    // touched.
    auto refuse = [this](const char *message) {
        m_form.message = QString::fromLatin1(message);
        emit variablesChanged();
        return false;
    };
    if (name.isEmpty())
        return refuse("Variable name cannot be empty");
    if (description.isEmpty())
        return refuse("Variable description cannot be empty");
    // The prefix is added before the comparison, so "fitness" and "custom.fitness" count as the
    // same variable.
    if (!name.startsWith(QLatin1String("custom.")))
        name.prepend(QLatin1String("custom."));
    // An edit whose entry was removed meanwhile becomes an addition, so it never replaces a
    // different variable or writes outside the list.
    const bool replacing = m_form.editing && m_form.index && *m_form.index < m_resultVariables.size();
    // An edited entry may keep its own name, so its index is passed over when replacing.
    for (int i = 0; i < m_resultVariables.size(); ++i)
        if (m_resultVariables[i].variable == name && !(replacing && i == *m_form.index))
            return refuse("Variable with this name already exists");
    const ZavorizQuerableMetric variable{name, description, m_form.isIntraDay, m_form.isCategorizable};
    if (replacing)
        m_resultVariables[*m_form.index] = variable;
    else
        m_resultVariables.append(variable);
    // Closed only after the list is updated, because closing resets the index used above.
    closeForm();
    parseVariables();
    emit variablesChanged();
    emit scriptChanged();
    return true;
}

void CustomScriptEditorController::cancelVariable()
{
    closeForm();
    emit variablesChanged();
}

void CustomScriptEditorController::removeVariable(int index)
{
    if (index < 0 || index >= m_resultVariables.size())
        return;
    m_resultVariables.removeAt(index);
    // The form's entry moves with the list, or is gone (saving then adds).
    if (m_form.editing && m_form.index) {
        // With entry 2 of 4 in the form, removing entry 0 moves the index to 1. Removing entry 2
        // itself sets it to 3, the new size, which saveVariable takes as gone; further removals
        // lower it together with the size, so it never points at another variable.
        if (*m_form.index == index)
            m_form.index = int(m_resultVariables.size());
        else if (*m_form.index > index)
            m_form.index = *m_form.index - 1;
    }
    parseVariables();
    emit variablesChanged();
    emit scriptChanged();
}

// The typed texts and switches stay in the form; both start methods replace it with a new one.
void CustomScriptEditorController::closeForm()
{
    m_form.adding = false;
    m_form.editing = false;
    m_form.index.reset();
    m_form.message.reset();
}

// Must run after a change of the code or of the result variables, as the result depends on both.
// The lists are compared as sets, so the same metrics in another order leave the held list and its
// order alone.
void CustomScriptEditorController::parseVariables()
{
    const QStringList found = scriptUsedMetrics(m_code, m_resultVariables);
    if (QSet<QString>(found.begin(), found.end()) !=
        QSet<QString>(m_usedMetrics.begin(), m_usedMetrics.end()))
        m_usedMetrics = found;
}

void CustomScriptEditorController::updateNameValidation()
{
    // Depends on the name and the code, and emits nothing, so callers emit scriptChanged
    // afterwards.
    m_nameError = validateScriptNameAndContent(m_name, m_code);
}

// Compiles the whole code only to learn whether it fails. The line and message of the error are
// kept, and code that compiles clears an earlier error.
void CustomScriptEditorController::updateSyntaxError()
{
    const dart::Program::CompileResult compiled = dart::Program::compile(m_code.toStdString());
    if (compiled.error)
        m_syntaxError =
            ScriptSyntaxError{compiled.error->line, QString::fromStdString(compiled.error->message)};
    else
        m_syntaxError.reset();
}

// Replaces any dates chosen before, counted from the current day.
void CustomScriptEditorController::initializeDateRanges()
{
    const auto [start, end] = defaultTestRange(QDate::currentDate());
    m_startDate = start;
    m_endDate = end;
}

} // namespace zavoriz

#include "moc_custom_script_editor_controller.cpp"
