#pragma once

#include "common_components/snackbar_type.h"
#include "core/value.h"
#include "core/custom_script_evaluate_result.h"
#include "core/custom_zavoriz_script.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zavoriz {

class AbstractCustomScriptRepository;

// A stored training session offered as test input of a session script. The list of sessions
// carries only summaries (a null `session`); the map of the chosen one is read when it is chosen.
struct ScriptTestSession {
    QString id;
    QString label;   // what the session list shows
    Value session;   // the session's domain-prefixed map, handed to the script; null until read
    bool operator==(const ScriptTestSession &) const = default;
};

// What the host of the editor does with a script: run a test, store it, delete it, list the
// sessions a session script can be tested on (a page of summaries) and read the one chosen
// (its domain-prefixed map with samples; none when it is gone).
struct CustomScriptEditorHost {
    std::function<QFuture<CustomScriptEvaluateResult>(const CustomZavorizScript &, const ValueMap &)> execute;
    std::function<QFuture<void>(const CustomZavorizScript &, const ValueMap &)> save;
    std::function<QFuture<void>(const QString &id)> remove;
    std::function<QFuture<QList<ScriptTestSession>>()> loadTestSessions;
    std::function<QFuture<std::optional<Value>>(const QString &id)> loadTestSession;
    std::function<QString()> newId;   // a random (version 4) UUID
};

// The form of one result variable while it is added or edited.
struct ScriptVariableForm {
    bool adding = false;
    bool editing = false;
    std::optional<int> index;   // the entry being edited
    QString name;               // without "custom."
    QString description;
    bool isIntraDay = false;
    bool isCategorizable = false;
    std::optional<QString> message;
    bool isOpen() const { return adding || editing; }
    bool operator==(const ScriptVariableForm &) const = default;
};

// A syntax error of the script text, 1-based line.
struct ScriptSyntaxError {
    int line = 0;
    QString message;
    bool operator==(const ScriptSyntaxError &) const = default;
};

// The state and commands of the script editor: the script being written (name, type, code),
// the name check, the metrics it reads, its result variables, the stored scripts it can load,
// and its test runs. It never writes the script file: the host saves and deletes. UI thread;
// owned by the editor view. Answers that arrive after it is gone are dropped.
class CustomScriptEditorController final : public QObject {
    Q_OBJECT
public:
    CustomScriptEditorController(AbstractCustomScriptRepository *scripts, CustomScriptEditorHost host,
                                 QObject *parent = nullptr);

    // The template of a new script of that type, as placed in the editor.
    static QString boilerplateFunction(ScriptType type);
    // The name check: a message, or none when `name` (trimmed) is the name of a function of `code`.
    static std::optional<QString> validateScriptNameAndContent(const QString &name, const QString &code);
    // The default test range for `today`: the day before at 00:00 and 30 days of 24 hours before it.
    static std::pair<QDateTime, QDateTime> defaultTestRange(const QDate &today);

