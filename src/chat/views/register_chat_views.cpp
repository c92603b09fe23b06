/*
 * Hands out the callbacks that join the chat to other parts: two view factories for pushed widget
 * types, and two factories with which the template editor and the edit-widget panel create a chat.
 * It has to run before the first pushed widget is built, since buildChatWidgetView reads a type it
 * has no factory for as a dashboard record. The view factories parse the pushed data, show an
 * error card when it does not read, and pass the pushed actions on as button callbacks. The panel
 * factories fill AgentChatApp::Options, each asking for a new state.
 */
#include "chat/views/agent_chat_page.h"

#include "chat/views/chat_widget_views.h"
#include "chat/views/planned_session_snippet.h"
#include "chat/views/training_template_confirmation.h"
#include "common_components/material_icons.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_icon.h"
#include "home/widget_edit/ai_edit_chat_message_decorator.h"
#include "home/widget_edit/views/edit_widget_panel.h"
#include "planning/templates/views/template_editor_chat_panel.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

void registerChatViews()
{
    // Later calls do nothing. The flag is a plain bool, so calls belong on one thread.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    registerChatWidgetView(
        QStringLiteral("training_template_confirmation"), [](const AgentRenderedWidget &widget) -> QWidget * {
            QString error;
            // A widget with nothing pushed goes through the same read with an empty Value.
            const Value data = widget.pushed ? widget.pushed->data : Value();
            std::optional<TrainingSessionTemplate> t =
                TrainingSessionTemplate::fromMap(data["template"], &error);
            if (!t)
                return widgetErrorCard(widget.id, error);
            auto pushed = widget.pushed;
            // Yields an empty function when nothing was pushed or the name is missing, so the
            // result has to be tested before it is called. The confirm action is passed on as it
            // is, possibly empty.
            auto action = [pushed](const char *name) -> std::function<QFuture<void>()> {
                if (!pushed)
                    return {};
                const auto it = pushed->actions.find(QString::fromLatin1(name));
                return it == pushed->actions.end() ? std::function<QFuture<void>()>() : it->second;
            };
            auto cancel = action("cancel");
            // The cancel callback returns nothing to the view, so its future is handed to
            // logFailures here; the confirm function returns its future to the view.
            return new TrainingTemplateConfirmation(*t, action("confirm"), [cancel] {
                if (cancel)
                    logFailures(cancel(), QStringLiteral("Cancelling a template"));
            });
        });
    registerChatWidgetView(QStringLiteral("planned_session_snippet"),
                           [](const AgentRenderedWidget &widget) -> QWidget * {
                               QString error;
                               const Value data = widget.pushed ? widget.pushed->data : Value();
                               std::optional<PlannedTrainingSession> session =
                                   PlannedTrainingSession::fromMap(data["session"], &error);
                               if (!session)
                                   return widgetErrorCard(widget.id, error);
                               // The template is optional, unlike the session: when it is absent
                               // or does not read, t stays empty and the snippet shows its generic
                               // title. No error is collected for it.
                               std::optional<TrainingSessionTemplate> t;
                               if (data["template"].isMap())
                                   t = TrainingSessionTemplate::fromMap(data["template"]);
                               // Captured by value, because the button is pressed after this call
                               // has returned and the widget reference can no longer be relied on.
                               auto pushed = widget.pushed;
                               return new PlannedSessionSnippet(*session, t, [pushed] {
                                   if (!pushed)
                                       return;
                                   // Looked up at the press; an absent or empty action is ignored.
                                   const auto it = pushed->actions.find(QStringLiteral("showMore"));
                                   if (it != pushed->actions.end() && it->second)
                                       logFailures(it->second(), QStringLiteral("Show More"));
                               });
                           });
    TemplateEditorChatPanel::setFactory([](TemplateEditorChatOptions options, QWidget *parent) -> QWidget * {
        AgentChatApp::Options app;
        app.page.welcomeWidget = options.header;
        app.page.inputHintText = options.inputHint;
        auto decorator = options.messageDecorator;
        // An unset decorator is left unset: wrapping it would give the page a callback that looks
        // valid but throws when called.
        if (decorator)
            app.page.messageDecorator = [decorator](const QString &text) {
                return std::optional<QString>(decorator(text));
            };
        app.page.widgetActionsConfig.includeDefaultActions = false;
        // The editor's panel makes its own chat state, so its context applies.
        app.forceNewState = true;
        app.conversationContext = options.conversationContext;
        return new AgentChatApp(std::move(app), parent);
    });
    // The edit-widget panel's chat: a conversation of its own about one widget, whose proposals
    // the user applies with "accept_change".
    EditWidgetPanel::setChatFactory(
        [](const ZavorizWidget &widget, std::function<void(const Value &)> accept) -> QWidget * {
            AgentChatApp::Options app;
            app.forceNewState = true;
            auto *welcome = new QWidget;
            auto *column = new QVBoxLayout(welcome);
            column->setAlignment(Qt::AlignCenter);
            column->setSpacing(8);
            // Outlined in the theme's outline colour (the kit's border colour is the panel's own in the
            // light theme), also after a switch.
            auto *chip = new KitThemed<QFrame>([](QFrame *frame) {
                // The selector matches the object name set below and keeps the border off the icon
                // and label inside the chip; renaming one without the other loses the border.
                frame->setStyleSheet(
                    QStringLiteral("#editWidgetChip { border: 1px solid %1; border-radius: 12px; }")
                        .arg(currentTheme().outline.name()));
            });
            chip->setObjectName(QStringLiteral("editWidgetChip"));
            auto *chipRow = new QHBoxLayout(chip);
            chipRow->setContentsMargins(10, 4, 10, 4);
            chipRow->addWidget(new ZavorizIcon(materialIcon("widgets"), 16));
            // The panel is narrow: a long name is shortened (whole in its tooltip), the question wraps.
            chipRow->addWidget(new ElidingLabel(widget.name), 1);
            column->addWidget(chip, 0, Qt::AlignCenter);
            auto *ask = new QLabel(QStringLiteral("What you want to change about this widget?"));
            ask->setAlignment(Qt::AlignCenter);
            ask->setWordWrap(true);
            column->addWidget(ask);
            app.page.welcomeWidget = welcome;
            app.page.inputHintText = QStringLiteral("Describe the changes...");
            // Taken once, as the chat is made: each message is decorated with this same text.
            const QString json = QString::fromUtf8(widget.toJson());
            app.page.messageDecorator = [json](const QString &text) {
                return std::optional<QString>(aiEditChatMessageDecorator(text, json));
            };
            app.page.widgetActionsConfig.includeDefaultActions = false;
            RenderedWidgetAction apply;
            apply.id = QStringLiteral("accept_change");
            apply.icon = materialIcon("check");
            apply.tooltip = QStringLiteral("Apply changes to widget");
            // Passes on the map of the widget the action was pressed for, unread, and not the
            // record the chat opened with; reading it is left to accept.
            apply.onPressed = [accept](const AgentRenderedWidget &shown) {
                if (accept)
                    accept(shown.widgetJson);
            };
            app.page.widgetActionsConfig.customActions.append(apply);
            return new AgentChatApp(std::move(app));
        });
}

} // namespace zavoriz
