/*
 * Offers two ways to bring dashboards in, each on its own tab, and joins them in one exit. Pasted
 * or picked JSON goes from the pane through tryImportJson to the parser, and a ready-made choice
 * goes through importPremadeDashboard. Both end in finish, which calls the callback and then
 * closes the surrounding dialog; a failure instead puts its message on the tab it belongs to and
 * leaves the dialog open.
 */
#include "home/import/views/import_dashboard_dialog.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_tabs.h"
#include "home/dashboard/views/premade_dashboard_picker.h"
#include "home/import/dashboard_json_parser.h"
#include "home/import/views/json_import_pane.h"
#include "utils/then_in.h"

#include <QHBoxLayout>
#include <QPromise>
#include <QVBoxLayout>

namespace zavoriz {

ImportDashboardDialog::ImportDashboardDialog(ImportCallback onImport, QWidget *parent)
    : QWidget(parent), m_onImport(std::move(onImport))
{
    setObjectName(QStringLiteral("ImportDashboardDialog"));
    // Measured on the parent when there is one, since this widget has not been laid out yet.
    const bool mobile = isMobileSize(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new ZavorizTabs;
    JsonImportPane::Options json;
    json.introduction = QStringLiteral("Paste dashboard JSON or select a file");
    json.boxHeight = mobile ? 300 : 400;
    json.cancelledPickMessage = QStringLiteral("No file received");
    json.onImport = [this](const QByteArray &text) { return tryImportJson(text); };
    m_json = new JsonImportPane(std::move(json));
    m_tabs->addTab(QStringLiteral("Import JSON"), m_json);

    auto *premadePage = new QWidget;
    auto *premadeColumn = new QVBoxLayout(premadePage);
    premadeColumn->setContentsMargins(0, 0, 0, 0);
    m_premade = new PremadeDashboardPicker(mobile ? 150 : 200, mobile);
    premadeColumn->addWidget(m_premade);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *importSelected =
        new ZavorizButton(QStringLiteral("Import Selected"), [this] { importPremadeDashboard(); });
    row->addWidget(importSelected, mobile ? 1 : 0);
    premadeColumn->addLayout(row);
    premadeColumn->addStretch(1);
    m_tabs->addTab(QStringLiteral("Pre-made"), premadePage);
    // Both errors go on a tab change, so a message does not linger on a tab left and reopened.
    connect(m_tabs, &ZavorizTabs::currentChanged, this, [this] {
        m_json->setError(QString());
        m_premade->setError(QString());
    });
    column->addWidget(m_tabs);
    if (!mobile)
        setMinimumWidth(600);
}

QFuture<void> ImportDashboardDialog::show(QWidget *context, ImportCallback onImport)
{
    // Passing context as parent makes the constructor choose the mobile or desktop layout from it.
    auto *content = new ImportDashboardDialog(std::move(onImport), context);
    ZavorizDialogOptions options;
    options.maxHeight = 600;
    // The content is 600 wide: a narrower panel would scroll it sideways.
    options.maxWidth = 600 + 2 * ZavorizDialog::desktopKitPadding;
    options.useBottomSheet = true;
    options.barrierDismissible = true;
    // Drops the dialog's result: the caller's future tells only that the dialog has ended.
    return andThen(ZavorizDialog::show(content, context, options), [](const ZavorizDialog::Result &) {});
}

QString ImportDashboardDialog::tryImportJson(const QByteArray &text)
{
    const ImportResult<DashboardList> parsed = parseDashboardJson(text);
    if (!parsed.ok())
        return QStringLiteral("Invalid JSON format: ") + parsed.error;
    // The pane still calls its setError with the empty string returned below, so closing must not
    // destroy this widget at once.
    finish(parsed.value);
    return QString();
}

void ImportDashboardDialog::importPremadeDashboard()
{
    std::optional<NamedDashboard> chosen = m_premade->selectedDashboard();
    if (!chosen) {
        m_premade->setError(QStringLiteral("Please select a dashboard"));
        return;
    }
    finish(DashboardList{std::move(*chosen)});
}

// The callback runs before the dialog closes, as its result.
void ImportDashboardDialog::finish(const DashboardList &dashboards)
{
    if (m_onImport)
        m_onImport(dashboards);
    // Without a surrounding dialog the callback has still run and nothing is closed.
    if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
        dialog->finish(QVariant(true));
}

} // namespace zavoriz

#include "moc_import_dashboard_dialog.cpp"
