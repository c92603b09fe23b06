/*
 * Shows the current conversation as a scrolling column of message views with an input row, and
 * passes the user's actions on to the chat service. The notifier's stateChanged runs render(),
 * which arranges the page, feeds the input, shows the welcome or the empty state and matches the
 * message views to the messages. Actions do not edit those views: they change the notifier,
 * directly or through the service, and the result comes back through render(). m_service is null
 * when neither the options nor the registry supply an agent service, so code that uses it tests it
 * first.
 */
#include "chat/views/agent_chat_page.h"

#include "agent/api/mcp_service.h"
#include "core/service_registry.h"
#include "common_components/views/kit_themed.h"
#include "common_components/theme/theme_colors.h"
#include "chat/agent_chat_state_notifier.h"
#include "chat/mcp_chat_service.h"
#include "chat/views/agent_message_widget.h"
#include "chat/views/chat_view_support.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_icon.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QVariantAnimation>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

Logger chatPageLog()
{
    return getLogger(QStringLiteral("AgentChatPage"));
}

// A QPointer turns null when its page is deleted, so the menu finds nullptr instead of a dead
// page.
QPointer<AgentChatPage> &assistantPageSlot()
{
    static QPointer<AgentChatPage> page;
    return page;
}

// A box at most 800 wide, centred in the row.
QWidget *centred(QWidget *content)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(800);
    layout->addStretch(1);
    layout->addWidget(content, 1000); // takes the width up to its maximum, the rest is shared
    layout->addStretch(1);
    return row;
}

constexpr int inputAreaSizeMs = 300;

} // namespace

AgentChatPage::AgentChatPage(std::shared_ptr<AgentChatStateNotifier> notifier, Options options,
                             QWidget *parent)
    : QWidget(parent), m_notifier(std::move(notifier)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("agentChatPage"));
    // The page owns the widget from here on, even if render() never comes to place it in the list.
    if (m_options.welcomeWidget)
        m_options.welcomeWidget->setParent(this);
    // An agent service given in the options goes before the one in the registry.
    m_service = m_options.agentService ? new MCPChatService(*m_notifier, *m_options.agentService, this)
                                       : MCPChatService::create(*m_notifier, this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("messageList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(32);
    auto *listBox = new QWidget;
    auto *listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(centred(m_list));
    listColumn->addStretch();
    m_scroll->setWidget(listBox);
    // The list may still grow after a scroll to its end began (its layout settles after the
    // frame, on a busy machine after the scroll has arrived): the scroll follows the end, and a
    // list resting at its end stays there until the user scrolls away.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_scrollAnimation)
            m_scrollAnimation->setEndValue(maximum);
        else if (m_restsAtEnd)
            bar->setValue(maximum);
    });
    // Skipped during an animation, whose steps pass through values short of the end and would
    // clear the flag.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!m_scrollAnimation)
            m_restsAtEnd = value == bar->maximum();
    });
    m_messageArea = m_scroll;
    m_input = new AgentChatInputWidget({});
    m_inputArea = centred(m_input);
    m_inputArea->setObjectName(QStringLiteral("chatInputArea"));
    m_inputAreaSize = new QVariantAnimation(this);
    m_inputAreaSize->setDuration(inputAreaSizeMs);
    connect(m_inputAreaSize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_inputArea->setFixedHeight(value.toInt()); });
    // At the end the area takes the height its layout asks for again, as without the animation.
    connect(m_inputAreaSize, &QVariantAnimation::finished, this, [this] {
        m_inputArea->setMinimumHeight(0);
        m_inputArea->setMaximumHeight(QWIDGETSIZE_MAX);
        m_inputArea->updateGeometry();
    });
    // The field grows with its lines, and the buttons come and go: the area follows.
    connect(m_input->editor(), &QPlainTextEdit::textChanged, this, &AgentChatPage::followInputAreaHeight);
    connect(m_notifier.get(), &AgentChatStateNotifier::stateChanged, this, &AgentChatPage::render);
    // A shared notifier may already hold a conversation, and no signal would announce it.
    render();
    if (!m_options.initialMessage.isEmpty() && m_options.autoSendInitialMessage) {
        QPointer<AgentChatPage> self(this);
        // Deferred until the page is fully built. The flag keeps the message from being sent a
        // second time.
        QTimer::singleShot(0, this, [self] {
            if (!self || self->m_initialMessageSent)
                return;
            self->m_initialMessageSent = true;
            self->sendMessage(self->m_options.initialMessage);
        });
    }
}

