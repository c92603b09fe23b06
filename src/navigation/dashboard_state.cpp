/*
 * Stores a changed widget without making the caller wait, and turns a failed save into log entries
 * and the saveFailed signal.
 */
#include "navigation/dashboard_state.h"

#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

namespace zavoriz {

void DashboardState::modifyWidgetInBackground(const ZavorizWidget &widget)
{
    // Copied, as the failure handler may run after the caller's widget is gone.
    const QString id = widget.id;
    onFailedIn(modifyWidget(widget), this, [this, id](const std::exception &e) {
        getLogger(QStringLiteral("WidgetEditor")).error(QStringLiteral("Saving widget %1 failed").arg(id));
        reportSaveFailure(QString::fromUtf8(e.what()));
    });
}

void DashboardState::reportSaveFailure(const QString &error)
{
    getLogger(QStringLiteral("HomePage"))
        .error(QStringLiteral("Error saving dashboard %1").arg(currentDashboardName()), error);
    emit saveFailed(QStringLiteral("Error saving dashboard: %1").arg(error));
}

} // namespace zavoriz

#include "moc_dashboard_state.cpp"
