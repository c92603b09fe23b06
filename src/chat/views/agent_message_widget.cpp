#include "chat/views/agent_message_widget.h"

#include "agent/tools/mcp.h"
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "chat/chat_markers.h"
#include "chat/views/chat_markdown_view.h"
#include "chat/views/chat_view_support.h"
#include "chat/views/chat_widget_views.h"
#include "chat/views/tool_result_cards.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "home/home_page_controller.h"
#include "home/views/add_widget_to_dashboard_content.h"
#include "navigation/main_navigation_controller.h"
#include "navigation/zavoriz_destination.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

Logger messageViewLog()
{
    return getLogger(QStringLiteral("AgentMessageWidget"));
}

QString typeLabel(AgentMessageType type)
{
    switch (type) {
    case AgentMessageType::User: return QStringLiteral("You");
    case AgentMessageType::Assistant: return AgentMessageWidget::assistantName();
    case AgentMessageType::System: return QStringLiteral("System");
    case AgentMessageType::Error: return QStringLiteral("Error");
    }
    return {};
}

QColor typeColor(AgentMessageType type)
{
    switch (type) {
    case AgentMessageType::User: return QColor::fromRgba(0xFF2196F3);
    case AgentMessageType::Assistant: return assistantColor();
    case AgentMessageType::System: return QColor::fromRgba(0xFFFF9800);
    case AgentMessageType::Error: return QColor::fromRgba(0xFFF44336);
    }
    return chatOnSurface();
}

QWidget *hbox(std::initializer_list<QWidget *> widgets, int spacing, QMargins margins = {})
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return row;
}

QWidget *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(withOpacity(currentTheme().outline, 0.3))));
    return line;
}

QWidget *configJsonBox(const Value &map)
{
    return chatMonoTextBox(QString::fromUtf8(ToolExecutionResult::makeJsonEncodable(map).toJsonText(2)),
                           QStringLiteral("widgetConfigJson"), 400);
}

}  // namespace

QString AgentMessageWidget::assistantName()
{
    return assistantDisplayName();
}

AgentMessageWidget::AgentMessageWidget(const AgentMessage &message, std::function<void()> onRetry, std::function<void()> onDelete,
                                       AgentChatWidgetActionsConfig actions, QWidget *parent)
    : ChatMeasuredBox(parent), m_message(message), m_onRetry(std::move(onRetry)), m_onDelete(std::move(onDelete)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("agentMessage"));
    rebuild();
}

AgentMessageWidget::~AgentMessageWidget()
{
    // The views go first: the controllers that the registry releases are theirs.
    delete m_content;
    for (const QPointer<QWidget> &view : std::as_const(m_widgetViews))
        delete view.data();
    for (const QPointer<QWidget> &view : std::as_const(m_markerViews))
        delete view.data();
    for (const QString &id : std::as_const(m_markerIds))
        MarkdownWidgetRegistry::removeWidget(id);
}

void AgentMessageWidget::setMessage(const AgentMessage &message)
{
    if (message == m_message)
        return;
    const bool onlyTextChanged = [&] {
        AgentMessage sameText = message;
        sameText.content = m_message.content;
        sameText.originalContent = m_message.originalContent;
        sameText.streamingContent = m_message.streamingContent;
        return sameText == m_message;
    }();
    ChatMarkdownView *markdown = onlyTextChanged ? plainMarkdownBody() : nullptr;
    m_message = message;
    // A streamed answer grows its text many times a second: the text view takes the new text
    // in place when the new text is shown the same way, so nothing else is rebuilt.
    if (markdown && bodyIsPlainMarkdown())
        markdown->setMarkdown(m_message.shownText());
    else
        rebuild();
}

ChatMarkdownView *AgentMessageWidget::plainMarkdownBody() const
{
    if (!m_body || !bodyIsPlainMarkdown())
        return nullptr;
    return m_body->findChild<ChatMarkdownView *>(QString(), Qt::FindDirectChildrenOnly);
}

// True when buildBody shows the message's text as one markdown view.
bool AgentMessageWidget::bodyIsPlainMarkdown() const
{
    const QString &content = m_message.shownText();
    const AgentMessageStatus status = m_message.status;
    if (status == AgentMessageStatus::ToolProgress || content.isEmpty())
        return false;
    if (status == AgentMessageStatus::Streaming && (content.contains(QLatin1String("thinking")) || content.contains(QStringLiteral("🤔"))))
        return false;
    return !containsWidgetSyntax(content);
}