// Called on text changes and on renders. m_inputAreaHeight holds the height last aimed at and is
// negative until the first call.
void AgentChatPage::followInputAreaHeight()
{
    const int target = m_inputArea->sizeHint().height();
    const bool running = m_inputAreaSize->state() == QAbstractAnimation::Running;
    // A height already reached or already being animated to needs nothing; without the second
    // case, typing during an animation would restart it.
    if (running ? target == m_inputAreaSize->endValue().toInt() : target == m_inputAreaHeight)
        return;
    const int from = m_inputArea->height();
    const bool first = m_inputAreaHeight < 0;
    m_inputAreaHeight = target;
    // No animation for the first measurement, for an area that is not visible, or when the height
    // on screen is already right.
    if (first || !m_inputArea->isVisible() || from == target) {
        if (running) {
            // Stopping an animation early does not emit finished, so the fixed height it left on
            // the area is lifted here.
            m_inputAreaSize->stop();
            m_inputArea->setMinimumHeight(0);
            m_inputArea->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        return;
    }
    // The area grows or shrinks to its new height (more lines of text, a button coming or going).
    m_inputAreaSize->stop();
    // When a second line takes the wanted height from 40 to 60, the area is held at 40 and then
    // grown to 60. from is the height on screen, so an animation interrupted at 50 goes on from
    // 50.
    m_inputArea->setFixedHeight(from);
    m_inputAreaSize->setStartValue(from);
    m_inputAreaSize->setEndValue(target);
    m_inputAreaSize->start();
}

AgentChatPage::~AgentChatPage()
{
    // The service is a child object, which Qt deletes after the page's members, m_notifier among
    // them, are gone. Its timer and widget subscription are therefore ended while the notifier is
    // still held.
    if (m_service)
        m_service->dispose();
}

// Read from the layout to give the order on screen; the cast leaves out the welcome and the empty
// state.
QList<AgentMessageWidget *> AgentChatPage::messageViews() const
{
    QList<AgentMessageWidget *> views;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *view = qobject_cast<AgentMessageWidget *>(m_listLayout->itemAt(i)->widget()))
            views << view;
    return views;
}

