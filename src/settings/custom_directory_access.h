#pragma once

#include "settings/settings_model.h"
#include "settings/settings_repository.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

class MacOSBookmarkService;
class SettingsNotifier;

// What the custom-folder permission check does after start-up, without its dialogs: whether to
// ask, the dialog texts, re-selecting the folder and returning to the default location. The
// view shows the dialogs and the choose-folder picker and calls these. UI thread; the notifier
// lives for the app.

struct FolderAccessDialogText {
    QString title;
    QStringList paragraphs; // in order; the path is the second
};

// True once per start: when not yet shown and the notifier found the custom folder unusable.
bool shouldShowPermissionDialog(const SettingsNotifier *notifier, bool alreadyShown);
FolderAccessDialogText permissionDialogText(const SettingsModel &settings); // "Folder Access Required"
FolderAccessDialogText accessErrorDialogText();                             // "Access Error"

enum class ReGrantOutcome { Cancelled, AccessError, RestoredWithBookmark, RestoredWithoutBookmark };
// The success notification for a restored folder; empty for the other outcomes.
QString reGrantMessage(ReGrantOutcome outcome);
inline constexpr char switchedToDefaultMessage[] =
    "Switched to default storage location. Please restart the app.";

// The user chose `chosenFolder` (none: cancelled). Validates it, makes a bookmark, saves the
// settings of the dialog with the new folder and bookmark (no bookmark when none could be
// made) and hands them to the notifier, which activates the new bookmark at once.
QFuture<ReGrantOutcome> reGrantCustomDirectoryAccess(const std::optional<QString> &chosenFolder,
                                                     const SettingsModel &dialogSettings,
                                                     SettingsNotifier *notifier,
                                                     StorageEnvironment environment,
                                                     MacOSBookmarkService &bookmarks);
// Saves the notifier's settings with the default location and without custom folder and
// bookmark and hands them to the notifier. False when there is no notifier.
QFuture<bool> switchToDefaultLocation(SettingsNotifier *notifier, StorageEnvironment environment);

} // namespace zavoriz
