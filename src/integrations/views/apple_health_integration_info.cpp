/*
 * Fills the Apple Health page from two sources: import texts from a controller looked up in the
 * service registry, and metric names from the metrics provider passed in. build() lays out the
 * fixed texts and wraps each changing part in a PageSection, whose callback writes that part's
 * content. The constructor's signal handlers then call rebuild() on the import or the metric
 * section alone, so the rest of the page stays untouched when a value changes.
 */
#include "integrations/views/apple_health_integration_info.h"

#include "core/queryable_metrics_provider.h"
#include "core/service_registry.h"
#include "integrations/apple_health/apple_health_integration_info_controller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

AppleHealthIntegrationInfo::AppleHealthIntegrationInfo(QueryableMetricsProvider *metrics, std::function<void()> onClose,
                                                       QWidget *parent)
    : IntegrationInfoPage(std::move(onClose), parent), m_metrics(metrics)
{
    setObjectName(QStringLiteral("AppleHealthIntegrationInfo"));
    // The lookup happens once, here, and may find nothing; the section callbacks test the pointer
    // again before they read from it.
    m_controller = ServiceRegistry::instance().find<AppleHealthIntegrationInfoController>();
    if (m_controller)
        connect(m_controller, &AppleHealthIntegrationInfoController::importStatusChanged, this, [this] {
            // The signal can arrive before build() has made the section, while m_import is still
            // null.
            if (m_import)
                m_import->rebuild();
        });
    if (metrics)
        connect(metrics, &QueryableMetricsProvider::isLoadingChanged, this, [this] {
            if (m_list)
                m_list->rebuild();
        });
}

void AppleHealthIntegrationInfo::build(QVBoxLayout *column)
{
    // Wide layouts only: on mobile this page adds no title row of its own.
    if (!isMobileLayout())
        column->addWidget(pageHeader(QStringLiteral("Apple Health"), onClose()));
    // This section is held in a local because no signal handler here rebuilds it;
    // importStatusChanged reaches only m_import.
    auto *permission = new PageSection([this](QVBoxLayout *c) { permissionStatus(c); });
    permission->setObjectName(QStringLiteral("permissionStatus"));
    column->addWidget(permission);
    column->addWidget(pageDivider());
    m_import = new PageSection([this](QVBoxLayout *c) { importProgress(c); });
    m_import->setObjectName(QStringLiteral("importProgress"));
    column->addWidget(m_import);
    column->addWidget(pageText(QStringLiteral("Metric types"), TextStyle::MediumTitle));
    column->addWidget(pageText(
        QStringLiteral("The data types available for import depend on what data is stored in Apple Health and what you "
                       "choose to enable during setup. Once imported, Apple Health data becomes available as queryable "
                       "metrics."),
        TextStyle::SmallBody));
    m_list = new PageSection([this](QVBoxLayout *c) { metricList(c); });
    column->addWidget(m_list);
}

void AppleHealthIntegrationInfo::permissionStatus(QVBoxLayout *column)
{
    if (!m_controller)
        return;
    column->addWidget(pageText(m_controller->permissionStatus(), TextStyle::SmallBody, PageTextTone::Dimmed));
}

void AppleHealthIntegrationInfo::importProgress(QVBoxLayout *column)
{
    if (!m_controller)
        return;
    column->addWidget(pageText(m_controller->importStatus(), TextStyle::SmallBody));
}

void AppleHealthIntegrationInfo::metricList(QVBoxLayout *column)
{
    QStringList variables;
    if (m_metrics)
        for (const ZavorizQuerableMetric &metric : m_metrics->getAppleHealthMetrics())
            variables << metric.variable;
    // An absent provider and one without Apple Health metrics both leave the list empty, so both
    // end in this hint instead of chips.
    if (variables.isEmpty()) {
        QLabel *empty = pageText(QStringLiteral("No Apple Health data found in database. Connect your Apple Health "
                                                "account and import data to see available metrics."),
                                 TextStyle::SmallBody, PageTextTone::Dimmed);
        empty->setObjectName(QStringLiteral("noAppleHealthData"));
        column->addWidget(empty);
        return;
    }
    auto *chips = new MetricChips(variables, 8);
    chips->setObjectName(QStringLiteral("metricChips"));
    column->addWidget(chips);
}

}  // namespace zavoriz

#include "moc_apple_health_integration_info.cpp"
