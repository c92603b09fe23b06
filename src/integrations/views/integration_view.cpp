/*
 * Puts the page that belongs to an entry's integration kind into one panel. The constructor does
 * all the work: it gives the entry to a controller of its own, chooses the page by kind and looks
 * up that page's controller in the registry. If no page results, an empty widget takes its place,
 * so page() is not null once the view is built.
 */
#include "integrations/views/integration_view.h"

#include "core/service_registry.h"
#include "authentication/auth_notifier.h"
#include "core/queryable_metrics_provider.h"
#include "integrations/garmin/garmin_integration_info_controller.h"
#include "integrations/integration_view_controller.h"
#include "integrations/polar/polar_integration_info_controller.h"
#include "integrations/views/apple_health_integration_info.h"
#include "integrations/views/garmin_integration_info.h"
#include "integrations/views/oura_integration_info.h"
#include "integrations/views/polar_integration_info.h"

#include <QVBoxLayout>

namespace zavoriz {

// The controller's lookup function holds the registry by reference, so the registry has to outlive
// the view.
IntegrationView::IntegrationView(AvailableIntegration entry, std::function<void()> onBack, ServiceRegistry &registry,
                                 QWidget *parent)
    : QWidget(parent), m_entry(std::move(entry)),
      m_controller(new IntegrationViewController([&registry] { return registry.find<AuthNotifier>(); }, this))
{
    setObjectName(QStringLiteral("IntegrationView"));
    m_controller->setIntegration(m_entry);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (m_entry.kind) {
    case IntegrationKind::Garmin:
        if (auto *controller = registry.find<GarminIntegrationInfoController>())
            m_page = new GarminIntegrationInfo(*controller, onBack);
        break;
    case IntegrationKind::Polar:
        if (auto *controller = registry.find<PolarIntegrationInfoController>())
            m_page = new PolarIntegrationInfo(*controller, onBack);
        break;
    case IntegrationKind::Oura:
        if (auto *controller = registry.find<OuraIntegrationInfoController>())
            m_page = new OuraIntegrationInfo(*controller, onBack);
        break;
    case IntegrationKind::AppleHealth:
        // Unlike the kinds above, this page is made whether or not the lookup finds a provider.
        m_page = new AppleHealthIntegrationInfo(registry.find<QueryableMetricsProvider>(), onBack);
        break;
    case IntegrationKind::Zavoriz:
        break;
    }
    // Reached for a kind without a page and for a controller the registry lacks.
    if (!m_page)
        m_page = new QWidget;
    // The pages are made without a parent; adding them to the layout makes the view their owner.
    layout->addWidget(m_page);
}

}  // namespace zavoriz

#include "moc_integration_view.cpp"
