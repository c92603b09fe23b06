#pragma once

#include "core/zavoriz_widget.h"
#include "home/widget_add/question_response.h"

#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;

namespace zavoriz {

class KitButton;
class KitTextField;
class ZavorizDropdownButton;
class ZavorizTabs;

// Makes new dashboard widgets: "AI Prompt" asks the assistant for ready widgets, "Classic" names
// a widget of a chosen kind or imports one from JSON. Stores nothing: every new widget goes to
// the save callback. A failed prompt shows "Failed to generate widget" (the text stays); a prompt
// while one is being answered is ignored. Enter saves ("Classic") or sends the prompt. UI thread.
class AddWidgetPanel final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onClose;
        std::function<void(const ZavorizWidget &widget)> onSave;
        WidgetQuestion askForWidgets; // none: every prompt fails
        bool showHeader = true;       // the desktop side panel's title row
    };

    explicit AddWidgetPanel(Options options, QWidget *parent = nullptr);
    ~AddWidgetPanel() override;

    ZavorizTabs *tabs() const { return m_tabs; }
    KitTextField *promptField() const { return m_prompt; }
    KitTextField *nameField() const { return m_name; }
    ZavorizDropdownButton *typeDropdown() const { return m_type; }
    KitButton *generateButton() const { return m_generate; }
    bool isGenerating() const { return m_generating; }
    QString error() const { return m_error; }
    ZavorizWidgetType selectedType() const { return m_selectedType; }

    void setSelectedType(ZavorizWidgetType type);
    void promptForNewWidget();
    void saveNewWidget();
    void showImportWidgetDialog();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setGenerating(bool generating);
    void setError(const QString &error);
    void failPrompt(const QString &reason);

    Options m_options;
    ZavorizWidgetType m_selectedType = ZavorizWidgetType::QueryValue;
    bool m_generating = false;
    QString m_error;
    ZavorizTabs *m_tabs = nullptr;
    KitTextField *m_prompt = nullptr;
    KitTextField *m_name = nullptr;
    ZavorizDropdownButton *m_type = nullptr;
    KitButton *m_generate = nullptr;
    QStackedWidget *m_generateSlot = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zavoriz
