#pragma once

#include "planning/templates/training_session_template.h"

#include <QMetaMethod>
#include <QObject>

namespace zavoriz {

// The process-wide stream on which the assistant's template tool, in editor mode, hands a
// rewritten template to the open template editor. It keeps nothing: an editor receives only
// what is published while it listens. Any thread may publish; listeners get the template on
// their own thread.
class TemplateEditorUpdateController final : public QObject {
    Q_OBJECT
public:
    static TemplateEditorUpdateController &instance();

    void publish(const TrainingSessionTemplate &t) { emit templateUpdated(t); }
    // Whether an editor listens now (a template published without one is lost).
    bool hasListeners() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&TemplateEditorUpdateController::templateUpdated));
    }

signals:
    void templateUpdated(const zavoriz::TrainingSessionTemplate &t);

private:
    TemplateEditorUpdateController() = default;
};

// The stream itself (templateEditorUpdateController).
inline TemplateEditorUpdateController &templateEditorUpdateController()
{
    return TemplateEditorUpdateController::instance();
}

}  // namespace zavoriz
