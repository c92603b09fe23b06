/*
 * Lays out the Oura page as one column: header, connection section, then the Oura metric chips.
 * The connection part is a PageSection with its own filler callback, so when the controller
 * reports a change of the connected state that section alone is asked to rebuild. The filler reads
 * the state afresh and offers either the account connection or the manual synchronisation.
 */
#include "integrations/views/oura_integration_info.h"

#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "integrations/integration_info_controller.h"
#include "integrations/oauth/oauth_helper.h"
#include "integrations/views/integration_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

OuraIntegrationInfo::OuraIntegrationInfo(OuraIntegrationInfoController &controller, std::function<void()> onClose,
                                         QWidget *parent)
    : IntegrationInfoPage(std::move(onClose), parent), m_controller(controller)
{
    setObjectName(QStringLiteral("OuraIntegrationInfo"));
    // The signal can arrive before build() has made the section, while m_connection is still null.
    // With this page as the context object, Qt drops the connection when the page is destroyed.
    connect(&controller, &IntegrationInfoController::isConnectedChanged, this, [this] {
        if (m_connection)
            m_connection->rebuild();
    });
}

void OuraIntegrationInfo::build(QVBoxLayout *column)
{
    // The status is asked for before the section exists; a change that is reported later reaches
    // the page through isConnectedChanged.
    m_controller.checkWebIntegrationStatus();
    if (!isMobileLayout()) {
        column->addWidget(pageHeader(QStringLiteral("Oura"), onClose()));
        column->addWidget(pageDivider());
    }
    // The callback is kept by the section rather than run here once, because a rebuild has to fill
    // a fresh column from the state at that moment.
    m_connection = new PageSection([this](QVBoxLayout *c) { zavorizProMethod(c); });
    column->addWidget(m_connection);
    column->addWidget(pageDivider());
    column->addWidget(pageText(QStringLiteral("Metric types"), TextStyle::MediumTitle));
    auto *chips = new MetricChips(catalogueVariablesContaining(QStringLiteral("oura")), 8);
    chips->setObjectName(QStringLiteral("metricChips"));
    column->addWidget(chips);
}

// Fills the connection section for the state at the time of the call, so it must not keep anything
// from an earlier run.
void OuraIntegrationInfo::zavorizProMethod(QVBoxLayout *column)
{
    const bool mobile = isMobileLayout();
    const bool enabled = m_controller.isConnected();
    auto *stateLine = new QWidget;
    auto *row = new QHBoxLayout(stateLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QLabel *method = pageText(QStringLiteral("Web Oauth Integration"), TextStyle::MediumTitle);
    // Without wrapping, the name stays on one line beside the divider and the state; the stretch
    // at the end of the row takes the spare width.
    method->setWordWrap(false);
    row->addWidget(method);
    row->addWidget(shortVerticalDivider());
    addConnectionState(row, enabled);
    row->addStretch(1);
    column->addWidget(stateLine);
    if (!enabled) {
        // Starting the flow changes nothing on the page by itself: the button stays until the
        // controller reports the connection and the section is rebuilt.
        auto *button = new ZavorizButton(QStringLiteral("Connect with Oura Account"),
                                         [] { OAuthHelper::startOAuthFlow(QStringLiteral("oura")); });
        button->setObjectName(QStringLiteral("connectButton"));
        addPageButton(column, button, mobile);
        column->addWidget(connectHelpLines(QStringLiteral("Oura account"), QStringLiteral("and enable Oura from there.")));
        return;
    }
    auto *sync = new ZavorizButton(QStringLiteral("Manual Sync"), [this] {
        showManualSyncDialog(this, m_controller, QStringLiteral("Manual Sync Range"),
                             QStringLiteral("Select the date range to manually sync from Oura."));
    });
    sync->setGlyph(materialIcon("refresh"));
    addPageButton(column, sync, mobile);
}

}  // namespace zavoriz

#include "moc_oura_integration_info.cpp"
