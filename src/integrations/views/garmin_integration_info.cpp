/*
 * Builds the Garmin Connect page around a controller that holds its state. build() lays the page
 * out from top to bottom; webOAuthMethod() and importControl() fill the two parts that change,
 * each inside a PageSection. A click calls the controller or opens a dialog, and the controller's
 * signals come back to the constructor's handlers, which rebuild the affected section. Import
 * progress takes a shorter way and is handed to updateImportProgress() without a rebuild. The
 * metric chips come from the Garmin column tables, not from the controller.
 */
#include "integrations/views/garmin_integration_info.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "integrations/garmin/garmin_integration_info_controller.h"
#include "integrations/garmin/garmin_querable_metrics.h"
#include "integrations/oauth/oauth_helper.h"
#include "integrations/views/integration_dialogs.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The Garmin metrics, each variable with its readable name.
std::pair<QStringList, QStringList> garminVariables()
{
    // The two lists run in parallel: both grow by one in each step, so the name at an index
    // belongs to the variable at the same index. Filtering or sorting one alone would label chips
    // with the wrong metric.
    QStringList variables;
    QStringList names;
    for (const auto *table : {&querableGarminTrainingColumns(), &querableGarminActivityColumns(),
                              &querableGarminSleepColumns(), &querableGarminStressColumns()})
        for (const ZavorizQuerableMetric &metric : *table) {
            variables << metric.variable;
            names << garminMetricName(metric.description);
        }
    return {variables, names};
}

// The Garmin Connect logo, 24 pixels high; no logo ships with the app, so a watch icon in the
// theme's primary colour stands in.
QWidget *garminLogo()
{
    const QPixmap logo(QStringLiteral(":/garmin/connect_logo_blue.png"));
    // A pixmap whose resource can't be loaded is null, which is how the absence of the logo is
    // noticed. Adding the image under this resource path is enough to replace the icon.
    if (!logo.isNull()) {
        auto *label = new QLabel;
        label->setPixmap(logo.scaledToHeight(24, Qt::SmoothTransformation));
        return label;
    }
    auto *icon = new KitThemed<QLabel>([](QLabel *l) {
        // The theme is read inside the callback rather than captured, so each run of it picks up
        // the colour current at that moment.
        l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().primary)));
        l->setText(materialIcon("watch"));
    });
    icon->setFont(iconFont(24));
    icon->setObjectName(QStringLiteral("garminLogo"));
    return icon;
}

} // namespace

QString garminMetricName(const QString &description)
{
    // Two cuts in turn: first at a full stop followed by a space, then at a comma followed by a
    // space. "Exercise load, summed. Per session" becomes "Exercise load, summed" and then
    // "Exercise load". The space matters: a decimal such as "2.5" is not split. A text with
    // neither comes through whole.
    QString name = description.section(QStringLiteral(". "), 0, 0).section(QStringLiteral(", "), 0, 0);
    // A cut inside a parenthesis leaves more opening than closing ones: "Sleep score (e.g. GOOD)"
    // is "Sleep score (e.g" by now, one against none, so the text is cut before the last "(" and
    // loses its trailing space. A balanced text such as "Pace (min/km)" is kept.
    if (name.count(QLatin1Char('(')) > name.count(QLatin1Char(')')))
        name = name.left(name.lastIndexOf(QLatin1Char('('))).trimmed();
    return name;
}

GarminIntegrationInfo::GarminIntegrationInfo(GarminIntegrationInfoController &controller,
                                             std::function<void()> onClose, QWidget *parent)
    : IntegrationInfoPage(std::move(onClose), parent), m_controller(controller)
{
    setObjectName(QStringLiteral("GarminIntegrationInfo"));
    connect(&controller, &IntegrationInfoController::isConnectedChanged, this, [this] {
        // The section pointers are null until the first build() and again whenever a section has
        // been deleted, since QPointer clears itself. A signal arriving then has nothing to
        // rebuild, and the next build reads the current state anyway.
        if (m_connection)
            m_connection->rebuild();
    });
    connect(&controller, &HistoryImportInfoController::importStateChanged, this, [this] {
        if (m_import)
            m_import->rebuild();
    });
    connect(&controller, &HistoryImportInfoController::importProgressChanged, this, [this] {
        updateImportProgress(m_import, m_controller.importStatusMessage(), m_controller.importProgress());
    });
}

