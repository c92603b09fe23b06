#pragma once

#include "app/commands/command.h"
#include "core/value.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace zavoriz {

class GlobalCommandService;
class MainNavigationController;
class ServiceRegistry;

// A search to use in place of the generic search (SearchController over the registered
// database): result rows of sessions, sleeps and activity days for a text (maps with
// "resultType", "integration", ...). Without either the palette lists commands only.
using PaletteSearchFunction = std::function<QFuture<QList<Value>>(const QString &query)>;

// The state of one open command palette: its commands, the shown list (the ask command first,
// then the matching commands and search results), the selection and the running of an entry.
// At most one palette is open in the application: the first controller alive marks it open.
// UI thread; owned by the palette's view and gone when it closes.
class CommandPaletteController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 100;

    struct Options {
        bool mobile = false;
        QString userDatePattern = QStringLiteral("yyyy-MM-dd");
    };

    CommandPaletteController(QList<Command> commands, ServiceRegistry &registry, Options options,
                             QObject *parent = nullptr);
    ~CommandPaletteController() override;

    static bool isAnyOpen();

    // The palette's list: the global commands, the extra ones and "Refresh integrations", each
    // key taken once, in that order.
    static QList<Command> buildPaletteCommands(const QList<Command> &global, const QList<Command> &extra,
                                               const Command &refreshIntegrations);
    // "Refresh integrations" (Past month): synchronises every integration of the account.
    static Command refreshIntegrationsCommand(ServiceRegistry &registry);
    // "Ask <assistant>" for the query.
    static Command askCommand(const QString &query, ServiceRegistry &registry, bool mobile);
    // One command per search result row.
    static QList<Command> commandsFromSearchRows(const QList<Value> &rows, const QString &userDatePattern,
                                                 ServiceRegistry &registry);
    // Runs a command after the palette closed: on its required page (switching there first
    // and running 100 ms later when the main navigation shows another page).
    static void runCommand(const Command &command, ServiceRegistry &registry);

    const QList<Command> &commands() const { return m_commands; }
    const QList<Command> &shownCommands() const { return m_shown; }
    int selectedIndex() const { return m_selected; }
    const QString &query() const { return m_query; }
    bool isSearchPending() const;

    // The text of the search field changed.
    void setQuery(const QString &text);
    void setSelectedIndex(int index);
    // Arrow down (+1) and up (-1), wrapping.
    void moveSelection(int delta);
    // Enter or a click: asks the view to close, then runs the entry.
    void runSelected();
    void runEntry(int index);

signals:
    void shownCommandsChanged();
    void selectedIndexChanged(int index);
    void closeRequested();

private:
    void showAll();
    void filterNow();

    QList<Command> m_commands;
    ServiceRegistry &m_registry;
    Options m_options;
    QList<Command> m_shown;
    int m_selected = 0;
    QString m_query;
    QTimer *m_debounce = nullptr;
    quint64 m_request = 0; // answers to older searches are dropped
    bool m_ownsOpenFlag = false;
};

} // namespace zavoriz
