#pragma once

#include "chat/agent_chat_models.h"
#include "chat/agent_chat_widget_actions.h"
#include "chat/views/chat_view_support.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_context_menu.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>


namespace zavoriz {

class ChatMarkdownView;
class KitButton;

// One message of a conversation: a header (who speaks, a status mark, the time), the cards of
// the tools run for it, the widgets tools pushed into it, the body (markdown with embedded
// widgets, or a card saying what the assistant does) and the copy / retry / delete row.
// setMessage redraws only this message; the views of pushed and embedded widgets are kept
// across redraws, and the marker ids it showed are released when it goes. It measures its text
// again only when its content changed (ChatMeasuredBox). Its labels carry the theme's colours, so
// a theme switch redraws it. UI thread.
class AgentMessageWidget final : public ChatMeasuredBox, public KitControl {
    Q_OBJECT
public:
    AgentMessageWidget(const AgentMessage &message, std::function<void()> onRetry, std::function<void()> onDelete,
                       AgentChatWidgetActionsConfig actions = {}, QWidget *parent = nullptr);
    ~AgentMessageWidget() override;

    const AgentMessage &message() const { return m_message; }
    void setMessage(const AgentMessage &message);
    // A streaming message has neither; it gets them once it has finished.
    void setCallbacks(std::function<void()> onRetry, std::function<void()> onDelete);

    // The assistant's name, shown as the label of its messages (a configuration text).
    static QString assistantName();

    // What tests and menus need.
    QList<ZavorizMenuItem> menuEntries() const;
    KitButton *copyButton() const { return m_copy; }
    KitButton *menuButton() const { return m_more; }
    QWidget *body() const { return m_body; }
    QList<KitButton *> widgetActionButtons(const QString &renderedWidgetId) const;
    bool isConfigShown(const QString &renderedWidgetId) const { return m_configShown.contains(renderedWidgetId); }
    const QSet<QString> &registeredMarkerIds() const { return m_markerIds; }
    int rebuildCount() const { return m_rebuilds; }

    void toggleWidgetConfig(const QString &renderedWidgetId);
    void toggleToolDetails(const QString &key);
    void refreshKitStyle() override;

private:
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildRenderedWidgets();
    QWidget *buildRenderedWidgetCard(const AgentRenderedWidget &widget);
    QWidget *buildBody();
    QWidget *buildContentWithWidgets();
    QWidget *buildActionsRow();
    QWidget *cachedMarkerView(const QString &key, const std::function<QWidget *()> &build);
    void showAddToDashboard(const AgentRenderedWidget &widget);
    void openInExplorer(const AgentRenderedWidget &widget);
    void showMenu();

    AgentMessage m_message;
    std::function<void()> m_onRetry;
    std::function<void()> m_onDelete;
    AgentChatWidgetActionsConfig m_actions;
    QSet<QString> m_configShown;
    QSet<QString> m_toolDetailsShown;
    QSet<QString> m_markerIds;
    QHash<QString, QPointer<QWidget>> m_widgetViews;   // by rendered widget id
    QHash<QString, QPointer<QWidget>> m_markerViews;   // by marker id and its JSON text
    QHash<QString, QList<KitButton *>> m_actionButtons;
    ChatMarkdownView *plainMarkdownBody() const;
    bool bodyIsPlainMarkdown() const;
    QWidget *m_content = nullptr;
    QWidget *m_body = nullptr;
    KitButton *m_copy = nullptr;
    KitButton *m_more = nullptr;
    int m_rebuilds = 0;
    bool m_builtDark = true;
};

// A streaming message: the message view without retry and delete.
class StreamingMessageWidget final {
public:
    static AgentMessageWidget *create(const AgentMessage &message, QWidget *parent = nullptr);
};

}  // namespace zavoriz
