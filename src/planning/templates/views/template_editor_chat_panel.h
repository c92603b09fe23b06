#pragma once

#include "core/value.h"

#include <QString>

#include <functional>

class QWidget;

namespace zavoriz {

// What the template editor asks of the embedded assistant chat in its side panel.
struct TemplateEditorChatOptions {
    QWidget *header = nullptr;                                // shown above an empty conversation; the chat takes it
    QString inputHint;                                        // the input field's hint
    std::function<QString(const QString &)> messageDecorator; // the user's text to the text sent
    Value conversationContext;                                // {"modules": ["training", "scheduling"]}
};

// The factory of the assistant chat the template editor embeds. The chat registers one when it
// exists; until then the editor shows a notice in the panel. UI thread.
class TemplateEditorChatPanel final {
public:
    using Factory = std::function<QWidget *(TemplateEditorChatOptions options, QWidget *parent)>;

    static void setFactory(Factory factory);
    static bool hasFactory();
    // The chat, or nullptr without a factory (the options' header is then deleted).
    static QWidget *create(TemplateEditorChatOptions options, QWidget *parent);
};

}  // namespace zavoriz
