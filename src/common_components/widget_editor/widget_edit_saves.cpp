#include "common_components/widget_editor/widget_edit_saves.h"

#include "core/service_registry.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "navigation/dashboard_state.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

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
    ZavorizWidget widget = currentWidgetRecord(registry, editorRecord);
    change(widget);
    if (controller)
        controller->updateWidget(widget);
    if (DashboardState *dashboards = registry.find<DashboardState>()) {
        const QString id = widget.id;
        onFailedIn(dashboards->modifyWidget(widget), dashboards, [id](const std::exception &e) {
            getLogger(QStringLiteral("WidgetEditor")).error(QStringLiteral("Saving widget %1 failed: %2").arg(id, QString::fromUtf8(e.what())));
        });
    }
    return widget;
}

}  // namespace zavoriz
