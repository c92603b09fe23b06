#pragma once

#include "providers/integrations.h"

#include <QWidget>

#include <functional>

namespace zavoriz {

class IntegrationViewController;
class ServiceRegistry;

// The panel of one catalogue entry: its provider's page, given the back action. It owns the
// controller that tells whether the entry is connected; the pages' controllers come from the
// registry (a missing one leaves the panel empty). UI thread.
class IntegrationView final : public QWidget {
    Q_OBJECT
public:
    IntegrationView(AvailableIntegration entry, std::function<void()> onBack, ServiceRegistry &registry,
                    QWidget *parent = nullptr);

    const AvailableIntegration &entry() const { return m_entry; }
    IntegrationViewController &controller() const { return *m_controller; }
    QWidget *page() const { return m_page; }

private:
    AvailableIntegration m_entry;
    IntegrationViewController *m_controller;
    QWidget *m_page = nullptr;
};

}  // namespace zavoriz
