#pragma once

#include "common_components/date_format_source.h"
#include "settings/settings_model.h"
#include "settings/settings_repository.h"
#include "utils/serial_task_queue.h"

#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>

namespace zavoriz {

class MacOSBookmarkService;

// The current settings for every view, and the application directory computed from them. When
// the data lives in a custom folder it also re-activates access to that folder through its
// bookmark and records whether the folder can be used. UI thread only; made once at start-up by
// loadSettingsNotifier and kept for the life of the app (it outlives its work).
class SettingsNotifier final : public DateFormatSource {
    Q_OBJECT
public:
    // Starts both directory computations without waiting for them.
    SettingsNotifier(SettingsModel settings, StorageEnvironment environment, MacOSBookmarkService &bookmarks,
                     QObject *parent = nullptr);
    ~SettingsNotifier() override; // waits for its computations, then stops accessing the custom folder

    const SettingsModel &settings() const { return m_settings; }
    QString dateFormat() const override { return m_settings.dateFormat; }
    // None until the first computation ends, and when not even the default could be found.
    const std::optional<QString> &appDirectory() const { return m_appDirectory; }
    // Set when a computation found the custom folder unusable; never reset.
    bool customDirectoryAccessFailed() const { return m_customDirectoryAccessFailed; }

    // A record equal to the current one changes nothing. Otherwise it replaces the current one,
    // both directories are computed anew (not awaited) and listeners are told at once. Nothing
    // is saved here: callers save through a repository first. Computations run one at a time in
    // the order started, so the last one started is the last to set appDirectory.
    void updateSettings(const SettingsModel &settings);

    // Never fail. appDirectory changes without a signal: views read it when they redraw.
    QFuture<void> computeAppDirectory();
    QFuture<void> computeSettingsDirectory();
    // The computations started last (by the constructor or updateSettings).
    QFuture<void> pendingAppDirectory() const { return m_appComputation; }
    QFuture<void> pendingSettingsDirectory() const { return m_settingsComputation; }

signals:
    void settingsChanged();

private:
    void startComputations();

    SettingsModel m_settings;
    StorageEnvironment m_environment;
    MacOSBookmarkService &m_bookmarks;
    std::optional<QString> m_appDirectory;
    bool m_customDirectoryAccessFailed = false;
    QFuture<void> m_appComputation;
    QFuture<void> m_settingsComputation;
    SerialTaskQueue m_computations; // the directory computations, one at a time
};

// Loads the settings (defaults when absent or unreadable), makes the notifier and waits for its
// first directory computations, so appDirectory and customDirectoryAccessFailed are set. Logs
// "Time taken to load settings: <n>ms". Call on the UI thread.
QFuture<std::shared_ptr<SettingsNotifier>> loadSettingsNotifier(StorageEnvironment environment,
                                                                MacOSBookmarkService &bookmarks);
QFuture<std::shared_ptr<SettingsNotifier>> loadSettingsNotifier();

} // namespace zavoriz