void AgentChatPage::render()
{
    const AgentChatState &state = m_notifier->state();
    const bool hasConversation = state.currentConversation.has_value();
    const QList<AgentMessage> messages =
        hasConversation ? state.currentConversation->messages : QList<AgentMessage>();
    const bool hasMessages = !messages.isEmpty();

    // Layout: messages above the input, or the input first while there is nothing to read. Laid
    // out again only when that changes: a streamed update must not relayout the whole page.
    if (m_layoutHasMessages != hasMessages || m_layout->count() == 0) {
        m_layoutHasMessages = hasMessages;
        // Deletes the layout items and not the widgets they hold, which are then added again in
        // the other order.
        while (m_layout->count())
            delete m_layout->takeAt(0);
        if (hasMessages) {
            m_layout->addWidget(m_messageArea, 1);
            m_layout->addSpacing(8);
            m_layout->addWidget(m_inputArea);
        } else {
            m_layout->addWidget(m_inputArea);
            m_layout->addSpacing(16);
            m_layout->addWidget(m_messageArea, 1);
        }
    }

    AgentChatInputWidget::Options input;
    input.onSendMessage = [this](const QString &text) { sendMessage(text); };
    // The input shows its cancel button when it is loading and has this callback, so both are set
    // from the same flag.
    if (state.isLoading)
        input.onCancel = [this] { cancelRequest(); };
    // An error in the state locks the input until it is cleared, as newConversation() does.
    input.isEnabled = hasConversation && !state.error;
    input.isLoading = state.isLoading;
    input.hintText = !m_options.inputHintText.isEmpty() ? m_options.inputHintText
                     : hasConversation                  ? QStringLiteral("Ask...")
                                                        : QStringLiteral("Start a new conversation first");
    m_input->setOptions(std::move(input));
    // Comes after setOptions, which can show or hide buttons and so change the size hint measured
    // here.
    followInputAreaHeight();

    if (!hasConversation) {
        if (!m_empty) {
            m_empty = buildEmptyState();
            m_listLayout->addWidget(m_empty);
        }
    } else if (m_empty) {
        delete m_empty;
        m_empty = nullptr;
    }
    if (hasConversation && !hasMessages) {
        // Made once and afterwards hidden, not removed: it keeps its place in the list layout,
        // which renderMessages counts on for its indexes.
        if (!m_welcome) {
            m_welcome = m_options.welcomeWidget ? m_options.welcomeWidget : buildWelcome();
            m_listLayout->addWidget(m_welcome);
        }
        m_welcome->show();
    } else if (m_welcome) {
        m_welcome->hide();
    }
    renderMessages(messages);
    // Has to run on each render, because it also stores the snapshots that the next render is
    // compared with.
    if (hasSignificantChanges(messages))
        scrollToBottom();
}

void AgentChatPage::refreshKitStyle()
{
    // The welcome and the empty state keep the colours they were made with: after a theme
    // switch they are made again (a welcome given by the owner is the owner's). The welcome's
    // heading shows only on a desktop-size window: crossing that width makes it again too.
    const bool dark = currentTheme().dark;
    // A welcome given by the owner is left out, since this page did not build it for a window
    // size.
    const bool mobileChanged =
        m_welcome && m_welcome != m_options.welcomeWidget && m_builtMobile != isMobileSize(this);
    if (dark == m_builtDark && !mobileChanged)
        return;
    m_builtDark = dark;
    // The part leaves the layout at once but is deleted from the event loop, so one that is still
    // handling an event stays valid until then. Setting the pointer to null afterwards is what
    // makes render() build a replacement.
    auto drop = [this](QWidget *part) {
        m_listLayout->removeWidget(part);
        part->hide();
        part->deleteLater();
    };
    if (m_welcome && m_welcome != m_options.welcomeWidget) {
        drop(m_welcome);
        m_welcome = nullptr;
    }
    if (m_empty) {
        drop(m_empty);
        m_empty = nullptr;
    }
    render();
}

void AgentChatPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The welcome may have been built in the constructor, before the page was placed in its
    // window, so theme and window size are checked again now.
    refreshKitStyle();
}

