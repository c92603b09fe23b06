#include "integrations/views/apple_health_integration_info.h"

#include "core/queryable_metrics_provider.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

AppleHealthIntegrationInfo::AppleHealthIntegrationInfo(QueryableMetricsProvider *metrics, std::function<void()> onClose,
                                                       QWidget *parent)
    : IntegrationInfoPage(std::move(onClose), parent), m_metrics(metrics)
{
    setObjectName(QStringLiteral("AppleHealthIntegrationInfo"));
    if (metrics)
        connect(metrics, &QueryableMetricsProvider::isLoadingChanged, this, [this] {
            if (m_list)
                m_list->rebuild();
        });
}

void AppleHealthIntegrationInfo::build(QVBoxLayout *column)
{
    if (!isMobileLayout())
        column->addWidget(pageHeader(QStringLiteral("Apple Health"), onClose()));
    // The permission status and the import progress: no controller of them exists here.
    auto *permission = new QWidget;
    permission->setObjectName(QStringLiteral("permissionStatus"));
    column->addWidget(permission);
    column->addWidget(pageDivider());
    auto *progress = new QWidget;
    progress->setObjectName(QStringLiteral("importProgress"));
    column->addWidget(progress);
    column->addWidget(pageText(QStringLiteral("Metric types"), TextStyle::MediumTitle));
    column->addWidget(pageText(
        QStringLiteral("The data types available for import depend on what data is stored in Apple Health and what you "
                       "choose to enable during setup. Once imported, Apple Health data becomes available as queryable "
                       "metrics."),
        TextStyle::SmallBody));
    m_list = new PageSection([this](QVBoxLayout *c) { metricList(c); });
    column->addWidget(m_list);
}

void AppleHealthIntegrationInfo::metricList(QVBoxLayout *column)
{
    QStringList variables;
    if (m_metrics)
        for (const ZavorizQuerableMetric &metric : m_metrics->getAppleHealthMetrics())
            variables << metric.variable;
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