void AgentMessageWidget::setCallbacks(std::function<void()> onRetry, std::function<void()> onDelete)
{
    m_onRetry = std::move(onRetry);
    m_onDelete = std::move(onDelete);
    rebuild();
}

void AgentMessageWidget::refreshKitStyle()
{
    if (m_builtDark != isDarkTheme())
        rebuild();
}

void AgentMessageWidget::rebuild()
{
    ++m_rebuilds;
    m_builtDark = isDarkTheme();
    // Kept views leave the old content before it goes.
    for (const QHash<QString, QPointer<QWidget>> *kept : {&m_widgetViews, &m_markerViews})
        for (const QPointer<QWidget> &view : *kept)
            if (view)
                view->setParent(nullptr);
    delete m_content;
    m_actionButtons.clear();
    m_copy = m_more = nullptr;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(12);
    if (!m_message.toolResults.isEmpty()) {
        auto *cards = new ToolResultCards(m_message.toolResults, m_toolDetailsShown, [this](const QString &key) { toggleToolDetails(key); });
        if (cards->cardCount() > 0) {
            column->addWidget(cards);
            column->addSpacing(16);
        } else {
            delete cards;
        }
    }
    if (!m_message.renderedWidgets.isEmpty()) {
        column->addWidget(buildRenderedWidgets());
        column->addSpacing(16);
    }
    m_body = buildBody();
    if (m_body)
        column->addWidget(m_body);
    if (m_message.type != AgentMessageType::System) {
        column->addSpacing(12);
        column->addWidget(buildActionsRow(), 0, Qt::AlignLeft);
    }
    setContent(m_content);
    // Views of widgets that the message no longer has go now.
    for (QHash<QString, QPointer<QWidget>> *kept : {&m_widgetViews, &m_markerViews}) {
        for (auto it = kept->begin(); it != kept->end();) {
            if (it.value() && !it.value()->parent()) {
                delete it.value().data();
                it = kept->erase(it);
            } else {
                ++it;
            }
        }
    }
}

QWidget *AgentMessageWidget::buildHeader()
{
    QLabel *label = chatLabel(typeLabel(m_message.type), TextStyle::MediumLabel, 400, typeColor(m_message.type));
    label->setObjectName(QStringLiteral("messageTypeLabel"));
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(font);
    QWidget *who = hbox({label}, 8);
    if (m_message.status == AgentMessageStatus::Cancelled || m_message.status == AgentMessageStatus::Failed) {
        const bool failed = m_message.status == AgentMessageStatus::Failed;
        auto *mark = new ZavorizIcon(materialIcon(failed ? "error" : "warning"), 14, QColor::fromRgba(failed ? 0xFFF44336 : 0xFFFFC107));
        mark->setObjectName(QStringLiteral("statusMark"));
        who->layout()->addWidget(mark);
    }
    QLabel *time = chatLabel(m_message.timestamp.toString(QStringLiteral("HH:mm")), TextStyle::SmallBody, 0, chatOnSurface(0.5));
    QFont timeFont = time->font();
    timeFont.setPixelSize(11);
    time->setFont(timeFont);
    time->setObjectName(QStringLiteral("messageTime"));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool assistant = m_message.type == AgentMessageType::Assistant;
    layout->addWidget(assistant ? static_cast<QWidget *>(time) : who);
    layout->addStretch();
    layout->addWidget(assistant ? who : static_cast<QWidget *>(time));
    return row;
}

QWidget *AgentMessageWidget::buildRenderedWidgets()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const AgentRenderedWidget &widget : m_message.renderedWidgets)
        column->addWidget(buildRenderedWidgetCard(widget));
    return panel;
}

