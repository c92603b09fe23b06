/*
 * Restores access to a custom storage folder or returns to the default location, and supplies the
 * texts of the related dialogs. Both flows are chains of futures continued through thenIn with the
 * application object as context. Re-granting checks the folder, asks for a bookmark, saves the
 * settings and then updates the notifier; switching back only saves and updates. The notifier is
 * held by a QPointer across these waits and tested before it is used.
 */
#include "settings/custom_directory_access.h"

#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"
#include "utils/then_in.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

namespace zavoriz {

namespace {

// Lets a branch with nothing to wait for return the same type as the asynchronous ones. The future
// shares its state with the promise, so the result outlives the local promise.
template <typename T> QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

} // namespace

bool shouldShowPermissionDialog(const SettingsNotifier *notifier, bool alreadyShown)
{
    // A null notifier counts as no failure, so no dialog is asked for.
    return !alreadyShown && notifier && notifier->customDirectoryAccessFailed();
}

FolderAccessDialogText permissionDialogText(const SettingsModel &settings)
{
    // The third paragraph depends on whether a bookmark is stored: one that is there could not be
    // resolved, while none means access was not kept at all. A missing path becomes an empty
    // paragraph, which keeps the path in second place.
    return {QStringLiteral("Folder Access Required"),
            {QStringLiteral("Zavoriz cannot access your custom storage folder:"),
             settings.customDirectoryPath.value_or(QString()),
             settings.customDirectoryBookmark
                 ? QStringLiteral(
                       "The security-scoped bookmark for this folder could not be resolved. This may happen "
                       "if the folder was moved, renamed, or deleted.")
                 : QStringLiteral(
                       "This folder was selected without creating a security-scoped bookmark, so access was "
                       "not preserved after app restart."),
             QStringLiteral(
                 "Please re-select the folder to restore access. A new security-scoped bookmark will be "
                 "created to preserve access across app restarts.")}};
}

FolderAccessDialogText accessErrorDialogText()
{
    return {
        QStringLiteral("Access Error"),
        {QStringLiteral("Cannot access the selected folder. This may be due to macOS permissions."),
         QStringLiteral("Try creating a new folder in your home directory or use the default location.")}};
}

QString reGrantMessage(ReGrantOutcome outcome)
{
    switch (outcome) {
    case ReGrantOutcome::RestoredWithBookmark:
        return QStringLiteral(
            "Folder access restored successfully. Folder access will persist across app restarts.");
    case ReGrantOutcome::RestoredWithoutBookmark:
        return QStringLiteral(
            "Folder access restored successfully. Folder access may not persist after restart.");
    // These outcomes are listed without a default label, so a compiler that checks switches over
    // enums can point out a new outcome not handled here.
    case ReGrantOutcome::Cancelled:
    case ReGrantOutcome::AccessError:
        break;
    }
    return {};
}

QFuture<ReGrantOutcome> reGrantCustomDirectoryAccess(const std::optional<QString> &chosenFolder,
                                                     const SettingsModel &dialogSettings,
                                                     SettingsNotifier *notifier,
                                                     StorageEnvironment environment,
                                                     MacOSBookmarkService &bookmarks)
{
    // Cancelling ends here, before the folder is checked or any setting is changed.
    if (!chosenFolder)
        return readyFuture(ReGrantOutcome::Cancelled);
    // QPromise can be moved but not copied, while several continuations need it, so they share it.
    // It is finished once: after a failed check, or at the end of the save step.
    auto promise = std::make_shared<QPromise<ReGrantOutcome>>();
    promise->start();
    const auto finish = [promise](ReGrantOutcome outcome) {
        promise->addResult(outcome);
        promise->finish();
    };
    QObject *context = QCoreApplication::instance();
    QPointer<SettingsNotifier> target(notifier);
    // The check and the save are separate steps on one repository, so the continuation between
    // them holds a share of it.
    auto repository = std::make_shared<FileSettingsRepository>(environment);
    const QString folder = *chosenFolder;
    // The bookmark service is captured by reference and must live until the check has settled. The
    // other captures are copies, dialogSettings included, so the caller's settings object may go
    // away meanwhile.
    thenIn(repository->validateDirectory(folder), context, [=, &bookmarks](QFuture<bool> valid) {
        bool usable = false;
        try {
            // result() rethrows the error of a failed future. Swallowing it leaves usable false,
            // so a check that failed to run ends as AccessError, like a folder found unusable.
            usable = valid.result();
        } catch (...) {
        }
        if (!usable) {
            finish(ReGrantOutcome::AccessError);
            return;
        }
        thenIn(bookmarks.createBookmarkForDirectory(folder), context,
               [=](QFuture<std::optional<QString>> made) {
                   // A bookmark that could not be made does not stop the flow: the value stays
                   // empty, the folder is saved without one and the outcome is
                   // RestoredWithoutBookmark.
                   std::optional<QString> bookmark;
                   try {
                       bookmark = made.result();
                   } catch (...) {
                   }
                   // Starts from the settings the dialog was given, not those the notifier holds
                   // by now. The old bookmark belongs to the earlier choice and must not stay
                   // beside the new path; the storage location is carried over as it was.
                   SettingsModel copy = dialogSettings.withoutCustomDirectoryBookmark();
                   copy.customDirectoryPath = folder;
                   copy.customDirectoryBookmark = bookmark;
                   thenIn(repository->saveSettings(copy), context, [=](QFuture<void>) {
                       // If the notifier is gone, only this update is left out; the outcome is
                       // still reported.
                       if (target)
                           target->updateSettings(copy);
                       finish(bookmark ? ReGrantOutcome::RestoredWithBookmark
                                       : ReGrantOutcome::RestoredWithoutBookmark);
                   });
               });
    });
    return promise->future();
}

QFuture<bool> switchToDefaultLocation(SettingsNotifier *notifier, StorageEnvironment environment)
{
    if (!notifier)
        return readyFuture(false);
    // Path and bookmark are cleared along with the location, so the saved settings keep no trace
    // of the custom folder.
    SettingsModel copy = notifier->settings().withoutCustomDirectoryPath().withoutCustomDirectoryBookmark();
    copy.storageLocation = StorageLocation::DefaultLocation;
    QPointer<SettingsNotifier> target(notifier);
    auto repository = std::make_shared<FileSettingsRepository>(environment);
    // The continuation does not use the repository; capturing it keeps it alive until the save has
    // settled.
    return thenIn(repository->saveSettings(copy), QCoreApplication::instance(),
                  [target, copy, repository](QFuture<void>) {
                      // False here means that the notifier could not be told, after the save step
                      // has already run.
                      if (!target)
                          return false;
                      target->updateSettings(copy);
                      return true;
                  });
}

} // namespace zavoriz
