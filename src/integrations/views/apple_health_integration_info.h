#pragma once

#include "integrations/views/integration_page_parts.h"

namespace zavoriz {

class AppleHealthIntegrationInfoController;
class PageSection;
class QueryableMetricsProvider;

// The Apple Health page: where the import's data comes from, how the last import went, what the
// HealthKit import brings and the Apple Health metrics the stored data offers. The import sections
// follow the registry's AppleHealthIntegrationInfoController and stay empty without one;
// `metrics` may be absent (no chips then).
class AppleHealthIntegrationInfo final : public IntegrationInfoPage {
    Q_OBJECT
public:
    AppleHealthIntegrationInfo(QueryableMetricsProvider *metrics, std::function<void()> onClose,
                               QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *column) override;

private:
    void metricList(QVBoxLayout *column);
    void permissionStatus(QVBoxLayout *column);
    void importProgress(QVBoxLayout *column);

    QueryableMetricsProvider *m_metrics;
    AppleHealthIntegrationInfoController *m_controller = nullptr;
    PageSection *m_list = nullptr;
    PageSection *m_import = nullptr;
};

}  // namespace zavoriz
