#pragma once

class QWidget;

namespace zavoriz {

// The planning page over the registry's stores, linking service, database and notifiers;
// nullptr when the planner's stores are not registered.
QWidget *makePlanningPage();

} // namespace zavoriz
