/*
 * Keeps the list an open palette shows and turns its entries into actions. Typed text goes through
 * setQuery and a debounce timer to filterNow, which joins the ask entry, the commands whose names
 * match and the search rows into a new shown list. Running an entry first asks the view to close
 * and then hands a copy of the command to the static runCommand, so nothing after that point needs
 * the controller. The actions built here hold a pointer to the service registry and look services
 * up when they run, so the registry must outlive them.
 */
#include "app/commands/command_palette_controller.h"

#include "core/service_registry.h"
#include "authentication/auth_notifier.h"
#include "app/commands/global_command_service.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/value_formatting.h"
#include "data/database.h"
#include "data/search/search_controller.h"
#include "providers/sync_function.h"
#include "navigation/main_navigation_controller.h"
#include "navigation/sync_progress_source.h"
#include "navigation/zavoriz_destination.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace zavoriz {

namespace {

// One flag for the whole process, without a lock, so it belongs to the UI thread. The controller
// that set it is the one that clears it.
bool paletteOpen = false;

constexpr qint64 kPaletteTwentyEightDays = 28LL * 24 * 3600;

void closeTopmostRoute(ServiceRegistry &registry)
{
    // Without the service or its hook this does nothing, and callers carry on as if the route had
    // been closed.
    GlobalCommandService *service = registry.find<GlobalCommandService>();
    if (service && service->hooks().closeTopmostRoute)
        service->hooks().closeTopmostRoute();
}

std::optional<int> pageOfRequired(RequiredPage page)
{
    // No index means that the command may run on whatever page is showing.
    switch (page) {
    case RequiredPage::Home:
        return HomePageIndex;
    case RequiredPage::Integrations:
        return IntegrationsPageIndex;
    case RequiredPage::Settings:
        return SettingsPageIndex;
    case RequiredPage::Any:
        return std::nullopt;
    }
    return std::nullopt;
}

QDateTime parseRowDate(const Value &value)
{
    // Tries the most exact reading first: a real date-time, ISO text with milliseconds, then plain
    // ISO text. The first ten characters are the last resort, so "2024-03-05 xx" still gives the
    // start of 5 March 2024. When that fails too the result is invalid, and callers must test
    // isValid() before formatting it.
    if (value.isDateTime())
        return value.toDateTime();
    const QString text = value.toQString();
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
        if (day.isValid())
            parsed = day.startOfDay();
    }
    return parsed;
}

// A whole number with its unit; none for a value the row does not hold, so that the result
// leaves the figure out rather than showing 0.
std::optional<QString> wholeNumberText(const Value &value, const QString &unit)
{
    if (!value.number())
        return std::nullopt;
    // An integer 8200 with the unit " steps" gives "8200 steps"; other numbers keep the value's
    // own text form.
    return (value.isInt() ? QString::number(value.toInt()) : value.toString()) + unit;
}

// Appends the figures a row holds, each after a bullet.
void appendFigures(QStringList &parts, const QString &bullet,
                   std::initializer_list<std::optional<QString>> figures)
{
    // The bullet is added together with its figure, so a missing figure leaves no stray bullet
    // behind.
    for (const std::optional<QString> &figure : figures)
        if (figure)
            parts << bullet << *figure;
}

} // namespace

CommandPaletteController::CommandPaletteController(QList<Command> commands, ServiceRegistry &registry,
                                                   Options options, QObject *parent)
    : QObject(parent), m_commands(std::move(commands)), m_registry(registry), m_options(std::move(options)),
      m_shown(m_commands), m_debounce(new QTimer(this))
{
    // A controller made while another holds the flag does not become its owner, so its own end
    // leaves the flag set.
    if (!paletteOpen) {
        paletteOpen = true;
        m_ownsOpenFlag = true;
    }
    // Single shot, so that one pause in typing leads to one search; setQuery restarts the timer
    // with each change of the text.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, &CommandPaletteController::filterNow);
    // The generic search's controller is made with the first palette and kept in the registry.
    if (!m_registry.isRegistered<SearchController>())
        if (ZavorizDatabase *database = m_registry.find<ZavorizDatabase>())
            m_registry.registerNow<SearchController>(std::make_shared<SearchController>(*database));
    // The signals sent from here reach nobody, as no view can be connected during construction. A
    // view has to read shownCommands() and selectedIndex() once by itself.
    showAll();
}

CommandPaletteController::~CommandPaletteController()
{
    if (m_ownsOpenFlag)
        paletteOpen = false;
}

bool CommandPaletteController::isAnyOpen()
{
    return paletteOpen;
}

