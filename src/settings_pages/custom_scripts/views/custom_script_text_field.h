#pragma once

#include "common_components/theme/views/application_theme.h"
#include "settings_pages/custom_scripts/custom_script_editor_controller.h"
#include "training/model/training_session_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class CustomScriptEditorController;
class JsonTreeWidget;
class KitButton;
class ScriptCodeEditor;
class TrainingSessionSimpleSearchWidget;
class ZavorizDatabase;
class ZavorizDenseTextField;
class ZavorizDropdownButton;

// The script editor: on the left the stored-script choice, name, type, the action buttons, the
// result variables, the used metrics and the code; on the right the test input and the output
// of the last test run. Renders the controller and passes the user's actions on, asking first
// where an action would lose work. UI thread.
class CustomScriptTextField final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // `openHelp` shows the scripting help (the window manager's detail view). With `database`
    // a session script's test session is found with the session search field; without one it
    // is picked from the host's list of test sessions.
    CustomScriptTextField(CustomScriptEditorController &controller, std::function<void()> openHelp,
                          ZavorizDatabase *database = nullptr, QWidget *parent = nullptr);

    // For tests: the controls by their tooltips or roles.
    KitButton *button(const QString &tooltip) const;
    ScriptCodeEditor *codeEditor() const { return m_code; }
    ZavorizDenseTextField *nameField() const { return m_nameField; }
    ZavorizDropdownButton *savedScriptsDropdown() const { return m_savedDropdown; }
    JsonTreeWidget *resultTree() const;
    // The session search field while a session script shows it, else nullptr.
    TrainingSessionSimpleSearchWidget *sessionSearch() const;

    void refreshKitStyle() override;

    // The user's commands, as the buttons give them (asking first where the Part of the
    // editor says so).
    void requestTypeChange(int typeIndex);
    void requestSave();
    void requestDelete();

protected:
    // Below kStackedWidth the test panel goes under the editor instead of beside it.
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kStackedWidth = 760;

    void buildLayout();
    void renderScript();
    void renderSavedScripts();
    void renderVariables();
    void renderUsedMetrics();
    void renderTestPanel();
    void renderTestInputs();
    void renderTestOutput();
    void pickDate(bool start);

    // What the test inputs show; they are built again only when it changes.
    struct TestInputs {
        ScriptType type;
        bool dark;
        QList<ScriptTestSession> sessions;
        std::optional<QString> chosen;   // its id: the chosen session's map arriving changes nothing shown
        std::optional<QDateTime> start;
        std::optional<QDateTime> end;
        bool operator==(const TestInputs &) const = default;
    };

    CustomScriptEditorController &m_controller;
    std::function<void()> m_openHelp;
    ZavorizDatabase *m_database = nullptr;
    std::optional<TrainingSession> m_pickedSession;   // what the search field shows as chosen
    QPointer<TrainingSessionSimpleSearchWidget> m_sessionSearch;
    QVBoxLayout *m_savedHolder = nullptr;
    ZavorizDropdownButton *m_savedDropdown = nullptr;
    ZavorizDenseTextField *m_nameField = nullptr;
    QVBoxLayout *m_typeHolder = nullptr;
    ZavorizDropdownButton *m_typeDropdown = nullptr;
    QList<KitButton *> m_buttons;
    QVBoxLayout *m_variables = nullptr;
    QVBoxLayout *m_usedMetrics = nullptr;
    QStringList m_shownUsedMetrics;
    ScriptCodeEditor *m_code = nullptr;
    QVBoxLayout *m_testInputs = nullptr;
    QVBoxLayout *m_testOutput = nullptr;
    std::optional<TestInputs> m_shownTestInputs;
    std::shared_ptr<QHash<QString, bool>> m_treeNodes;   // open nodes of the shown result's tree
};

}  // namespace zavoriz
