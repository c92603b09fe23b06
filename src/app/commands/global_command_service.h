#pragma once

#include "app/commands/command.h"
#include "navigation/view_request.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace zavoriz {

class ServiceRegistry;

enum class CommandNoticeKind { Info, Success, Error };

// What the commands need of the view side: toasts, the views of other features, the range
// dialog. Set once by the root view; unset hooks do nothing (tests set their own).
struct CommandHooks {
    std::function<void(CommandNoticeKind kind, const QString &title, const QString &text)> notify;
    std::function<void(const ViewRequest &request)> openView;
    // Closes the dialog or pushed page on top of the window, when there is one.
    std::function<void()> closeTopmostRoute;
    // Asks for a synchronisation range starting at [start, end]; nullopt when cancelled.
    std::function<QFuture<std::optional<std::pair<QDateTime, QDateTime>>>(
        const QString &displayName, const QDateTime &start, const QDateTime &end)>
        chooseSyncRange;
};

struct CommandContext {
    bool mobile = false; // the window is mobile size (below 850)
};

// Commands a feature adds to every palette, after the built-in ones.
using CommandSource = std::function<QList<Command>(const CommandContext &context)>;

// The commands the palette offers on every page (dashboards, synchronisations, the import of a
// training file, custom metrics, tags, settings), and the synchronisations they start, reported
// as "Syncing <name>", then "Sync Complete" or "Sync Failed". Collaborators are looked up in the
// registry when a command runs: DashboardState, SyncProgressSource, the "syncFunction" and
// ManualImportController; missing ones make their commands do nothing (or fail the sync).
// UI thread; registered lazily in the service registry for the life of the process.
class GlobalCommandService final : public QObject {
    Q_OBJECT
public:
    explicit GlobalCommandService(ServiceRegistry &registry, QObject *parent = nullptr);

    const CommandHooks &hooks() const { return m_hooks; }
    void setHooks(CommandHooks hooks) { m_hooks = std::move(hooks); }
    // For tests: the clock that gives "now".
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    QDateTime now() const { return m_now(); }

    // Built anew on each call from the current state of the dashboards.
    QList<Command> getGlobalCommands(const CommandContext &context) const;
    void addCommandSource(CommandSource source) { m_sources.append(std::move(source)); }

    // The last 27 days up to now.
    QFuture<void> refreshIntegration(const QString &integration, const QString &displayName);
    // Asks for a range (the last 28 days to start with), then synchronises over it.
    QFuture<void> refreshIntegrationWithTimeRange(const QString &integration, const QString &displayName);
    QFuture<void> performSync(const QString &integration, const QString &displayName, const QDateTime &start,
                              const QDateTime &end, const QString &startText);

private:
    void notify(CommandNoticeKind kind, const QString &title, const QString &text) const;
    void openView(ViewSlot slot, const QString &text = {}, const QString &title = {}) const;

    ServiceRegistry &m_registry;
    CommandHooks m_hooks;
    QList<CommandSource> m_sources;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};

} // namespace zavoriz