void GarminIntegrationInfo::build(QVBoxLayout *column)
{
    const bool mobile = isMobileLayout();
    if (!mobile)
        column->addWidget(pageHeader(QStringLiteral("Garmin Connect"), onClose()));
    column->addWidget(pageDivider());
    m_connection = new PageSection([this](QVBoxLayout *c) { webOAuthMethod(c); });
    column->addWidget(m_connection);
    column->addWidget(pageDivider());

    column->addWidget(pageText(QStringLiteral("Historical Data Import With Garmin Connect Export Folder"),
                               TextStyle::MediumTitle));
    column->addWidget(pageText(
        QStringLiteral(
            "Import data from a Garmin Connect export folder. This allows you to import historical data from "
            "Garmin Connect that may not be available through the API. Your training session data can be "
            "imported this way."),
        TextStyle::SmallBody));
    // The address under its lead-in: side by side, the two would not fit a narrow panel.
    auto *linkLine = new QWidget;
    auto *linkRows = new QVBoxLayout(linkLine);
    linkRows->setContentsMargins(0, 0, 0, 0);
    linkRows->setSpacing(2);
    linkRows->addWidget(
        pageText(QStringLiteral("You can request a Garmin Connect export here: "), TextStyle::SmallBody));
    linkRows->addWidget(pageLink(garminExportPageUrl()));
    column->addWidget(linkLine);
    auto *instructions = new QWidget;
    auto *lines = new QVBoxLayout(instructions);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    // The empty entry becomes a label without text and sets the closing sentence apart from the
    // numbered options.
    for (const char *line :
         {"You can import data in three ways:",
          "1. Select the fresh .zip file you received from Garmin (recommended - easiest option)",
          "2. Unzip it first and select the unarchived folder",
          "3. Navigate to DI_CONNECT/DI-Connect-Uploaded-Files/ folder", "",
          "The importer will automatically find and extract all .fit files regardless of which option "
          "you choose."})
        lines->addWidget(pageText(QString::fromUtf8(line), TextStyle::MediumBody));
    column->addWidget(instructions);
    m_import = new PageSection([this](QVBoxLayout *c) { importControl(c); });
    column->addWidget(m_import);
    column->addWidget(pageDivider());

    column->addWidget(pageText(QStringLiteral("Metric types"), TextStyle::MediumTitle));
    auto [variables, names] = garminVariables();
    auto *chips = new MetricChips(std::move(variables), std::move(names), 12);
    chips->setObjectName(QStringLiteral("metricChips"));
    column->addWidget(chips);

    // After the frame: a connection made in the browser shows once the page is built again.
    QTimer::singleShot(0, &m_controller,
                       [controller = &m_controller] { controller->checkWebIntegrationStatus(); });
}

void GarminIntegrationInfo::webOAuthMethod(QVBoxLayout *column)
{
    const bool mobile = isMobileLayout();
    const bool connected = m_controller.isConnected();
    auto *stateLine = new QWidget;
    auto *row = new QHBoxLayout(stateLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(garminLogo());
    addConnectionState(row, connected);
    // Null while not connected, so the checks below cover both the state and the layout: wide
    // layouts put the button in the state line, mobile ones add it to the column below. Inside
    // this function the name hides QObject::disconnect().
    auto *disconnect =
        connected
            ? new ZavorizButtonDestructive(QStringLiteral("Disconnect"),
                                           [this] {
                                               // The click only starts the disconnecting; the page
                                               // changes when isConnectedChanged arrives and
                                               // rebuilds this section.
                                               logFailures(m_controller.disconnectOauth(),
                                                           QStringLiteral("Disconnecting Garmin Connect"));
                                           })
            : nullptr;
    if (disconnect && !mobile) {
        row->addSpacing(16);
        disconnect->setFixedWidth(120);
        row->addWidget(disconnect);
    }
    row->addStretch(1);
    column->addWidget(stateLine);
    if (disconnect && mobile)
        addPageButton(column, disconnect, true);
    if (!connected) {
        addPageButton(column,
                      new ZavorizButton(QStringLiteral("Connect with Garmin Connect"),
                                        [] { OAuthHelper::startOAuthFlow(QStringLiteral("garmin")); }),
                      mobile);
        column->addWidget(connectHelpLines(QStringLiteral("Garmin Connect account"),
                                           QStringLiteral("and enable Garmin Connect from there.")));
    } else {
        addPageButton(
            column,
            new ZavorizButton(
                QStringLiteral("Manual Sync"),
                [this] {
                    showManualSyncDialog(
                        this, m_controller, QStringLiteral("Manual History Sync Range"),
                        QStringLiteral(
                            "Select the date range to manually sync historical data from Garmin Connect. "
                            "You can only select a given range of dates once. It might take a moment "
                            "for all of your data to appear."));
                }),
            mobile);
    }
}

void GarminIntegrationInfo::importControl(QVBoxLayout *column)
{
    // While an import runs, its progress takes the place of the button, so the page offers no
    // second import meanwhile. importStateChanged rebuilds the section, which brings the button
    // back once isImporting() is false.
    if (m_controller.isImporting()) {
        addImportProgress(column, m_controller.importStatusMessage(), m_controller.importProgress());
        return;
    }
    auto *button = new ZavorizButton(QStringLiteral("Import History"), [this] {
        HistoryImportDialog::show(this, m_controller, garminImportDialogTexts());
    });
    button->setObjectName(QStringLiteral("importHistory"));
    addPageButton(column, button, isMobileLayout());
}

} // namespace zavoriz

#include "moc_garmin_integration_info.cpp"