// Matches the views to the messages by id: views without a message are deleted, missing ones are
// made, and the others are updated in place and moved if the order changed.
void AgentChatPage::renderMessages(const QList<AgentMessage> &messages)
{
    QSet<QString> ids;
    for (const AgentMessage &message : messages)
        ids.insert(message.id);
    // Done first, so that the layout positions below are counted without the views that are gone.
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!ids.contains(it.key())) {
            delete it.value();
            m_streamingViews.remove(it.key());
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    int index = 0;
    // The welcome and the empty state come first in the layout, and a hidden one still takes an
    // index. With a hidden welcome, base is 1 and the third message belongs at index 3.
    const int base = (m_empty ? 1 : 0) + (m_welcome ? 1 : 0);
    for (const AgentMessage &message : messages) {
        const bool streaming = message.isStreaming || message.status == AgentMessageStatus::Streaming;
        const QString id = message.id;
        AgentMessageWidget *view = m_views.value(id);
        // Holds the id and looks the message up when pressed: by then this render's copy may be
        // out of date, or the message may be gone, in which case nothing happens.
        auto retry = [this, id] {
            if (const auto &c = m_notifier->state().currentConversation)
                if (const AgentMessage *m = c->findMessage(id))
                    retryMessage(*m);
        };
        auto remove = [this, id] {
            if (const auto &c = m_notifier->state().currentConversation)
                if (const AgentMessage *m = c->findMessage(id))
                    deleteMessage(*m);
        };
        if (!view) {
            // A streaming view starts without the retry and remove callbacks; it gets them below
            // once its message stops streaming.
            view = streaming ? StreamingMessageWidget::create(message)
                             : new AgentMessageWidget(message, retry, remove, m_options.widgetActionsConfig);
            m_views.insert(id, view);
            m_streamingViews.insert(id, streaming);
        } else {
            view->setMessage(message);
            // The callbacks are replaced just when streaming starts or ends, not with each piece
            // of text that arrives.
            if (m_streamingViews.value(id) != streaming) {
                m_streamingViews.insert(id, streaming);
                if (streaming)
                    view->setCallbacks({}, {});
                else
                    view->setCallbacks(retry, remove);
            }
        }
        // A view already in place is not touched, so a streamed update does not take it out of the
        // layout and put it back.
        if (m_listLayout->indexOf(view) != base + index) {
            m_listLayout->removeWidget(view);
            m_listLayout->insertWidget(base + index, view);
        }
        ++index;
    }
}

