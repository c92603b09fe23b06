#pragma once

#include "settings/settings_model.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace zavoriz {

class SettingsNotifier;

// What the home page tells the athlete while their data cannot be reached: the custom data folder
// that the start-up found unusable, and the database that could not be opened. Both are settled
// once per process (the notifier's flag is never reset, a failed opening is final), so the notice
// stays until the app is started again; once the storage setting has been changed it asks for
// that restart. Starts the database's opening when made, to learn its outcome. UI thread; kept
// in the service registry for the life of the app.
class DataAccessNotice final : public QObject {
    Q_OBJECT
public:
    // Opens the database (at once when it is open already); fails with the opening's error.
    using OpenDatabase = std::function<QFuture<void>()>;
    // What the two folder actions run: the custom-folder check's own flows, which the shell owns.
    struct FolderActions {
        std::function<void()> useDefaultLocation;
        std::function<void()> reselectFolder;
    };

    DataAccessNotice(SettingsNotifier *settings, OpenDatabase openDatabase, QObject *parent = nullptr);

    bool isShown() const { return folderFailed() || m_databaseError; }
    // "Folder Access Required" when the custom folder is the cause, else "Database Unavailable".
    QString title() const;
    // The first lines: "Zavoriz cannot access your custom storage folder:" when the folder is the
    // cause, and the database's error when it could not be opened.
    QStringList paragraphs() const;
    // The custom folder, shown apart from the text; none when the folder is not the cause.
    std::optional<QString> folder() const;
    // What the athlete must do now: restart once the storage setting changed, else nothing more
    // than the actions (empty).
    QString restartText() const;
    // "Use Default Location" and "Re-Select Folder" are offered while the stored location is the
    // custom folder that failed.
    bool offersFolderChoice() const;

    void setFolderActions(FolderActions actions) { m_actions = std::move(actions); }
    void useDefaultLocation();
    void reselectFolder();

signals:
    void changed();

private:
    bool folderFailed() const;
    bool storageChanged() const;

    QPointer<SettingsNotifier> m_settings;
    StorageLocation m_startLocation = StorageLocation::DefaultLocation;
    std::optional<QString> m_startFolder;
    std::optional<QString> m_databaseError;
    FolderActions m_actions;
};

} // namespace zavoriz
