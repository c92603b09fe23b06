#pragma once

// The whole application as main builds it, inside a journey test's process: a home folder of
// its own for every file it writes, the remote services on fakes, the real start-up with the
// real service registry, and the root view in the main window. Only the file dialogs are
// answered by the test (ScriptedFileDialogs), as a person would answer them.
//
// One app serves all the journeys of the binary: JourneyApp::shared() starts it on first use
// and it ends with the binary. restart() ends it and starts it again over the same home (the
// stored settings, database and dashboards stay), as a person quitting and reopening the app.

#include "platform/file_dialogs.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace zavoriz {

class BaseNavigation;
class ServiceRegistry;
class ZavorizApp;
class ZavorizWindow;

namespace testing {

class FakeAccountService;
class FakeBackend;
class FakeTileServer;

// The file dialogs of the app, answered by the test: each pick takes the next prepared answer
// (a list of paths), or is cancelled when none is prepared.
class ScriptedFileDialogs final : public FileDialogs {
public:
    // The next pick chooses these files.
    void answerNextPick(QStringList paths) { m_answers.push_back(std::move(paths)); }
    int picks() const { return m_picks; }
    // Whether the last pick offered several files at once, and with which extensions.
    bool lastPickAllowedSeveral() const { return m_lastMultiple; }
    const QStringList &lastPickExtensions() const { return m_lastExtensions; }

    std::optional<QStringList> pickFiles(const QString &title, const QStringList &extensions, bool multiple) override;

private:
    std::deque<QStringList> m_answers;
    int m_picks = 0;
    bool m_lastMultiple = false;
    QStringList m_lastExtensions;
};

class JourneyApp {
public:
    // The binary's app, started (and waited for) on the first call.
    static JourneyApp &shared();

    JourneyApp(const JourneyApp &) = delete;
    JourneyApp &operator=(const JourneyApp &) = delete;
    ~JourneyApp();

    ServiceRegistry &registry() const;
    ZavorizWindow &window() const { return *m_window; }
    ZavorizApp &root() const { return *m_root; }
    // The main navigation (sidebar, top bar, pages) once the root view shows it.
    BaseNavigation &navigation() const;
    ScriptedFileDialogs &fileDialogs() const { return *m_dialogs; }
    FakeAccountService &accountService() const { return *m_accountService; }
    FakeBackend &backend() const { return *m_backend; }
    // The home folder, and the app's data folder in it (database, logs, metric files).
    QString home() const { return m_home.path(); }
    QString appDirectory() const;
    // Whether start-up and the root view came up; false leaves the reason in startError().
    bool isRunning() const { return m_root != nullptr; }
    const QString &startError() const { return m_error; }

    // The main window's size (1000 x 800 at the least).
    void resize(QSize size);
    // Ends the app as main does at its end and starts it again over the same home.
    bool restart();
    // Back to a neutral state between journeys: open dialogs, pushed pages and in-app windows
    // closed, the Home page shown.
    void tidy();

private:
    JourneyApp();
    bool start();
    void stop();

    QTemporaryDir m_home;
    std::unique_ptr<FakeAccountService> m_accountService;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<FakeTileServer> m_tiles;
    std::shared_ptr<ScriptedFileDialogs> m_dialogs;
    std::unique_ptr<ZavorizWindow> m_window;
    ZavorizApp *m_root = nullptr;
    QSize m_size{1000, 800};
    QString m_error;
};

}  // namespace testing
}  // namespace zavoriz