QWidget *AgentMessageWidget::buildRenderedWidgetCard(const AgentRenderedWidget &widget)
{
    const QString id = widget.id;
    const bool mobile = window() && window()->width() < 850 && window() != this;
    RenderedWidgetAction add{QStringLiteral("add_to_dashboard"), materialIcon("dashboard"), QStringLiteral("Add to dashboard"),
                             [this](const AgentRenderedWidget &w) { showAddToDashboard(w); }, {}, 0};
    RenderedWidgetAction explorer{QStringLiteral("open_in_explorer"), materialIcon("open_in_new"), QStringLiteral("Open in Explorer"),
                                  [this](const AgentRenderedWidget &w) { openInExplorer(w); }, isGraphWidget, 0};
    RenderedWidgetAction toggle{QStringLiteral("toggle_config"), materialIcon("code"), QStringLiteral("Toggle widget configuration"),
                                [this](const AgentRenderedWidget &w) { toggleWidgetConfig(w.id); }, {}, 0};
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    QLabel *title = chatLabel(widgetDisplayName(widget), TextStyle::SmallBody, 500, chatOnSurface());
    title->setObjectName(QStringLiteral("widgetCardTitle"));
    title->setMinimumWidth(40);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    row->addSpacing(8);
    QList<KitButton *> buttons;
    for (const RenderedWidgetAction &action : m_actions.getAllActions(widget, add, explorer, toggle)) {
        auto pressed = action.onPressed;
        auto *button = new ZavorizIconButton(action.icon, [pressed, widget] {
            if (pressed)
                pressed(widget);
        }, 16);
        button->setObjectName(action.id);
        button->setTooltipText(action.tooltip);
        button->setBorderless(mobile);
        row->addWidget(button);
        row->addSpacing(4);
        buttons << button;
    }
    m_actionButtons.insert(id, buttons);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(divider());
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(8, 8, 8, 8);
    if (m_configShown.contains(id)) {
        inner->addWidget(configJsonBox(widget.widgetJson));
    } else {
        QPointer<QWidget> &view = m_widgetViews[id];
        if (!view)
            view = buildChatWidgetView(widget);
        inner->addWidget(view);
        view->show();
    }
    column->addWidget(content);
    auto *card = new ZavorizPlatformCard(body);
    card->setObjectName(QStringLiteral("renderedWidgetCard"));
    return card;
}

QWidget *AgentMessageWidget::buildBody()
{
    const QString &content = m_message.shownText();
    const AgentMessageStatus status = m_message.status;
    if (status == AgentMessageStatus::ToolProgress) {
        const QString tool = m_message.currentToolName.value_or(QStringLiteral("Unknown tool"));
        const bool waiting = tool == QLatin1String("Waiting for ai response");
        const QColor primary = currentTheme().primary;
        auto *panel = new QWidget;
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(12);
        auto *title = chatLabel(waiting ? QStringLiteral("Processing Response") : QStringLiteral("Executing Tools"), TextStyle::SmallTitle, 600, primary);
        title->setObjectName(QStringLiteral("toolProgressTitle"));
        auto *top = hbox({new ZavorizIcon(materialIcon(waiting ? "schedule" : "extension"), 18, primary), title}, 8);
        static_cast<QHBoxLayout *>(top->layout())->addStretch();
        if (!waiting) {
            QLabel *count = chatLabel(QStringLiteral("1 / 1"), TextStyle::SmallBody, 0, chatOnSurface(0.7));
            count->setObjectName(QStringLiteral("toolProgressCount"));
            top->layout()->addWidget(count);
        }
        column->addWidget(top);
        QLabel *doing = chatLabel(waiting ? QStringLiteral("Waiting for ai response...") : QStringLiteral("Executing: ") + tool,
                                  TextStyle::MediumBody, 0, chatOnSurface(0.8), true);
        doing->setObjectName(QStringLiteral("toolProgressText"));
        QWidget *line = hbox({new ZavorizProgressSpinner(14, 2), doing}, 8);
        static_cast<QHBoxLayout *>(line->layout())->setStretch(1, 1);
        column->addWidget(line);
        auto *card = new ZavorizPlatformCard(panel);
        card->setObjectName(QStringLiteral("toolProgressCard"));
        return card;
    }
    if (status == AgentMessageStatus::Streaming && (content.contains(QLatin1String("thinking")) || content.contains(QStringLiteral("🤔")))) {
        QLabel *text = chatLabel(content, TextStyle::MediumBody, 0, chatOnSurface(0.8), true);
        text->setObjectName(QStringLiteral("thinkingText"));
        text->setWordWrap(true);
        auto *picture = new ZavorizIconSvgAnimated(ZavorizSvgVariant::AiAssistant, assistantColor());
        picture->setFixedSize(24, 24);
        QWidget *row = hbox({picture, text}, 12, QMargins(12, 12, 12, 12));
        static_cast<QHBoxLayout *>(row->layout())->setStretch(1, 1);
        auto *card = new ZavorizPlatformCard(row);
        card->setObjectName(QStringLiteral("thinkingCard"));
        return card;
    }
    if (content.isEmpty() && status == AgentMessageStatus::Processing) {
        QLabel *text = chatLabel(QStringLiteral("Thinking..."), TextStyle::MediumBody, 0, chatOnSurface(0.7), true);
        text->setObjectName(QStringLiteral("processingText"));
        QWidget *row = hbox({new ZavorizProgressSpinner(16, 2), text}, 8);
        static_cast<QHBoxLayout *>(row->layout())->addStretch();
        return row;
    }
    if (content.isEmpty() && status == AgentMessageStatus::Completed)
        return nullptr;
    auto *padded = new QWidget;
    auto *layout = new QVBoxLayout(padded);
    layout->setContentsMargins(0, 8, 0, 8);
    if (containsWidgetSyntax(content))
        layout->addWidget(buildContentWithWidgets());
    else
        layout->addWidget(new ChatMarkdownView(content));
    return padded;
}

