/*
 * Holds the metric list, the loading flag and the form state of the page, and announces changes by
 * signals. onInit reads the repository first and then subscribes to its published lists, each of
 * which replaces the held list whole. The form state lives in two fields, an edited metric and an
 * adding flag; startEditing, startAdding and cancelEditing set both, so they never hold together.
 */
#include "settings_pages/custom_metrics/settings_metrics_page_controller.h"

#include "core/custom_metrics_notifier.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

namespace zavoriz {

SettingsMetricsPageController::SettingsMetricsPageController(AbstractCustomMetricRepository *repository,
                                                             CustomMetricsNotifier *notifier, QObject *parent)
    : QObject(parent), m_repository(repository), m_notifier(notifier)
{
}

QString SettingsMetricsPageController::formKey() const
{
    if (m_editing)
        return m_editing->name;
    return m_addingNew ? QStringLiteral("new") : QString();
}

void SettingsMetricsPageController::onInit()
{
    // A repeated call does nothing, so the connections below are made once however often a page is
    // created.
    if (m_started || !m_repository)
        return;
    m_started = true;
    setLoading(true);
    thenIn(m_repository->loadCustomMetrics(), this, [this](const CustomMetricsLoad &load) {
        if (!load.ok())
            getLogger(QStringLiteral("CustomMetrics")).error(QStringLiteral("Error reading custom metrics: ") + load.error);
        // A failed reading also hands over its list and ends the loading state; the error only
        // goes to the log.
        setMetrics(load.metrics);
        setLoading(false);
        connect(m_repository, &AbstractCustomMetricRepository::customMetricsChanged, this,
                [this](const QList<CustomMetric> &metrics) {
                    setMetrics(metrics);
                    setLoading(false);
                });
        // An unreadable store keeps the last list in place.
        connect(m_repository, &AbstractCustomMetricRepository::customMetricsUnreadable, this, [this](const QString &error) {
            getLogger(QStringLiteral("CustomMetrics")).error(QStringLiteral("Error in the custom metrics stream: ") + error);
            setLoading(false);
        });
    });
}

void SettingsMetricsPageController::startEditing(const CustomMetric &metric)
{
    m_editing = metric;
    m_addingNew = false;
    emit formChanged();
}

void SettingsMetricsPageController::startAdding()
{
    m_editing.reset();
    m_addingNew = true;
    emit formChanged();
}

void SettingsMetricsPageController::cancelEditing()
{
    if (!isFormOpen())
        return;
    m_editing.reset();
    m_addingNew = false;
    emit formChanged();
}

QFuture<CustomMetricStoreResult> SettingsMetricsPageController::deleteMetric(const CustomMetric &metric)
{
    if (m_notifier)
        return m_notifier->deleteCustomMetric(metric);
    if (m_repository)
        return m_repository->deleteCustomMetric(metric);
    // Without either store the caller still gets a finished future, carrying this text.
    return QtFuture::makeReadyFuture(CustomMetricStoreResult{QStringLiteral("No custom-metric store")});
}

void SettingsMetricsPageController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

void SettingsMetricsPageController::setMetrics(const QList<CustomMetric> &metrics)
{
    m_metrics = metrics;
    emit metricsChanged();
}

} // namespace zavoriz

#include "moc_settings_metrics_page_controller.cpp"
