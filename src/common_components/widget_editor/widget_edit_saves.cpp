/*
 * Applies one editor change to the latest known copy of a widget, then passes the whole record to
 * the controller and the dashboard state.
 */
#include "common_components/widget_editor/widget_edit_saves.h"

#include "core/service_registry.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "navigation/dashboard_state.h"

namespace zavoriz {

ZavorizWidget currentWidgetRecord(ServiceRegistry &registry, const ZavorizWidget &editorRecord)
{
    if (DashboardState *dashboards = registry.find<DashboardState>()) {
        for (const ZavorizWidget &w : dashboards->widgets())
            if (w.id == editorRecord.id)
                return w;
    }
    return editorRecord;
}

ZavorizWidget saveWidgetEdit(ServiceRegistry &registry, const ZavorizWidget &editorRecord,
                             const std::function<void(ZavorizWidget &)> &change, AbstractZavorizWidgetController *controller)
{
    // Starting from the editor's own record could undo earlier saves: a title saved a moment ago
    // would revert when hideHeader is saved next.
    ZavorizWidget widget = currentWidgetRecord(registry, editorRecord);
    change(widget);
    if (controller)
        controller->updateWidget(widget);
    // The editor shows the change at once and does not wait for the write.
    if (DashboardState *dashboards = registry.find<DashboardState>())
        dashboards->modifyWidgetInBackground(widget);
    // Without a registered DashboardState this is still the changed record, though nothing was
    // stored.
    return widget;
}

}  // namespace zavoriz
