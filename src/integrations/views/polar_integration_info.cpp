/*
 * Lays out the Polar page: a connection section, the import of an export folder, and the metric
 * chips. The connection section is filled by a callback and rebuilt when the controller reports a
 * change of the connected state, while the import and the chips are built once per build().
 * Connecting goes through the shared OAuth helper; the manual synchronisation and the import open
 * dialogs that work on the same controller.
 */
#include "integrations/views/polar_integration_info.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "integrations/oauth/oauth_helper.h"
#include "integrations/polar/polar_integration_info_controller.h"
#include "integrations/views/integration_dialogs.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

PolarIntegrationInfo::PolarIntegrationInfo(PolarIntegrationInfoController &controller, std::function<void()> onClose,
                                           QWidget *parent)
    : IntegrationInfoPage(std::move(onClose), parent), m_controller(controller)
{
    setObjectName(QStringLiteral("PolarIntegrationInfo"));
    // The call has to be qualified: this class has its own connect() without arguments, which
    // hides QObject's. The null check covers a signal that comes before build() has made the
    // section.
    QObject::connect(&controller, &IntegrationInfoController::isConnectedChanged, this, [this] {
        if (m_connection)
            m_connection->rebuild();
    });
}

void PolarIntegrationInfo::build(QVBoxLayout *column)
{
    // Asked for first, so that the section below starts from the newest state the controller has;
    // a later change comes in through isConnectedChanged.
    m_controller.checkWebIntegrationStatus();
    // The mobile layout gets no header here because the page is then pushed with a title bar of
    // its own.
    if (!isMobileLayout())
        column->addWidget(pageHeader(QStringLiteral("Polar"), onClose()));
    // The section keeps the callback, and with it the page pointer, so it can be filled again; the
    // filler must therefore work from the controller's current state each time.
    m_connection = new PageSection([this](QVBoxLayout *c) { connectionSection(c); });
    column->addWidget(m_connection);
    column->addWidget(pageDivider());

    column->addWidget(pageText(QStringLiteral("Historical Data Import With Polar Export Folder"), TextStyle::MediumTitle));
    column->addWidget(pageText(
        QStringLiteral("Import data from a Polar export folder. This allows you to import historical data from Polar Flow "
                       "that may not be available through the API. Your whole training session, activity and hr 24/7 "
                       "data can be imported this way."),
        TextStyle::SmallBody));
    column->addWidget(pageText(QStringLiteral("See instructions how to get the export file from Polar flow here: "),
                               TextStyle::SmallBody));
    column->addWidget(pageLink(polarExportHelpUrl()));
    // The import sits outside the connection section: it is offered whether or not the account is
    // connected, and a change of the connection does not rebuild it.
    auto *import = new ZavorizButton(QStringLiteral("Import History"), [this] {
        HistoryImportDialog::show(this, m_controller, polarImportDialogTexts());
    });
    import->setObjectName(QStringLiteral("importHistory"));
    addPageButton(column, import, isMobileLayout());
    column->addWidget(pageDivider());

    column->addWidget(pageText(QStringLiteral("Metric types"), TextStyle::MediumTitle));
    // The chips come from the catalogue's variables that match "polar", so the list follows the
    // catalogue and needs no upkeep here.
    auto *chips = new MetricChips(catalogueVariablesContaining(QStringLiteral("polar")), 12);
    chips->setObjectName(QStringLiteral("metricChips"));
    column->addWidget(chips);
}

// Fills the section in a fixed order: state line, connect button with its help lines while not
// connected, the two notes in both states, and last the manual synchronisation while connected.
// Unlike the Oura page there is no early return, because the notes matter before and after
// connecting.
void PolarIntegrationInfo::connectionSection(QVBoxLayout *column)
{
    const bool mobile = isMobileLayout();
    const bool connected = m_controller.isConnected();
    auto *stateLine = new QWidget;
    auto *row = new QHBoxLayout(stateLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QLabel *method = pageText(QStringLiteral("Web Oauth integration"), TextStyle::MediumTitle);
    method->setWordWrap(false);
    row->addWidget(method);
    row->addWidget(shortVerticalDivider());
    addConnectionState(row, connected);
    row->addStretch(1);
    column->addWidget(stateLine);
    if (!connected) {
        // This is the page's own connect(), which starts the flow, not the signal connection of
        // QObject.
        auto *button = new ZavorizButton(QStringLiteral("Connect with Polar"), [this] { connect(); });
        button->setObjectName(QStringLiteral("connectButton"));
        addPageButton(column, button, mobile);
        column->addWidget(connectHelpLines(QStringLiteral("Polar Flow Account"),
                                           QStringLiteral("and enable Polar Flowfrom there.")));
    }
    column->addWidget(pageText(
        QStringLiteral("Due to how the Polar API works, we can only sync training data starting a month back from the "
                       "moment you create the integration. Sleep and nightly recharge data will be read for 1 year back."),
        TextStyle::SmallBody));
    column->addWidget(pageText(
        QStringLiteral("If you would like to import your data from whole Polar history, see 'Import Historical Data From "
                       "Folder' below. You can use the Data Folder import to get all of your historical data and then "
                       "keep your data up to date automatically with the Web Oauth integration."),
        TextStyle::SmallBody));
    // The connected value read at the top decides this too, so one fill cannot show both the
    // connect button and the manual synchronisation.
    if (connected)
        addPageButton(column, new ZavorizButton(QStringLiteral("Manual Sync"), [this] {
            showManualSyncDialog(this, m_controller, QStringLiteral("Manual Sync Range"),
                                 QStringLiteral("Select the date range to manually sync from Polar Flow."));
        }), mobile);
}

// Starts the browser authorisation and returns at once; the toast follows when the helper's future
// is done. The section is not touched here: it swaps its buttons when the controller reports the
// connection.
void PolarIntegrationInfo::connect()
{
    // The toast only while the page is still shown (the watcher dies with the page).
    whenDone(OAuthHelper::startOAuthFlow(QStringLiteral("polar")), this, [this](bool) {
        showZavorizSnackbar(this, QStringLiteral("OAuth Started"),
                            QStringLiteral("Please complete the authorization in your browser and return here."),
                            SnackbarType::Info);
    });
}

}  // namespace zavoriz

#include "moc_polar_integration_info.cpp"
