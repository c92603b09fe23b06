/*
 * Keeps one process-wide factory in a function-local static, constructed on first use and replaced
 * by each setFactory call. create moves the options into it, so the header is deleted here only
 * when no factory is set.
 */
#include "planning/templates/views/template_editor_chat_panel.h"

#include <QWidget>

namespace zavoriz {
namespace {

TemplateEditorChatPanel::Factory &chatPanelFactory()
{
    static TemplateEditorChatPanel::Factory factory;
    return factory;
}

}  // namespace

void TemplateEditorChatPanel::setFactory(Factory factory)
{
    chatPanelFactory() = std::move(factory);
}

bool TemplateEditorChatPanel::hasFactory()
{
    return bool(chatPanelFactory());
}

QWidget *TemplateEditorChatPanel::create(TemplateEditorChatOptions options, QWidget *parent)
{
    if (!chatPanelFactory()) {
        delete options.header;
        return nullptr;
    }
    return chatPanelFactory()(std::move(options), parent);
}

}  // namespace zavoriz
