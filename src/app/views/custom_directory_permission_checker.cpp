/*
 * Asks about a custom data folder that cannot be used and carries out the answer. A first dialog
 * leads to one of two routes, the default location or a newly chosen folder, and a folder that
 * fails again leads to a second dialog that can still end in the default location. The steps are
 * chained through futures, so each continuation works with pointers that may have been cleared
 * while a dialog was open.
 */
#include "app/views/custom_directory_permission_checker.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "platform/file_dialogs.h"
#include "settings/custom_directory_access.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"
#include "utils/when_done.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The permission dialog's body under its first line: the stored folder apart, in the monospaced
// face, then the rest of the text.
QWidget *permissionDialogBody(const FolderAccessDialogText &text)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Paragraph 0 is the dialog's message, so the body begins at paragraph 1; value() gives an
    // empty string when the list is shorter.
    auto *path = onSurfaceLabel(text.paragraphs.value(1), 1.0, body);
    path->setObjectName(QStringLiteral("customFolderPath"));
    path->setFont(monoFont(13));
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(path);
    // With four paragraphs this adds labels for 2 and 3; with two or fewer it adds none.
    for (qsizetype i = 2; i < text.paragraphs.size(); ++i) {
        auto *paragraph = onSurfaceLabel(text.paragraphs[i], 0.7, body);
        paragraph->setFont(textFont(TextStyle::SmallBody));
        paragraph->setWordWrap(true);
        column->addWidget(paragraph);
    }
    return body;
}

} // namespace

CustomDirectoryPermissionChecker::CustomDirectoryPermissionChecker(ServiceRegistry &registry,
                                                                   StorageEnvironment storage, QWidget *host)
    : QObject(host), m_registry(registry), m_storage(std::move(storage)), m_host(host)
{
}

void CustomDirectoryPermissionChecker::check()
{
    SettingsNotifier *notifier = m_registry.find<SettingsNotifier>();
    // The flag stays false when the dialog is not needed, so a later call can still ask. The code
    // below dereferences the notifier, so this test must refuse a null one.
    if (!shouldShowPermissionDialog(notifier, m_checked))
        return;
    // Set before the dialog shows, so a second call while it is open, or after it closed without a
    // choice, does not ask again.
    m_checked = true;
    // A copy, captured by the continuation: choosing a folder works from the settings the dialog
    // described, even if the notifier's change meanwhile.
    const SettingsModel settings = notifier->settings();
    const FolderAccessDialogText text = permissionDialogText(settings);
    ZavorizDialogOptions options;
    options.title = text.title;
    options.message = text.paragraphs.value(0);
    options.barrierDismissible = false;
    options.actions = {
        ZavorizDialogAction{
            QStringLiteral("Use Default Location"), QVariant(0), ZavorizDialogActionStyle::Text, {}},
        ZavorizDialogAction{
            QStringLiteral("Re-Select Folder"), QVariant(1), ZavorizDialogActionStyle::Primary, {}}};
    QPointer<SettingsNotifier> guard(notifier);
    whenDone(ZavorizDialog::show(permissionDialogBody(text), m_host, options), this,
             [this, guard, settings](const ZavorizDialog::Result &choice) {
                 // Without a choice, or once the notifier is gone, neither route runs.
                 if (!guard || !choice)
                     return;
                 // 0 is the default location here, while in the access-error dialog below the same
                 // button carries 1.
                 if (choice->toInt() == 0)
                     useDefaultLocation();
                 else
                     reselectFolder(settings);
             });
}

void CustomDirectoryPermissionChecker::useDefaultLocation()
{
    QPointer<SettingsNotifier> notifier(m_registry.find<SettingsNotifier>());
    // When the switch reports false, no notice is shown from here.
    whenDone(switchToDefaultLocation(notifier, m_storage), this, [this](bool switched) {
        // A notice, not a success: the athlete still has to restart the app.
        if (switched)
            showZavorizSnackbar(m_host, QStringLiteral("Storage"),
                                QString::fromLatin1(switchedToDefaultMessage), SnackbarType::Info);
    });
}

void CustomDirectoryPermissionChecker::reselectFolder()
{
    // This public entry reads the settings at the moment of the call, unlike the dialog's route,
    // which passes its own copy.
    if (SettingsNotifier *notifier = m_registry.find<SettingsNotifier>())
        reselectFolder(notifier->settings());
}

void CustomDirectoryPermissionChecker::reselectFolder(const SettingsModel &settings)
{
    QPointer<SettingsNotifier> notifier(m_registry.find<SettingsNotifier>());
    if (!notifier)
        return;
    FileDialogs *dialogs = m_registry.find<FileDialogs>();
    // With no dialog service the folder is nullopt, which is still handed on, and the outcome
    // decides what the user sees. With no stored path the dialog receives an empty starting
    // folder.
    const std::optional<QString> folder =
        dialogs ? dialogs->chooseDirectory(QStringLiteral("Choose the data folder"),
                                           settings.customDirectoryPath.value_or(QString()))
                : std::nullopt;
    whenDone(
        reGrantCustomDirectoryAccess(folder, settings, notifier, m_storage, MacOSBookmarkService::instance()),
        this, [this](ReGrantOutcome outcome) {
            // Cancelled ends silently, before the next test would report it as a success.
            if (outcome == ReGrantOutcome::Cancelled)
                return;
            if (outcome != ReGrantOutcome::AccessError) {
                showZavorizSuccessSnackbar(m_host, QStringLiteral("Folder Access"), reGrantMessage(outcome));
                return;
            }
            const FolderAccessDialogText error = accessErrorDialogText();
            ZavorizDialogOptions errorOptions;
            errorOptions.title = error.title;
            // The whole text goes into the message, paragraphs parted by a blank line, since this
            // dialog is shown without a body widget.
            errorOptions.message = error.paragraphs.join(QStringLiteral("\n\n"));
            errorOptions.barrierDismissible = false;
            // Cancel is the primary action: a habitual Enter keeps the athlete's folder setting.
            errorOptions.actions = {
                ZavorizDialogAction{
                    QStringLiteral("Use Default Location"), QVariant(1), ZavorizDialogActionStyle::Text, {}},
                ZavorizDialogAction{
                    QStringLiteral("Cancel"), QVariant(0), ZavorizDialogActionStyle::Primary, {}}};
            whenDone(ZavorizDialog::show(nullptr, m_host, errorOptions), this,
                     [this](const ZavorizDialog::Result &again) {
                         // Only the value 1 switches; Cancel gives 0, and a dialog closed without
                         // a result also changes nothing here.
                         if (again && again->toInt() == 1)
                             useDefaultLocation();
                     });
        });
}

} // namespace zavoriz

#include "moc_custom_directory_permission_checker.cpp"
