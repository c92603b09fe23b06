#pragma once

#include "chat/agent_chat_models.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

namespace zavoriz {

// The text of a value in the tool details: "null", a string as it is, anything else as JSON
// with two-blank indents.
QString formatToolJsonData(const std::optional<Value> &value);

// The cards of a message's tool calls (calls named "message" get none), each with a status
// mark, the tool's name and a toggle that shows the call's details: name, status and time, the
// arguments as coloured JSON and the result when it prints differently. The expanded flags
// ("<toolName>_<index>") belong to the message view. UI thread.
class ToolResultCards final : public QWidget {
    Q_OBJECT
public:
    ToolResultCards(const QList<AgentToolResult> &results, const QSet<QString> &expanded,
                    std::function<void(const QString &key)> toggle, QWidget *parent = nullptr);

    int cardCount() const { return m_cards; }

private:
    int m_cards = 0;
};

}  // namespace zavoriz