QWidget *AgentMessageWidget::cachedMarkerView(const QString &key, const std::function<QWidget *()> &build)
{
    QPointer<QWidget> &view = m_markerViews[key];
    if (!view || view->parent())   // a second marker of the same key gets a view of its own
        view = build();
    return view;
}

QWidget *AgentMessageWidget::buildContentWithWidgets()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<ChatSegment> segments = splitChatSegments(m_message.shownText());
    int occurrence = 0;
    for (const ChatSegment &segment : segments) {
        switch (segment.kind) {
        case ChatSegment::Kind::Markdown: column->addWidget(new ChatMarkdownView(segment.text)); break;
        case ChatSegment::Kind::WidgetError: column->addWidget(widgetParseErrorCard(segment.widgetId, segment.text)); break;
        case ChatSegment::Kind::Widget: {
            const QString id = segment.widgetId;
            QWidget *view = nullptr;
            if (segment.config) {
                const QString &json = segment.jsonText;
                const QString key = id + QLatin1Char('\n') + json + QLatin1Char('\n') + QString::number(occurrence++);
                QString error;
                view = cachedMarkerView(key, [&]() -> QWidget * {
                    std::optional<ZavorizWidget> record = MarkdownWidgetRegistry::registerWidget(id, *segment.config, json, &error);
                    return record ? embeddedDashboardWidget(*record) : widgetErrorCard(id, error);
                });
            } else if (std::optional<ZavorizWidget> record = MarkdownWidgetRegistry::record(id)) {
                const QString key = id + QStringLiteral("\nlookup\n") + record->id + QString::number(occurrence++);
                view = cachedMarkerView(key, [&] { return embeddedDashboardWidget(*record); });
            } else {
                view = widgetNotFoundCard(id);
            }
            if (!m_markerIds.contains(id) && MarkdownWidgetRegistry::record(id)) {
                m_markerIds.insert(id);
                MarkdownWidgetRegistry::retain(id);
            }
            column->addWidget(view);
            view->show();
            break;
        }
        }
    }
    return panel;
}

QList<ZavorizMenuItem> AgentMessageWidget::menuEntries() const
{
    QList<ZavorizMenuItem> items;
    if (m_onRetry && (m_message.status == AgentMessageStatus::Failed || m_message.type == AgentMessageType::User)) {
        ZavorizMenuItem retry;
        retry.icon = materialIcon("refresh");
        retry.label = QStringLiteral("Retry");
        retry.action = m_onRetry;
        items << retry;
    }
    if (m_onDelete) {
        ZavorizMenuItem remove;
        remove.icon = materialIcon("delete");
        remove.label = QStringLiteral("Delete");
        remove.action = m_onDelete;
        items << remove;
    }
    return items;
}

QWidget *AgentMessageWidget::buildActionsRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *copy = new ZavorizIconButton(materialIcon("content_copy"), [this] {
        // A user's message copies what they typed, as shown, not the context an embedder
        // joined to it for the assistant.
        QGuiApplication::clipboard()->setText(m_message.shownText());
        logFailures(showZavorizSuccessSnackbar(this, QStringLiteral("Success"), QStringLiteral("Message copied to clipboard")),
                    QStringLiteral("The copy notice"));
    }, 16);
    copy->setObjectName(QStringLiteral("copyMessage"));
    copy->setBorderless(true);
    copy->setTooltipText(QStringLiteral("Copy message content"));
    layout->addWidget(copy);
    m_copy = copy;
    if (!menuEntries().isEmpty()) {
        auto *more = new ZavorizIconButton(materialIcon("more_vert"), [this] { showMenu(); }, 16);
        more->setObjectName(QStringLiteral("messageActions"));
        more->setBorderless(true);
        more->setTooltipText(QStringLiteral("Message actions"));
        layout->addWidget(more);
        m_more = more;
    }
    return row;
}