// Compares the messages with the snapshots of the last call and stores the new ones, so a second
// call with the same list returns false. Tool results and rendered widgets are compared by their
// number: replacing one with another does not count as a change here.
bool AgentChatPage::hasSignificantChanges(const QList<AgentMessage> &messages)
{
    bool changed = false;
    QSet<QString> ids;
    for (const AgentMessage &message : messages)
        ids.insert(message.id);
    const QList<QString> trackedIds = m_tracked.keys();
    // Catches removed messages, which the loop below cannot notice because it visits just those
    // that are left.
    if (ids != QSet<QString>(trackedIds.begin(), trackedIds.end()))
        changed = true;
    for (const AgentMessage &message : messages) {
        const Snapshot snapshot{message.content, message.status, message.toolResults.size(),
                                message.renderedWidgets.size(), message.currentToolName};
        const auto it = m_tracked.constFind(message.id);
        if (it == m_tracked.cend() || !(*it == snapshot)) {
            m_tracked.insert(message.id, snapshot);
            changed = true;
        }
    }
    // Without this, a removed id would make the two sets differ on each later render, and the list
    // would scroll each time.
    for (auto it = m_tracked.begin(); it != m_tracked.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_tracked.erase(it);
    return changed;
}

void AgentChatPage::scrollToBottom()
{
    ++m_scrollRequests;
    QPointer<AgentChatPage> self(this);
    // Waits for the event loop, because the layout has not yet taken in the messages just added
    // and maximum() would still be the old end. The page may be hidden or deleted by then, hence
    // the check.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        // A scroll under way goes on to the new end instead of a second one starting.
        if (self->m_scrollAnimation) {
            self->m_scrollAnimation->setEndValue(bar->maximum());
            return;
        }
        // No start value is set, so Qt starts from the bar's current value.
        auto *animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(300);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(bar->maximum());
        self->m_scrollAnimation = animation;
        // The valueChanged handler ignores the steps of the animation, so whether the list rests
        // at its end is settled here.
        QObject::connect(animation, &QAbstractAnimation::finished, self, [self, bar] {
            if (self)
                self->m_restsAtEnd = bar->value() == bar->maximum();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QWidget *AgentChatPage::buildWelcome()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("welcomeMessage"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(12);
    // Remembered for refreshKitStyle(), which makes the welcome again when the window has crossed
    // that width.
    m_builtMobile = isMobileSize(this);
    if (!m_builtMobile) {
        QLabel *name =
            chatLabel(AgentMessageWidget::assistantName(), TextStyle::LargeTitle, 400, assistantColor());
        name->setObjectName(QStringLiteral("welcomeHeading"));
        column->addWidget(name);
    }
    QLabel *about = chatLabel(
        QStringLiteral("Analyze your health and training data, create visualizations, and answer questions "
                       "about your activity, sleep, heart rate, and more."),
        TextStyle::MediumBody, 0, chatOnSurface(0.8));
    about->setWordWrap(true);
    column->addWidget(about);
    column->addSpacing(8);
    QLabel *tryAsking =
        chatLabel(QStringLiteral("TRY ASKING"), TextStyle::SmallLabel, 600, chatOnSurface(0.6));
    // font() gives a copy, so the spacing takes effect only once the font is set again.
    QFont font = tryAsking->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    tryAsking->setFont(font);
    column->addWidget(tryAsking);
    for (const QString &question : {QStringLiteral("Show me my sleep data for last week"),
                                    QStringLiteral("Create a chart of my heart rate trends"),
                                    QStringLiteral("What are my activity stats for this month?"),
                                    QStringLiteral("What is my average sleep score for the last year?")}) {
        // Holds the question by value, since the list it comes from is gone when the button is
        // pressed.
        auto *button = new ZavorizTextButton(question, [this, question] { sendMessage(question); });
        button->setObjectName(QStringLiteral("exampleQuestion"));
        button->setShortenable(true); // a phone is narrower than the longest question
        // At its left, shrinking where the row is narrower (an aligned item keeps its whole width).
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(button);
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addStretch();
    return panel;
}

QWidget *AgentChatPage::buildEmptyState()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("noConversation"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 48, 0, 0);
    column->setSpacing(12);
    column->addWidget(new ZavorizIcon(materialIcon("chat"), 48, chatOnSurface(0.4)), 0, Qt::AlignHCenter);
    column->addWidget(
        chatLabel(QStringLiteral("No Conversation Selected"), TextStyle::MediumTitle, 500, chatOnSurface()),
        0, Qt::AlignHCenter);
    column->addWidget(chatLabel(QStringLiteral("Start a new conversation to begin"), TextStyle::MediumBody, 0,
                                chatOnSurface(0.7)),
                      0, Qt::AlignHCenter);
    // newConversation() copes with a missing service itself, so the button needs no test.
    auto *button = new ZavorizButton(QStringLiteral("New Conversation"), [this] {
        logFailures(newConversation(), QStringLiteral("A new conversation"));
    });
    button->setObjectName(QStringLiteral("newConversation"));
    column->addWidget(button, 0, Qt::AlignHCenter);
    return panel;
}

// If the decorator turns "hi" into "Today: hi", the longer text is sent and "hi" goes along as the
// original. Without a decorator, or when it returns nothing or the same text, no original is
// passed.
void AgentChatPage::sendMessage(const QString &text)
{
    std::optional<QString> decorated =
        m_options.messageDecorator ? m_options.messageDecorator(text) : std::nullopt;
    const QString sent = decorated.value_or(text);
    if (m_service)
        logFailures(m_service->sendMessageWithStreaming(sent, sent != text ? std::optional<QString>(text)
                                                                           : std::nullopt),
                    QStringLiteral("A chat turn"));
    else
        chatPageLog().warning(QStringLiteral("The assistant is not available; the message is not sent"));
    scrollToBottom();
}

// Restarts the backend session first and changes the conversation only once that has worked, then
// sends the text as a new message. Messages that are not the user's are ignored.
void AgentChatPage::retryMessage(const AgentMessage &message)
{
    if (message.type != AgentMessageType::User || !m_service)
        return;
    // Copied now, because message refers into the notifier's state, which may change before the
    // session is ready.
    const QString id = message.id;
    // sendMessage decorates the text again, so starting from the decorated content would decorate
    // it twice.
    const QString text = message.originalContent.value_or(message.content);
    QFuture<bool> started =
        recoverFailure(andThen(m_service->agentService().startNewSession(), [] { return true; }), [] {
            reportFutureFailure(QStringLiteral("Retrying a message"),
                                describeException(std::current_exception()));
            return false;
        });
    whenDone(started, this, [this, id, text](bool ok) {
        // A failed restart leaves the conversation as it was, unlike a new conversation, which is
        // made even then.
        if (!ok)
            return;
        m_notifier->removeMessagesFromPoint(id);
        sendMessage(text);
    });
}

void AgentChatPage::deleteMessage(const AgentMessage &message)
{
    m_notifier->removeMessage(message.id);
}

void AgentChatPage::cancelRequest()
{
    if (m_service)
        m_service->cancelCurrentRequest();
}

QFuture<void> AgentChatPage::newConversation()
{
    // With no snapshots left, the next render that has messages counts as changed and scrolls to
    // the end.
    m_tracked.clear();
    if (m_service)
        return m_service->startNewConversation();
    // Without a service the notifier is reset directly; there is no backend session to restart,
    // and the returned future is already finished.
    m_notifier->clearError();
    m_notifier->createConversation();
    return QtFuture::makeReadyFuture();
}

// The returned future finishes once the question is answered, whatever the answer; with confirm
// false it is finished on return.
QFuture<void> AgentChatPage::clearAllConversations(bool confirm)
{
    if (!confirm) {
        m_notifier->clearAllConversations();
        return QtFuture::makeReadyFuture();
    }
    // The question stays readable through a theme switch while it is open.
    QLabel *text = onSurfaceLabel(
        QStringLiteral("Are you sure you want to clear all conversations? This action cannot be undone."));
    text->setTextFormat(Qt::PlainText);
    text->setFont(textFont(TextStyle::MediumBody, 0, 0));
    text->setWordWrap(true);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Clear All Conversations");
    options.actions = {
        ZavorizDialogAction{QStringLiteral("Cancel"), QVariant(false), ZavorizDialogActionStyle::Text, {}},
        ZavorizDialogAction{
            QStringLiteral("Clear All"), QVariant(true), ZavorizDialogActionStyle::Destructive, {}}};
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenDone(ZavorizDialog::show(text, this, options), this,
             [this, promise](const ZavorizDialog::Result &result) {
                 // A dialog that ends without a result is treated like Cancel.
                 if (result && result->toBool())
                     m_notifier->clearAllConversations();
                 promise->finish();
             });
    return promise->future();
}

QList<ZavorizMenuItem> AgentChatPage::getMenuActions(QWidget *)
{
    QList<ZavorizMenuItem> items;
    ZavorizMenuItem item;
    item.icon = materialIcon("add");
    item.label = QStringLiteral("New Conversation");
    // The page is looked up when the entry is chosen and not when the menu is built, so an entry
    // left over from a deleted page does nothing.
    item.action = [] {
        if (AgentChatPage *page = assistantPage())
            logFailures(page->newConversation(), QStringLiteral("A new conversation"));
    };
    item.enabled = assistantPage() != nullptr;
    items << item;
    // The same item is filled again for the second entry, so the enabled flag set above holds for
    // it too.
    item.icon = materialIcon("delete");
    item.label = QStringLiteral("Clear All Conversations");
    item.action = [] {
        if (AgentChatPage *page = assistantPage())
            logFailures(page->clearAllConversations(), QStringLiteral("Clearing the conversations"));
    };
    items << item;
    return items;
}

AgentChatPage *AgentChatPage::assistantPage()
{
    return assistantPageSlot().data();
}

// The slot is shared by the whole process: the page that called this last is the one the menu acts
// on.
void AgentChatPage::makeAssistantPage()
{
    assistantPageSlot() = this;
}

} // namespace zavoriz

#include "moc_agent_chat_page.cpp"