QList<Command> CommandPaletteController::buildPaletteCommands(const QList<Command> &global,
                                                              const QList<Command> &extra,
                                                              const Command &refreshIntegrations)
{
    // The first command with a key stays, so a global command wins over an extra one with the same
    // key. Entries that differ only in secondary text are kept: "Open dashboard|Run|home" and
    // "Open dashboard|Sleep|home" are two keys.
    QList<Command> list;
    QSet<QString> keys;
    auto add = [&](const Command &command) {
        const QString key = command.key();
        if (keys.contains(key))
            return;
        keys.insert(key);
        list.append(command);
    };
    for (const Command &command : global)
        add(command);
    for (const Command &command : extra)
        add(command);
    add(refreshIntegrations);
    return list;
}

Command CommandPaletteController::refreshIntegrationsCommand(ServiceRegistry &registry)
{
    Command command;
    command.name = QStringLiteral("Refresh integrations");
    command.secondaryText = QStringLiteral("Past month");
    command.icon = materialIcon("refresh");
    command.requiredPage = RequiredPage::Integrations;
    ServiceRegistry *reg = &registry;
    // Only the registry's address is captured; the services may be registered after the command
    // was built.
    command.action = [reg] {
        AuthNotifier *auth = reg->find<AuthNotifier>();
        if (!auth)
            return;
        thenIn(auth->getActiveIntegrations(), auth, [reg](const QList<IntegrationWithMethod> &links) {
            // Looked up once the links have arrived. The entry may be absent or hold an empty
            // function, and calling an empty std::function would throw.
            SyncFunction *sync = reg->find<SyncFunction>(QString::fromLatin1(syncFunctionTag));
            if (!sync || !*sync)
                return;
            // From today 00:00 less 28 days up to now, so today is synchronised too.
            const QDateTime end = QDateTime::currentDateTime();
            // On 29 March this is 1 March 00:00, provided no clock change lies between.
            const QDateTime start = QDate::currentDate().startOfDay().addSecs(-kPaletteTwentyEightDays);
            // Each synchronisation is started without waiting for the one before it, and a failure
            // is logged without stopping the others. A link whose name matches no available
            // integration is skipped.
            for (const IntegrationWithMethod &link : links)
                if (const std::optional<AvailableIntegration> entry = availableIntegrationByName(link.name))
                    logFailures((*sync)(*entry, SyncDateRange{start, end}),
                                QStringLiteral("Synchronising ") + link.name);
        });
    };
    return command;
}

Command CommandPaletteController::askCommand(const QString &query, ServiceRegistry &registry, bool mobile)
{
    Command command;
    command.name = QStringLiteral("Ask ") + assistantDisplayName();
    command.icon = outlineIcon(0xE417);
    command.requiredPage = RequiredPage::Any;
    command.secondaryParts = {query.isEmpty() ? QStringLiteral("Open AI chat to ask anything about your data")
                                              : QStringLiteral("Ask: ") + query};
    ServiceRegistry *reg = &registry;
    command.action = [reg, query, mobile] {
        // The timer hangs on the application object, not on the controller, because the palette
        // and its controller may be gone when the 200 ms are over. For the same reason the query
        // is captured by value.
        QTimer::singleShot(200, QCoreApplication::instance(), [reg, query, mobile] {
            closeTopmostRoute(*reg);
            // On mobile the chat is a page of the main navigation, while elsewhere it is opened as
            // a view that receives the query.
            if (mobile) {
                if (MainNavigationController *navigation = reg->find<MainNavigationController>())
                    navigation->showPage(AgentChatPageIndex);
                return;
            }
            GlobalCommandService *service = reg->find<GlobalCommandService>();
            if (!service || !service->hooks().openView)
                return;
            ViewRequest request;
            request.slot = ViewSlot::AssistantChat;
            request.text = query;
            request.title = assistantDisplayName();
            service->hooks().openView(request);
        });
    };
    return command;
}

