#pragma once

#include <QWidget>

#include <functional>

namespace zavoriz {

class CustomScriptEditorController;
class CustomScriptTextField;
class SettingsCustomScriptsPageController;

// The custom-scripts page of the settings: an introduction and the script editor, which runs,
// saves and deletes scripts through the page's controller. The page scrolls, also by middle-
// button auto-scroll. UI thread.
class SettingsCustomScriptsPage final : public QWidget {
    Q_OBJECT
public:
    SettingsCustomScriptsPage(SettingsCustomScriptsPageController &page, std::function<void()> openHelp,
                              QWidget *parent = nullptr);
    // The page over the registry's controller and script store; nullptr when they are missing.
    static SettingsCustomScriptsPage *create(std::function<void()> openHelp);

    CustomScriptEditorController &editorController() const { return *m_editor; }
    CustomScriptTextField *editor() const { return m_view; }

private:
    CustomScriptEditorController *m_editor = nullptr;
    CustomScriptTextField *m_view = nullptr;
};

}  // namespace zavoriz
