/*
 * Answers which sport types the stored training sessions hold, grouped by the integration they
 * belong to. A query on the app's database yields one row per session; a continuation folds the
 * rows into groups, sorts each group and returns them all as one map. A table without matching
 * rows gives an empty map.
 */
#include "agent/tools/sport_types_tool.h"

#include "data/database.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QStringList>

#include <algorithm>

namespace zavoriz {

QFuture<Value> getUsersSportTypesTool(ZavorizDatabase &database)
{
    getLogger(QStringLiteral("MCP")).debug(QStringLiteral("Getting the sport types of the stored training sessions"));
    return andThen(
        database.select(QStringLiteral("SELECT integration, type FROM training_sessions "
                                       "WHERE type IS NOT NULL AND integration IS NOT NULL ORDER BY rowid")),
        [](const SqlRows &rows) {
            // A list of pairs keeps the integrations in the order of their first row, which a
            // sorted map would lose; each row searches it from the front.
            std::vector<std::pair<QString, QStringList>> groups;
            for (const auto &row : rows) {
                const QString integration = row.value(QStringLiteral("integration")).toQString();
                const QString type = row.value(QStringLiteral("type")).toQString();
                auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == integration; });
                if (it == groups.end()) {
                    groups.emplace_back(integration, QStringList());
                    // Appending may move the vector's storage, so the iterator is taken anew.
                    it = groups.end() - 1;
                }
                // Rows a/run, a/ride, a/run leave two types for a, which the sort below puts in
                // the order ride, run.
                if (!it->second.contains(type))
                    it->second << type;
            }
            ValueMap result;
            QStringList names;
            for (auto &[integration, types] : groups) {
                std::sort(types.begin(), types.end());
                ValueList list;
                for (const QString &t : types)
                    list.push_back(t);
                result.insert(integration, Value(std::move(list)));
                names << integration;
            }
            getLogger(QStringLiteral("MCP")).debug(QStringLiteral("Found sport types for %1 integrations: %2")
                                                       .arg(groups.size())
                                                       .arg(names.join(QStringLiteral(", "))));
            return Value(std::move(result));
        });
}

}  // namespace zavoriz
