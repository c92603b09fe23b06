#pragma once

#include "core/zavoriz_widget.h"

#include <functional>

namespace zavoriz {

class AbstractZavorizWidgetController;
class ServiceRegistry;

// The record an editor's change starts from: the open dashboard's record of the widget's id in
// the registry's DashboardState, so that changes made one after another add up even where the
// editor is not rebuilt after each save (the mobile edit screen); the editor's own record when
// the dashboard has none of that id (or no dashboards are registered). UI thread.
ZavorizWidget currentWidgetRecord(ServiceRegistry &registry, const ZavorizWidget &editorRecord);

// Applies `change` to currentWidgetRecord(), hands the result to the controller's updateWidget
// when one is given (not awaited) and stores it through DashboardState::modifyWidget (a failed
// save is logged and reported as the dashboards' saveFailed, which the home page shows).
// Returns the stored record. UI thread.
ZavorizWidget saveWidgetEdit(ServiceRegistry &registry, const ZavorizWidget &editorRecord,
                             const std::function<void(ZavorizWidget &)> &change,
                             AbstractZavorizWidgetController *controller = nullptr);

}  // namespace zavoriz
