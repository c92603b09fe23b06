#pragma once

#include <QString>

namespace zavoriz {

// The message the assistant receives when the user asks, in the edit-widget panel's chat, for a
// change of a widget: instructions to answer with the show-widget tool, the user's text as typed
// and the widget's JSON. Pure.
QString aiEditChatMessageDecorator(const QString &userInput, const QString &widgetJson);

} // namespace zavoriz
