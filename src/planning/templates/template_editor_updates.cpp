#include "planning/templates/template_editor_updates.h"

namespace zavoriz {

TemplateEditorUpdateController &TemplateEditorUpdateController::instance()
{
    static TemplateEditorUpdateController *controller = new TemplateEditorUpdateController;   // lives as long as the process
    return *controller;
}

}  // namespace zavoriz

#include "moc_template_editor_updates.cpp"