QList<Command> CommandPaletteController::commandsFromSearchRows(const QList<Value> &rows,
                                                                const QString &userDatePattern,
                                                                ServiceRegistry &registry)
{
    ServiceRegistry *reg = &registry;
    // Each result first closes what lies on top of the window (the palette is closed already).
    auto open = [reg](ViewRequest request) {
        // The request is copied into the action, which runs long after the loop over the rows has
        // ended.
        return [reg, request] {
            closeTopmostRoute(*reg);
            GlobalCommandService *service = reg->find<GlobalCommandService>();
            if (service && service->hooks().openView)
                service->hooks().openView(request);
        };
    };
    const QString bullet = QStringLiteral("•");
    QList<Command> list;
    for (const Value &row : rows) {
        // The kind selects one of three layouts, and any other kind falls through to a plain
        // "Item", so each row yields one command and the order of the rows is kept.
        const QString kind = row["resultType"].toQString();
        const QString source = row["integration"].toQString();
        Command command;
        command.requiredPage = RequiredPage::Any;
        for (const Value &tag : row["tags"].asList()) {
            const QString name = tag["customName"].toQString();
            // The custom name is the label when there is one, otherwise the tag's type code.
            command.tags.append(
                {tag["color"].toQString(), name.isEmpty() ? tag["tagTypeCode"].toQString() : name});
        }
        if (kind == QStringLiteral("training")) {
            const QDateTime start = parseRowDate(row["startTime"]);
            const std::optional<double> distance = row["distance"].number();
            // Rounded down to full minutes: a duration of 3599 gives 59. A missing duration counts
            // as 0 and is still shown as "0 min", unlike a missing distance, which is left out.
            const qint64 minutes = qint64(std::floor(row["duration"].toDouble(0) / 60));
            command.name = row["type"].toString();
            command.secondaryParts = {
                start.isValid()
                    ? DateFormatHelper::formatDateTimeWithSecondsWithoutListening(userDatePattern, start)
                    : QStringLiteral("Unknown time"),
                bullet, source};
            appendFigures(command.secondaryParts, bullet,
                          {distance
                               ? std::optional<QString>(toStringAsFixed(*distance, 1) + QStringLiteral("m"))
                               : std::nullopt,
                           QString::number(minutes) + QStringLiteral(" min")});
            command.icon = materialIcon("directions_run");
            ViewRequest request{ViewSlot::TrainingSessionDetails, row["id"].toString(), source, {}, QStringLiteral("Training Session")};
            command.action = open(request);
        } else if (kind == QStringLiteral("sleep")) {
            const QDateTime date = parseRowDate(row["date"]);
            const QString dateText = date.isValid()
                                         ? DateFormatHelper::formatDateWithoutListening(userDatePattern, date)
                                         : QStringLiteral("Unknown date");
            command.name = QStringLiteral("Sleep Session");
            // The closing bullet is needed because a score or the duration follows in every case.
            command.secondaryParts = {dateText, bullet, source, bullet};
            const double score = row["sleepScore"].toDouble(0);
            // A score of 0 is treated like a missing one and not shown.
            if (row["sleepScore"].number() && score > 0)
                command.secondaryParts << QStringLiteral("Score: ") + row["sleepScore"].toString() << bullet;
            // Seconds to hours with one decimal: 27000 / 3600 gives "7.5 hours".
            command.secondaryParts << QStringLiteral("Duration: ") +
                                          toStringAsFixed(row["duration"].toDouble(0) / 3600, 1) +
                                          QStringLiteral(" hours");
            command.icon = materialIcon("bedtime");
            ViewRequest request{ViewSlot::SleepDetails, row["id"].toString(), source, date.date(),
                                QStringLiteral("Sleep ") + dateText};
            command.action = open(request);
        } else if (kind == QStringLiteral("activity")) {
            const QDateTime date = parseRowDate(row["date"]);
            const QString dateText = date.isValid()
                                         ? DateFormatHelper::formatDateWithoutListening(userDatePattern, date)
                                         : QStringLiteral("Unknown date");
            command.name = QStringLiteral("Activity");
            command.secondaryParts = {dateText, bullet, source};
            appendFigures(command.secondaryParts, bullet,
                          {wholeNumberText(row["calories"], QStringLiteral(" kcal")),
                           wholeNumberText(row["steps"], QStringLiteral(" steps"))});
            command.icon = materialIcon("person");
            // The id that the other kinds pass stays empty here; an activity is told by its source
            // and day. An unreadable date leaves the day null and puts "Unknown date" in the
            // title.
            ViewRequest request{
                ViewSlot::ActivityDetails, {}, source, date.date(), QStringLiteral("Activity ") + dateText};
            command.action = open(request);
        } else {
            command.name = QStringLiteral("Item");
            const QString type = row["type"].isNull() ? QStringLiteral("Unknown") : row["type"].toString();
            command.secondaryParts = {source, bullet, QStringLiteral("Type: ") + type};
            command.icon = materialIcon("info_outline");
            // There is no details view for such a row, so closing the topmost route is the whole
            // effect.
            command.action = [reg] { closeTopmostRoute(*reg); };
        }
        list.append(command);
    }
    return list;
}

