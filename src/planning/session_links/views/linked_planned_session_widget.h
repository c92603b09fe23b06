#pragma once

#include "common_components/theme/views/application_theme.h"
#include "planning/templates/training_session_template.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zavoriz {

class LinkedPlannedSessionController;

// The panel in a session page's header that shows the planned session linked to it: "Linked to
// Planned Session" with an "Auto"/"Manual" badge and the unlink button, the template's sport dot
// and title, "Scheduled: d/M/yyyy" and the template-graph button. Nothing when the session has no
// complete link. UI thread; the controller outlives it.
class LinkedPlannedSessionWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onUnlinked;
        std::function<void(const std::optional<TrainingSessionTemplate> &)> onTemplateGraphToggled;
    };

    LinkedPlannedSessionWidget(LinkedPlannedSessionController &controller, Callbacks callbacks, QWidget *parent = nullptr);

    // The panel over the registry's repositories for the session; nullptr when one is missing.
    static LinkedPlannedSessionWidget *create(const QString &trainingSessionId, Callbacks callbacks,
                                              QWidget *parent = nullptr);

    LinkedPlannedSessionController &controller() const { return m_controller; }
    void toggleTemplateGraph();
    void unlinkSession();

    void refreshKitStyle() override { render(); }

private:
    void render();

    LinkedPlannedSessionController &m_controller;
    Callbacks m_callbacks;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace zavoriz
