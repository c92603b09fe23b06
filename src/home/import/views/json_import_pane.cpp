/*
 * Shows a JSON text for editing or as a highlighted preview and passes it on for import. The field
 * is the source of the text: typing, setText and a picked file all change it there, and the
 * preview is rebuilt from it. The toggle decides which page of the box is shown, with
 * renderPreview following its signal. pickFile goes through readUtf8File to setText, while
 * tryImport gives the bytes to the owner's callback and shows its answer through setError.
 */
#include "home/import/views/json_import_pane.h"

#include "core/service_registry.h"
#include "common_components/material_icons.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_tabs.h"
#include "common_components/views/zavoriz_text_field.h"
#include "home/import/dashboard_json_parser.h"
#include "platform/file_dialogs.h"
#include "utils/bounded_file_read.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace zavoriz {

FileTextRead readUtf8File(const QString &path)
{
    const BoundedFileRead read = readFileUpTo(path, maxImportBytes);
    if (read.status == BoundedFileRead::Status::TooLarge)
        return {QString(), QStringLiteral("The text is larger than 10 MB")};
    if (!read.ok())
        return {QString(), read.error.isEmpty() ? QStringLiteral("The file does not exist") : read.error};
    const QByteArray &bytes = read.bytes;
    // Stateless makes a multi-byte sequence cut off at the end of the file an error instead of
    // state kept for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy object; storing it as QString runs the decoding, so hasError is
    // meaningful only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {QString(), QStringLiteral("The file is not valid UTF-8 text")};
    return {text, QString()};
}

JsonImportPane::JsonImportPane(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *intro = new QLabel(m_options.introduction);
    intro->setWordWrap(true);
    column->addWidget(intro);

    m_toggle = new ZavorizSegmentedToggle(
        {{QStringLiteral("Edit"), "edit"}, {QStringLiteral("Preview"), "visibility"}});
    column->addWidget(m_toggle);
    connect(m_toggle, &ZavorizSegmentedToggle::selectedChanged, this, [this](int) { renderPreview(); });

    m_box = new QStackedWidget;
    m_box->setFixedHeight(m_options.boxHeight);
    ZavorizTextFieldOptions field;
    field.multiline = true;
    field.minLines = 6;
    field.maxLines = 6;
    field.fillsHeight = true;
    field.onChanged = [this](const QString &) { setError(QString()); };
    m_field = new ZavorizTextField(std::move(field));
    m_box->addWidget(m_field);
    column->addWidget(m_box);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    m_select =
        new KitButton(KitButton::Kind::OutlinedIcon, QStringLiteral("Select File"), [this] { pickFile(); });
    m_select->setGlyph(materialIcon("upload_file"));
    m_import = new ZavorizButton(QStringLiteral("Import"), [this] { tryImport(); });
    row->addWidget(m_select);
    row->addWidget(m_import);
    column->addLayout(row);
}

QString JsonImportPane::text() const
{
    return m_field->text();
}
bool JsonImportPane::isPreview() const
{
    return m_toggle->selectedIndex() == 1;
}

void JsonImportPane::setText(const QString &text)
{
    m_field->setText(text);
    // Cleared here too, without relying on the field to report a change made by code.
    setError(QString());
    renderPreview();
}

void JsonImportPane::setError(const QString &error)
{
    // Skips the field when nothing changes, as on a keystroke while no error is shown.
    if (error == m_error)
        return;
    m_error = error;
    m_field->setErrorText(error);
}

void JsonImportPane::setPreview(bool preview)
{
    // Switching the page is left to selectedChanged, which calls renderPreview.
    m_toggle->setSelectedIndex(preview ? 1 : 0);
}

void JsonImportPane::renderPreview()
{
    if (!isPreview()) {
        m_box->setCurrentWidget(m_field);
        return;
    }
    // removeWidget only takes the page out of the stack, so the old preview has to be deleted
    // separately; deleteLater waits for the event loop.
    if (m_preview) {
        m_box->removeWidget(m_preview);
        m_preview->deleteLater();
    }
    // Blank text previews as {}, but other text is passed untrimmed.
    const QString json = text().trimmed().isEmpty() ? QStringLiteral("{}") : text();
    m_preview = new JsonHighlightedWidget(json, m_options.boxHeight);
    m_box->addWidget(m_preview);
    m_box->setCurrentWidget(m_preview);
}

void JsonImportPane::tryImport()
{
    if (!m_options.onImport)
        return;
    const QString error = m_options.onImport(text().toUtf8());
    // An empty answer clears an earlier error.
    setError(error);
}

void JsonImportPane::pickFile()
{
    FileDialogs *dialogs =
        m_options.fileDialogs ? m_options.fileDialogs : ServiceRegistry::instance().find<FileDialogs>();
    const std::optional<QStringList> files =
        dialogs ? dialogs->pickFiles(QStringLiteral("Select JSON file"), {QStringLiteral("json")}, false)
                : std::nullopt;
    // No dialog service, a cancelled dialog and an empty list all end here; without a message, an
    // error already shown stays.
    if (!files || files->isEmpty()) {
        if (!m_options.cancelledPickMessage.isEmpty())
            setError(m_options.cancelledPickMessage);
        return;
    }
    const FileTextRead read = readUtf8File(files->first());
    if (!read.error.isEmpty()) {
        setError(QStringLiteral("Error reading file: ") + read.error);
        return;
    }
    setText(read.text);
}

} // namespace zavoriz

#include "moc_json_import_pane.cpp"
