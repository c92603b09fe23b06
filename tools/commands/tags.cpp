/*
 * Checks the arguments, then picks one of three tag queries and prints its result through a common
 * list of TagModel. The queries return futures whose result() blocks and rethrows a failure, so a
 * failed query ends in the catch with its text on stderr and status 1. Misused arguments return 2
 * before the database object is created.
 */
#include "commands/tool_commands.h"

#include "data/database.h"
#include "settings/settings_repository.h"
#include "tags/tag_entity.h"
#include "tags/tag_queries.h"

#include <cstdio>

namespace zavoriz::tool {

// Prints the tags of the application directory's database, one JSON line per tag (its map form):
// all of them, those whose start day lies from --from to --to (local days, both included), or
// those of one session (--session ID).
int tags(const QStringList &arguments)
{
    QString from, to, session;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--from") && hasValue)
            from = arguments[++i];
        else if (a == QLatin1String("--to") && hasValue)
            to = arguments[++i];
        else if (a == QLatin1String("--session") && hasValue)
            session = arguments[++i];
        else {
            std::fprintf(stderr, "tags: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
    }
    // The first test refuses one bound without the other, so from now on a filled --from also
    // means a filled --to. The second refuses a range combined with a session.
    if (from.isEmpty() != to.isEmpty() || (!from.isEmpty() && !session.isEmpty())) {
        std::fprintf(stderr, "tags takes --from and --to together, or --session, or nothing\n");
        return 2;
    }
    // Without a range both texts are empty and parse to invalid dates, which is accepted because
    // validity is checked just when --from was given.
    const QDate fromDate = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
    const QDate toDate = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
    if (!from.isEmpty() && (!fromDate.isValid() || !toDate.isValid())) {
        std::fprintf(stderr, "tags: dates are written yyyy-MM-dd\n");
        return 2;
    }
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    try {
        std::vector<TagModel> found;
        if (!session.isEmpty()) {
            found = getTagsForSessions(database, {session}).result();
        } else if (!from.isEmpty()) {
            found = getTagsForDateRange(database, fromDate.startOfDay(), toDate.endOfDay()).result();
        } else {
            // This query yields typed tags, so they are converted to print in the same form as the
            // other two.
            for (const TypedTag &typed : getAllTypedTags(database).result())
                found.push_back(TagModel::fromEntity(typed));
        }
        for (const TagModel &tag : found)
            std::printf("%s\n", tag.toJson().constData());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

} // namespace zavoriz::tool
