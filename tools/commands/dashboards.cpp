// zavoriz-tool time-range and dashboards: the widget time range and the dashboard files of the
// settings directory, headless.
#include "commands/tool_commands.h"

#include "core/record_reading.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "home/dashboard/dashboard_repository.h"
#include "home/dashboard/premade_dashboards.h"
#include "home/home_page_controller.h"
#include "home/import/dashboard_json_parser.h"
#include "home/use_cases/find_best_position_for_widget.h"
#include "settings/settings_repository.h"
#include "utils/enum_names.h"

#include <QFile>

#include <cstdio>

namespace zavoriz::tool {

namespace {

QString localIso(const QDateTime &t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Gives nullopt only when the file cannot be opened; an empty file gives an empty array, which is
// left to the parser to judge.
std::optional<QByteArray> readToolFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

}  // namespace

// Resolves a widget time range to a local start and end. One reference time serves both for
// building the range and for computing its bounds, so a fixed --now makes the result repeatable
// and keeps the two steps from seeing different clock readings.
int timeRange(const QStringList &arguments)
{
    QDateTime now = QDateTime::currentDateTime();
    std::optional<QString> quick;
    std::optional<QString> map;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (i + 1 >= arguments.size())
            return printJsonError(QStringLiteral("%1 needs a value").arg(a));
        if (a == QLatin1String("--now")) {
            now = QDateTime::fromString(arguments[++i], Qt::ISODateWithMs);
            if (!now.isValid())
                return printJsonError(QStringLiteral("--now is not an ISO date-time"));
        } else if (a == QLatin1String("--quick")) {
            quick = arguments[++i];
        } else if (a == QLatin1String("--map")) {
            map = arguments[++i];
        } else {
            return printJsonError(QStringLiteral("Unknown argument ") + a);
        }
    }
    // The two are equal when both options are given and when neither is, so exactly one gets past
    // this line.
    if (quick.has_value() == map.has_value())
        return printJsonError(QStringLiteral("time-range takes --quick NAME or --map JSON"));
    ZavorizWidgetTimeRange range;
    if (quick) {
        const std::optional<ZavorizWidgetTimeRangeQuickSelection> selection = enumFromExactName<ZavorizWidgetTimeRangeQuickSelection>(*quick);
        if (!selection)
            return printJsonError(QStringLiteral("No quick selection named ") + *quick);
        range = zavorizWidgetTimeRangeFromQuickSelection(*selection, now);
    } else {
        QString error;
        const std::optional<Value> json = Value::parseJson(map->toUtf8(), &error);
        // When the text is valid JSON but not an object there is no parser message, and the colon
        // is left out with it.
        if (!json || !json->isMap())
            return printJsonError(QStringLiteral("--map is not a JSON object") + (error.isEmpty() ? QString() : ": " + error));
        try {
            range = ZavorizWidgetTimeRange::fromMap(*json, now);
        } catch (const std::exception &failure) {
            return printJsonError(QString::fromUtf8(failure.what()));
        }
    }
    const DateTimeRange bounds = toDateTimeRange(range, false, now);
    // The type is the name of the quick selection, or an empty value when the range has none.
    Value out = Value::map({{"start", localIso(bounds.start)},
                            {"end", localIso(bounds.end)},
                            {"type", range.quickSelection ? Value(enumName(*range.quickSelection)) : Value()}});
    // Only a range read from a map is written back, which shows how the parsed range is stored.
    if (map)
        out["map"] = range.toMap();
    printJsonLine(out);
    return 0;
}

// Each command is matched by its name together with its exact argument count. A known command with
// a wrong count therefore matches no branch and reaches the usage error at the end, as an unknown
// one does.
int dashboards(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return printJsonError(QStringLiteral("dashboards takes list, show NAME, import FILE, add-widget NAME FILE or premade T S"));
    QString settings;
    try {
        settings = getZavorizSettingsDirectory().result();
    } catch (const std::exception &failure) {
        return printJsonError(QString::fromUtf8(failure.what()));
    }
    // Runs ahead of the commands, so that the listing, reading and writing below work on the
    // settings directory after migration.
    DashboardRepository::migrateIn(settings);
    const QString &command = arguments[0];
    // Gathers the widget ids of all stored dashboards, because new widgets are given ids with
    // regard to the whole directory and not just the dashboard they join. It reads each dashboard
    // again when called, so only the commands that add widgets call it.
    const auto usedIds = [&settings] {
        QSet<QString> used;
        for (const QString &name : DashboardRepository::listDashboardsIn(settings))
            for (const ZavorizWidget &w : DashboardRepository::readDashboardIn(settings, name))
                used.insert(w.id);
        return used;
    };
    try {
        if (command == QLatin1String("list") && arguments.size() == 1) {
            for (const QString &name : DashboardRepository::listDashboardsIn(settings))
                printJsonLine(Value::map(
                    {{"name", name}, {"widgets", qint64(DashboardRepository::readDashboardIn(settings, name).size())}}));
            return 0;
        }
        if (command == QLatin1String("show") && arguments.size() == 2) {
            // The name is looked up in the listing first, so an unknown dashboard gives an error
            // instead of output that could pass for an empty one.
            if (!DashboardRepository::listDashboardsIn(settings).contains(arguments[1]))
                return printJsonError(QStringLiteral("No dashboard named ") + arguments[1]);
            for (const ZavorizWidget &widget : DashboardRepository::readDashboardIn(settings, arguments[1]))
                printJsonLine(widget.toMap());
            return 0;
        }
        if (command == QLatin1String("import") && arguments.size() == 2) {
            const std::optional<QByteArray> text = readToolFile(arguments[1]);
            if (!text)
                return printJsonError(QStringLiteral("Cannot read ") + arguments[1]);
            ImportResult<DashboardList> parsed = parseDashboardJson(*text);
            if (!parsed.ok())
                return printJsonError(QStringLiteral("Invalid JSON format: ") + parsed.error);
            QSet<QString> used = usedIds();
            // This list grows along with the import. If a file holds two dashboards named A and
            // none is stored, the first is written and appended here, and the second is then
            // treated as already existing.
            QStringList existing = DashboardRepository::listDashboardsIn(settings);
            for (NamedDashboard &dashboard : parsed.value) {
                // A stored dashboard is not overwritten: one with the same name is skipped, yet
                // still gets its output line, with added set to false.
                const bool add = !existing.contains(dashboard.name);
                if (add) {
                    // The ids are assigned before writing, so the stored file already holds the
                    // final ones.
                    assignImportedWidgetIds(dashboard.widgets, used);
                    DashboardRepository::writeDashboardIn(settings, dashboard.name, dashboard.widgets);
                    existing.append(dashboard.name);
                }
                printJsonLine(Value::map(
                    {{"dashboard", dashboard.name}, {"widgets", qint64(dashboard.widgets.size())}, {"added", add}}));
            }
            return 0;
        }
        if (command == QLatin1String("premade") && arguments.size() == 3) {
            // The ready-made dashboards for a training and a recovery integration; nothing is stored.
            for (const NamedDashboard &dashboard : getPremadeDashboards(arguments[1], arguments[2])) {
                // One flat list for the whole dashboard: the variables of each widget that has a
                // graph configuration, in widget order. Widgets without one add nothing here but
                // are still counted in widgets.
                ValueList variables;
                for (const ZavorizWidget &w : dashboard.widgets)
                    if (w.graphConfiguration)
                        for (const ZavorizVariable &v : w.graphConfiguration->variables)
                            variables.push_back(Value::map({{"variable", v.variable}, {"name", v.name}}));
                printJsonLine(Value::map({{"name", dashboard.name},
                                               {"widgets", qint64(dashboard.widgets.size())},
                                               {"graphVariables", Value(std::move(variables))}}));
            }
            return 0;
        }
        if (command == QLatin1String("add-widget") && arguments.size() == 3) {
            const std::optional<QByteArray> text = readToolFile(arguments[2]);
            if (!text)
                return printJsonError(QStringLiteral("Cannot read ") + arguments[2]);
            ImportResult<ZavorizWidget> parsed = parseWidgetJson(*text);
            if (!parsed.ok())
                return printJsonError(QStringLiteral("Invalid JSON format: ") + parsed.error);
            QSet<QString> used = usedIds();
            // The id assignment works on a vector, so the single widget is wrapped in one and
            // taken out again with front().
            std::vector<ZavorizWidget> incoming{parsed.value};
            assignImportedWidgetIds(incoming, used);
            std::vector<ZavorizWidget> widgets = DashboardRepository::readDashboardIn(settings, arguments[1]);
            // The position is sought among the widgets already there, before the new one is added,
            // as it would otherwise count as an obstacle to itself.
            const WidgetPosition at = findBestPositionForWidget(widgets);
            // Only x and y are replaced; the position in the imported file is dropped, since it
            // belonged to another layout.
            widgets.push_back(incoming.front().copyWith({.x = at.x, .y = at.y}));
            DashboardRepository::writeDashboardIn(settings, arguments[1], widgets);
            printJsonLine(Value::map({{"name", arguments[1]}, {"widgets", qint64(widgets.size())}}));
            return 0;
        }
    } catch (const std::exception &failure) {
        return printJsonError(QString::fromUtf8(failure.what()));
    }
    return printJsonError(QStringLiteral("dashboards takes list, show NAME, import FILE, add-widget NAME FILE or premade T S"));
}

}  // namespace zavoriz::tool
