#pragma once

#include "integrations/views/integration_page_parts.h"

namespace zavoriz {

class PolarIntegrationInfoController;
class PageSection;

// The Polar Flow page: the connection (no disconnect), the manual synchronisation, the import of
// a Polar Flow export folder and the Polar metric variables. It shows its controller's values only.
class PolarIntegrationInfo final : public IntegrationInfoPage {
    Q_OBJECT
public:
    PolarIntegrationInfo(PolarIntegrationInfoController &controller, std::function<void()> onClose,
                         QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *column) override;

private:
    void connectionSection(QVBoxLayout *column);
    void connect();

    PolarIntegrationInfoController &m_controller;
    PageSection *m_connection = nullptr;
};

}  // namespace zavoriz
