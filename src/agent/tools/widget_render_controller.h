#pragma once

#include "agent/tools/widget_with_schema.h"

#include <QObject>

#include <memory>
#include <optional>

namespace zavoriz {

// The process-wide stream over which tools put views into the chat. Every listener present when
// a widget is delivered receives it, in a later turn of the event loop; without listeners it is
// lost. While the agent service runs a tool for an answer, the widgets pushed meanwhile carry
// that answer's turn id, so only the chat whose turn ran the tool attaches them. UI thread.
class WidgetRenderController final : public QObject {
    Q_OBJECT
public:
    static WidgetRenderController &instance();

    void add(WidgetWithSchema widget);

    // The turn whose tool runs now (nested or overlapping tools keep the latest).
    void beginTool(quint64 turnId);
    void endTool(quint64 turnId);
    std::optional<quint64> runningTurn() const { return m_turn; }

signals:
    // turnId: the answer whose tool pushed it, 0 when no tool of an answer was running.
    void widgetAdded(std::shared_ptr<const zavoriz::WidgetWithSchema> widget, quint64 turnId);

private:
    WidgetRenderController() = default;
    std::optional<quint64> m_turn;
};

}  // namespace zavoriz
