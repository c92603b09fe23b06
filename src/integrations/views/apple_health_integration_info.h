#pragma once

#include "integrations/views/integration_page_parts.h"

namespace zavoriz {

class PageSection;
class QueryableMetricsProvider;

// The Apple Health page: what the HealthKit import brings and the Apple Health metrics the stored
// data offers. Nothing on this machine starts that import and no controller follows it, so the
// permission and import sections stay empty. `metrics` may be absent (no chips then).
class AppleHealthIntegrationInfo final : public IntegrationInfoPage {
    Q_OBJECT
public:
    AppleHealthIntegrationInfo(QueryableMetricsProvider *metrics, std::function<void()> onClose,
                               QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *column) override;

private:
    void metricList(QVBoxLayout *column);

    QueryableMetricsProvider *m_metrics;
    PageSection *m_list = nullptr;
};

}  // namespace zavoriz
