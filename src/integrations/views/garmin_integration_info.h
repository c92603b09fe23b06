#pragma once

#include "integrations/views/integration_page_parts.h"

#include <QPointer>

namespace zavoriz {

class GarminIntegrationInfoController;
class PageSection;

// The readable name of a Garmin metric from its catalogue description: up to its first full stop
// or comma ("HR zone 5", "Exercise load of the training session"), without a parenthesis that
// this leaves open ("Overall sleep score qualifier", not "... (e.g.").
QString garminMetricName(const QString &description);

// The Garmin Connect page: the connection, the manual synchronisation, the import of a Garmin
// Connect export and the Garmin metric variables. It shows its controller's values only.
class GarminIntegrationInfo final : public IntegrationInfoPage {
    Q_OBJECT
public:
    GarminIntegrationInfo(GarminIntegrationInfoController &controller, std::function<void()> onClose,
                          QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *column) override;

private:
    void webOAuthMethod(QVBoxLayout *column);
    void importControl(QVBoxLayout *column);

    GarminIntegrationInfoController &m_controller;
    // Made anew at each build of the page.
    QPointer<PageSection> m_connection;
    QPointer<PageSection> m_import;
};

} // namespace zavoriz
