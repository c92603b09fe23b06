/*
 * Hands each added widget to the listeners from a later event-loop turn, stamped with the tool's
 * turn id that was current when it was added.
 */
#include "agent/tools/widget_render_controller.h"

#include <QTimer>

namespace zavoriz {

WidgetRenderController &WidgetRenderController::instance()
{
    static WidgetRenderController *controller = new WidgetRenderController;   // lives for the process
    return *controller;
}

void WidgetRenderController::add(WidgetWithSchema widget)
{
    auto shared = std::make_shared<const WidgetWithSchema>(std::move(widget));
    const quint64 turn = m_turn.value_or(0);
    QTimer::singleShot(0, this, [this, shared, turn] { emit widgetAdded(shared, turn); });
}

void WidgetRenderController::beginTool(quint64 turnId)
{
    m_turn = turnId;
}

void WidgetRenderController::endTool(quint64 turnId)
{
    // An older tool ending late must not clear the id that a newer one has set.
    if (m_turn == turnId)
        m_turn.reset();
}

}  // namespace zavoriz

#include "moc_widget_render_controller.cpp"
