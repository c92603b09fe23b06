/*
 * Joins fixed instructions, the user's request and the widget's JSON into the one text that is
 * sent to the assistant.
 */
#include "home/widget_edit/ai_edit_chat_message_decorator.h"

#include <QStringList>

namespace zavoriz {

QString aiEditChatMessageDecorator(const QString &userInput, const QString &widgetJson)
{
    // The instructions come first and refer to the request by its <user_input> tag, so that name
    // has to match the tags further down. Empty entries become blank lines.
    const QStringList lines{
        QStringLiteral("<extra_instructions>"),
        QStringLiteral("You are helping the user edit a dashboard widget. Based on their request,"),
        QStringLiteral("suggest modifications to the widget configuration the widget is given as context to "
                       "you. ALWAYS use the"),
        QStringLiteral("'mcp.show_widget' tool with 'zavoriz_widget' parameter to present your suggestions."),
        QStringLiteral("You see the user request as <user_input>."),
        QString(),
        QStringLiteral("When calling the tool, include these parameters:"),
        QStringLiteral("- zavoriz_widget: The complete modified widget JSON"),
        QStringLiteral(
            "- explanation: A brief explanation of what was changed and why (e.g., \"I've changed the time "
            "range "
            "from 7 days to 30 days and updated the graph type from line to bar for better visualization of "
            "trends\")"),
        QString(),
        QStringLiteral("</extra_instructions>"),
        QStringLiteral("<user_input>"),
        userInput,
        QStringLiteral("</user_input>"),
        QString(),
        QString(),
        QStringLiteral("<current_widget_json>"),
        widgetJson,
        QStringLiteral("</current_widget_json>"),
    };
    QString message;
    // Every entry gets a line break, the last one included, so the message ends with a newline.
    // Plain concatenation, without arg() placeholders, leaves percent signs in the request or the
    // JSON untouched.
    for (const QString &line : lines)
        message += line + QLatin1Char('\n');
    return message;
}

} // namespace zavoriz
