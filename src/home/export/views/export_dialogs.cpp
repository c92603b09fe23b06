/*
 * Shows export JSON with one button that copies it and one that saves it to a file. A shared base
 * view does the layout, the clipboard and the file writing; the dashboard and widget dialogs
 * differ in the options they hand it. Those options are kept for the life of the view, so the text
 * shown, copied and saved comes from the same bytes. The static show functions build a view and
 * pass it to a dialog.
 */
#include "home/export/views/export_dialogs.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "home/export/dashboard_export.h"
#include "platform/file_dialogs.h"
#include "utils/atomic_file.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

JsonExportView::JsonExportView(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    // Measured on the parent where there is one, because this view has not been laid out yet. The
    // result is used only here, so the arrangement does not follow a later resize.
    const bool mobile = isMobileSize(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new QLabel(QStringLiteral("Copy the JSON below or save it to a file")));
    column->addSpacing(16);

    const KitButton::Kind kind =
        m_options.buttonsAboveJson ? KitButton::Kind::OutlinedIcon : KitButton::Kind::Primary;
    m_copy = new KitButton(kind, QStringLiteral("Copy to Clipboard"), [this] { copyToClipboard(); });
    m_copy->setGlyph(materialIcon("content_copy"));
    m_save = new KitButton(kind, QStringLiteral("Save to File"), [this] { saveToFile(); });
    m_save->setGlyph(materialIcon("save"));
    // The two layout classes are siblings, so one branch is cast to their common base to give the
    // conditional a single type.
    QBoxLayout *buttons = mobile ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    buttons->setSpacing(8);
    // A stretch in front pushes the buttons to the right edge; the one added after them below
    // keeps them at the left. Stacked buttons get neither.
    if (m_options.buttonsAboveJson && !mobile)
        buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_save);
    if (!m_options.buttonsAboveJson && !mobile)
        buttons->addStretch(1);

    m_error = new KitThemed<QLabel>([](QLabel *label) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().error)));
    });
    m_error->setWordWrap(true);
    // Hidden until a save fails; error() relies on this state.
    m_error->hide();
    auto *json = new JsonHighlightedWidget(QString::fromUtf8(m_options.json), m_options.jsonMaxHeight);

    // On a mobile size the buttons go below the JSON even when the options ask for them above;
    // only their outlined look still follows the option.
    if (m_options.buttonsAboveJson && !mobile) {
        column->addLayout(buttons);
        column->addSpacing(16);
        column->addWidget(json);
        column->addSpacing(8);
        column->addWidget(m_error);
    } else {
        column->addWidget(json);
        column->addSpacing(8);
        column->addWidget(m_error);
        column->addSpacing(8);
        column->addLayout(buttons);
    }
}

QString JsonExportView::error() const
{
    // isHidden() tells whether the label itself was hidden, so the error can be read even while
    // the view is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void JsonExportView::copyToClipboard()
{
    QApplication::clipboard()->setText(QString::fromUtf8(m_options.json));
    showZavorizSuccessSnackbar(this, m_options.copiedTitle, m_options.copiedMessage);
    // Dismissing comes last, after the snackbar has been requested with this view as its context.
    // A view outside a dialog finds none and just stays.
    if (m_options.closeOnCopy)
        if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
            dialog->dismiss();
}

void JsonExportView::saveToFile()
{
    // File dialogs given in the options win over the registered ones; without either, the button
    // does nothing.
    FileDialogs *dialogs =
        m_options.fileDialogs ? m_options.fileDialogs : ServiceRegistry::instance().find<FileDialogs>();
    if (!dialogs)
        return;
    const std::optional<QString> path =
        dialogs->saveFile(m_options.saveTitle, m_options.fileName, QStringLiteral("json"));
    // With no path chosen nothing is written, and an error from an earlier save stays as it was.
    if (!path)
        return;
    // An empty result means success, which clears and hides an earlier error; other text is shown
    // behind the prefix.
    const QString failure = writeFileAtomically(*path, m_options.json);
    m_error->setText(failure.isEmpty() ? QString() : QStringLiteral("Error saving file: ") + failure);
    m_error->setVisible(!failure.isEmpty());
}

namespace {

// The name goes unchanged into the JSON key and the message, but sanitized and in lower case into
// the file name.
JsonExportView::Options dashboardOptions(const QString &name, const std::vector<ZavorizWidget> &widgets,
                                         FileDialogs *dialogs)
{
    JsonExportView::Options o;
    o.json = dashboardExportJson(name, widgets);
    o.copiedTitle = QStringLiteral("Copied");
    o.copiedMessage = QStringLiteral("Dashboard \"%1\" configuration copied to clipboard").arg(name);
    o.jsonMaxHeight = 400;
    o.saveTitle = QStringLiteral("Save dashboard configuration");
    o.fileName = dashboardExportFileName(name);
    o.fileDialogs = dialogs;
    return o;
}

JsonExportView::Options widgetOptions(const ZavorizWidget &widget, FileDialogs *dialogs)
{
    JsonExportView::Options o;
    o.json = widgetExportJson(widget);
    o.copiedMessage = QStringLiteral("Widget configuration copied to clipboard");
    // Copying also closes the dialog around the view, so the copied message is what remains to
    // confirm it.
    o.closeOnCopy = true;
    o.buttonsAboveJson = true;
    o.saveTitle = QStringLiteral("Save widget configuration");
    o.fileName = widgetExportFileName(widget);
    o.fileDialogs = dialogs;
    return o;
}

} // namespace

ExportDashboardDialog::ExportDashboardDialog(const QString &name, const std::vector<ZavorizWidget> &widgets,
                                             FileDialogs *fileDialogs, QWidget *parent)
    : JsonExportView(dashboardOptions(name, widgets, fileDialogs), parent)
{
    setObjectName(QStringLiteral("ExportDashboardDialog"));
}

void ExportDashboardDialog::show(QWidget *context, const QString &name,
                                 const std::vector<ZavorizWidget> &widgets)
{
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Export Dashboard: ") + name;
    options.maxWidth = 720;
    // The context is also the view's parent, so the constructor takes the mobile size from it. The
    // null file dialogs make saveToFile() look in the registry.
    ZavorizDialog::show(new ExportDashboardDialog(name, widgets, nullptr, context), context, options);
}

ExportWidgetDialog::ExportWidgetDialog(const ZavorizWidget &widget, FileDialogs *fileDialogs, QWidget *parent)
    : JsonExportView(widgetOptions(widget, fileDialogs), parent)
{
    setObjectName(QStringLiteral("ExportWidgetDialog"));
}

void ExportWidgetDialog::show(QWidget *context, const ZavorizWidget &widget)
{
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Export Widget");
    options.maxHeight = 800;
    options.useBottomSheet = true;
    ZavorizDialog::show(new ExportWidgetDialog(widget, nullptr, context), context, options);
}

} // namespace zavoriz

#include "moc_export_dialogs.cpp"
