/*
 * Reads one widget from the JSON pane's text and hands it to the import callback. tryImport is the
 * whole path: parse, call the callback, then close. Its return value goes back to the pane as the
 * error to show, so a non-empty string leaves the content open for another try.
 */
#include "home/import/views/import_widget_dialog.h"

#include "common_components/views/zavoriz_dialog.h"
#include "home/import/dashboard_json_parser.h"
#include "home/import/views/json_import_pane.h"

#include <QVBoxLayout>

namespace zavoriz {

ImportWidgetDialog::ImportWidgetDialog(ImportCallback onImport, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_onImport(std::move(onImport)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("ImportWidgetDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    JsonImportPane::Options json;
    json.introduction = QStringLiteral("Paste widget JSON or select a file");
    json.boxHeight = 200;
    json.onImport = [this](const QByteArray &text) { return tryImport(text); };
    m_json = new JsonImportPane(std::move(json));
    column->addWidget(m_json);
    setMinimumWidth(480);
}

void ImportWidgetDialog::show(QWidget *context, ImportCallback onImport)
{
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Import Widget");
    ZavorizDialog::show(new ImportWidgetDialog(std::move(onImport)), context, options);
}

QString ImportWidgetDialog::tryImport(const QByteArray &text)
{
    const ImportResult<ZavorizWidget> parsed = parseWidgetJson(text);
    // The prompt for blank text is matched by its wording, so it must stay equal to the one
    // readImportDocument returns.
    if (!parsed.ok())
        return parsed.error == QLatin1String("Please enter JSON data")
                   ? parsed.error
                   : QStringLiteral("Invalid JSON format: ") + parsed.error;
    // A std::exception from the callback shows as an import error, and the close below is skipped.
    try {
        if (m_onImport)
            m_onImport(parsed.value);
    } catch (const std::exception &failure) {
        return QStringLiteral("Invalid JSON format: ") + QString::fromUtf8(failure.what());
    }
    // A given m_close replaces dismissing the dialog.
    if (m_close)
        m_close();
    else if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
        dialog->dismiss();
    return QString();
}

} // namespace zavoriz

#include "moc_import_widget_dialog.cpp"