void CommandPaletteController::runCommand(const Command &command, ServiceRegistry &registry)
{
    if (!command.action)
        return;
    const std::optional<int> page = pageOfRequired(command.requiredPage);
    MainNavigationController *navigation = registry.find<MainNavigationController>();
    // Runs at once when the command fits any page, when there is no main navigation to switch, or
    // when the required page is already showing.
    if (!page || !navigation || navigation->selectedIndex() == *page) {
        command.action();
        return;
    }
    navigation->showPage(*page);
    // The action is copied because the caller's command may be gone before the timer fires. With
    // the navigation as context, the action is dropped if the navigation is destroyed within the
    // 100 ms.
    const std::function<void()> action = command.action;
    QTimer::singleShot(100, navigation, action);
}

bool CommandPaletteController::isSearchPending() const
{
    // True only while the debounce runs; a search already sent but not yet answered does not
    // count.
    return m_debounce->isActive();
}

void CommandPaletteController::setQuery(const QString &text)
{
    m_query = text;
    m_debounce->stop();
    // Raised with the text, not when the search starts, so an answer for "ru" that arrives while
    // "run" still waits in the debounce is already out of date.
    ++m_request;
    // An empty field shows the full list at once. The timer was stopped above, as a waiting
    // filterNow would otherwise replace that list a moment later.
    if (text.isEmpty()) {
        showAll();
        return;
    }
    m_debounce->start();
}

void CommandPaletteController::setSelectedIndex(int index)
{
    // Staying silent on an unchanged index keeps a view that passes the signal back to this method
    // from looping.
    if (index < 0 || index >= m_shown.size() || index == m_selected)
        return;
    m_selected = index;
    emit selectedIndexChanged(index);
}

void CommandPaletteController::moveSelection(int delta)
{
    if (m_shown.isEmpty())
        return;
    const int count = int(m_shown.size());
    // The remainder of a negative number is negative in C++, hence the added count. With 5
    // entries, going up from 0 gives (-1 + 5) % 5 = 4, and going down from 4 gives 5 % 5 = 0.
    m_selected = ((m_selected + delta) % count + count) % count;
    emit selectedIndexChanged(m_selected);
}

void CommandPaletteController::runSelected()
{
    runEntry(m_selected);
}

void CommandPaletteController::runEntry(int index)
{
    if (index < 0 || index >= m_shown.size())
        return;
    // The command and the registry reference are taken before the signal, because a view may
    // destroy this controller while handling closeRequested. After the emit no member may be used,
    // which is why runCommand is static.
    const Command command = m_shown.at(index);
    ServiceRegistry &registry = m_registry;
    emit closeRequested();
    runCommand(command, registry);
}

void CommandPaletteController::showAll()
{
    m_shown.clear();
    // The ask entry comes first even without a text, so the list is not empty when there are no
    // commands.
    m_shown.append(askCommand(QString(), m_registry, m_options.mobile));
    m_shown.append(m_commands);
    m_selected = 0;
    emit shownCommandsChanged();
    emit selectedIndexChanged(0);
}

void CommandPaletteController::filterNow()
{
    // Text and request number are fixed now, since both members may have changed by the time the
    // answer arrives.
    const QString query = m_query;
    const quint64 request = m_request;
    auto apply = [this, query](const QList<Value> &rows) {
        const QString needle = query.toLower();
        QList<Command> shown;
        shown.append(askCommand(query, m_registry, m_options.mobile));
        // Only the name is compared, ignoring case; a match in the secondary text does not count.
        for (const Command &command : m_commands)
            if (command.name.toLower().contains(needle))
                shown.append(command);
        // The rows were already chosen by the search, so they are added without another comparison
        // with the text.
        shown.append(commandsFromSearchRows(rows, m_options.userDatePattern, m_registry));
        m_shown = shown;
        // The old index may lie beyond the new list or point at another entry, so the selection
        // goes back to the top.
        m_selected = 0;
        emit shownCommandsChanged();
        emit selectedIndexChanged(0);
    };
    QFuture<QList<Value>> found;
    // A registered search function is preferred; an absent or empty one lets the generic search
    // take over.
    if (PaletteSearchFunction *search = m_registry.find<PaletteSearchFunction>(); search && *search) {
        found = (*search)(query);
    } else if (SearchController *controller = m_registry.find<SearchController>()) {
        found = andThen(controller->search(query),
                        [](const ValueList &rows) { return QList<Value>(rows.begin(), rows.end()); });
    } else {
        // With nothing to search the commands are filtered at once, and no check of the request
        // number is needed.
        apply({});
        return;
    }
    // The newest request wins: an answer to an older text is dropped; a failed search leaves
    // the list as it was.
    whenDone(found, this, [this, request, apply](const QList<Value> &rows) {
        if (request != m_request)
            return;
        apply(rows);
    });
}

} // namespace zavoriz

#include "moc_command_palette_controller.cpp"