void AgentMessageWidget::showMenu()
{
    if (!m_more)
        return;
    QWidget *host = m_more->window();
    logFailures(showZavorizContextMenu(m_more, menuEntries(), m_more->mapTo(host, QPoint(0, m_more->height()))),
                QStringLiteral("The message menu"));
}

QList<KitButton *> AgentMessageWidget::widgetActionButtons(const QString &renderedWidgetId) const
{
    return m_actionButtons.value(renderedWidgetId);
}

void AgentMessageWidget::toggleWidgetConfig(const QString &renderedWidgetId)
{
    if (!m_configShown.remove(renderedWidgetId))
        m_configShown.insert(renderedWidgetId);
    rebuild();
}

void AgentMessageWidget::toggleToolDetails(const QString &key)
{
    if (!m_toolDetailsShown.remove(key))
        m_toolDetailsShown.insert(key);
    rebuild();
}

void AgentMessageWidget::showAddToDashboard(const AgentRenderedWidget &widget)
{
    HomePageController *home = ServiceRegistry::instance().find<HomePageController>();
    if (!home) {
        messageViewLog().error(QStringLiteral("Error showing add to dashboard dialog: the dashboards are not loaded"));
        logFailures(showZavorizErrorSnackbar(this, QStringLiteral("Error"), QStringLiteral("Error: the dashboards are not loaded")),
                    QStringLiteral("The dashboard notice"));
        return;
    }
    const QStringList names = home->dashboardNames();
    if (names.isEmpty()) {
        logFailures(showZavorizErrorSnackbar(this, QStringLiteral("Error"), QStringLiteral("No dashboards available")),
                    QStringLiteral("The dashboard notice"));
        return;
    }
    QPointer<AgentMessageWidget> self(this);
    QPointer<HomePageController> homeGuard(home);
    auto *content = new AddWidgetToDashboardContent(widget.widgetJson, [self, homeGuard](const Value &map, const QString &name) {
        if (!self || !homeGuard)
            return;
        // The failure's text goes into the log and into the notice, so the athlete sees why.
        whenDone(settle(addWidgetToDashboardFile(*homeGuard, map, name)), self.data(),
                 [self](const Outcome<void> &added) {
                     if (added.ok()) {
                         logFailures(showZavorizSuccessSnackbar(
                                         self, QStringLiteral("Success"),
                                         QStringLiteral("Widget added to dashboard successfully")),
                                     QStringLiteral("The dashboard notice"));
                         return;
                     }
                     const QString message =
                         QStringLiteral("Error adding widget to dashboard: ") + added.error;
                     messageViewLog().error(message);
                     logFailures(showZavorizErrorSnackbar(self, QStringLiteral("Error"), message),
                                 QStringLiteral("The dashboard notice"));
                 });
    }, names);
    ZavorizDialogOptions dialog;
    dialog.title = QStringLiteral("Add to dashboard");
    ZavorizDialog::show(content, this, dialog);
}

void AgentMessageWidget::openInExplorer(const AgentRenderedWidget &widget)
{
    const std::optional<QString> error =
        openWidgetInExplorer(widget.widgetJson, ServiceRegistry::instance().find<MetricsExplorerGraphs>());
    if (error) {
        messageViewLog().error(QStringLiteral("Failed to open widget in Explorer"), *error);
        logFailures(showZavorizErrorSnackbar(this, QStringLiteral("Error"), QStringLiteral("Failed to open widget in Explorer: ") + *error),
                    QStringLiteral("The explorer notice"));
        return;
    }
    if (auto *navigation = ServiceRegistry::instance().find<MainNavigationController>())
        navigation->showPage(MetricsExplorerPageIndex);
    logFailures(showZavorizSuccessSnackbar(this, QStringLiteral("Success"), QStringLiteral("Graph opened in Metrics Explorer")),
                QStringLiteral("The explorer notice"));
}

AgentMessageWidget *StreamingMessageWidget::create(const AgentMessage &message, QWidget *parent)
{
    return new AgentMessageWidget(message, {}, {}, {}, parent);
}

}  // namespace zavoriz

#include "moc_agent_message_widget.cpp"
