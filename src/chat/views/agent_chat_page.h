#pragma once

#include "chat/agent_chat_models.h"
#include "chat/agent_chat_widget_actions.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_context_menu.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPropertyAnimation;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace zavoriz {

class AgentChatStateNotifier;
class AgentMessageWidget;
class ZavorizProgressSpinner;
class KitButton;
class KitTextField;
class MCPChatService;
class MCPService;

// The input row of the chat: a field of one to four lines (Enter sends), the cancel button while
// a request runs (when the page gives a cancel action) and the send button, which shows a
// spinner while loading. UI thread.
class AgentChatInputWidget final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void(const QString &)> onSendMessage;
        std::function<void()> onCancel;
        bool isEnabled = true;
        bool isLoading = false;
        QString hintText;
    };
    explicit AgentChatInputWidget(Options options, QWidget *parent = nullptr);

    void setOptions(Options options);
    QPlainTextEdit *editor() const;
    KitButton *sendButton() const { return m_send; }
    KitButton *cancelButton() const { return m_cancel; }
    bool isSpinnerShown() const;
    QString hintText() const { return m_options.hintText; }
    // The place of the send button (or its spinner while loading) and the size animations with
    // which it and the cancel button appear and disappear.
    QWidget *sendSlot() const { return m_sendSlot; }
    QVariantAnimation *sendSlotAnimation() const { return m_sendSlotSize; }
    QVariantAnimation *cancelAnimation() const { return m_cancelSize; }
    // Sends the trimmed text when enabled and not loading, and clears the field.
    void submit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void applyHintFont();

    Options m_options;
    KitTextField *m_field = nullptr;
    KitButton *m_send = nullptr;
    KitButton *m_cancel = nullptr;
    QWidget *m_sendSlot = nullptr;
    ZavorizProgressSpinner *m_spinner = nullptr;
    QVariantAnimation *m_sendSlotSize = nullptr;
    QVariantAnimation *m_cancelSize = nullptr;
};

// The chat page: the messages of the current conversation (a welcome view while it is empty,
// an empty state without one) over or under the input row; one message view per message, and a
// streamed update redraws only its message. Owns its chat service. UI thread.
class AgentChatPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString initialMessage;
        bool autoSendInitialMessage = false;
        QWidget *welcomeWidget = nullptr;   // the page takes it
        QString inputHintText;
        std::function<std::optional<QString>(const QString &)> messageDecorator;
        AgentChatWidgetActionsConfig widgetActionsConfig;
        MCPService *agentService = nullptr;   // the registry's when none
    };
    AgentChatPage(std::shared_ptr<AgentChatStateNotifier> notifier, Options options, QWidget *parent = nullptr);
    ~AgentChatPage() override;

    AgentChatStateNotifier &notifier() const { return *m_notifier; }
    MCPChatService *chatService() const { return m_service; }
    AgentChatInputWidget *input() const { return m_input; }
    AgentMessageWidget *messageView(const QString &id) const { return m_views.value(id); }
    QList<AgentMessageWidget *> messageViews() const;
    QWidget *welcomeView() const { return m_welcome; }
    // A theme switch builds the welcome and the empty state anew in its colours.
    void refreshKitStyle() override;
    QWidget *emptyState() const { return m_empty; }
    int scrollRequests() const { return m_scrollRequests; }
    // The row around the input, and the animation of its height while that changes.
    QWidget *inputArea() const { return m_inputArea; }
    QVariantAnimation *inputAreaAnimation() const { return m_inputAreaSize; }

    void sendMessage(const QString &text);
    void retryMessage(const AgentMessage &message);
    void deleteMessage(const AgentMessage &message);
    void cancelRequest();
    QFuture<void> newConversation();
    QFuture<void> clearAllConversations(bool confirm = true);

    // The two entries of the main window's chat menu for the chat the assistant page shows.
    static QList<ZavorizMenuItem> getMenuActions(QWidget *context);
    // The page the assistant page of the main navigation shows (nullptr while none).
    static AgentChatPage *assistantPage();
    void makeAssistantPage();

protected:
    // The welcome is made again when the page comes on screen in a window of the other size
    // class than it was made for (its heading shows only on a desktop-size window).
    void showEvent(QShowEvent *event) override;

private:
    struct Snapshot {
        QString content;
        AgentMessageStatus status;
        qsizetype toolResults;
        qsizetype renderedWidgets;
        std::optional<QString> currentToolName;
        bool operator==(const Snapshot &) const = default;
    };
    void render();
    void renderMessages(const QList<AgentMessage> &messages);
    bool hasSignificantChanges(const QList<AgentMessage> &messages);
    void scrollToBottom();
    QWidget *buildWelcome();
    QWidget *buildEmptyState();
    void followInputAreaHeight();

    std::shared_ptr<AgentChatStateNotifier> m_notifier;
    Options m_options;
    MCPChatService *m_service = nullptr;
    bool m_initialMessageSent = false;
    QHash<QString, Snapshot> m_tracked;
    QHash<QString, AgentMessageWidget *> m_views;
    QHash<QString, bool> m_streamingViews;
    QVBoxLayout *m_layout = nullptr;
    bool m_layoutHasMessages = false;
    QScrollArea *m_scroll = nullptr;
    QPointer<QPropertyAnimation> m_scrollAnimation;   // while the list scrolls to its end
    bool m_restsAtEnd = false;                        // scrolled to its end and left there
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_welcome = nullptr;
    bool m_builtDark = currentTheme().dark;   // the theme the welcome and empty state were made in
    bool m_builtMobile = false;               // the welcome was made for a mobile-size window
    QWidget *m_empty = nullptr;
    QWidget *m_messageArea = nullptr;
    QWidget *m_inputArea = nullptr;
    AgentChatInputWidget *m_input = nullptr;
    QVariantAnimation *m_inputAreaSize = nullptr;
    int m_inputAreaHeight = -1;   // the height the input area last settled at
    int m_scrollRequests = 0;
};

// The embeddable chat: gives the page a chat state (the shared one, or a new one that becomes
// shared) and the widget actions of its embedder. UI thread.
class AgentChatApp final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        AgentChatPage::Options page;
        bool forceNewState = false;
        std::optional<Value> conversationContext;
    };
    explicit AgentChatApp(Options options, QWidget *parent = nullptr);

    AgentChatPage *page() const { return m_page; }
    const std::shared_ptr<AgentChatStateNotifier> &notifier() const { return m_notifier; }

    // The chat state the application's chats share (the most recently made one).
    static std::shared_ptr<AgentChatStateNotifier> sharedStateNotifier();
    static void resetSharedState();

private:
    std::shared_ptr<AgentChatStateNotifier> m_notifier;
    AgentChatPage *m_page = nullptr;
};

// Registers the chat's card views (template confirmation, planned-session snippet) and the
// template editor's chat panel. Idempotent; UI thread.
void registerChatViews();

}  // namespace zavoriz