    // The script.
    const QString &code() const { return m_code; }
    const QString &name() const { return m_name; }
    ScriptType scriptType() const { return m_type; }
    const std::optional<QString> &nameError() const { return m_nameError; }
    const std::optional<ScriptSyntaxError> &syntaxError() const { return m_syntaxError; }
    const QStringList &usedMetrics() const { return m_usedMetrics; }
    const QList<ZavorizQuerableMetric> &resultVariables() const { return m_resultVariables; }
    const ScriptVariableForm &variableForm() const { return m_form; }
    // Stored scripts.
    const QList<CustomZavorizScript> &savedScripts() const { return m_savedScripts; }
    const std::optional<CustomZavorizScript> &selectedScript() const { return m_selected; }
    bool isSaving() const { return m_saving > 0; }
    // Test runs.
    const QList<ScriptTestSession> &testSessions() const { return m_testSessions; }
    const std::optional<ScriptTestSession> &testSession() const { return m_testSession; }
    const std::optional<QDateTime> &startDate() const { return m_startDate; }
    const std::optional<QDateTime> &endDate() const { return m_endDate; }
    bool isRunning() const { return m_running; }
    const std::optional<CustomScriptEvaluateResult> &lastResult() const { return m_lastResult; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The parameters a test run or a save hands to the host.
    ValueMap testParameters() const;

    // Questions the view asks before a command: switching the type replaces text the user
    // changed; saving under the name of another stored script replaces that script.
    bool typeChangeDiscardsEdits() const;
    bool saveReplacesAnotherScript() const;

    // Loads the stored scripts and follows the store's changes. It reads no training session:
    // the test sessions are listed when the picker asks for them.
    void start();
    // Lists the test sessions once (later calls do nothing); the picker calls it when shown.
    void loadTestSessions();
    void setCode(const QString &code);
    void setName(const QString &name);
    void setScriptType(ScriptType type);
    void loadScript(const QString &id);
    // Returns true when the text was formatted; on a syntax error the text stays as it was.
    bool formatCode();
    QFuture<void> saveScript();
    QFuture<void> deleteScript();
    void resetToDefaultState();
    QFuture<void> executeScript();
    // The listed session of that id (none clears it) as the test session; its map is read
    // through the host when the list gave only its summary.
    void setTestSession(const std::optional<QString> &id);
    // A session found elsewhere (the session search) as the test session, read as above.
    void chooseTestSession(const ScriptTestSession &session);
    void setStartDate(const QDateTime &date);
    void setEndDate(const QDateTime &date);
    // Result variables.
    void startAddingVariable();
    void startEditingVariable(int index);
    void setVariableFormName(const QString &name);
    void setVariableFormDescription(const QString &description);
    void setVariableFormIntraDay(bool on);
    void setVariableFormCategorizable(bool on);
    bool saveVariable();
    void cancelVariable();
    void removeVariable(int index);

signals:
    void scriptChanged();        // code, name, type, name check, syntax error, used metrics, selection, saving
    void savedScriptsChanged();
    void variablesChanged();     // the result variables and their form
    void testChanged();          // test inputs, running, result and error
    // A message for the user (a snackbar).
    void notify(SnackbarType type, const QString &title, const QString &message);

private:
    void applyCode(const QString &code);   // sets the text and runs the code listener
    void parseVariables();
    void updateNameValidation();
    void updateSyntaxError();
    void setSavedScripts(const QList<CustomZavorizScript> &scripts);
    void initializeDateRanges();
    CustomZavorizScript currentRecord(const QString &id) const;
    void closeForm();
    void applyTestSession(const std::optional<ScriptTestSession> &session);
    void runTest(const std::shared_ptr<QPromise<void>> &promise);

    AbstractCustomScriptRepository *m_scripts;
    CustomScriptEditorHost m_host;
    QString m_code;
    QString m_name;
    ScriptType m_type = ScriptType::Session;
    std::optional<QString> m_nameError;
    std::optional<ScriptSyntaxError> m_syntaxError;
    QStringList m_usedMetrics;
    QList<ZavorizQuerableMetric> m_resultVariables;
    ScriptVariableForm m_form;
    QList<CustomZavorizScript> m_savedScripts;
    std::optional<CustomZavorizScript> m_selected;
    int m_saving = 0;   // saves under way
    QList<ScriptTestSession> m_testSessions;
    bool m_testSessionsRequested = false;
    std::optional<ScriptTestSession> m_testSession;
    quint64 m_testSessionRead = 0;   // answers to older reads of a test session are dropped
    QFuture<void> m_testSessionReady = QtFuture::makeReadyFuture();   // the last read has ended
    std::optional<QDateTime> m_startDate;
    std::optional<QDateTime> m_endDate;
    bool m_running = false;
    std::optional<CustomScriptEvaluateResult> m_lastResult;
    std::optional<QString> m_lastError;
};

}  // namespace zavoriz
