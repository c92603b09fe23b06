#pragma once

#include "integrations/views/integration_page_parts.h"

namespace zavoriz {

class OuraIntegrationInfoController;
class PageSection;

// The Oura page: the connection through the account, the manual synchronisation and the Oura
// metric variables. It shows its controller's values only.
class OuraIntegrationInfo final : public IntegrationInfoPage {
    Q_OBJECT
public:
    OuraIntegrationInfo(OuraIntegrationInfoController &controller, std::function<void()> onClose,
                        QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *column) override;

private:
    void zavorizProMethod(QVBoxLayout *column);

    OuraIntegrationInfoController &m_controller;
    PageSection *m_connection = nullptr;
};

}  // namespace zavoriz
